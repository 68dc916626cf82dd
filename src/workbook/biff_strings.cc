// BIFF8 and BIFF5/7 strings to UTF-8; the caller knows where each string
// sits and names the record in its message.
#include "workbook/biff_strings.h"

#include "common/utf8.h"

namespace {

// Bits of the options byte: characters stored as two bytes, a phonetic block after the text,
// formatting runs after the text.
constexpr std::uint8_t high_byte = 0x01;
constexpr std::uint8_t phonetic = 0x04;
constexpr std::uint8_t rich = 0x08;

const std::string runs_past = "the string runs past the end of its record";

}  // namespace

std::expected<std::string, std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  // A lower bound: a unit gives at least one byte, and a surrogate pair gives four for its two.
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // The two halves carry ten bits each above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // The low half is used up here; read again, it would count as unpaired.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // Reached by a high half at the end or before some other unit, and by a low half with no
      // high half before it.
      return std::unexpected("character " + std::to_string(i) +
                             " of a string is an unpaired surrogate");
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::expected<std::string, std::string> read_biff8_string(biff_continued_reader& reader,
                                                          biff_count count) {
  std::optional<std::uint16_t> characters;
  if (count == biff_count::byte) {
    if (auto byte = reader.u8()) characters = *byte;
  } else {
    characters = reader.u16();
  }
  // A failed count leaves this empty too, so one check covers both reads.
  const auto options = characters ? reader.u8() : std::nullopt;
  if (!options) return std::unexpected(runs_past);
  // Both sizes stay zero when their flag is off, and the skips below then move nothing.
  std::uint16_t runs = 0;
  std::uint32_t phonetic_size = 0;
  if (*options & rich) {
    auto value = reader.u16();
    if (!value) return std::unexpected(runs_past);
    runs = *value;
  }
  if (*options & phonetic) {
    auto value = reader.u32();
    if (!value) return std::unexpected(runs_past);
    phonetic_size = *value;
  }
  std::u16string units;
  // Runs take four bytes apiece and follow the text, then comes the phonetic block. They are
  // skipped so that the reader ends up behind the whole string.
  if (!reader.characters(*characters, (*options & high_byte) != 0, units) ||
      !reader.skip(std::size_t{runs} * 4) || !reader.skip(phonetic_size))
    return std::unexpected(runs_past);
  return utf16_to_utf8(units);
}

// The length counts bytes, not characters, and no options byte follows it; the code page decides
// how the bytes turn into text.
std::expected<std::string, std::string> read_byte_string(byte_reader& reader, biff_count count,
                                                         const xls_codepage& codepage) {
  std::optional<std::uint16_t> length;
  if (count == biff_count::byte) {
    if (auto byte = reader.u8()) length = *byte;
  } else {
    length = reader.u16();
  }
  const auto bytes = length ? reader.bytes(*length) : std::nullopt;
  if (!bytes) return std::unexpected(runs_past);
  return codepage.decode(*bytes);
}
