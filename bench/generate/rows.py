"""The rows of a synthetic orvik export, the same for every writer.

A seeded mix of the record types an export holds (A, AAAA, CNAME, MX with a
priority, TXT of up to 250 characters with Chinese text), numeric TTLs and
numeric line IDs. Every row is a record the service would take: no
duplicates, no CNAME beside another record, so the preview of any size
raises no warning and a difference between formats stands out. Writing the
rows into a workbook is left to the writers beside this file.

Run as a program, prints the header and the rows as tab-separated text for
the C writer: TTL, priority and line are numbers, an empty field is an
empty cell.
"""

import random
import sys

HEADER = ["主机记录", "类型", "TTL", "记录值", "优先级", "线路"]

# Line IDs that the line table holds, weighted the way exports lean:
# mostly the default and the three big carriers, then provinces.
COMMON_LINES = [1] * 8 + [2] * 4 + [3] * 4 + [144] * 2 + [6, 9, 133]
PROVINCE_LINES = list(range(38, 43)) + list(range(77, 108)) + list(range(153, 184))
TTLS = [600, 600, 600, 600, 3600, 3600, 300, 86400, 120]
PRIORITIES = [5, 10, 10, 20, 30]
HOST_WORDS = ["www", "api", "m", "img", "static", "shop", "pay", "user", "news", "bbs",
              "vpn", "git", "ci", "db", "cache", "mail", "smtp", "oa", "crm", "erp"]
# Common characters of the GBK range: the console the tool writes to is GBK.
HAN = ("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动"
       "同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自"
       "二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日"
       "那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变"
       "条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总"
       "次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指"
       "几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器"
       "压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安"
       "场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集"
       "温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连"
       "断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精"
       "值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属"
       "圆包火住调满县局照参红细引听该铁价严域名解析服务记录备注配置")
TXT_WORDS = ["v=spf1", "include:_spf.example.com", "ip4:203.0.113.0/24", "~all",
             "google-site-verification=", "MS=ms", "k=rsa;", "p=MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC"]


def _ipv4(rng):
    return "%d.%d.%d.%d" % (rng.randint(1, 223), rng.randint(0, 255), rng.randint(0, 255), rng.randint(1, 254))


def _ipv6(rng, i):
    return "2001:db8:%x:%x::%x" % (i >> 16, i & 0xFFFF, rng.randint(1, 0xFFFF))


def _txt(rng, i):
    if rng.random() < 0.3:
        return " ".join(rng.sample(TXT_WORDS, 3)) + " id=%d" % i
    length = rng.randint(10, 250)
    out = []
    while len("".join(out)) < length:
        if rng.random() < 0.8:
            out.append("".join(rng.choice(HAN) for _ in range(rng.randint(2, 12))))
        else:
            out.append(" %s-%d " % (rng.choice(HOST_WORDS), rng.randint(0, 9999)))
        out.append(rng.choice("，。、；：") if rng.random() < 0.3 else "")
    return "".join(out)[:length].strip() or "备注"


def _line(rng):
    return rng.choice(COMMON_LINES) if rng.random() < 0.75 else rng.choice(PROVINCE_LINES)


def rows(count, seed=20260101):
    """`count` data rows: [host, type, ttl, value, priority or None, line]."""
    rng = random.Random(seed)
    for i in range(count):
        word = rng.choice(HOST_WORDS)
        pick = rng.random()
        # Host names carry the row number, so no two records collide and a
        # CNAME never shares its host.
        if pick < 0.45:
            row = [f"{word}{i}", "A", rng.choice(TTLS), _ipv4(rng), None, _line(rng)]
        elif pick < 0.60:
            row = [f"{word}{i}", "AAAA", rng.choice(TTLS), _ipv6(rng, i), None, _line(rng)]
        elif pick < 0.75:
            row = [f"cdn-{word}{i}", "CNAME", rng.choice(TTLS), f"edge{i}.cdn.example.net.", None, _line(rng)]
        elif pick < 0.85:
            host = "@" if rng.random() < 0.3 else f"{word}{i}"
            row = [host, "MX", rng.choice(TTLS), f"mx{i}.mail.example.com.", rng.choice(PRIORITIES), _line(rng)]
        else:
            host = "@" if rng.random() < 0.2 else f"_txt.{word}{i}"
            row = [host, "TXT", rng.choice(TTLS), _txt(rng, i), None, _line(rng)]
        yield row


def main():
    count = int(sys.argv[1])
    out = sys.stdout
    out.write("\t".join(HEADER) + "\n")
    for row in rows(count):
        out.write("\t".join("" if v is None else str(v) for v in row) + "\n")


if __name__ == "__main__":
    main()
