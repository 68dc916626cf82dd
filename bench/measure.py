"""Runs the benchmark proper and prints its one report: every program on
every file, interleaved, then the targets (targets.py) as same-run
ratios. Everything outside the measuring (installing, building, writing
the workbooks, the certificates and nginx) is bench/run's; the programs
are found through the arguments.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys

import targets
import timer

from targets import FORMATS, REQUESTS_1K, REQUESTS_10K, REQUESTS_100K, SIZES, TOOL, XLRD, table_row

CREDENTIAL = "10000,bench-only-token"  # accepted by the local nginx, nowhere else


def progress(text):
    print(text, file=sys.stderr, flush=True)


def file_path(out, rows, writer, ext):
    return os.path.join(out, "files", f"{rows}-{writer}.{ext}")


def label(rows, writer, ext):
    return f"{rows:,} rows .{ext} ({writer})"


class bench:
    def __init__(self, args):
        self.a = args
        self.python = "/usr/bin/python3"  # Debian's, with Debian's xlrd and openpyxl
        self.here = os.path.dirname(os.path.abspath(__file__))

    def preview(self, path):
        return [self.a.tool, "-p", "-u", "-f", path]

    def readers(self, path, ext):
        """The tool, its floor and the peers on one file, in that order."""
        floor = os.path.join(self.a.floors, "xlsx_floor" if ext == "xlsx" else "xls_floor")
        peers = os.path.join(self.here, "peers")
        cmds = [
            timer.command(TOOL, self.preview(path)),
            timer.command("floor: inflate + SAX" if ext == "xlsx" else "floor: BIFF walk + convert", [floor, path]),
            timer.command(XLRD, [self.python, os.path.join(peers, "read_xlrd.py"), path]),
        ]
        if ext == "xlsx":
            cmds.append(timer.command("openpyxl read-only", [self.python, os.path.join(peers, "read_openpyxl.py"), path]))
        cmds.append(timer.command("SheetJS", ["node", os.path.join(peers, "read_sheetjs.js"), path],
                                  env={"NODE_PATH": self.a.node_modules}))
        if self.a.soffice:
            csv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
            cmds.append(timer.command("LibreOffice CSV", [
                self.a.soffice, "--headless", "--norestore", f"-env:UserInstallation=file://{self.a.out}/lo-profile",
                "--convert-to", csv, "--outdir", os.path.join(self.a.out, "lo-csv"), path]))
        return cmds

    def send(self, name, path):
        return timer.command(name, [self.a.tool, "-u", "-t", CREDENTIAL, "-d", "example.com", "-f", path],
                             reply_log=self.a.tool_log)


# --- R5: the forms themselves -------------------------------------------

RECORD_LINE = re.compile(r"^预览 Record\.Create .*?第\d+行: (.*)$")


def forms_digest(b, path):
    """Number of record forms, a digest of their fields (the row's place
    left out: the .xls splits its rows over two sheets), the warnings, the
    exit status and how much went to standard error (nothing may)."""
    out = subprocess.run(b.preview(path), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    digest, forms, warnings = hashlib.sha256(), 0, None
    for line in out.stdout.decode("utf-8", "replace").splitlines():
        m = RECORD_LINE.match(line)
        if m:
            forms += 1
            digest.update(m.group(1).encode() + b"\n")
        elif line.startswith("警告: ") and line.endswith("条"):
            warnings = int(line[len("警告: "):-1])
    return {"forms": forms, "digest": digest.hexdigest()[:16], "warnings": warnings, "status": out.returncode,
            "stderr": len(out.stderr)}


# --- S2: nginx's log ----------------------------------------------------

def connection_log(path):
    """Requests, distinct connections, requests not first on their
    connection, and resumed TLS sessions in one of nginx's logs."""
    requests, connections, reused_conn, resumed = 0, set(), 0, 0
    with open(path) as log:
        for line in log:
            conn, nth, session = line.split()[:3]
            requests += 1
            connections.add(conn)
            reused_conn += nth != "1"
            resumed += session == "r"
    return {"requests": requests, "connections": len(connections), "not_first": reused_conn, "resumed": resumed}


# --- the report -----------------------------------------------------------

def measurement_rows(group_label, results, xlrd=None, floor=None):
    rows = []
    for name, r in results.items():
        failed = f" ({r.failures} failed, status {', '.join(map(str, r.failed_statuses))})" if r.failures else ""
        if not r.seconds:
            rows.append(table_row([group_label, name + failed] + [""] * 5))
            continue
        vs_xlrd = f"{r.median / xlrd.median:.3f}" if xlrd and xlrd.seconds else ""
        vs_floor = f"{r.median / floor.median:.2f}" if floor and floor.seconds else ""
        rows.append(table_row([group_label, name + failed, f"{r.median:.3f}", f"{r.low:.3f}–{r.high:.3f}",
                               f"{r.peak_mib:.1f}", vs_xlrd, vs_floor]))
    return rows


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--floors", required=True)
    p.add_argument("--node-modules", required=True)
    p.add_argument("--soffice", default="")
    p.add_argument("--floor-url", required=True)
    p.add_argument("--ca-one", required=True)
    p.add_argument("--tool-log", required=True)
    p.add_argument("--floor-log", required=True)
    p.add_argument("--revision", default="unknown")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--quick", action="store_true")
    p.add_argument("--send-only", action="store_true")
    a = p.parse_args()
    b = bench(a)

    lines = [table_row(["file", "program", "median s", "min–max s", "peak RSS MiB", "× xlrd", "× floor"]),
             table_row(["---"] * 7)]
    read = {}
    for rows in [] if a.send_only else SIZES:
        for writer, ext in FORMATS:
            path = file_path(a.out, rows, writer, ext)
            progress(f"reading {label(rows, writer, ext)}")
            results = timer.interleave(b.readers(path, ext), rounds=a.rounds, progress=progress)
            read[(rows, writer)] = results
            names = list(results)
            lines += measurement_rows(label(rows, writer, ext), results, results[XLRD], results[names[1]])

    digests = {}
    if not a.send_only:
        progress("checking the forms")
        digests = {(rows, writer): forms_digest(b, file_path(a.out, rows, writer, ext))
                   for rows in SIZES for writer, ext in FORMATS}

    progress("sending")
    floor_post = os.path.join(a.floors, "post_floor")
    # The tool and post_floor take turns, twice as many rounds as elsewhere
    # since a burst of load on a shared machine weighs more on runs of 4 s;
    # the 10k send is timed for its memory only (S3).
    sent = timer.interleave([
        b.send("orvik2telmaro send 1k", file_path(a.out, 1000, "xlsxwriter", "xlsx")),
        timer.command("post_floor", [floor_post, a.floor_url + "/Record.Create", a.ca_one, str(REQUESTS_1K)]),
    ], rounds=2 * a.rounds, progress=progress)
    sent.update(timer.interleave([b.send("orvik2telmaro send 10k", file_path(a.out, 10000, "xlsxwriter", "xlsx"))],
                                 rounds=a.rounds, progress=progress))
    lines += measurement_rows(f"send {REQUESTS_1K:,} requests", {k: sent[k] for k in ("orvik2telmaro send 1k", "post_floor")},
                              floor=sent["post_floor"])
    lines += measurement_rows(f"send {REQUESTS_10K:,} requests", {"orvik2telmaro send 10k": sent["orvik2telmaro send 10k"]})

    whole = None
    if not a.quick:
        progress("sending 100k records (W1), once")
        path = file_path(a.out, 100000, "xlsxwriter", "xlsx")
        whole = timer.interleave([b.send("send", path)], rounds=1, warmup=0, progress=progress)["send"]
        lines += measurement_rows(f"send {REQUESTS_100K:,} requests", {"orvik2telmaro send (1 run)": whole})

    tool_log = connection_log(a.tool_log)
    print(f"orvik2telmaro at {a.revision}; medians of {a.rounds} interleaved runs after a warm-up round.")
    print()
    print("\n".join(lines))
    print()
    if a.send_only:
        targets.report_sending(sent, tool_log, a.rounds)
    else:
        targets.report(read, digests, sent, whole, tool_log, a.rounds)
    floor_log = connection_log(a.floor_log)
    print()
    print(f"post_floor's own log: {floor_log['requests']:,} requests on {floor_log['connections']:,} connections, "
          f"{floor_log['resumed']} resumed.")


if __name__ == "__main__":
    main()
