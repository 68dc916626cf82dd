#!/usr/bin/python3
"""Writes examples/sample-export.xlsx: the record list of one domain,
example.com, laid out as the orvik DNS service exports it: one sheet whose
first row holds the six titles and every later row one record.

The records are RECORDS below; a legacy .xls copy of the same content can
be made from them, or by LibreOffice from the .xlsx
(soffice --headless --convert-to xls examples/sample-export.xlsx).

Needs Debian's python3-openpyxl. Run: /usr/bin/python3 examples/make_sample_export.py [OUT.xlsx]
"""

import datetime
import os
import sys

HEADER = ["主机记录", "类型", "TTL", "记录值", "优先级", "线路"]

# host, type, TTL, value, priority (None when the type has none), line ID.
# The addresses are documentation ranges (RFC 5737, RFC 3849).
RECORDS = [
    ["@", "A", 600, "203.0.113.10", None, 1],            # 默认
    ["www", "A", 600, "203.0.113.10", None, 1],          # 默认
    ["www", "A", 600, "203.0.113.11", None, 2],          # 电信
    ["www", "A", 600, "198.51.100.11", None, 3],         # 联通
    ["www", "A", 600, "192.0.2.11", None, 144],          # 移动
    ["www", "AAAA", 600, "2001:db8::11", None, 1],       # 默认
    ["edu", "A", 600, "192.0.2.60", None, 6],            # 教育网
    ["cdn", "CNAME", 600, "example.com.cdn.example.net", None, 117],  # 电信
    ["js", "A", 600, "203.0.113.52", None, 52],          # 江苏电信
    ["bj", "A", 600, "198.51.100.78", None, 78],         # 北京联通
    ["gd", "A", 600, "192.0.2.158", None, 158],          # 广东移动
    ["mail", "CNAME", 3600, "mail.example.net", None, 1],
    ["@", "MX", 3600, "mx1.example.net", 10, 1],
    ["@", "MX", 3600, "mx2.example.net", 20, 1],
    ["@", "TXT", 600, "v=spf1 include:spf.example.net ~all", None, 1],
    ["_verify", "TXT", 600, "示例科技有限公司 域名验证 2024", None, 1],
    ["sub", "NS", 3600, "ns1.example.net", None, 1],
    ["sub", "NS", 3600, "ns2.example.net", None, 1],
]


def write_sample(path):
    import openpyxl

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "example.com"
    sheet.append(HEADER)
    for record in RECORDS:
        sheet.append(record)
    book.properties.created = book.properties.modified = datetime.datetime(2024, 1, 15, 12, 0, 0)
    book.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_sample(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample-export.xlsx"))
