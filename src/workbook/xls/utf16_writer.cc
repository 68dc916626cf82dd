#include "workbook/xls/utf16_writer.h"

#include "common/utf8.h"

namespace {

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void utf16_writer::add_8bit(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (open_high_ && !unpaired_) unpaired_ = open_high_;
  open_high_.reset();
  units_ += bytes.size();
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!rest.empty()) {
    // ASCII runs go over whole; the rest of Latin-1 takes two bytes.
    const std::size_t ascii = ascii_prefix(rest);
    out_.append(rest.substr(0, ascii));
    rest.remove_prefix(ascii);
    if (rest.empty()) break;
    append_utf8(out_, static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(1);
  }
}

void utf16_writer::add_16bit(std::span<const std::uint8_t> bytes) {
  const std::size_t count = bytes.size() / 2;
  // Every code unit takes at most three bytes of UTF-8 and a pair four for
  // two units; one byte more covers a pair whose high half came in the
  // piece before.
  const std::size_t start = out_.size();
  out_.resize(start + 3 * count + 1);
  char* write = out_.data() + start;
  for (std::size_t i = 0; i < count; ++i, ++units_) {
    const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (open_high_) {
      if (is_low(unit)) {
        write = write_utf8(write, 0x10000 + ((char32_t{high_} - 0xD800) << 10) + (unit - 0xDC00));
        open_high_.reset();
        continue;
      }
      if (!unpaired_) unpaired_ = open_high_;
      open_high_.reset();
    }
    if (is_high(unit)) {
      open_high_ = units_;
      high_ = unit;
    } else if (is_low(unit)) {
      if (!unpaired_) unpaired_ = units_;
    } else {
      write = write_utf8(write, unit);
    }
  }
  out_.resize(static_cast<std::size_t>(write - out_.data()));
}

std::optional<std::size_t> utf16_writer::unpaired_surrogate() const { return unpaired_ ? unpaired_ : open_high_; }
