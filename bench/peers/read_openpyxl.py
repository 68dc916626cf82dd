"""Peer: reads every cell of every sheet of an .xlsx with openpyxl in
read-only mode and turns it into text. Prints the counts.

Usage: read_openpyxl.py FILE.xlsx
"""

import sys

from openpyxl import load_workbook


def main():
    book = load_workbook(sys.argv[1], read_only=True, data_only=True)
    cells = chars = 0
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            for value in row:
                cells += 1
                chars += len("" if value is None else str(value))
    book.close()
    print(f"{len(book.sheetnames)} sheets, {cells} cells, {chars} characters")


if __name__ == "__main__":
    main()
