// BIFF8 and BIFF5/7 strings to UTF-8; the caller knows where each string
// sits and names the record in its message.
#include "workbook/xls/biff_strings.h"

#include "workbook/xls/utf16_writer.h"

namespace {

// Decodes a string in the order it is stored: count, option byte, the run count and phonetic size
// if flagged, the characters, then the runs and phonetic bytes, which are passed over. BIFF8
// strings come through a biff_continued_reader because they may cross records; byte strings come
// from a single byte_reader. Errors are bare text, to which the caller adds the record.
constexpr std::uint8_t high_byte = 0x01;
constexpr std::uint8_t phonetic = 0x04;
constexpr std::uint8_t rich = 0x08;

const std::string runs_past = "the string runs past the end of its record";

}  // namespace

std::expected<void, std::string> read_biff8_string(biff_continued_reader& reader, biff_count count,
                                                   std::string& out) {
  std::optional<std::uint16_t> characters;
  if (count == biff_count::byte) {
    if (auto byte = reader.u8()) characters = *byte;
  } else {
    characters = reader.u16();
  }
  const auto options = characters ? reader.u8() : std::nullopt;
  if (!options) return std::unexpected(runs_past);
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
  // Cleared only once the header has been read, so a failure before this leaves the old text in
  // `out`, and a later one may leave part of the new.
  out.clear();
  utf16_writer text(out);
  // The skips leave the reader at the next string's count, which a caller reading a table depends
  // on. A run takes 4 bytes, so 3 runs skip 12.
  if (!reader.characters(*characters, (*options & high_byte) != 0, text) ||
      !reader.skip(std::size_t{runs} * 4) || !reader.skip(phonetic_size))
    return std::unexpected(runs_past);
  if (const auto unpaired = text.unpaired_surrogate())
    return std::unexpected("character " + std::to_string(*unpaired) + " of a string is an unpaired surrogate");
  return {};
}

std::expected<std::string, std::string> read_biff8_string(biff_continued_reader& reader, biff_count count) {
  std::string text;
  if (auto read = read_biff8_string(reader, count, text); !read) return std::unexpected(std::move(read.error()));
  return text;
}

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
