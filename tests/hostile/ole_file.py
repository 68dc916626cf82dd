"""A minimal OLE2 compound file, for making damaged ones: reads the
header, the FAT, the mini FAT and the directory of a small file (all FAT
sectors listed in the header), and writes a fresh file holding one
stream. Field offsets follow [MS-CFB]."""
import struct

SIGNATURE = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
FREE, END_OF_CHAIN, FAT_SECTOR = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
NO_STREAM = 0xFFFFFFFF
DIRECTORY_ENTRY = 128
MINI_CUTOFF = 4096

# Header fields: name -> (offset, struct format).
HEADER = {
    "minor_version": (0x18, "<H"),
    "major_version": (0x1A, "<H"),
    "byte_order": (0x1C, "<H"),
    "sector_shift": (0x1E, "<H"),
    "mini_sector_shift": (0x20, "<H"),
    "fat_sectors": (0x2C, "<I"),
    "directory_start": (0x30, "<I"),
    "mini_cutoff": (0x38, "<I"),
    "mini_fat_start": (0x3C, "<I"),
    "mini_fat_sectors": (0x40, "<I"),
    "difat_start": (0x44, "<I"),
    "difat_sectors": (0x48, "<I"),
}

# Directory entry fields, relative to the entry.
ENTRY = {
    "name_length": (0x40, "<H"),
    "type": (0x42, "<B"),
    "left": (0x44, "<I"),
    "right": (0x48, "<I"),
    "child": (0x4C, "<I"),
    "start": (0x74, "<I"),
    "size": (0x78, "<Q"),
}


class CompoundFile:
    """A parsed file whose bytes can be patched field by field."""

    def __init__(self, data):
        self.data = bytearray(data)
        if self.data[:8] != SIGNATURE:
            raise ValueError("not a compound file")
        self.sector_size = 1 << self.header("sector_shift")
        self.fat_sector_ids = [
            struct.unpack_from("<I", self.data, 0x4C + 4 * i)[0]
            for i in range(min(109, self.header("fat_sectors")))
        ]
        self.fat = []
        for sector in self.fat_sector_ids:
            self.fat.extend(struct.unpack_from(f"<{self.sector_size // 4}I", self.data, self.offset(sector)))
        self.directory_sectors = self.chain(self.header("directory_start"))
        self.mini_fat = []
        if self.header("mini_fat_start") != END_OF_CHAIN:
            for sector in self.chain(self.header("mini_fat_start")):
                self.mini_fat.extend(struct.unpack_from(f"<{self.sector_size // 4}I", self.data, self.offset(sector)))

    def offset(self, sector):
        return (sector + 1) * self.sector_size

    def header(self, name):
        at, form = HEADER[name]
        return struct.unpack_from(form, self.data, at)[0]

    def set_header(self, name, value):
        at, form = HEADER[name]
        struct.pack_into(form, self.data, at, value)

    def chain(self, start):
        sectors, seen = [], set()
        while start < len(self.fat) and start not in seen:
            seen.add(start)
            sectors.append(start)
            start = self.fat[start]
        return sectors

    def set_fat(self, index, value):
        per_sector = self.sector_size // 4
        sector = self.fat_sector_ids[index // per_sector]
        struct.pack_into("<I", self.data, self.offset(sector) + 4 * (index % per_sector), value)
        self.fat[index] = value

    def set_mini_fat(self, index, value):
        per_sector = self.sector_size // 4
        sector = self.chain(self.header("mini_fat_start"))[index // per_sector]
        struct.pack_into("<I", self.data, self.offset(sector) + 4 * (index % per_sector), value)
        self.mini_fat[index] = value

    def entry_offset(self, index):
        per_sector = self.sector_size // DIRECTORY_ENTRY
        sector = self.directory_sectors[index // per_sector]
        return self.offset(sector) + DIRECTORY_ENTRY * (index % per_sector)

    def entry_name(self, index):
        at = self.entry_offset(index)
        length = struct.unpack_from("<H", self.data, at + 0x40)[0]
        return bytes(self.data[at:at + max(0, length - 2)]).decode("utf-16-le", "replace")

    def find(self, name):
        for index in range(len(self.directory_sectors) * (self.sector_size // DIRECTORY_ENTRY)):
            if self.entry_name(index) == name:
                return index
        raise KeyError(name)

    def entry(self, index, field):
        at, form = ENTRY[field]
        return struct.unpack_from(form, self.data, self.entry_offset(index) + at)[0]

    def set_entry(self, index, field, value):
        at, form = ENTRY[field]
        struct.pack_into(form, self.data, self.entry_offset(index) + at, value)

    def sector_count(self):
        return len(self.data) // self.sector_size - 1


def _entry(name, kind, start, size, child=NO_STREAM, left=NO_STREAM, right=NO_STREAM):
    entry = bytearray(DIRECTORY_ENTRY)
    encoded = name.encode("utf-16-le") + b"\0\0"
    entry[:len(encoded)] = encoded
    struct.pack_into("<HBB", entry, 0x40, len(encoded), kind, 1)  # black
    struct.pack_into("<III", entry, 0x44, left, right, child)
    struct.pack_into("<IQ", entry, 0x74, start, size)
    return bytes(entry)


def _balanced(first, end, links):
    """Entries first..end-1 as a balanced tree of siblings; its top."""
    if first >= end:
        return NO_STREAM
    middle = (first + end) // 2
    links[middle] = (_balanced(first, middle, links), _balanced(middle + 1, end, links))
    return middle


def write_streams(streams, sector_shift=9, fat_sectors=0, as_list=False):
    """A compound file whose root holds `streams`, (name, bytes) pairs, in
    sectors of 2**sector_shift bytes (9 for version 3, 12 for version 4);
    streams under the cutoff go to the mini stream. The FAT takes at least
    `fat_sectors` sectors; past the header's 109, the DIFAT lists them.
    The root's entries make a balanced tree, or with `as_list` a tree as
    deep as it is long, each entry the right sibling of the one before."""
    sector = 1 << sector_shift
    per_sector = sector // 4
    mini_stream, mini_fat, starts = b"", [], []
    for _, data in streams:
        if 0 < len(data) < MINI_CUTOFF:
            count = -(-len(data) // 64)
            starts.append(len(mini_fat))
            mini_fat += [len(mini_fat) + i + 1 for i in range(count - 1)] + [END_OF_CHAIN]
            mini_stream += data + b"\0" * (count * 64 - len(data))
        else:
            starts.append(None)
    pieces = [b"\0" * (DIRECTORY_ENTRY * (len(streams) + 1)),
              struct.pack(f"<{len(mini_fat)}I", *mini_fat), mini_stream]
    pieces += [data for _, data in streams if len(data) >= MINI_CUTOFF]
    used = sum(-(-len(piece) // sector) for piece in pieces)

    def difat_for(fats):
        return max(0, -(-(fats - 109) // (per_sector - 1)))

    fats = max(1, fat_sectors)
    while fats * per_sector < fats + difat_for(fats) + used:
        fats += 1
    difats = difat_for(fats)
    fat = [FAT_SECTOR] * fats + [0xFFFFFFFC] * difats
    firsts = []
    for piece in pieces:
        count = -(-len(piece) // sector)
        firsts.append(len(fat) if count else END_OF_CHAIN)
        fat += [len(fat) + i + 1 for i in range(count - 1)] + ([END_OF_CHAIN] if count else [])
    fat += [FREE] * (fats * per_sector - len(fat))
    directory_start, mini_fat_start, mini_stream_start = firsts[:3]
    large = iter(firsts[3:])
    starts = [start if start is not None else (next(large) if len(data) else END_OF_CHAIN)
              for start, (_, data) in zip(starts, streams)]

    links = {}
    if as_list:
        links = {i: (NO_STREAM, i + 1 if i < len(streams) else NO_STREAM) for i in range(1, len(streams) + 1)}
        top = 1 if streams else NO_STREAM
    else:
        top = _balanced(1, len(streams) + 1, links)
    directory = _entry("Root Entry", 5, mini_stream_start, len(mini_stream), child=top)
    for index, ((name, data), start) in enumerate(zip(streams, starts), 1):
        left, right = links[index]
        directory += _entry(name, 2, start, len(data), left=left, right=right)
    pieces[0] = directory

    difat = list(range(fats))
    difat_sectors = []
    rest = difat[109:]
    for i in range(difats):
        chunk = rest[i * (per_sector - 1):(i + 1) * (per_sector - 1)]
        chunk += [FREE] * (per_sector - 1 - len(chunk))
        following = fats + i + 1 if i + 1 < difats else END_OF_CHAIN
        difat_sectors.append(struct.pack(f"<{per_sector}I", *chunk, following))

    header = bytearray(sector)
    header[:8] = SIGNATURE
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3 if sector_shift == 9 else 4, 0xFFFE, sector_shift, 6)
    directory_sectors = 0 if sector_shift == 9 else -(-len(directory) // sector)
    struct.pack_into("<9I", header, 0x28, directory_sectors, fats, directory_start, 0, MINI_CUTOFF,
                     mini_fat_start, -(-len(pieces[1]) // sector), fats if difats else END_OF_CHAIN, difats)
    for i in range(109):
        struct.pack_into("<I", header, 0x4C + 4 * i, difat[i] if i < fats else FREE)
    body = struct.pack(f"<{len(fat)}I", *fat) + b"".join(difat_sectors)
    for piece in pieces:
        body += piece + b"\0" * (-len(piece) % sector)
    return bytes(header) + body


def write_single_stream(name, stream):
    """A version 3 compound file (512-byte sectors) whose root holds one
    stream in regular sectors; a stream under the mini-stream cutoff is
    padded with zero bytes up to it, as xlwt does."""
    stream = bytes(stream)
    if len(stream) < MINI_CUTOFF:
        stream += b"\0" * (MINI_CUTOFF - len(stream))
    sector = 512
    stream_sectors = -(-len(stream) // sector)
    # FAT sectors, then the directory sector, then the stream.
    fat_sectors = 1
    while fat_sectors * (sector // 4) < fat_sectors + 1 + stream_sectors:
        fat_sectors += 1
    if fat_sectors > 109:
        raise ValueError("stream too large for a header-only FAT")
    fat = [FAT_SECTOR] * fat_sectors + [END_OF_CHAIN]
    first = fat_sectors + 1
    fat += [first + i + 1 for i in range(stream_sectors - 1)] + [END_OF_CHAIN]
    fat += [FREE] * (fat_sectors * (sector // 4) - len(fat))

    header = bytearray(512)
    header[:8] = SIGNATURE
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    # FAT count, directory start, transaction, cutoff, mini FAT start and
    # count, DIFAT start and count.
    struct.pack_into("<8I", header, 0x2C, fat_sectors, fat_sectors, 0, MINI_CUTOFF,
                     END_OF_CHAIN, 0, END_OF_CHAIN, 0)
    for i in range(109):
        struct.pack_into("<I", header, 0x4C + 4 * i, i if i < fat_sectors else FREE)

    directory = _entry("Root Entry", 5, END_OF_CHAIN, 0, child=1) + _entry(name, 2, first, len(stream))
    directory += b"\0" * (sector - len(directory))
    body = struct.pack(f"<{len(fat)}I", *fat) + directory + stream
    body += b"\0" * (-len(body) % sector)
    return bytes(header) + body
