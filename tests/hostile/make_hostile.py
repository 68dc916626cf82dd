#!/usr/bin/python3
"""Writes the hostile-workbook corpus: damaged, lying and oversized
workbooks made from the repository's small valid exports, each with the
outcome the tool must give.

    tests/hostile/make_hostile.py SOURCE_ROOT OUT_DIR

OUT_DIR gets the files and manifest.tsv, one line per file:
NAME <tab> EXPECTATION <tab> WHAT. EXPECTATION is one of
  refused            the open-failure message, status 1, no request
  valid              a complete run
  read               not refused when opened, whatever the run then does
  same:REF           exactly the run that file REF of the corpus gives
  refused_or_same:REF  one or the other (a cut that may leave a valid file)
  header_refused     read, then refused at the first sheet's header
  too_large_within:MIB  with the address space capped at MIB, refused as
                     too large to read: out of memory, yet no abort
Names start with their family (xls-ole, xlsx-zip, ...), which the test
uses to group them.
"""
import pathlib
import sys

import xls_cases
import xlsx_cases


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for old in out.iterdir():
        old.unlink()
    lines = []
    for name, data, expectation, what in list(xls_cases.cases(root)) + list(xlsx_cases.cases(root)):
        if "\t" in what or "/" in name:
            raise ValueError(name)
        (out / name).write_bytes(data)
        lines.append(f"{name}\t{expectation}\t{what}\n")
    # Written last, so a manifest always describes a whole corpus.
    (out / "manifest.tsv.part").write_text("".join(lines), encoding="utf-8")
    (out / "manifest.tsv.part").rename(out / "manifest.tsv")


if __name__ == "__main__":
    main()
