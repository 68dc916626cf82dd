"""The .xlsx half of the hostile corpus: cuts, zip members that lie
about their sizes, zip bombs, XML that tries DTDs, entities and deep
nesting, cell and row references past Excel's limits or malformed, and
relationships that leave the package or name missing parts, all made
from examples/sample-export.xlsx."""
import re
import struct
import zlib

import zip_package as zp

REFERENCE = "xlsx-reference-sample.xlsx"
SAME = "same:" + REFERENCE
SHEET = "xl/worksheets/sheet1.xml"
WORKBOOK = "xl/workbook.xml"
WORKBOOK_RELS = "xl/_rels/workbook.xml.rels"
PACKAGE_RELS = "_rels/.rels"
STRINGS = "xl/sharedStrings.xml"
MIB = 1 << 20


def part(parts, name):
    return dict(parts)[name]


def edited(parts, name, change):
    text = part(parts, name).decode("utf-8")
    new = change(text)
    if new == text:
        raise ValueError(f"the edit of {name} changed nothing")
    return zp.replace(parts, name, new.encode("utf-8"))


def with_shared_strings(parts):
    """The sample with its inline strings moved into a shared-string
    table, which it reads the same through."""
    strings = []

    def to_shared(match):
        strings.append(match.group(2))
        return f'<c r="{match.group(1)}" t="s"><v>{len(strings) - 1}</v></c>'

    parts = edited(parts, SHEET, lambda t: re.sub(
        r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>(.*?)</t></is></c>', to_shared, t))
    table = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
             f'count="{len(strings)}" uniqueCount="{len(strings)}">'
             + "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>")
    parts = parts + [(STRINGS, table.encode("utf-8"))]
    parts = edited(parts, WORKBOOK_RELS, lambda t: t.replace("</Relationships>", (
        '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
        'Target="sharedStrings.xml" Id="rId9"/></Relationships>')))
    return parts, len(strings)


def truncations(sample):
    cuts = sorted({0, 1, 2, 3, 4, 5, 29, 30, 31, len(sample) - 22, len(sample) - 21, len(sample) - 1}
                  | set(range(128, len(sample), 128)))
    for cut in cuts:
        yield f"xlsx-truncated-{cut:05d}.xlsx", sample[:cut], "refused", \
            f"examples/sample-export.xlsx cut after {cut} of {len(sample)} bytes"


def sheet_with_rows_of(sheet_xml, filler):
    """The sheet with `filler` placed right after <sheetData>."""
    head, tail = sheet_xml.split(b"<sheetData>", 1)
    return head + b"<sheetData>" + filler + tail


def stored_huge_member(name, head, repeated, count, tail):
    """A raw deflated member of head + repeated * count + tail, built
    without holding the whole inflated text at once."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc, stored = zlib.crc32(head), [compressor.compress(head)]
    block = repeated * (MIB // len(repeated))
    left = count * len(repeated)
    while left > 0:
        piece = block[:left]
        crc = zlib.crc32(piece, crc)
        stored.append(compressor.compress(piece))
        left -= len(piece)
    crc = zlib.crc32(tail, crc)
    stored += [compressor.compress(tail), compressor.flush()]
    size = len(head) + count * len(repeated) + len(tail)
    return name, b"".join(stored), 8, crc & 0xFFFFFFFF, size


def raw_parts(parts, replaced):
    """Every member deflated as zip_package.write_raw takes them, with
    the members in `replaced` (name -> raw tuple) swapped in."""
    out = []
    for name, data in parts:
        if name in replaced:
            out.append(replaced[name])
        else:
            out.append((name, zp.deflate_raw(data), 8, zlib.crc32(data) & 0xFFFFFFFF, len(data)))
    return out


def zip_cases(parts, sample):
    sheet = part(parts, SHEET)
    yield "xlsx-zip-repacked.xlsx", zp.write(parts), SAME, "the sample's members written again"
    stored = [(n, d, 0, zlib.crc32(d) & 0xFFFFFFFF, len(d)) for n, d in parts]
    yield "xlsx-zip-stored.xlsx", zp.write_raw(stored), SAME, "every member stored, not deflated"
    packed = zp.write(parts)
    yield "xlsx-zip-declared-larger.xlsx", zp.set_sizes(packed, SHEET, uncompressed=len(sheet) + 100), "refused", \
        "the sheet member declares 100 bytes more than it inflates to"
    yield "xlsx-zip-declared-smaller.xlsx", zp.set_sizes(packed, SHEET, uncompressed=len(sheet) - 100), "refused", \
        "the sheet member declares 100 bytes fewer than it inflates to"
    yield "xlsx-zip-declared-smaller-in-directory.xlsx", \
        zp.set_sizes(packed, SHEET, uncompressed=len(sheet) - 100, where=("central",)), "refused", \
        "only the central directory understates the sheet member's size"
    yield "xlsx-zip-compressed-size-lies.xlsx", zp.set_sizes(packed, SHEET, compressed=7), "refused", \
        "the sheet member declares 7 compressed bytes"
    yield "xlsx-zip-crc-wrong.xlsx", zp.set_sizes(packed, SHEET, crc=0x12345678), "refused", \
        "the sheet member's CRC-32 does not match its data"
    yield "xlsx-zip-declared-4-gib.xlsx", zp.set_sizes(packed, SHEET, uncompressed=0xFFFFFFFE), "refused", \
        "the sheet member declares 4 GiB"

    # Zip bombs: whitespace between the rows compresses about 1000 to 1.
    head, tail = sheet.split(b"<sheetData>", 1)
    head += b"<sheetData>"
    over_cap = stored_huge_member(SHEET, head, b" ", 300 * MIB, tail)
    yield "xlsx-zip-bomb-over-member-cap.xlsx", zp.write_raw(raw_parts(parts, {SHEET: over_cap})), "refused", \
        "the sheet inflates, as declared, to 300 MiB: past what a member may"
    name, data, method, crc, size = over_cap
    lying = (name, data, method, crc, len(sheet))
    yield "xlsx-zip-bomb-declared-small.xlsx", zp.write_raw(raw_parts(parts, {SHEET: lying})), "refused", \
        f"the sheet inflates to 300 MiB but declares {len(sheet)} bytes"
    under_cap = stored_huge_member(SHEET, head, b" ", 200 * MIB, tail)
    yield "xlsx-zip-bomb-under-member-cap.xlsx", zp.write_raw(raw_parts(parts, {SHEET: under_cap})), SAME, \
        "the sheet inflates, as declared, to 200 MiB, nearly all of it white space"

    # Overlapping members: every central directory entry names the same data.
    name, data, method, crc, size = under_cap
    bomb = bytearray(zp.write_raw([(name, data, method, crc, size)]))
    yield "xlsx-zip-overlapping-members.xlsx", overlapping(bomb, 6), "refused", \
        "six members share one deflated 200 MiB stream, as non-recursive zip bombs do"
    duplicate = zp.write_raw(raw_parts(parts, {}) + raw_parts([(SHEET, sheet)], {}))
    yield "xlsx-zip-duplicate-member.xlsx", duplicate, "refused", "the sheet member is in the package twice"
    yield "xlsx-zip-encrypted-flag.xlsx", flagged(packed, SHEET, 0x0001), "refused", \
        "the sheet member says it is encrypted"
    yield "xlsx-zip-unknown-method.xlsx", with_method(packed, SHEET, 99), "refused", \
        "the sheet member uses compression method 99"
    yield "xlsx-zip-directory-count-lies.xlsx", end_record(packed, count=0xFFFF), "refused", \
        "the end record declares 65535 members"
    yield "xlsx-zip-directory-past-end.xlsx", end_record(packed, start=0x7FFFFFFF), "refused", \
        "the central directory starts past the end of the file"
    yield "xlsx-zip-zip64-count-2-40.xlsx", zip64_end(packed, 1 << 40), "refused", \
        "a zip64 end record declares 2^40 members"
    yield "xlsx-zip-only-signature.xlsx", b"PK\x03\x04" + b"\0" * 200, "refused", \
        "a zip signature and nothing after it"

    # Local headers that differ from the central directory: harmlessly, or
    # in what locates and decodes the data.
    yield "xlsx-zip-local-times-differ.xlsx", local_headers(packed, lambda at, data: struct.pack_into(
        "<HH", data, at + 10, 0x6000, 0x5821)), SAME, "every local header has a time and date of its own"
    yield "xlsx-zip-local-sizes-zero-under-descriptor.xlsx", zp.set_sizes(
        local_headers(packed, lambda at, data: data.__setitem__(at + 6, data[at + 6] | 0x08)),
        SHEET, 0, 0, 0, where=("local",)), SAME, \
        "the sheet's local header flags a data descriptor and leaves its CRC and sizes at zero"
    yield "xlsx-zip-local-sizes-differ.xlsx", zp.set_sizes(packed, SHEET, uncompressed=len(sheet) + 1,
                                                           where=("local",)), "refused", \
        "the sheet's local header declares one byte more than the central directory"
    yield "xlsx-zip-local-method-differs.xlsx", local_headers(packed, lambda at, data: struct.pack_into(
        "<H", data, at + 8, 0)), "refused", "every local header says stored, the central directory deflated"

    # Part names compare case-insensitively, backslashes as separators.
    renamed = {SHEET: SHEET.upper(), WORKBOOK_RELS: WORKBOOK_RELS.replace("/", "\\")}
    yield "xlsx-zip-member-names-case-and-backslash.xlsx", zp.write([(renamed.get(n, n), d) for n, d in parts]), \
        SAME, "the sheet's member name in upper case, the workbook relationships' with backslashes"
    yield "xlsx-zip-two-members-one-part.xlsx", zp.write(parts + [(SHEET.upper(), sheet)]), "refused", \
        "the sheet in the package twice, once under its name in upper case"


def local_headers(data, change):
    """`data` with `change(offset, bytes)` applied to every local header."""
    data = bytearray(data)
    for _, _, local in list(zp._central_entries(data)):
        change(local, data)
    return bytes(data)


def overlapping(single, copies):
    """A zip whose central directory repeats its one entry `copies` times
    under different names, all pointing at the same local header."""
    single = bytes(single)
    end = single.rindex(zp.END)
    start = int.from_bytes(single[end + 16:end + 20], "little")
    entry = single[start:end]
    name_length = int.from_bytes(entry[28:30], "little")
    name = entry[46:46 + name_length]
    entries = b""
    for i in range(copies):
        other = name[:-5] + str(i).encode() + name[-4:] if i else name
        entries += entry[:28] + len(other).to_bytes(2, "little") + entry[30:46] + other
    tail = zp.END + (0).to_bytes(4, "little") + copies.to_bytes(2, "little") * 2
    tail += len(entries).to_bytes(4, "little") + start.to_bytes(4, "little") + b"\0\0"
    return single[:start] + entries + tail


def _local_offset(data, name):
    for member, central, local in zp._central_entries(data):
        if member == name:
            return central, local
    raise KeyError(name)


def flagged(data, name, flag):
    data = bytearray(data)
    central, local = _local_offset(data, name)
    for at in (local + 6, central + 8):
        data[at] |= flag
    return bytes(data)


def with_method(data, name, method):
    data = bytearray(data)
    central, local = _local_offset(data, name)
    for at in (local + 8, central + 10):
        data[at:at + 2] = method.to_bytes(2, "little")
    return bytes(data)


def zip64_end(data, count):
    """`data` with a zip64 end record and locator that declare `count`
    members, the classic end record deferring to them."""
    end = data.rindex(zp.END)
    size, start = struct.unpack_from("<II", data, end + 12)
    record = b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 45, 45, 0, 0, count, count, size, start)
    locator = b"PK\x06\x07" + struct.pack("<IQI", 0, end, 1)
    classic = zp.END + struct.pack("<HHHHIIH", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return data[:end] + record + locator + classic


def end_record(data, count=None, start=None):
    data = bytearray(data)
    end = data.rindex(zp.END)
    if count is not None:
        data[end + 8:end + 12] = count.to_bytes(2, "little") * 2
    if start is not None:
        data[end + 16:end + 20] = start.to_bytes(4, "little")
    return bytes(data)


LAUGHS = ('<!DOCTYPE worksheet [<!ENTITY a "ha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
          '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">'
          '<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">'
          '<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">'
          '<!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">]>')


def first_value(text, entity):
    """The first data row's host record replaced by a reference to `entity`."""
    return re.sub(r'(<c r="A2" t="inlineStr"><is><t>)[^<]*(</t>)', r"\1&" + entity + r";\2", text, count=1)


def xml_cases(parts, shared):
    def sheet_edit(change):
        return zp.write(edited(parts, SHEET, change))

    def doctype(text, declaration, root="<worksheet"):
        return text.replace(root, declaration + root, 1)

    yield "xlsx-xml-billion-laughs-in-sheet.xlsx", \
        sheet_edit(lambda t: first_value(doctype(t, LAUGHS), "i")), "refused", \
        "the sheet declares nested entities that expand to 10^9 bytes"
    yield "xlsx-xml-billion-laughs-in-shared-strings.xlsx", zp.write(edited(shared, STRINGS, lambda t: doctype(
        t, LAUGHS.replace("worksheet", "sst"), "<sst").replace("<si><t>", "<si><t>&i;", 1))), "refused", \
        "the shared-string table declares nested entities that expand to 10^9 bytes"
    yield "xlsx-xml-doctype-in-workbook.xlsx", zp.write(edited(parts, WORKBOOK, lambda t: doctype(
        t, '<!DOCTYPE workbook [<!ENTITY x "y">]>', "<workbook"))), "refused", "the workbook part has a DOCTYPE"
    yield "xlsx-xml-doctype-in-relationships.xlsx", zp.write(edited(parts, PACKAGE_RELS, lambda t: doctype(
        t, "<!DOCTYPE Relationships>", "<Relationships"))), "refused", "the package relationships have a DOCTYPE"
    yield "xlsx-xml-external-entity-local-file.xlsx", sheet_edit(lambda t: first_value(doctype(
        t, '<!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/passwd">]>'), "x")), "refused", \
        "a cell's text is an external entity naming /etc/passwd"
    yield "xlsx-xml-external-dtd.xlsx", sheet_edit(lambda t: doctype(
        t, '<!DOCTYPE worksheet SYSTEM "http://127.0.0.1:9/worksheet.dtd">')), "refused", \
        "the sheet names an external DTD on loopback"
    yield "xlsx-xml-parameter-entity.xlsx", sheet_edit(lambda t: doctype(
        t, '<!DOCTYPE worksheet [<!ENTITY % p SYSTEM "file:///etc/passwd"> %p;]>')), "refused", \
        "the sheet's DTD pulls in /etc/passwd through a parameter entity"
    yield "xlsx-xml-undeclared-entity.xlsx", sheet_edit(lambda t: first_value(t, "x")), "refused", \
        "a cell's text refers to an entity nobody declared"
    yield "xlsx-xml-xinclude-ignored.xlsx", sheet_edit(lambda t: t.replace("<sheetData>", (
        '<sheetData><xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="file:///etc/passwd" '
        'parse="text"/>'), 1)), SAME, "an XInclude of /etc/passwd among the rows, which nothing follows"
    deep = 100000
    yield "xlsx-xml-deep-nesting-in-sheet.xlsx", sheet_edit(lambda t: t.replace(
        "<sheetData>", "<sheetData>" + "<x:a xmlns:x=\"urn:x\">" * deep + "</x:a>" * deep, 1)), "refused", \
        f"{deep} nested elements among the rows, past the 256 levels a reader keeps"
    yield "xlsx-xml-deep-nesting-in-shared-strings.xlsx", zp.write(edited(shared, STRINGS, lambda t: t.replace(
        "<si><t>", "<si>" + "<r>" * deep + "</r>" * deep + "<t>", 1))), "refused", \
        f"{deep} nested runs in a shared string"
    yield "xlsx-xml-nesting-200-ignored.xlsx", sheet_edit(lambda t: t.replace(
        "<sheetData>", "<sheetData>" + "<x:a xmlns:x=\"urn:x\">" * 200 + "</x:a>" * 200, 1)), SAME, \
        "200 nested foreign elements among the rows, within the parser's depth"
    for many, expectation in [(30000, SAME), (200000, "refused")]:
        yield f"xlsx-xml-attributes-{many}.xlsx", sheet_edit(lambda t, many=many: t.replace(
            '<c r="A1"', '<c ' + " ".join(f'x{i}=""' for i in range(many)) + ' r="A1"', 1)), expectation, \
            f"the first cell carries {many} unknown attributes (libxml2 compares each with all before it)"
    yield "xlsx-xml-duplicate-attribute.xlsx", sheet_edit(lambda t: t.replace(
        '<c r="A1"', '<c r="Z9" r="A1"', 1)), "refused", "the first cell has its reference twice"
    yield "xlsx-xml-not-utf8.xlsx", zp.write(zp.replace(parts, SHEET, part(parts, SHEET).replace(
        b"<t>www</t>", b"<t>w\xff\xfew</t>", 1))), "refused", "a cell's text holds bytes that are not UTF-8"
    for label, size, expectation in [("at-cell-limit", 32767, SAME), ("past-cell-limit", 20 * MIB, "refused")]:
        yield f"xlsx-xml-text-{label}.xlsx", sheet_edit(lambda t, size=size: t.replace(
            "</c></row>", '</c><c r="G1" t="inlineStr"><is><t>' + "x" * size + "</t></is></c></row>", 1)), \
            expectation, f"a text of {size} characters in G1, beside the header (Excel holds 32,767 in a cell)"
    yield "xlsx-xml-shared-string-past-cell-limit.xlsx", zp.write(edited(shared, STRINGS, lambda t: t.replace(
        "<si><t>", "<si><t>" + "y" * (20 * MIB), 1))), "refused", "a shared string of 20 MiB"


def cell_cases(parts, shared, strings):
    def sheet_edit(change, base=parts):
        return zp.write(edited(base, SHEET, change))

    def reference(old, new):
        return lambda t: t.replace(f'<c r="{old}"', f'<c r="{new}"', 1)

    for label, bad in [("past-last-column", "XFE1"), ("four-letters", "AAAA1"), ("row-zero", "A0"),
                       ("past-last-row", "A1048577"), ("lower-case", "a1"), ("leading-zero", "A01"),
                       ("huge-row", "A99999999999999999999"), ("letters-only", "A"), ("digits-only", "1"),
                       ("empty", ""), ("sign", "A-1"), ("space", "A 1")]:
        yield f"xlsx-cells-reference-{label}.xlsx", sheet_edit(reference("A1", bad)), "refused", \
            f"the first cell's reference is \"{bad}\""
    for label, bad in [("past-last-row", "1048577"), ("zero", "0"), ("negative", "-1"), ("exponent", "1e3"),
                       ("huge", "99999999999999999999")]:
        yield f"xlsx-cells-row-number-{label}.xlsx", sheet_edit(
            lambda t, bad=bad: t.replace('<row r="2">', f'<row r="{bad}">', 1)), "refused", \
            f"the second row's number is \"{bad}\""
    yield "xlsx-cells-outside-its-row.xlsx", sheet_edit(reference("A2", "A3")), "refused", \
        "row 2 holds a cell whose reference is in row 3"
    yield "xlsx-cells-last-cell-in-header-row.xlsx", sheet_edit(lambda t: t.replace(
        "</c></row>", '</c><c r="XFD1" t="inlineStr"><is><t>x</t></is></c></row>', 1)), SAME, \
        "XFD1, the last column, holds a value beside the header: every row is 16384 cells wide"
    yield "xlsx-cells-empty-text-in-last-row.xlsx", sheet_edit(lambda t: t.replace(
        "</sheetData>", '<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t></t></is></c></row></sheetData>',
        1)), SAME, "an empty text in XFD1048576, which does not extend the sheet"
    yield "xlsx-cells-last-cell-first-sheet.xlsx", zp.write(last_cell_first(parts)), "header_refused", \
        "a first sheet whose one value is in XFD1048576, the last cell Excel allows"
    yield "xlsx-cells-shared-strings.xlsx", zp.write(shared), SAME, "the sample's text as shared strings"
    for label, bad in [("past-table", str(strings)), ("2-64", "18446744073709551616"), ("negative", "-1"),
                       ("fraction", "1.0"), ("hex", "0x1"), ("space", " 1")]:
        yield f"xlsx-cells-shared-string-{label}.xlsx", sheet_edit(
            lambda t, bad=bad: t.replace("<v>1</v>", f"<v>{bad}</v>", 1) if 't="s"><v>1</v>' in t else t,
            shared), "refused", f"a cell names shared string \"{bad}\""
    yield "xlsx-cells-shared-string-counts-lie.xlsx", zp.write(edited(shared, STRINGS, lambda t: re.sub(
        r'count="\d+" uniqueCount="\d+"', 'count="4294967295" uniqueCount="4294967295"', t))), SAME, \
        "the shared-string table declares 2^32-1 strings"


def last_cell_first(parts):
    lone = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
            '<row r="1048576"><c r="XFD1048576"><v>1</v></c></row></sheetData></worksheet>')
    parts = parts + [("xl/worksheets/far.xml", lone.encode())]
    parts = edited(parts, WORKBOOK_RELS, lambda t: t.replace("</Relationships>", (
        '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/far.xml" Id="rIdFar"/></Relationships>')))
    return edited(parts, WORKBOOK, lambda t: t.replace("<sheets>", (
        '<sheets><sheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'name="far" sheetId="9" r:id="rIdFar"/>'), 1))


def part_cases(parts, shared):
    def target(new, rels=WORKBOOK_RELS, old="/xl/worksheets/sheet1.xml"):
        return zp.write(edited(parts, rels, lambda t: t.replace(f'Target="{old}"', f'Target="{new}"', 1)))

    for label, bad in [("leaves-package", "../../../etc/passwd"), ("absolute-leaves-package", "/../etc/passwd"),
                       ("url", "http://127.0.0.1:9/sheet1.xml"), ("file-url", "file:///etc/passwd"),
                       ("missing-part", "worksheets/nothere.xml"), ("percent-encoded", "worksheets/sheet%31.xml"),
                       ("backslash", "worksheets\\sheet1.xml"), ("empty", ""), ("the-workbook", "/xl/workbook.xml"),
                       ("styles-part", "styles.xml"), ("directory", "worksheets/")]:
        yield f"xlsx-parts-sheet-target-{label}.xlsx", target(bad), "refused", \
            f"the sheet's relationship targets \"{bad}\""
    yield "xlsx-parts-sheet-target-dot-segments.xlsx", target("worksheets/../worksheets/./sheet1.xml"), SAME, \
        "the sheet's relationship targets worksheets/../worksheets/./sheet1.xml"
    yield "xlsx-parts-sheet-target-external.xlsx", zp.write(edited(parts, WORKBOOK_RELS, lambda t: t.replace(
        'Target="/xl/worksheets/sheet1.xml"', 'Target="file:///etc/passwd" TargetMode="External"', 1))), \
        "refused", "the sheet's relationship is external, naming /etc/passwd"
    yield "xlsx-parts-workbook-target-leaves-package.xlsx", target("../xl/workbook.xml", PACKAGE_RELS,
                                                                    "xl/workbook.xml"), "refused", \
        "the package relationship to the workbook leaves the package"
    yield "xlsx-parts-workbook-target-missing.xlsx", target("xl/missing.xml", PACKAGE_RELS, "xl/workbook.xml"), \
        "refused", "the package relationship names a missing workbook part"
    yield "xlsx-parts-shared-strings-missing.xlsx", zp.write([(n, d) for n, d in shared if n != STRINGS]), \
        "refused", "the workbook's shared-string relationship names a missing part"
    yield "xlsx-parts-no-package-relationships.xlsx", zp.write([(n, d) for n, d in parts if n != PACKAGE_RELS]), \
        "refused", "the package has no _rels/.rels"
    yield "xlsx-parts-no-workbook-relationships.xlsx", \
        zp.write([(n, d) for n, d in parts if n != WORKBOOK_RELS]), "refused", \
        "the workbook has no relationships part"
    yield "xlsx-parts-sheet-id-unknown.xlsx", zp.write(edited(parts, WORKBOOK, lambda t: t.replace(
        'r:id="rId1"', 'r:id="rId99"', 1))), "refused", "the workbook lists a sheet under a relationship it lacks"
    r_ns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    yield "xlsx-parts-sheets-without-relationship-id.xlsx", zp.write(edited(parts, WORKBOOK, lambda t: t.replace(
        "<sheets>", f'<sheets><sheet {r_ns} name="Module1" sheetId="8" r:id=""/><sheet name="Macro2" sheetId="9"/>',
        1))), SAME, "two sheets listed before the worksheet, one with an empty r:id, one with none"
    yield "xlsx-parts-two-sheets-one-part.xlsx", zp.write(edited(parts, WORKBOOK, lambda t: t.replace(
        "</sheets>", f'<sheet {r_ns} name="again" sheetId="9" r:id="rId1"/></sheets>', 1))), "refused", \
        "a second listed sheet under the worksheet's relationship: its records would go out twice"
    yield "xlsx-parts-no-content-types.xlsx", \
        zp.write([(n, d) for n, d in parts if n != "[Content_Types].xml"]), "refused_or_same:" + REFERENCE, \
        "the package has no [Content_Types].xml"


def memory_cases(parts):
    """Valid workbooks that need more memory than a small address space
    leaves, which must end as too large to read, not as an abort."""
    row = b"<row>" + b"<c><v>1</v></c>" * 16384 + b"</row>"
    head = (b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
    dense = stored_huge_member("xl/worksheets/dense.xml", head, row, 256, b"</sheetData></worksheet>")
    parts = parts + [("xl/worksheets/dense.xml", b"")]
    parts = edited(parts, WORKBOOK_RELS, lambda t: t.replace("</Relationships>", (
        '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/dense.xml" Id="rIdDense"/></Relationships>')))
    parts = edited(parts, WORKBOOK, lambda t: t.replace("<sheets>", (
        '<sheets><sheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'name="dense" sheetId="9" r:id="rIdDense"/>'), 1))
    yield "xlsx-memory-dense-cells.xlsx", zp.write_raw(raw_parts(parts, {"xl/worksheets/dense.xml": dense})), \
        "too_large_within:128", "a first sheet of 4,194,304 numbers, read with 128 MiB of address space"


def cases(root):
    sample = (root / "examples" / "sample-export.xlsx").read_bytes()
    parts = zp.members(sample)
    shared, strings = with_shared_strings(parts)
    yield REFERENCE, sample, "valid", "examples/sample-export.xlsx as committed"
    yield from truncations(sample)
    yield from zip_cases(parts, sample)
    yield from xml_cases(parts, shared)
    yield from cell_cases(parts, shared, strings)
    yield from part_cases(parts, shared)
    yield from memory_cases(parts)
