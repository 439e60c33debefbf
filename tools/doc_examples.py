"""Writes the examples of the user documentation (docs/*.md) as one Python module per page, so that
mypy can type-check them against the stubs: python tools/doc_examples.py OUTDIR

An example whose expected output is an exception shows a deliberate misuse (a wrong argument type, an
assignment to a read-only property); its lines are marked `# type: ignore`, since the checker is right
to refuse them. Every other line must type-check, under `mypy --strict` and pyright alike. The modules
relax the strict rules that fit programs but not interactive snippets: a helper function or class defined
in an example may leave its signatures unannotated (and be called), and a misuse the checker happens to
accept (one that fails only at run time, such as an array of the wrong shape) keeps its marker unflagged."""
import doctest
import pathlib
import sys

DOCS = pathlib.Path(__file__).resolve().parent.parent / "docs"


def mark_misuse(example):
    if example.exc_msg is None:
        return example.source
    lines = example.source.splitlines()
    if len(lines) != 1:
        raise SystemExit(f"a failing example must be one line to be marked: {example.source!r}")
    code, directive, rest = lines[0].partition("  # doctest:")
    return code + "  # type: ignore" + directive + rest + "\n"


def main(outdir):
    out = pathlib.Path(outdir)
    out.mkdir(parents=True, exist_ok=True)
    parser = doctest.DocTestParser()
    for page in sorted(DOCS.glob("*.md")):
        examples = parser.get_examples(page.read_text(encoding="utf-8"), str(page))
        if not examples:
            continue
        source = "".join(mark_misuse(example) for example in examples)
        header = f"# Examples of docs/{page.name}\n# mypy: allow-untyped-defs, allow-untyped-calls, no-warn-unused-ignores\n"
        header += "# pyright: reportUnusedExpression=false\n"
        (out / f"doc_{page.stem}.py").write_text(header + source, encoding="utf-8")
        print(f"{page.name}: {len(examples)} examples")


if __name__ == "__main__":
    main(sys.argv[1])
