"""Peer: reads every cell of every sheet with xlrd 1.2 (Debian's, which
still opens .xlsx as well as .xls) and turns it into text, as a script
that feeds an API from an export would. Prints the counts.

Usage: read_xlrd.py FILE
"""

import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1])
    cells = chars = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for value in sheet.row_values(r):
                cells += 1
                chars += len(str(value))
    print(f"{book.nsheets} sheets, {cells} cells, {chars} characters")


if __name__ == "__main__":
    main()
