"""BIFF8 workbook streams as lists of records, for making damaged ones:
split a stream into records, put it back together with every BOUNDSHEET
pointing at its sheet's BOF again, and read or rebuild the shared-string
table (SST and its CONTINUE records)."""
import struct

BOF, EOF, CONTINUE, BOUNDSHEET, SST, LABELSST = 0x0809, 0x000A, 0x003C, 0x0085, 0x00FC, 0x00FD
RK, MULRK, NUMBER, DIMENSIONS, EXTSST = 0x027E, 0x00BD, 0x0203, 0x0200, 0x00FF
WORKSHEET = 0x0010


class Record:
    def __init__(self, kind, data, length=None):
        self.kind = kind
        self.data = bytearray(data)
        self.length = length  # a declared length that lies; None: the true one
        self.target = None    # for a BOUNDSHEET: the BOF record it names

    def encode(self):
        length = len(self.data) if self.length is None else self.length
        return struct.pack("<HH", self.kind, length) + bytes(self.data)


def parse(stream):
    """The records of a well-formed stream, up to the last whole one,
    with each BOUNDSHEET linked to the record at its offset."""
    records, at_offset, position = [], {}, 0
    while position + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, position)
        if position + 4 + length > len(stream):
            break
        record = Record(kind, stream[position + 4:position + 4 + length])
        at_offset[position] = record
        records.append(record)
        position += 4 + length
    for record in records:
        if record.kind == BOUNDSHEET:
            record.target = at_offset.get(struct.unpack_from("<I", record.data)[0])
    # A writer's padding after the last EOF is no record.
    while records and records[-1].kind == 0 and not records[-1].data:
        records.pop()
    return records


def serialize(records):
    offsets, position = {}, 0
    for record in records:
        offsets[id(record)] = position
        position += 4 + len(record.data)
    for record in records:
        if record.kind == BOUNDSHEET and record.target is not None:
            struct.pack_into("<I", record.data, 0, offsets[id(record.target)])
    return b"".join(record.encode() for record in records)


def first(records, kind, after=None):
    start = 0 if after is None else records.index(after) + 1
    for record in records[start:]:
        if record.kind == kind:
            return record
    raise KeyError(hex(kind))


def sheet_records(records, boundsheet):
    """The records of the sheet substream that `boundsheet` names, BOF to EOF."""
    start = records.index(boundsheet.target)
    end = start
    while records[end].kind != EOF:
        end += 1
    return records[start:end + 1]


def read_sst(records):
    """(total count, strings) of the stream's SST, text only."""
    sst = first(records, SST)
    index = records.index(sst)
    segments = [bytes(sst.data)]
    while records[index + 1].kind == CONTINUE:
        index += 1
        segments.append(bytes(records[index].data))
    total, unique = struct.unpack_from("<II", segments[0])
    reader = _SegmentReader(segments, 8)
    strings = [reader.string() for _ in range(unique)]
    return total, strings


class _SegmentReader:
    def __init__(self, segments, position):
        self.segments, self.index, self.position = segments, 0, position

    def _take(self, count):
        out = b""
        while count:
            segment = self.segments[self.index]
            if self.position == len(segment):
                self.index, self.position = self.index + 1, 0
                continue
            piece = segment[self.position:self.position + count]
            out += piece
            self.position += len(piece)
            count -= len(piece)
        return out

    def string(self):
        characters, options = struct.unpack("<HB", self._take(3))
        runs = struct.unpack("<H", self._take(2))[0] if options & 0x08 else 0
        phonetic = struct.unpack("<I", self._take(4))[0] if options & 0x04 else 0
        wide, text = options & 0x01, ""
        while len(text) < characters:
            segment = self.segments[self.index]
            if self.position == len(segment):
                self.index, self.position = self.index + 1, 0
                wide = self.segments[self.index][0] & 0x01
                self.position = 1
                continue
            if wide:
                text += self._take(2).decode("utf-16-le")
            else:
                text += self._take(1).decode("latin-1")
        self._take(4 * runs + phonetic)
        return text


def string_bytes(text, wide):
    encoded = text.encode("utf-16-le") if wide else text.encode("latin-1")
    return struct.pack("<HB", len(text), 1 if wide else 0) + encoded


def build_sst(total, strings, split=None):
    """SST records holding `strings`. `split` = (index, characters, wide
    before, wide after, extra bytes) ends the SST record inside string
    `index` after that many characters (plus `extra` bytes of the next
    one, which no valid file has) and carries the rest of the table on in
    one CONTINUE record, whose option byte gives the width of the rest."""
    head = struct.pack("<II", total, len(strings))
    if split is None:
        return [Record(SST, head + b"".join(string_bytes(t, any(ord(c) > 0xFF for c in t)) for t in strings))]
    index, characters, wide_before, wide_after, extra = split
    before = b"".join(string_bytes(t, any(ord(c) > 0xFF for c in t)) for t in strings[:index])
    text = strings[index]
    first_part = text[:characters].encode("utf-16-le" if wide_before else "latin-1")
    rest = text[characters:].encode("utf-16-le" if wide_after else "latin-1")
    sst = head + before + struct.pack("<HB", len(text), 1 if wide_before else 0) + first_part + rest[:extra]
    after = b"".join(string_bytes(t, any(ord(c) > 0xFF for c in t)) for t in strings[index + 1:])
    continued = bytes([1 if wide_after else 0]) + rest[extra:] + after
    return [Record(SST, sst), Record(CONTINUE, continued)]


def replace_sst(records, new):
    sst = first(records, SST)
    index = records.index(sst)
    end = index + 1
    while records[end].kind == CONTINUE:
        end += 1
    records[index:end] = new
