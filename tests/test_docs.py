"""Run the examples of the user documentation in docs/ as doctests."""
import doctest
import pathlib

import pytest

DOCS = pathlib.Path(__file__).resolve().parent.parent / "docs"
PAGES = [
    "vector_math.md",
    "shapes.md",
    "pointclouds.md",
    "collider.md",
    "curves.md",
    "pickling_and_forms.md",
    "robotics.md",
    "performance.md",
]


@pytest.mark.parametrize("page", PAGES)
def test_page_examples(page):
    result = doctest.testfile(
        str(DOCS / page),
        module_relative=False,
        optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE,
        report=True,
    )
    assert result.attempted > 0, f"{page} has no examples"
    assert result.failed == 0, f"{result.failed} example(s) failed in {page}; see the captured output"
