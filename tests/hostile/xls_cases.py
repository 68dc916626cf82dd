"""The legacy-workbook half of the hostile corpus: cuts, a damaged
compound file (sector chains, the mini stream, the directory, the
header) and lying BIFF records, all made from examples/sample-export.xls,
whose workbook stream sits in the mini stream. Its stream is also
repacked into regular sectors, so the FAT chains carry it too."""
import io
import struct

import xlrd.compdoc

import biff_stream as biff
import ole_file as ole

REFERENCE = "xls-reference-sample.xls"
SAME = "same:" + REFERENCE


def workbook_stream(data):
    doc = xlrd.compdoc.CompDoc(data, logfile=io.StringIO())
    return bytes(doc.get_named_stream("Workbook"))


def truncations(sample, repacked):
    cuts = sorted({0, 1, 4, 7, 8, 9, 75, 76, 100, 511, 512, 513, len(sample) - 1} | set(range(128, len(sample), 128)))
    for cut in cuts:
        yield f"xls-truncated-sample-{cut:05d}.xls", sample[:cut], f"refused_or_same:{REFERENCE}", \
            f"examples/sample-export.xls cut after {cut} of {len(sample)} bytes"
    for cut in range(256, len(repacked), 256):
        yield f"xls-truncated-repacked-{cut:05d}.xls", repacked[:cut], f"refused_or_same:{REFERENCE}", \
            f"the repacked sample cut after {cut} of {len(repacked)} bytes"


def patched(data, change):
    compound = ole.CompoundFile(data)
    change(compound)
    return bytes(compound.data)


def container_cases(sample, repacked):
    """(name, data, expectation, what) for a damaged compound file."""
    regular = ole.CompoundFile(repacked)
    book = regular.find("Workbook")
    chain = regular.chain(regular.entry(book, "start"))
    mini = ole.CompoundFile(sample)
    mini_book = mini.find("Workbook")
    mini_start = mini.entry(mini_book, "start")
    root_chain = mini.chain(mini.entry(0, "start"))
    far = 0x00FFFFF0  # a sector number far past the end of the file

    def on_regular(change):
        return patched(repacked, change)

    def on_mini(change):
        return patched(sample, change)

    def set_mini_entry(f, index, value):
        f.set_mini_fat(index, value)

    yield "xls-ole-fat-cycle.xls", on_regular(lambda f: f.set_fat(chain[2], chain[0])), "refused", \
        "the workbook stream's FAT chain runs back to its first sector after three"
    yield "xls-ole-fat-cycle-past-size.xls", on_regular(lambda f: f.set_fat(chain[-1], chain[0])), \
        "refused_or_same:" + REFERENCE, "the chain runs back to its start only after the stream's last sector"
    yield "xls-ole-fat-self-loop.xls", on_regular(lambda f: f.set_fat(chain[0], chain[0])), "refused", \
        "the workbook stream's first sector is its own successor"
    yield "xls-ole-fat-out-of-range.xls", on_regular(lambda f: f.set_fat(chain[1], far)), "refused", \
        "the workbook stream's chain names a sector past the end of the file"
    yield "xls-ole-fat-free-in-chain.xls", on_regular(lambda f: f.set_fat(chain[1], ole.FREE)), "refused", \
        "the workbook stream's chain runs into a free sector"
    yield "xls-ole-chain-shorter-than-size.xls", on_regular(lambda f: f.set_fat(chain[2], ole.END_OF_CHAIN)), \
        "refused", "the workbook stream's chain ends before its declared size"
    yield "xls-ole-stream-size-larger.xls", \
        on_regular(lambda f: f.set_entry(book, "size", f.entry(book, "size") + 4096)), "refused", \
        "the workbook stream declares 4096 bytes more than its chain holds"
    yield "xls-ole-stream-size-2-62.xls", on_regular(lambda f: f.set_entry(book, "size", 1 << 62)), "refused", \
        "the workbook stream declares 2^62 bytes"
    yield "xls-ole-stream-start-past-end.xls", on_regular(lambda f: f.set_entry(book, "start", far)), "refused", \
        "the workbook stream starts at a sector past the end of the file"
    yield "xls-ole-mini-stream-past-end.xls", on_mini(lambda f: f.set_entry(0, "start", far)), "refused", \
        "the mini stream (the root entry's chain) starts past the end of the file"
    yield "xls-ole-mini-stream-size-huge.xls", on_mini(lambda f: f.set_entry(0, "size", 0xFFFFFFFF)), \
        "refused_or_same:" + REFERENCE, "the mini stream declares 4 GiB; only the sectors in use are read"
    yield "xls-ole-mini-stream-chain-cycle.xls", \
        on_mini(lambda f: f.set_fat(root_chain[1], root_chain[0])), "refused", \
        "the mini stream's FAT chain runs back to its first sector after two"
    yield "xls-ole-mini-fat-cycle.xls", on_mini(lambda f: set_mini_entry(f, mini_start + 3, mini_start)), \
        "refused", "the workbook stream's mini FAT chain runs back to its start"
    yield "xls-ole-mini-fat-out-of-range.xls", on_mini(lambda f: set_mini_entry(f, mini_start + 3, far)), \
        "refused", "the workbook stream's mini chain names a mini sector past the mini stream"
    yield "xls-ole-mini-start-past-end.xls", on_mini(lambda f: f.set_entry(mini_book, "start", 5000)), \
        "refused", "the workbook stream starts at a mini sector past the end of the mini stream"
    yield "xls-ole-mini-fat-start-past-end.xls", on_mini(lambda f: f.set_header("mini_fat_start", far)), \
        "refused", "the mini FAT starts at a sector past the end of the file"
    yield "xls-ole-directory-cycle.xls", \
        on_mini(lambda f: f.set_fat(f.directory_sectors[-1], f.directory_sectors[0])), "refused_or_same:" + REFERENCE, \
        "the directory's chain runs back to its first sector"
    yield "xls-ole-directory-start-past-end.xls", on_mini(lambda f: f.set_header("directory_start", far)), \
        "refused", "the directory starts at a sector past the end of the file"
    yield "xls-ole-directory-sibling-cycle.xls", on_mini(lambda f: f.set_entry(mini_book, "left", mini_book)), \
        "refused_or_same:" + REFERENCE, "a directory entry is its own left sibling"
    yield "xls-ole-root-with-siblings.xls", on_mini(lambda f: f.set_entry(0, "right", 3)), "refused", \
        "the root entry has a right sibling, which a root never has"
    yield "xls-ole-directory-child-out-of-range.xls", on_mini(lambda f: f.set_entry(0, "child", 100000)), \
        "refused", "the root's child is an entry past the directory"
    yield "xls-ole-no-workbook-stream.xls", on_mini(lambda f: rename(f, mini_book, "Workbooq")), "refused", \
        "the compound file holds no Workbook or Book stream"
    yield "xls-ole-difat-past-end.xls", on_mini(lambda f: struct.pack_into("<I", f.data, 0x4C, far)), "refused", \
        "the header's first FAT sector lies past the end of the file"
    yield "xls-ole-fat-count-huge.xls", on_mini(lambda f: f.set_header("fat_sectors", 0xFFFFFFFF)), "refused", \
        "the header declares 2^32-1 FAT sectors"
    yield "xls-ole-difat-chain-cycle.xls", \
        on_mini(lambda f: (f.set_header("difat_start", 0), f.set_header("difat_sectors", 0x7FFFFFFF))), \
        "refused_or_same:" + REFERENCE, "the DIFAT chain starts on a FAT sector and declares 2^31 sectors"
    yield "xls-ole-sector-shift-huge.xls", on_mini(lambda f: f.set_header("sector_shift", 31)), "refused", \
        "the header declares sectors of 2^31 bytes"
    yield "xls-ole-sector-shift-tiny.xls", on_mini(lambda f: f.set_header("sector_shift", 2)), "refused", \
        "the header declares sectors of 4 bytes"
    yield "xls-ole-mini-sector-shift-huge.xls", on_mini(lambda f: f.set_header("mini_sector_shift", 31)), \
        "refused_or_same:" + REFERENCE, "the header declares mini sectors of 2^31 bytes"
    yield "xls-ole-byte-order-swapped.xls", on_mini(lambda f: f.set_header("byte_order", 0xFEFF)), "refused", \
        "the header's byte order mark is 0xFEFF, big-endian"
    yield "xls-ole-mini-cutoff-changed.xls", on_mini(lambda f: f.set_header("mini_cutoff", 8192)), "refused", \
        "the header moves the mini stream cutoff to 8192 bytes"
    yield "xls-ole-stream-chain-longer.xls", on_regular(lambda f: f.set_fat(chain[-1], f.directory_sectors[0])), \
        "refused", "the workbook stream's chain runs on past its size into the directory's sector"
    yield "xls-ole-size-high-half-version-3.xls", \
        on_regular(lambda f: f.set_entry(book, "size", f.entry(book, "size") | 7 << 32)), SAME, \
        "a version 3 file whose workbook size has the high half set, which such files leave undefined"
    yield "xls-ole-root-not-storage.xls", on_mini(lambda f: f.data.__setitem__(f.entry_offset(0) + 0x42, 2)), \
        "refused", "the first directory entry is a stream, not the root"
    yield "xls-ole-entry-unused-type.xls", \
        on_mini(lambda f: f.data.__setitem__(f.entry_offset(mini_book) + 0x42, 0)), "refused", \
        "the workbook's entry, in the root's tree, is marked unused"
    yield "xls-ole-two-workbooks.xls", on_mini(lambda f: rename(f, mini.find("\x01Ole"), "WORKBOOK")), "refused", \
        "two entries of the root are named Workbook, told apart by case only"
    yield "xls-ole-mini-stream-chain-short.xls", \
        on_mini(lambda f: f.set_entry(0, "size", f.entry(0, "size") + 512)), "refused", \
        "the mini stream declares 512 bytes more than its chain holds"


def layout_cases(sample, stream):
    """The sample's workbook stream in layouts its file lacks, whole and
    damaged: 4096-byte sectors, a FAT listed by the DIFAT, many entries."""
    others = [(name, data) for name, data in sample_streams(sample) if name != "Workbook"]
    version_4 = ole.write_streams([("Workbook", stream)] + others, sector_shift=12)
    difat = ole.write_streams([("Workbook", stream)] + others, fat_sectors=240)  # two DIFAT sectors
    yield "xls-ole-version-4.xls", version_4, SAME, "the sample's streams in a version 4 file of 4096-byte sectors"
    yield "xls-ole-difat.xls", difat, SAME, "the sample's streams, the FAT in 240 sectors, 131 of them listed by the DIFAT"
    many = [(f"Extra{i}", bytes([i % 256]) * (i % 70)) for i in range(2000)]
    yield "xls-ole-many-entries.xls", ole.write_streams([("Workbook", stream)] + many), SAME, \
        "the workbook stream among 2000 other small streams of the root"
    yield "xls-ole-entries-as-list.xls", ole.write_streams(many + [("Workbook", stream)], as_list=True), SAME, \
        "the workbook stream last of 2001 entries that each are the right sibling of the one before"
    yield "xls-ole-too-many-entries.xls", ole.write_streams([("Workbook", stream)] + many * 3), "refused", \
        "the root holds 6001 entries, past the reader's bound of 4096"

    def on(data, change):
        return patched(data, change)

    def difat_sector(f, index):
        sector = f.header("difat_start")
        for _ in range(index):
            sector = struct.unpack_from("<I", f.data, f.offset(sector) + f.sector_size - 4)[0]
        return sector

    def set_difat_next(f, index, value):
        struct.pack_into("<I", f.data, f.offset(difat_sector(f, index)) + f.sector_size - 4, value)

    yield "xls-ole-difat-ends-early.xls", on(difat, lambda f: set_difat_next(f, 0, ole.END_OF_CHAIN)), "refused", \
        "the DIFAT chain ends after its first sector, 4 FAT sectors short"
    yield "xls-ole-difat-cycle.xls", on(difat, lambda f: set_difat_next(f, 0, difat_sector(f, 0))), "refused", \
        "the DIFAT's first sector names itself as the next"
    yield "xls-ole-difat-next-past-end.xls", on(difat, lambda f: set_difat_next(f, 0, 0x00FFFFF0)), "refused", \
        "the DIFAT's first sector names a sector past the end of the file as the next"
    yield "xls-ole-difat-start-past-end.xls", on(difat, lambda f: f.set_header("difat_start", 0x00FFFFF0)), \
        "refused", "the DIFAT starts past the end of the file"
    yield "xls-ole-difat-lists-free.xls", \
        on(difat, lambda f: struct.pack_into("<I", f.data, f.offset(difat_sector(f, 1)), ole.FREE)), "refused", \
        "the DIFAT lists a free sector as a FAT sector"
    yield "xls-ole-fat-sector-twice.xls", on(difat, lambda f: struct.pack_into("<I", f.data, 0x50, 0)), "refused", \
        "the header lists sector 0 twice as a FAT sector"

    def v4_size_high(f):
        f.set_entry(f.find("Workbook"), "size", f.entry(f.find("Workbook"), "size") | 1 << 32)

    yield "xls-ole-version-4-size-high-half.xls", on(version_4, v4_size_high), "refused", \
        "a version 4 workbook stream whose size has the high half set: 4 GiB more"
    for cut in (512, 4096, 4097, 8192, len(version_4) - 4096, len(version_4) - 1):
        yield f"xls-truncated-version-4-{cut:06d}.xls", version_4[:cut], f"refused_or_same:{REFERENCE}", \
            f"the version 4 file cut after {cut} of {len(version_4)} bytes"
    for cut in (1024, 100 * 512, 241 * 512, 241 * 512 + 300, 242 * 512, 242 * 512 + 300, 243 * 512, len(difat) - 1):
        yield f"xls-truncated-difat-{cut:06d}.xls", difat[:cut], f"refused_or_same:{REFERENCE}", \
            f"the DIFAT file cut after {cut} of {len(difat)} bytes"


def sample_streams(sample):
    doc = xlrd.compdoc.CompDoc(sample, logfile=io.StringIO())
    names = ["\x01CompObj", "\x01Ole", "\x05DocumentSummaryInformation", "\x05SummaryInformation", "Workbook"]
    return [(name, bytes(doc.get_named_stream(name))) for name in names]


def rename(compound, index, name):
    at = compound.entry_offset(index)
    encoded = name.encode("utf-16-le") + b"\0\0"
    compound.data[at:at + len(encoded)] = encoded
    compound.set_entry(index, "name_length", len(encoded))


def packed(records):
    return ole.write_single_stream("Workbook", biff.serialize(records))


def record_cases(stream):
    """(name, data, expectation, what) for lying BIFF records, each made
    from a fresh parse of the sample's stream."""

    def variant(change):
        records = biff.parse(stream)
        change(records)
        return packed(records)

    def labelsst_cells(records):
        return [r for r in records if r.kind == biff.LABELSST]

    def set_u32(record, at, value):
        struct.pack_into("<I", record.data, at, value)

    def set_u16(record, at, value):
        struct.pack_into("<H", record.data, at, value)

    records = biff.parse(stream)
    total, strings = biff.read_sst(records)
    used = max(struct.unpack_from("<I", r.data, 6)[0] for r in labelsst_cells(records))
    chinese = next(i for i, t in enumerate(strings) if len(t) > 1 and all(ord(c) > 0xFF for c in t))
    ascii_long = next(i for i, t in enumerate(strings) if len(t) > 6 and all(ord(c) < 0x80 for c in t))

    def with_sst(split):
        return lambda records: biff.replace_sst(records, biff.build_sst(total, strings, split))

    def sheet_of(records):
        return biff.sheet_records(records, biff.first(records, biff.BOUNDSHEET))

    def first_in_sheet(records, kind):
        return next(r for r in sheet_of(records) if r.kind == kind)

    yield "xls-biff-records-repacked.xls", variant(lambda r: None), SAME, \
        "the sample's records, written again into regular sectors"
    # The declared count is a hint: the strings that are there are read.
    yield "xls-biff-sst-unique-2-32.xls", variant(lambda r: set_u32(biff.first(r, biff.SST), 4, 0xFFFFFFFF)), \
        SAME, "the SST declares 2^32-1 strings"
    yield "xls-biff-sst-unique-one-more.xls", \
        variant(lambda r: set_u32(biff.first(r, biff.SST), 4, len(strings) + 1)), SAME, \
        "the SST declares one string more than it holds"
    yield "xls-biff-sst-unique-fewer-than-used.xls", variant(lambda r: set_u32(biff.first(r, biff.SST), 4, used)), \
        "refused", f"the SST declares {used} strings; a cell uses string {used}"
    yield "xls-biff-sst-total-lies.xls", variant(lambda r: set_u32(biff.first(r, biff.SST), 0, 0xFFFFFFFF)), SAME, \
        "the SST's total count of uses (which nothing needs) is 2^32-1"
    yield "xls-biff-labelsst-index-past-table.xls", \
        variant(lambda r: set_u32(labelsst_cells(r)[0], 6, len(strings))), "refused", \
        "a LABELSST cell names the string one past the table"
    yield "xls-biff-labelsst-index-2-32.xls", variant(lambda r: set_u32(labelsst_cells(r)[0], 6, 0xFFFFFFFF)), \
        "refused", "a LABELSST cell names string 2^32-1"
    yield "xls-biff-sst-rebuilt.xls", variant(with_sst(None)), SAME, "the SST written again in one record"
    yield "xls-biff-continue-switches-to-8-bit.xls", variant(with_sst((ascii_long, 3, True, False, 0))), SAME, \
        f"string {ascii_long} starts 16-bit in the SST and goes on 8-bit in a CONTINUE record"
    yield "xls-biff-continue-switches-to-16-bit.xls", variant(with_sst((ascii_long, 3, False, True, 0))), SAME, \
        f"string {ascii_long} starts 8-bit in the SST and goes on 16-bit in a CONTINUE record"
    yield "xls-biff-continue-between-characters.xls", variant(with_sst((chinese, 1, True, True, 0))), SAME, \
        f"Chinese string {chinese} goes on in a CONTINUE record after its first character"
    yield "xls-biff-continue-splits-a-character.xls", variant(with_sst((chinese, 1, True, True, 1))), "refused", \
        f"a CONTINUE record starts in the middle of a 16-bit character of string {chinese}"

    def drop_continue(records):
        with_sst((chinese, 1, True, True, 0))(records)
        records.remove(biff.first(records, biff.CONTINUE))

    yield "xls-biff-continue-missing.xls", variant(drop_continue), "refused", \
        "the SST's strings run on past it, but no CONTINUE record follows"

    def string_count_past(records):
        biff.replace_sst(records, biff.build_sst(total, strings, None))
        sst = biff.first(records, biff.SST)
        set_u16(sst, 8, 0xFFFF)  # the first string's character count

    yield "xls-biff-sst-string-longer-than-records.xls", variant(string_count_past), "refused", \
        "the SST's first string declares 65535 characters"

    def rich_runs_past(records):
        biff.replace_sst(records, biff.build_sst(total, strings, None))
        sst = biff.first(records, biff.SST)
        sst.data[10] |= 0x08  # rich text: a run count follows the options
        sst.data[11:11] = struct.pack("<H", 0xFFFF)

    yield "xls-biff-sst-rich-runs-past.xls", variant(rich_runs_past), "refused", \
        "the SST's first string declares 65535 formatting runs"

    def phonetic_past(records):
        biff.replace_sst(records, biff.build_sst(total, strings, None))
        sst = biff.first(records, biff.SST)
        sst.data[10] |= 0x04
        sst.data[11:11] = struct.pack("<I", 0xFFFFFFFF)

    yield "xls-biff-sst-phonetic-size-2-32.xls", variant(phonetic_past), "refused", \
        "the SST's first string declares 4 GiB of phonetic data"

    def last_length_past(records):
        records[-1].length = 0xFFFF

    yield "xls-biff-record-length-past-stream.xls", variant(last_length_past), "refused", \
        "the last EOF record declares 65535 bytes"

    def rk_short(records):
        rk = first_in_sheet(records, biff.RK)
        del rk.data[6:]

    yield "xls-biff-rk-shorter-than-fields.xls", variant(rk_short), "refused", \
        "an RK record of 6 bytes, short of its 10"

    def rk_length_long(records):
        rk = first_in_sheet(records, biff.RK)
        rk.length = len(rk.data) + 4

    yield "xls-biff-rk-length-swallows-next-header.xls", variant(rk_length_long), "refused", \
        "an RK record declares 4 bytes more than it has, swallowing the next record's header"

    def rk_column(records):
        set_u16(first_in_sheet(records, biff.RK), 2, 256)

    yield "xls-biff-column-256.xls", variant(rk_column), "refused", \
        "an RK cell in column 256, one past BIFF8's last"

    def mulrk_mismatch(records):
        mulrk = first_in_sheet(records, biff.MULRK)
        set_u16(mulrk, len(mulrk.data) - 2, 200)

    yield "xls-biff-mulrk-columns-mismatch.xls", variant(mulrk_mismatch), "refused", \
        "a MULRK record's last column does not match its cells"

    def mulrk_odd(records):
        mulrk = first_in_sheet(records, biff.MULRK)
        mulrk.data[-2:-2] = b"\0"

    yield "xls-biff-mulrk-odd-length.xls", variant(mulrk_odd), "refused", \
        "a MULRK record one byte longer than a whole cell list"

    def dimensions_lie(records):
        dimensions = first_in_sheet(records, biff.DIMENSIONS)
        dimensions.data[:] = struct.pack("<IIHHH", 0, 0xFFFFFFFF, 0, 0xFFFF, 0)

    yield "xls-biff-dimensions-lie.xls", variant(dimensions_lie), SAME, \
        "DIMENSIONS claims 2^32 rows and 65535 columns"

    def boundsheet(records):
        return biff.first(records, biff.BOUNDSHEET)

    def untarget(record, offset):
        record.target = None
        set_u32(record, 0, offset)

    yield "xls-biff-boundsheet-past-end.xls", variant(lambda r: untarget(boundsheet(r), 0x7FFFFFFF)), "refused", \
        "BOUNDSHEET puts the sheet at offset 2^31-1"

    def mid_record(records):
        before = records[:records.index(boundsheet(records).target)]
        offset = sum(4 + len(record.data) for record in before) + 2
        untarget(boundsheet(records), offset)

    yield "xls-biff-boundsheet-mid-record.xls", variant(mid_record), "refused", \
        "BOUNDSHEET puts the sheet two bytes into its BOF record"
    yield "xls-biff-boundsheet-at-globals.xls", variant(lambda r: untarget(boundsheet(r), 0)), "refused", \
        "BOUNDSHEET puts the sheet at the globals' own BOF"
    yield "xls-biff-boundsheet-name-past-record.xls", \
        variant(lambda r: boundsheet(r).data.__setitem__(6, 200)), "refused", \
        "the sheet name declares 200 characters"
    yield "xls-biff-boundsheet-short.xls", variant(lambda r: boundsheet(r).data.__delitem__(slice(5, None))), \
        "refused", "a BOUNDSHEET record of 5 bytes"

    def drop_sheet_eof(records):
        records.pop()

    yield "xls-biff-sheet-without-eof.xls", variant(drop_sheet_eof), "refused", "the sheet has no EOF record"

    def nested_bof(records):
        sheet = sheet_of(records)
        records.insert(records.index(sheet[1]), biff.Record(biff.BOF, struct.pack("<HHHHII", 0x0600, 0x0020, 0, 0, 0, 0)))

    yield "xls-biff-nested-bof-without-eof.xls", variant(nested_bof), "refused", \
        "a chart BOF inside the sheet that no EOF closes"
    yield "xls-biff-first-record-not-bof.xls", variant(lambda r: setattr(r[0], "kind", 0x0001)), "refused", \
        "the stream does not start with BOF"
    yield "xls-biff-bof-version-unknown.xls", variant(lambda r: set_u16(r[0], 0, 0x0700)), "refused", \
        "the globals' BOF declares BIFF version 0x0700"
    yield "xls-biff-bof-biff4.xls", variant(lambda r: setattr(r[0], "kind", 0x0409)), "refused", \
        "a BIFF4 BOF inside a compound file"
    yield "xls-biff-filepass.xls", variant(lambda r: r.insert(1, biff.Record(0x002F, b"\x00\x00\x00\x00\x00\x00"))), \
        "refused", "FILEPASS: the workbook says it is encrypted"
    yield "xls-biff-boolerr-neither.xls", variant(lambda r: sheet_of(r)[-1:] and r.insert(
        r.index(sheet_of(r)[-1]), biff.Record(0x0205, struct.pack("<HHHBB", 30, 0, 15, 2, 0)))), "refused", \
        "a BOOLERR cell whose boolean is 2"


def bound_cases(stream):
    """Files at or past the format's limits, for the resource bounds."""
    records = biff.parse(stream)
    bof_globals = records[0]
    bof_sheet = biff.first(records, biff.BOUNDSHEET).target
    eof = records[-1]

    def sheet_entry(name):
        record = biff.Record(biff.BOUNDSHEET, struct.pack("<IBBBB", 0, 0, 0, len(name), 0) + name.encode("latin-1"))
        return record

    # The last cell BIFF8 allows, alone on the first sheet, before the sample.
    far_bof = biff.Record(biff.BOF, bof_sheet.data)
    far_cell = biff.Record(biff.RK, struct.pack("<HHHI", 65535, 255, 15, (7 << 2) | 2))
    far_entry = sheet_entry("far")
    far_entry.target = far_bof
    records_far = [bof_globals] + [far_entry] + records[1:] + [far_bof, far_cell, biff.Record(biff.EOF, b"")]
    yield "xls-bounds-last-cell-first-sheet.xls", packed(records_far), "header_refused", \
        "a first sheet whose one value is in IV65536, the last cell of BIFF8"

    # Many sheets, each starting inside the one before: reading each to its
    # own EOF would walk the whole chain again for every sheet.
    count = 12000
    nested = [biff.Record(biff.BOF, bof_sheet.data) for _ in range(count)]
    entries = []
    for i, target in enumerate(nested):
        entry = sheet_entry(f"s{i}")
        entry.target = target
        entries.append(entry)
    rest_of_globals = [r for r in records[1:records.index(bof_sheet)] if r.kind != biff.BOUNDSHEET]
    overlapping = [bof_globals] + entries + rest_of_globals + nested + [biff.Record(biff.EOF, b"") for _ in range(count)]
    yield "xls-bounds-nested-sheet-substreams.xls", packed(overlapping), "refused", \
        f"{count} sheets, each starting inside the one before"

    many = 5000
    sheets, entries = [], []
    for i in range(many):
        start = biff.Record(biff.BOF, bof_sheet.data)
        sheets += [start, biff.Record(biff.EOF, b"")]
        entry = sheet_entry(f"s{i}")
        entry.target = start
        entries.append(entry)
    rest_of_globals = [r for r in records[1:records.index(bof_sheet)] if r.kind != biff.BOUNDSHEET]
    many_records = [bof_globals] + entries + rest_of_globals + sheets
    yield "xls-bounds-many-empty-sheets.xls", packed(many_records), "header_refused", \
        f"{many} empty sheets"


def biff5_cases(root):
    data = (root / "tests" / "fixtures" / "xls" / "crafted_biff5.xls").read_bytes()
    doc = xlrd.compdoc.CompDoc(data, logfile=io.StringIO())
    stream = doc.get_named_stream("Book") or doc.get_named_stream("Workbook")
    records = biff.parse(bytes(stream))
    codepage = biff.first(records, 0x0042)
    struct.pack_into("<H", codepage.data, 0, 0x7777)
    yield "xls-biff-biff5-codepage-unknown.xls", ole.write_single_stream("Book", biff.serialize(records)), \
        "refused", "a BIFF5 workbook in code page 30583, which has no converter"


def cases(root):
    sample = (root / "examples" / "sample-export.xls").read_bytes()
    stream = workbook_stream(sample)
    repacked = ole.write_single_stream("Workbook", stream)
    yield REFERENCE, sample, "valid", "examples/sample-export.xls as committed"
    yield "xls-ole-repacked.xls", repacked, SAME, "the sample's workbook stream in regular sectors"
    yield from truncations(sample, repacked)
    yield from container_cases(sample, repacked)
    yield from layout_cases(sample, stream)
    yield from record_cases(stream)
    yield from bound_cases(stream)
    yield from biff5_cases(root)
