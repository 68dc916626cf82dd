"""Judges one benchmark run against the targets: each a ratio between
commands of the same run, printed as a Markdown table with met / not met.
Running the commands is measure.py's; this only reads their results.
"""

import statistics

SIZES = [1000, 10000, 100000]
FORMATS = [("xlsxwriter", "xlsx"), ("openpyxl", "xlsx"), ("xlwt", "xls")]
TOOL = "orvik2telmaro -p"
XLRD = "xlrd 1.2"
REQUESTS_1K, REQUESTS_10K, REQUESTS_100K = 1000 + 1, 10000 + 1, 100000 + 1  # the domain, then every record


def table_row(cells):
    return "| " + " | ".join(cells) + " |"


def verdict(ok):
    if ok is None:
        return "skipped"
    return "met" if ok else "**not met**"


def target(ident, measured, goal, ok):
    print(table_row([ident, measured, goal, verdict(ok)]))


def failed_runs(*results):
    """None when every run of every result succeeded, else what failed."""
    bad = [f"{name}: {r.failures} failed" for name, r in results if r.failures or not r.seconds]
    return "; ".join(bad) or None


def floor_of(group):
    return next(name for name in group if name.startswith("floor"))


def reading(read):
    for writer, ext in FORMATS:
        group = read[(100000, writer)]
        tool, floor, xlrd = group[TOOL], group[floor_of(group)], group[XLRD]
        ident, limit = (f"R1 ({writer})", 1.5) if ext == "xlsx" else ("R2", 2)
        goal = f"≤ {limit} × floor, ≤ 0.1 × xlrd"
        if (bad := failed_runs((TOOL, tool), ("floor", floor), (XLRD, xlrd))):
            target(ident, bad, goal, False)
            continue
        f, x = tool.median / floor.median, tool.median / xlrd.median
        target(ident, f"{f:.2f} × floor, {x:.3f} × xlrd", goal, f <= limit and x <= 0.1)

    small = [(rows, w, read[(rows, w)]) for rows in SIZES[:2] for w, _ in FORMATS]
    if (bad := failed_runs(*((f"{rows:,} {w}", g[TOOL]) for rows, w, g in small),
                           *((f"{rows:,} {w} xlrd", g[XLRD]) for rows, w, g in small))):
        target("R3", bad, "≤ 0.3 × xlrd", False)
    else:
        worst = max((g[TOOL].median / g[XLRD].median, rows, w) for rows, w, g in small)
        target("R3", f"worst {worst[0]:.3f} × xlrd ({worst[1]:,} rows, {worst[2]})", "≤ 0.3 × xlrd", worst[0] <= 0.3)

    big = [(w, read[(100000, w)]) for w, _ in FORMATS]
    if (bad := failed_runs(*((w, g[TOOL]) for w, g in big), *((f"{w} xlrd", g[XLRD]) for w, g in big))):
        target("R4", bad, "≤ 64 MiB and below xlrd", False)
    else:
        rss = [(g[TOOL].peak_mib, g[XLRD].peak_mib, w) for w, g in big]
        target("R4", ", ".join(f"{t:.1f} MiB ({w}; xlrd {x:.1f})" for t, x, w in rss), "≤ 64 MiB and below xlrd",
               all(t <= 64 and t < x for t, x, _ in rss))


def forms(digests):
    big = [digests[(100000, w)] for w, _ in FORMATS]
    same = len({d["digest"] for d in big}) == 1
    smaller_same = all(len({digests[(rows, w)]["digest"] for w, _ in FORMATS}) == 1 for rows in SIZES[:2])
    target("R5", f"forms {', '.join(str(d['forms']) for d in big)}; digest {big[0]['digest']}"
           f"{' in all three' if same else ' differs: ' + ', '.join(d['digest'] for d in big)}"
           f"; warnings {', '.join(str(d['warnings']) for d in big)}"
           f"; 1k and 10k {'equal too' if smaller_same else 'differ'}"
           f"; exit status {', '.join(str(d['status']) for d in big)}, {sum(d['stderr'] for d in big)} bytes on stderr",
           "100,000 forms each, byte-equal",
           same and all(d["forms"] == 100000 and d["status"] == 0 and d["stderr"] == 0 for d in big))


def sending(sent, whole, tool_log, rounds, read):
    tool_1k, floor_1k, tool_10k = sent["orvik2telmaro send 1k"], sent["post_floor"], sent["orvik2telmaro send 10k"]
    if (bad := failed_runs(("tool", tool_1k), ("post_floor", floor_1k))):
        target("S1", bad, "≤ 1.1 × post_floor", False)
    else:
        # Each round's pair ran back to back; the median of their ratios
        # shrugs off a slow stretch of the machine better than the ratio of
        # the medians, which is shown beside it.
        ratio = statistics.median(t / f for t, f in zip(tool_1k.seconds, floor_1k.seconds))
        per_tool, per_floor = tool_1k.median / REQUESTS_1K * 1000, floor_1k.median / REQUESTS_1K * 1000
        target("S1", f"{ratio:.2f} × (median of {len(tool_1k.seconds)} rounds); {per_tool:.2f} ms vs "
               f"{per_floor:.2f} ms a request", "≤ 1.1 × post_floor", ratio <= 1.1)

    expected = (2 * rounds + 1) * REQUESTS_1K + (rounds + 1) * REQUESTS_10K + (REQUESTS_100K if whole else 0)
    log_ok = (tool_log["requests"] == tool_log["connections"] == expected and tool_log["not_first"] == 0
              and tool_log["resumed"] == 0)
    target("S2", f"{tool_log['requests']:,} requests (expected {expected:,}), {tool_log['connections']:,} connections, "
           f"{tool_log['not_first']} on a used connection, {tool_log['resumed']} resumed sessions",
           "connections = requests, 1 request each, none resumed", log_ok)

    # The tool holds the whole workbook, so its peak grows with the rows it
    # read; what sending itself adds is the growth after the first reply.
    growth_1k, growth_10k = tool_1k.growth_after_first_reply_mib, tool_10k.growth_after_first_reply_mib
    if (bad := failed_runs(("1k", tool_1k), ("10k", tool_10k))) or growth_1k is None or growth_10k is None:
        target("S3", bad or "no reply seen while the tool ran", "within 1 MiB", False)
    else:
        target("S3", f"while sending: +{growth_1k:.2f} MiB (1k), +{growth_10k:.2f} MiB (10k); whole run "
               f"{tool_1k.peak_mib:.2f} → {tool_10k.peak_mib:.2f} MiB, the rest being the 9,000 rows more it holds",
               "within 1 MiB", abs(growth_10k - growth_1k) <= 1)

    if whole is None:
        target("W1", "not run (--quick)", "≤ 1 %", None)
        return
    preview = read[(100000, "xlsxwriter")][TOOL]
    if (bad := failed_runs(("send", whole), ("preview", preview))):
        target("W1", bad, "≤ 1 %", False)
        return
    share = preview.median / whole.median
    target("W1", f"{preview.median:.2f} s of {whole.median:.1f} s: {share * 100:.2f} %", "≤ 1 %", share <= 0.01)


def report(read, digests, sent, whole, tool_log, rounds):
    print(table_row(["id", "measured", "target", ""]))
    print(table_row(["---"] * 4))
    reading(read)
    forms(digests)
    sending(sent, whole, tool_log, rounds, read)


def report_sending(sent, tool_log, rounds):
    """The send targets alone (bench/run --send-only)."""
    print(table_row(["id", "measured", "target", ""]))
    print(table_row(["---"] * 4))
    sending(sent, None, tool_log, rounds, None)
