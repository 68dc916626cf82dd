// The reading floor for .xls: takes the Workbook stream out of the OLE
// container with libgsf, walks its BIFF8 records, decodes the shared
// strings (across CONTINUE records) to UTF-8 and writes every cell as text,
// numbers with "%.12g". Nothing is stored beyond the string table and one
// row's text, so a reader that keeps the cells has this as its floor.
//
// Usage: xls_floor FILE.xls   (prints the counts)
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct g_object_deleter {
  // Taking void* lets one deleter serve both GsfInput and GsfInfile, each pointer giving back the
  // single reference it owns.
  void operator()(void* object) const { g_object_unref(object); }
};
using gsf_input_ptr = std::unique_ptr<GsfInput, g_object_deleter>;
using gsf_infile_ptr = std::unique_ptr<GsfInfile, g_object_deleter>;

constexpr std::uint16_t rec_sst = 0x00FC, rec_continue = 0x003C, rec_labelsst = 0x00FD, rec_number = 0x0203,
                        rec_rk = 0x027E, rec_mulrk = 0x00BD, rec_label = 0x0204, rec_boolerr = 0x0205;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The high half is widened to unsigned before the shift, since shifting a promoted int by 16 could
// run into its sign bit.
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: 0x7535 becomes E7 94 B5.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes of an SST record and its CONTINUE records, read as one run
// except that characters crossing into a new record start with a fresh
// option byte there.
class segments {
 public:
  // Keeps the pointer without copying, so the stream buffer must outlive this object and must not
  // be resized meanwhile.
  void add(const std::uint8_t* data, std::size_t size) { parts_.push_back({data, size}); }
  bool byte(std::uint8_t& out) {
    if (!settle()) return false;
    out = parts_[part_].data[at_++];
    return true;
  }
  bool word(std::uint16_t& out) {
    std::uint8_t lo = 0, hi = 0;
    if (!byte(lo) || !byte(hi)) return false;
    out = static_cast<std::uint16_t>(lo | hi << 8);
    return true;
  }
  bool dword(std::uint32_t& out) {
    std::uint16_t lo = 0, hi = 0;
    if (!word(lo) || !word(hi)) return false;
    out = lo | static_cast<std::uint32_t>(hi) << 16;
    return true;
  }
  // Crosses record boundaries without reading an option byte, because formatting runs and
  // extension data continue raw; that byte belongs to character data.
  bool skip(std::uint32_t count) {
    while (count > 0) {
      if (!settle()) return false;
      const std::size_t step = std::min<std::size_t>(count, parts_[part_].size - at_);
      at_ += step;
      count -= static_cast<std::uint32_t>(step);
    }
    return true;
  }
  // Count is in 16-bit units, not bytes or code points. Callers read the string's header first, so
  // a current part exists here.
  bool chars(std::uint16_t count, bool wide, std::string& out) {
    std::uint32_t pending_high = 0;
    while (count > 0) {
      // Does by hand what settle() does elsewhere, because settle() would step into the next
      // record without taking its option byte. That byte may change the width mid-string. A string
      // ending exactly at a boundary leaves the loop first, so the next string's header is read
      // there with no option byte.
      if (at_ == parts_[part_].size) {
        if (part_ + 1 == parts_.size()) return false;
        ++part_;
        at_ = 0;
        std::uint8_t flags = 0;
        if (!byte(flags)) return false;
        wide = flags & 1;
      }
      const std::size_t width = wide ? 2 : 1;
      if (parts_[part_].size - at_ < width) return false;
      const std::uint8_t* p = parts_[part_].data + at_;
      std::uint32_t c = wide ? u16(p) : p[0];
      at_ += width;
      --count;
      // A high surrogate waits for its partner, and the wait survives a record boundary. D83D then
      // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (c >= 0xD800 && c < 0xDC00) {
        pending_high = c;
        continue;
      }
      if (pending_high && c >= 0xDC00 && c < 0xE000) c = 0x10000 + ((pending_high - 0xD800) << 10) + (c - 0xDC00);
      pending_high = 0;
      append_utf8(out, c);
    }
    return true;
  }

 private:
  // Moves past used-up and empty parts until a byte is available. At the end of the last part it
  // returns false and leaves the position there, so later reads fail too.
  bool settle() {
    while (part_ < parts_.size() && at_ == parts_[part_].size) {
      if (part_ + 1 == parts_.size()) return false;
      ++part_;
      at_ = 0;
    }
    return part_ < parts_.size();
  }
  struct part {
    const std::uint8_t* data;
    std::size_t size;
  };
  std::vector<part> parts_;
  std::size_t part_ = 0, at_ = 0;
};

// The total is read just to get past it; the unique count drives the loop. Nothing is reserved
// from that count, so an inflated one fails when the bytes run out. Both optional sizes precede
// the characters, while the data they measure follows them, 4 bytes per run and then ext bytes.
bool read_sst(segments& in, std::vector<std::string>& strings) {
  std::uint32_t total = 0, unique = 0;
  if (!in.dword(total) || !in.dword(unique)) return false;
  for (std::uint32_t i = 0; i < unique; ++i) {
    std::uint16_t count = 0, runs = 0;
    std::uint8_t flags = 0;
    std::uint32_t ext = 0;
    if (!in.word(count) || !in.byte(flags)) return false;
    if ((flags & 0x08) && !in.word(runs)) return false;
    if ((flags & 0x04) && !in.dword(ext)) return false;
    std::string text;
    if (!in.chars(count, flags & 1, text) || !in.skip(4u * runs) || !in.skip(ext)) return false;
    strings.push_back(std::move(text));
  }
  return true;
}

struct row_text {
  // Rows come from 16-bit fields, so this start value matches none and the first cell opens a row.
  std::uint32_t row = UINT32_MAX;
  std::string text;
  unsigned long rows = 0, cells = 0, bytes = 0;
  // Counts runs of equal row numbers: rows 5, 5, 6, 5 make three. Bytes grows when a run ends, so
  // the last run's text is still in text and main adds it.
  void cell(std::uint32_t r, const char* data, std::size_t size) {
    if (r != row) {
      bytes += text.size();
      text.clear();
      row = r;
      ++rows;
    }
    ++cells;
    text.append(data, size);
    text += '\t';
  }
  void number(std::uint32_t r, double value) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.12g", value);
    cell(r, buffer, static_cast<std::size_t>(n));
  }
};

// Bit 1 selects a signed 30-bit integer, otherwise the upper 30 bits of a double; bit 0 divides by
// 100. For example, 49383 has both bits set: 49383 >> 2 is 12345, giving 123.45.
double rk_value(std::uint32_t rk) {
  double value = 0;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return rk & 1 ? value / 100 : value;
}

bool walk(const std::vector<std::uint8_t>& stream, row_text& out, std::size_t& string_count) {
  std::vector<std::string> strings;
  std::size_t at = 0;
  // At stays within the stream, so the subtraction cannot wrap; lengths are compared with what
  // remains for the same reason.
  while (stream.size() - at >= 4) {
    const std::uint16_t type = u16(&stream[at]);
    const std::uint16_t size = u16(&stream[at + 2]);
    const std::uint8_t* data = &stream[at + 4];
    if (stream.size() - at - 4 < size) return false;
    at += 4u + size;
    if (type == rec_sst) {
      segments in;
      in.add(data, size);
      while (stream.size() - at >= 4 && u16(&stream[at]) == rec_continue) {
        const std::uint16_t more = u16(&stream[at + 2]);
        if (stream.size() - at - 4 < more) return false;
        in.add(&stream[at + 4], more);
        at += 4u + more;
      }
      if (!read_sst(in, strings)) return false;
    } else if (type == rec_labelsst && size >= 10) {
      const std::uint32_t index = u32(data + 6);
      // The table must already have been read, so a cell that precedes it fails the walk.
      if (index >= strings.size()) return false;
      out.cell(u16(data), strings[index].data(), strings[index].size());
    } else if (type == rec_number && size >= 14) {
      double value = 0;
      std::memcpy(&value, data + 6, sizeof value);
      out.number(u16(data), value);
    } else if (type == rec_rk && size >= 10) {
      out.number(u16(data), rk_value(u32(data + 6)));
    } else if (type == rec_mulrk && size >= 6) {
      // Six-byte entries start after row and first column, and the last two bytes are the last
      // column. With size 18, i takes 4 and 10, giving two cells.
      for (std::size_t i = 4; i + 6 <= size - 2u; i += 6) out.number(u16(data), rk_value(u32(data + i + 2)));
    } else if (type == rec_label && size >= 9) {
      segments in;
      in.add(data + 6, size - 6u);
      std::uint16_t count = 0;
      std::uint8_t flags = 0;
      std::string text;
      if (!in.word(count) || !in.byte(flags) || !in.chars(count, flags & 1, text)) return false;
      out.cell(u16(data), text.data(), text.size());
    } else if (type == rec_boolerr && size >= 8) {
      const char digit = static_cast<char>('0' + data[6]);
      out.cell(u16(data), &digit, 1);
    }
  }
  string_count = strings.size();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xls_floor FILE.xls\n");
    return 2;
  }
  GError* error = nullptr;
  gsf_input_ptr file(gsf_input_stdio_new(argv[1], &error));
  // Skipped when the file did not open, so error is set at most once before being freed.
  gsf_infile_ptr ole(file ? gsf_infile_msole_new(file.get(), &error) : nullptr);
  if (error) g_error_free(error);
  gsf_input_ptr book(ole ? gsf_infile_child_by_name(ole.get(), "Workbook") : nullptr);
  if (!book) {
    std::fprintf(stderr, "xls_floor: no Workbook stream in %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> stream(static_cast<std::size_t>(gsf_input_size(book.get())));
  if (!stream.empty() && !gsf_input_read(book.get(), stream.size(), stream.data())) return 1;
  row_text out;
  std::size_t strings = 0;
  if (!walk(stream, out, strings)) {
    std::fprintf(stderr, "xls_floor: %s does not walk\n", argv[1]);
    return 1;
  }
  std::printf("%zu stream bytes, %zu strings, %lu row runs, %lu cells, %lu text bytes\n", stream.size(), strings,
              out.rows, out.cells, out.bytes + out.text.size());
  return 0;
}
