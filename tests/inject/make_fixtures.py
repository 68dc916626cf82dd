#!/usr/bin/python3
"""Writes the two small exports that the failure-injection test runs once per
library call: two-records.xlsx (by openpyxl, as the sample export is made)
and two-records.xls (LibreOffice's conversion of it). Two records keep the
number of calls, and so of runs, small, while a header, a Chinese value and
a line name still take every path a real export takes.

Needs Debian's python3-openpyxl and libreoffice-calc.
Run: /usr/bin/python3 tests/inject/make_fixtures.py
"""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "examples"))
import make_sample_export as sample  # noqa: E402

# One A record on line 2 (电信) and one TXT record whose value is Chinese.
sample.RECORDS = [sample.RECORDS[2], sample.RECORDS[15]]

xlsx = os.path.join(here, "two-records.xlsx")
sample.write_sample(xlsx)
with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as out:
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--convert-to", "xls", "--outdir", out, xlsx],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.move(os.path.join(out, "two-records.xls"), os.path.join(here, "two-records.xls"))
