#!/usr/bin/python3
"""Writes the legacy (.xls) part of the long-run export with Debian's xlwt,
from the records that long_run_test.cc made: one record a line, six
tab-separated cells (host, type, TTL, value, priority, line ID); the TTL,
the priority and the line ID are numbers, an empty priority is no cell.
Sheets of ROWS_PER_SHEET records each, under the export's header.

usage: write_long_xls.py RECORDS.tsv OUT.xls ROWS_PER_SHEET
"""
import sys

import xlwt

HEADER = ["主机记录", "类型", "TTL", "记录值", "优先级", "线路"]
NUMERIC = {2, 4, 5}


def main():
    records_path, out_path, rows_per_sheet = sys.argv[1], sys.argv[2], int(sys.argv[3])
    book = xlwt.Workbook(encoding="utf-8")
    sheet, row = None, 0
    with open(records_path, encoding="utf-8") as records:
        for number, line in enumerate(records):
            if number % rows_per_sheet == 0:
                sheet = book.add_sheet("记录%d" % (number // rows_per_sheet + 1))
                for column, title in enumerate(HEADER):
                    sheet.write(0, column, title)
                row = 1
            for column, cell in enumerate(line.rstrip("\n").split("\t")):
                if cell != "":
                    sheet.write(row, column, float(cell) if column in NUMERIC else cell)
            row += 1
    book.save(out_path)


if __name__ == "__main__":
    main()
