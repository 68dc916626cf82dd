"""Writes the synthetic export as a BIFF8 .xls with xlwt. A BIFF8 sheet
holds 65,536 rows, so a larger export goes on more sheets, each starting
with the header, as the exporting service splits it.

Usage: write_xlwt.py ROWS OUT.xls. The rows come from rows.py.
"""

import sys

import xlwt

import rows

ROWS_PER_SHEET = 65536


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    book = xlwt.Workbook(encoding="utf-8")
    sheet, r = None, ROWS_PER_SHEET
    for row in rows.rows(count):
        if r == ROWS_PER_SHEET:
            sheet = book.add_sheet("Sheet%d" % (len(book._Workbook__worksheets) + 1))
            for c, title in enumerate(rows.HEADER):
                sheet.write(0, c, title)
            r = 1
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
        r += 1
    book.save(path)


if __name__ == "__main__":
    main()
