"""The measuring of bench/delay, run inside the client's network
namespace: the clients in turn on the delayed link, with ping beside
them, and nginx's and dnsmasq's logs read back for what each run made
the servers see. The link, the servers and the builds are bench/delay's.

  delay.py measure    every client, interleaved rounds: ms and RTTs a record
  delay.py addresses  the tool (and the baseline) once, with the name's addresses as set
  delay.py resolver   every client once, the name only in DNS: queries a run
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time

CREDENTIAL = "10000,bench-only-token"  # accepted by the bench's nginx, nowhere else
FORM = ("login_token=10000%2Cbench&domain=example.com&sub_domain=www123&record_type=A"
        "&record_line=%E7%94%B5%E4%BF%A1&value=203.0.113.7&mx=&ttl=600.0&format=json&lang=en")
RUN_LIMIT_SECONDS = 300  # a run of 200 requests takes 10–40 s here
PING_STATS = re.compile(r"= [\d.]+/([\d.]+)/[\d.]+/[\d.]+ ms")


def progress(text):
    print(text, file=sys.stderr, flush=True)


def table_row(cells):
    return "| " + " | ".join(str(c) for c in cells) + " |"


def clients(a, with_loop=True):
    """(name, argv) of every client, each posting a.requests forms."""
    tool = lambda path: [path, "-u", "-t", CREDENTIAL, "-d", "example.com", "-f", a.workbook]
    listed = [(f"orvik2telmaro {a.revision}", tool(a.tool))]
    if a.baseline:
        listed.append((f"orvik2telmaro {a.baseline_revision}", tool(a.baseline)))
    listed.append(("post_floor (libcurl, fresh connection each)",
                   [a.floor, a.url + "/Record.Create", a.ca_one, str(a.requests)]))
    if with_loop:
        loop = (f'i=0; while [ $i -lt {a.requests} ]; do '
                f'curl -sS -o /dev/null --cacert "$1" -H "Expect:" --data "$2" "$3" || exit 1; i=$((i + 1)); done')
        listed.append(("curl command in a loop (bundle-sized trust store)",
                       ["sh", "-c", loop, "sh", a.bundle, FORM, a.url + "/Record.Create"]))
    return listed


def ping(server, count):
    """Average RTT in ms of `count` pings, 0.2 s apart."""
    out = subprocess.run(["ping", "-n", "-q", "-c", str(count), "-i", "0.2", server],
                         capture_output=True, text=True, timeout=60).stdout
    m = PING_STATS.search(out)
    return float(m.group(1)) if m else None


def log_size(path):
    return os.path.getsize(path)


def log_since(path, offset):
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read().decode("utf-8", "replace").splitlines()


def connection_figures(lines):
    """What nginx logged for one run: requests, connections that carried
    them, requests not first on their connection, resumed sessions,
    connections accepted (the span of serial numbers: one worker counts
    every accepted connection, so one that carried nothing shows as a
    gap), and requests by the address served."""
    serials, not_first, resumed, by_address = [], 0, 0, {}
    for line in lines:
        fields = line.split()
        serials.append(int(fields[0]))
        not_first += fields[1] != "1"
        resumed += fields[2] == "r"
        family = "IPv6" if ":" in fields[6] else "IPv4"
        by_address[family] = by_address.get(family, 0) + 1
    return {"requests": len(lines), "connections": len(set(serials)), "not_first": not_first,
            "resumed": resumed, "accepted": max(serials) - min(serials) + 1 if serials else 0,
            "by_address": by_address}


def run_once(argv, a):
    """Wall seconds, exit status, what nginx logged, ping's average while it ran."""
    offset = log_size(a.log)
    pinger = subprocess.Popen(["ping", "-n", "-q", "-i", "0.2", "-w", str(RUN_LIMIT_SECONDS), a.server],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    start = time.perf_counter()
    try:
        status = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=RUN_LIMIT_SECONDS).returncode
    except subprocess.TimeoutExpired:
        status = "timed out"
    seconds = time.perf_counter() - start
    pinger.send_signal(signal.SIGINT)
    m = PING_STATS.search(pinger.communicate(timeout=10)[0])
    time.sleep(0.2)  # nginx writes its log line after the reply
    return seconds, status, connection_figures(log_since(a.log, offset)), float(m.group(1)) if m else None


def s2_text(figures, requests_expected):
    total = {k: sum(f[k] for f in figures) for k in ("requests", "connections", "not_first", "resumed", "accepted")}
    return (f"{total['requests']:,} requests (expected {requests_expected:,}), {total['connections']:,} connections "
            f"carried them, {total['accepted']:,} accepted, {total['not_first']} on a used connection, "
            f"{total['resumed']} resumed")


def measure(a):
    idle = ping(a.server, 20)
    progress(f"RTT {a.rtt} ms: ping before, {idle:.2f} ms")
    listed = clients(a)
    results = {name: {"seconds": [], "ping": [], "figures": [], "failed": []} for name, _ in listed}
    for r in range(1 + a.rounds):
        shift = r % len(listed)
        for name, argv in listed[shift:] + listed[:shift]:
            seconds, status, figures, under_load = run_once(argv, a)
            progress(f"{'warm-up' if r == 0 else f'round {r}'}: {name} {seconds:.2f} s"
                     f" ({1000 * seconds / a.requests:.1f} ms a request), ping {under_load}")
            if r == 0:
                continue
            result = results[name]
            if status != 0:
                result["failed"].append(status)
                continue
            result["seconds"].append(seconds)
            result["ping"].append(under_load)
            result["figures"].append(figures)
    print(f"RTT {a.rtt} ms (wirefilter {a.rtt // 2} ms each way); ping before: {idle:.2f} ms average of 20.")
    print()
    print(table_row(["client", "ms a record", "min–max ms", "RTTs a record", "ping while it ran, ms"]))
    print(table_row(["---"] * 5))
    for name, result in results.items():
        if not result["seconds"]:
            print(table_row([f"{name} (failed: {result['failed']})", "", "", "", ""]))
            continue
        per = [1000 * s / a.requests for s in result["seconds"]]
        pings = [p for p in result["ping"] if p]
        print(table_row([name + (f" ({len(result['failed'])} failed)" if result["failed"] else ""),
                         f"{statistics.median(per):.1f}", f"{min(per):.1f}–{max(per):.1f}",
                         f"{statistics.median(per) / idle:.2f}",
                         f"{statistics.median(pings):.2f}" if pings else ""]))
    print()
    for name, result in results.items():
        if result["figures"]:
            print(f"- nginx, {name}: {s2_text(result['figures'], a.requests * len(result['figures']))}.")


def addresses(a):
    idle = ping(a.server, 10)
    for name, argv in clients(a, with_loop=False):
        if not name.startswith("orvik2telmaro"):
            continue
        seconds, status, figures, under_load = run_once(argv, a)
        per = 1000 * seconds / a.requests
        progress(f"{a.label}: {name} {seconds:.2f} s, status {status}")
        served = ", ".join(f"{n:,} over {family}" for family, n in sorted(figures["by_address"].items()))
        print(f"- {a.label} ({name}, RTT {a.rtt} ms, ping {idle:.2f} ms): status {status}, {per:.1f} ms a record = "
              f"{per / idle:.2f} RTT; {s2_text([figures], a.requests)}; {served}.")


def resolver(a):
    idle = ping(a.server, 10)
    print(f"Resolver across the link: dnsmasq in the server's namespace, cache off, the name in DNS only; "
          f"RTT {a.rtt} ms (ping {idle:.2f} ms); one run each.")
    print()
    print(table_row(["client", "ms a record", "RTTs a record", "queries to the resolver (A + AAAA)", "queries a record"]))
    print(table_row(["---"] * 5))
    for name, argv in clients(a):
        offset = log_size(a.dns_log)
        seconds, status, figures, _ = run_once(argv, a)
        queries = [l for l in log_since(a.dns_log, offset) if re.search(r"query\[(A|AAAA)\] ", l)]
        a_queries = sum(" query[A] " in l for l in queries)
        per = 1000 * seconds / a.requests
        progress(f"resolver: {name} {seconds:.2f} s, status {status}, {len(queries)} queries")
        print(table_row([name + ("" if status == 0 else f" (status {status})"), f"{per:.1f}", f"{per / idle:.2f}",
                         f"{len(queries):,} ({a_queries:,} + {len(queries) - a_queries:,}) in {seconds:.1f} s",
                         f"{len(queries) / a.requests:.2f}"]))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["measure", "addresses", "resolver"])
    p.add_argument("--rtt", type=int, required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--revision", default="")
    p.add_argument("--baseline", default="")
    p.add_argument("--baseline-revision", default="baseline")
    p.add_argument("--floor", required=True)
    p.add_argument("--ca-one", required=True)
    p.add_argument("--bundle", required=True)
    p.add_argument("--workbook", required=True)
    p.add_argument("--requests", type=int, required=True)
    p.add_argument("--url", required=True)
    p.add_argument("--server", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--label", default="")
    p.add_argument("--dns-log", default="")
    a = p.parse_args()
    {"measure": measure, "addresses": addresses, "resolver": resolver}[a.what](a)


if __name__ == "__main__":
    main()
