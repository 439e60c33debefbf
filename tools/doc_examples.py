"""Writes the examples of the user documentation (docs/*.md) as one Python module per page, so that
mypy can type-check them against the stubs: python tools/doc_examples.py OUTDIR

An example whose expected output is an exception shows a deliberate misuse (a wrong argument type, an
assignment to a read-only property); its lines are marked `# type: ignore`, since the checker is right
to refuse them. Every other line must type-check."""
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
        (out / f"doc_{page.stem}.py").write_text(f"# Examples of docs/{page.name}\n" + source, encoding="utf-8")
        print(f"{page.name}: {len(examples)} examples")


if __name__ == "__main__":
    main(sys.argv[1])
