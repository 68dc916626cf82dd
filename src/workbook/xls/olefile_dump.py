#!/usr/bin/python3
"""What olefile (Debian's python3-olefile) reads of compound files, for
ole_oracle_test.cc to hold against the tool's own reader.

    olefile_dump.py OUT_DIR FILE...

For the Nth FILE (from 0), OUT_DIR/N.entries gets "refused" when olefile
cannot open it, else one line per entry of the root storage,
"stream<TAB>NAME" or "storage<TAB>NAME" (NAME in UTF-8); OUT_DIR/N.workbook
gets the bytes of its "Workbook" or else "Book" stream when olefile reads
that stream whole.
"""
import pathlib
import sys

import olefile


def dump(path, out, index):
    lines = []
    try:
        document = olefile.OleFileIO(str(path))
    except Exception:  # any refusal, whatever olefile calls it
        (out / f"{index}.entries").write_text("refused\n", encoding="utf-8")
        return
    with document:
        names = []
        for kid in document.root.kids:
            kind = "stream" if kid.entry_type == olefile.STGTY_STREAM else "storage"
            lines.append(f"{kind}\t{kid.name}\n")
            names.append(kid.name)
        (out / f"{index}.entries").write_text("".join(lines), encoding="utf-8", errors="surrogatepass")
        for wanted in ("workbook", "book"):
            found = [name for name in names if name.lower() == wanted]
            if found:
                try:
                    (out / f"{index}.workbook").write_bytes(document.openstream(found[0]).read())
                except Exception:
                    pass
                break


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for index, path in enumerate(sys.argv[2:]):
        dump(pathlib.Path(path), out, index)


if __name__ == "__main__":
    main()
