#!/usr/bin/python3
"""Writes the regression fixtures for faults the fuzzers found, as whole
workbooks the tool opens (tests/fixtures/<fault>.xls). The inputs the
fuzzers found are kept as they were in fuzz/regressions/<target>/; each
fixture here is the smallest workbook that shows the same fault in the
tool itself under AddressSanitizer.

    fuzz/make_regression_fixtures.py
"""
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "hostile"))
import ole_file  # noqa: E402

MINI_CUTOFF = 4096


def record(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def globals_bof():
    return record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0, 0, 0, 0))


def filler(size):
    """Records of a type no reader looks at, `size` bytes in all."""
    out = b""
    while size > 0:
        length = min(size - 4, 8000)
        out += record(0x00EF, b"\0" * length)
        size -= 4 + length
    return out


def boundsheet_shorter_than_its_offset():
    # A BOUNDSHEET of 2 bytes at the end of the stream: its sheet offset is
    # missing, yet visibility and kind were read from the 2 bytes, and the
    # name was then taken from 4 bytes past the record, reaching past the
    # end of the stream.
    tail = record(0x0085, b"\x00\x00") + record(0x000A, b"")
    head = globals_bof()
    return head + filler(MINI_CUTOFF - len(head) - len(tail)) + tail


def root_entry_with_siblings():
    # The sample export with a right sibling given to its root entry:
    # libgsf built an entry for the sibling and lost it, a leak on every
    # such file. Returns the whole file, not a stream.
    sample = ole_file.CompoundFile((ROOT / "examples" / "sample-export.xls").read_bytes())
    sample.set_entry(0, "right", 3)
    return bytes(sample.data)


# name -> (maker, whether it makes a bare stream to wrap or a whole file)
FIXTURES = {
    "boundsheet-shorter-than-its-offset.xls": (boundsheet_shorter_than_its_offset, "stream"),
    "root-entry-with-siblings.xls": (root_entry_with_siblings, "file"),
}


def main():
    for name, (make, kind) in FIXTURES.items():
        data = make()
        if kind == "stream":
            assert len(data) >= MINI_CUTOFF  # in regular sectors, copied out exactly
            data = ole_file.write_single_stream("Workbook", data)
        (ROOT / "tests" / "fixtures" / name).write_bytes(data)


if __name__ == "__main__":
    main()
