#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target from the workbooks the
repository already has (tests/fixtures and examples/), plus a few
hand-made inputs for the targets that take no workbook and compound files
of layouts no committed file has.

    fuzz/make_seeds.py OUT_DIR

OUT_DIR/<target>/ gets one file per seed, named after its source. The
workbooks are told apart by their leading bytes, as the tool tells them;
the BIFF stream target gets the Workbook (or Book) stream of every
compound file, the sheet target every worksheet part of every package.
"""
import io
import pathlib
import struct
import sys
import zipfile

import xlrd.compdoc

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "hostile"))
import ole_file  # noqa: E402
OLE2 = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
ZIP = b"PK\x03\x04"

CELLS = {
    "empty": b"",
    "text-www": b"\x01www",
    "text-line-id": b"\x01 3 ",
    "text-line-name": b"\x01\xe7\x94\xb5\xe4\xbf\xa1",
    "text-decimal": b"\x013.0",
    "number-600": b"\x02" + struct.pack("<d", 600.0),
    "number-tiny": b"\x02" + struct.pack("<d", 0.00001),
    "number-thirteen-digits": b"\x02" + struct.pack("<d", 1234567890123.0),
    "number-line-2.9": b"\x02" + struct.pack("<d", 2.9),
    "boolean-true": b"\x03\x01",
    "error-div0": b"\x04\x07",
}

ARGUMENTS = {
    "typical": [b"-t", b"12345,token", b"-d", b"example.com", b"-f", b"export.xls"],
    "grouped": [b"-hf", b"export.xlsx", b"-t12345,token", b"--dom=example.com"],
    "prefixes": [b"--t", b"1,x", b"--f", b"a.xls", b"--pre", b"--utf8", b"--version"],
    "stops": [b"-d", b"example.com", b"--", b"-f", b"x"],
    "missing-value": [b"-t"],
    "unknown": [b"--help", b"-x"],
    "stdin-token": [b"-t", b"-", b"-d", b"example.com", b"-f", b"-"],
}


def workbooks():
    for directory in (ROOT / "tests" / "fixtures", ROOT / "examples"):
        for path in sorted(directory.rglob("*")):
            if path.is_file():
                data = path.read_bytes()
                if data.startswith(OLE2) or data.startswith(ZIP):
                    yield path, data


def seed_name(path):
    return "-".join(path.relative_to(ROOT).parts)


def workbook_stream(data):
    try:
        doc = xlrd.compdoc.CompDoc(data, logfile=io.StringIO())
        for name in ("Workbook", "Book"):
            stream = doc.get_named_stream(name)
            if stream is not None:
                return bytes(stream)
    except Exception:  # a deliberately broken fixture
        pass
    return None


def worksheet_parts(data):
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as package:
            for info in package.infolist():
                if info.filename.startswith("xl/worksheets/") and info.filename.endswith(".xml"):
                    yield info.filename.replace("/", "-"), package.read(info)
    except Exception:  # a deliberately broken fixture
        return


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    seeds = {}

    def add(target, name, data):
        seeds.setdefault(target, {})[name] = data

    for path, data in workbooks():
        name = seed_name(path)
        if data.startswith(OLE2):
            add("xls_workbook_fuzz", name, data)
            add("compound_file_fuzz", name, data)
            stream = workbook_stream(data)
            if stream is not None:
                add("biff_stream_fuzz", name + ".stream", stream)
        else:
            add("xlsx_workbook_fuzz", name, data)
            for part, xml in worksheet_parts(data):
                add("xlsx_sheet_fuzz", name + "-" + part, xml)
    # The decryption target takes the encrypted streams the fixture script
    # extracted, behind a byte that says which stream it is.
    for path in sorted((ROOT / "tests/fixtures/encrypted/streams").glob("*")):
        data = path.read_bytes()
        if path.suffix == ".Workbook":
            add("decrypt_fuzz", path.name, b"w" + data)
        elif path.suffix == ".EncryptionInfo":
            add("decrypt_fuzz", path.name, b"i" + data)
            package = path.with_suffix(".EncryptedPackage").read_bytes()
            add("decrypt_fuzz", path.stem + ".both", b"p" + struct.pack("<H", len(data)) + data + package)
    # Layouts no committed file has: 4096-byte sectors, a DIFAT chain, and
    # streams of every kind side by side.
    streams = [("Workbook", b"\x09\x08" * 3000), ("\x05SummaryInformation", b"s" * 200), ("Tiny", b"t"),
               ("Empty", b"")]
    for name, layout in {"version-4": {"sector_shift": 12}, "difat": {"fat_sectors": 111},
                         "streams": {}}.items():
        add("compound_file_fuzz", "made-" + name + ".cfb", ole_file.write_streams(streams, **layout))
    for name, data in CELLS.items():
        add("cell_conversion_fuzz", name, data)
    for name, words in ARGUMENTS.items():
        add("options_fuzz", name, b"\0".join(words))

    for target, files in seeds.items():
        directory = out / target
        directory.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (directory / name).write_bytes(data)
        print(f"{target}: {len(files)} seeds")


if __name__ == "__main__":
    main()
