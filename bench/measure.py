"""Runs the benchmark proper and prints its one report: every program on
every file, interleaved, then the targets as same-run ratios, each marked
met or not met. Everything outside the measuring (installing, building,
writing the workbooks, the certificates and nginx) is bench/run's; the
programs are found through the arguments.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys

import timer

SIZES = [1000, 10000, 100000]
FORMATS = [("xlsxwriter", "xlsx"), ("openpyxl", "xlsx"), ("xlwt", "xls")]
CREDENTIAL = "10000,bench-only-token"  # accepted by the local nginx, nowhere else
MIB = 1024 * 1024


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
            timer.command("orvik2telmaro -p", self.preview(path)),
            timer.command("floor: inflate + SAX" if ext == "xlsx" else "floor: BIFF walk + convert", [floor, path]),
            timer.command("xlrd 1.2", [self.python, os.path.join(peers, "read_xlrd.py"), path]),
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
    left out: the .xls splits its rows over two sheets) and the warnings."""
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

def verdict(ok):
    if ok is None:
        return "skipped"
    return "met" if ok else "**not met**"


def table_row(cells):
    return "| " + " | ".join(cells) + " |"


def measurement_rows(group_label, results, xlrd=None, floor=None):
    rows = []
    for name, r in results.items():
        if not r.seconds:
            continue
        vs_xlrd = f"{r.median / xlrd.median:.3f}" if xlrd else ""
        vs_floor = f"{r.median / floor.median:.2f}" if floor else ""
        failed = f" ({r.failures} failed)" if r.failures else ""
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
    a = p.parse_args()
    b = bench(a)

    lines = [table_row(["file", "program", "median s", "min–max s", "peak RSS MiB", "× xlrd", "× floor"]),
             table_row(["---"] * 7)]
    read = {}
    for rows in SIZES:
        for writer, ext in FORMATS:
            path = file_path(a.out, rows, writer, ext)
            progress(f"reading {label(rows, writer, ext)}")
            results = timer.interleave(b.readers(path, ext), rounds=a.rounds, progress=progress)
            read[(rows, writer)] = results
            names = list(results)
            lines += measurement_rows(label(rows, writer, ext), results, results["xlrd 1.2"], results[names[1]])

    progress("checking the forms")
    digests = {(rows, writer): forms_digest(b, file_path(a.out, rows, writer, ext))
               for rows in SIZES for writer, ext in FORMATS}

    progress("sending")
    requests_1k, requests_10k = 1000 + 1, 10000 + 1  # the domain, then every record
    floor_post = os.path.join(a.floors, "post_floor")
    send_cmds = [
        b.send("orvik2telmaro send 1k", file_path(a.out, 1000, "xlsxwriter", "xlsx")),
        timer.command("post_floor", [floor_post, a.floor_url + "/Record.Create", a.ca_one, str(requests_1k)]),
        b.send("orvik2telmaro send 10k", file_path(a.out, 10000, "xlsxwriter", "xlsx")),
    ]
    sent = timer.interleave(send_cmds, rounds=a.rounds, progress=progress)
    lines += measurement_rows(f"send {requests_1k:,} requests", {k: sent[k] for k in ("orvik2telmaro send 1k", "post_floor")},
                              floor=sent["post_floor"])
    lines += measurement_rows(f"send {requests_10k:,} requests", {"orvik2telmaro send 10k": sent["orvik2telmaro send 10k"]})

    whole = None
    if not a.quick:
        progress("sending 100k records (W1), once")
        path = file_path(a.out, 100000, "xlsxwriter", "xlsx")
        whole = timer.interleave([b.send("send", path)], rounds=1, warmup=0, progress=progress)["send"]
        lines += measurement_rows("send 100,001 requests", {"orvik2telmaro send (1 run)": whole})

    tool_log = connection_log(a.tool_log)
    print(f"orvik2telmaro at {a.revision}; medians of {a.rounds} interleaved runs after a warm-up round.")
    print()
    print("\n".join(lines))
    print()
    print(table_row(["id", "measured", "target", ""]))
    print(table_row(["---"] * 4))

    def target(ident, measured, goal, ok):
        print(table_row([ident, measured, goal, verdict(ok)]))

    for writer, ext in FORMATS:
        r = read[(100000, writer)]
        names = list(r)
        tool, floor, xlrd = r[names[0]], r[names[1]], r["xlrd 1.2"]
        f, x = tool.median / floor.median, tool.median / xlrd.median
        if ext == "xlsx":
            target(f"R1 ({writer})", f"{f:.2f} × floor, {x:.3f} × xlrd", "≤ 1.5 × floor, ≤ 0.1 × xlrd",
                   f <= 1.5 and x <= 0.1 and not tool.failures)
        else:
            target("R2", f"{f:.2f} × floor, {x:.3f} × xlrd", "≤ 2 × floor, ≤ 0.1 × xlrd",
                   f <= 2 and x <= 0.1 and not tool.failures)
    worst = max(((read[(rows, w)]["orvik2telmaro -p"].median / read[(rows, w)]["xlrd 1.2"].median, rows, w)
                 for rows in SIZES[:2] for w, _ in FORMATS))
    target("R3", f"worst {worst[0]:.3f} × xlrd ({worst[1]:,} rows, {worst[2]})", "≤ 0.3 × xlrd", worst[0] <= 0.3)
    rss = [(read[(100000, w)]["orvik2telmaro -p"].peak_mib, read[(100000, w)]["xlrd 1.2"].peak_mib, w)
           for w, _ in FORMATS]
    target("R4", ", ".join(f"{t:.1f} MiB ({w}; xlrd {x:.1f})" for t, x, w in rss), "≤ 64 MiB and below xlrd",
           all(t <= 64 and t < x for t, x, _ in rss))
    big = [digests[(100000, w)] for w, _ in FORMATS]
    same = len({d["digest"] for d in big}) == 1
    smaller_same = all(len({digests[(rows, w)]["digest"] for w, _ in FORMATS}) == 1 for rows in SIZES[:2])
    target("R5", f"forms {', '.join(str(d['forms']) for d in big)}; digest {big[0]['digest']}"
           f"{' in all three' if same else ' differs: ' + ', '.join(d['digest'] for d in big)}"
           f"; warnings {', '.join(str(d['warnings']) for d in big)}"
           f"; 1k and 10k {'equal too' if smaller_same else 'differ'}",
           "100,000 forms each, byte-equal", same and all(d["forms"] == 100000 for d in big))

    tool_1k, floor_1k = sent["orvik2telmaro send 1k"], sent["post_floor"]
    per_tool, per_floor = tool_1k.median / requests_1k * 1000, floor_1k.median / requests_1k * 1000
    target("S1", f"{per_tool:.2f} ms vs {per_floor:.2f} ms a request: {per_tool / per_floor:.2f} ×",
           "≤ 1.1 × post_floor", per_tool / per_floor <= 1.1 and not tool_1k.failures)
    expected = (a.rounds + 1) * (requests_1k + requests_10k) + (100000 + 1 if whole else 0)
    log_ok = (tool_log["requests"] == tool_log["connections"] == expected and tool_log["not_first"] == 0
              and tool_log["resumed"] == 0)
    target("S2", f"{tool_log['requests']:,} requests (expected {expected:,}), {tool_log['connections']:,} connections, "
           f"{tool_log['not_first']} on a used connection, {tool_log['resumed']} resumed sessions",
           "connections = requests, 1 request each, none resumed", log_ok)
    # The tool holds the whole workbook, so its peak grows with the rows it
    # read; what sending itself adds is the growth after the first reply.
    tool_10k = sent["orvik2telmaro send 10k"]
    sending_1k, sending_10k = tool_1k.growth_after_first_reply_mib, tool_10k.growth_after_first_reply_mib
    if sending_1k is None or sending_10k is None:
        target("S3", "no reply seen while the tool ran", "within 1 MiB", False)
    else:
        target("S3", f"while sending: +{sending_1k:.2f} MiB (1k), +{sending_10k:.2f} MiB (10k); whole run "
               f"{tool_1k.peak_mib:.2f} → {tool_10k.peak_mib:.2f} MiB, the rest being the 9,000 rows more it holds",
               "within 1 MiB", abs(sending_10k - sending_1k) <= 1)
    if whole:
        reading = read[(100000, "xlsxwriter")]["orvik2telmaro -p"].median
        share = reading / whole.median
        target("W1", f"{reading:.2f} s of {whole.median:.1f} s: {share * 100:.2f} %"
               f"{' (' + str(whole.failures) + ' failed)' if whole.failures else ''}", "≤ 1 %",
               share <= 0.01 and not whole.failures)
    else:
        target("W1", "not run (--quick)", "≤ 1 %", None)
    floor_log = connection_log(a.floor_log)
    print()
    print(f"post_floor's own log: {floor_log['requests']:,} requests on {floor_log['connections']:,} connections, "
          f"{floor_log['resumed']} resumed.")


if __name__ == "__main__":
    main()
