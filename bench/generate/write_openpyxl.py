"""Writes the synthetic export as .xlsx with openpyxl's write-only mode,
which stores every text inline in the sheet (no shared strings table).

Usage: write_openpyxl.py ROWS OUT.xlsx. The rows come from rows.py.
"""

import sys

from openpyxl import Workbook

import rows


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    book = Workbook(write_only=True)
    sheet = book.create_sheet("Sheet1")
    sheet.append(rows.HEADER)
    for row in rows.rows(count):
        sheet.append(row)
    book.save(path)


if __name__ == "__main__":
    main()
