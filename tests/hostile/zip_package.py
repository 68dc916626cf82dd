"""Zip packages for making damaged ones: read a package's members in
order, write them again (deflated), and patch the size fields of one
member's local header and central directory entry afterwards."""
import io
import struct
import zipfile
import zlib

LOCAL, CENTRAL, END = b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06"


def members(data):
    with zipfile.ZipFile(io.BytesIO(data)) as package:
        return [(info.filename, package.read(info)) for info in package.infolist()]


def write(parts):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in parts:
            package.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
    return out.getvalue()


def replace(parts, name, data):
    return [(n, data if n == name else d) for n, d in parts]


def _central_entries(data):
    end = data.rindex(END)
    count, size, start = struct.unpack_from("<HII", data, end + 10)
    position = start
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, position + 28)
        name = bytes(data[position + 46:position + 46 + name_length]).decode("utf-8", "replace")
        local = struct.unpack_from("<I", data, position + 42)[0]
        yield name, position, local
        position += 46 + name_length + extra_length + comment_length


def set_sizes(data, name, compressed=None, uncompressed=None, crc=None, where=("local", "central")):
    """Overwrites the declared sizes (and CRC) of member `name`."""
    data = bytearray(data)
    for member, central, local in _central_entries(data):
        if member != name:
            continue
        places = []
        if "local" in where:
            places.append(local + 14)
        if "central" in where:
            places.append(central + 16)
        for at in places:
            old_crc, old_compressed, old_uncompressed = struct.unpack_from("<III", data, at)
            struct.pack_into("<III", data, at,
                             old_crc if crc is None else crc,
                             old_compressed if compressed is None else compressed,
                             old_uncompressed if uncompressed is None else uncompressed)
        return bytes(data)
    raise KeyError(name)


def deflate_raw(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def write_raw(parts):
    """Writes (name, stored bytes, method, crc, uncompressed size) members
    exactly as given, for sizes and data no zip library would write."""
    out, directory = bytearray(), bytearray()
    for name, stored, method, crc, size in parts:
        encoded = name.encode()
        offset = len(out)
        fields = struct.pack("<HHHHHIIIHH", 20, 0, method, 0, 0x21, crc, len(stored), size, len(encoded), 0)
        out += LOCAL + fields + encoded + stored
        directory += CENTRAL + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, offset) + encoded
    start = len(out)
    out += directory + END + struct.pack("<HHHHIIH", 0, 0, len(parts), len(parts), len(directory), start, 0)
    return bytes(out)
