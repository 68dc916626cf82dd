// Test support: BIFF records, BIFF8 workbook streams and OLE2 compound
// files built in memory, so a test can show the one broken field it is
// about next to its expectation. Knows nothing of the reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xls_test {

using bytes = std::vector<std::uint8_t>;

// Little-endian fields appended to a byte buffer.
class fields {
 public:
  fields& u8(std::uint8_t value);
  fields& u16(std::uint16_t value);
  fields& u32(std::uint32_t value);
  fields& f64(double value);
  fields& raw(const bytes& data);
  // A BIFF8 string of Latin-1 `text`: 16-bit count, option byte 0, bytes.
  fields& latin1_string(std::string_view text);
  operator bytes() const { return bytes_; }

 private:
  bytes bytes_;
};

// One record: type, length, data.
bytes record(std::uint16_t type, const bytes& data);

// Row, column and format index, the start of every cell record.
bytes cell(std::uint16_t row, std::uint16_t column);

struct sheet_part {
  std::string name;  // Latin-1
  bytes records;     // between the sheet's BOF and EOF
};

// A BIFF8 stream: globals (BOF, `globals`, BOUNDSHEETs, `shared_strings`,
// EOF), then each sheet's substream.
bytes biff8_stream(const std::vector<sheet_part>& sheets, const bytes& globals = {},
                   const bytes& shared_strings = {});

// A compound file holding `stream` under `name`.
bytes compound_file(const bytes& stream, const char* name = "Workbook");
// A compound file whose root holds `streams` (names in ASCII), in sectors
// of 2^sector_shift bytes (9 or 12), its streams under 4096 bytes in the
// mini stream.
bytes compound_file(const std::vector<std::pair<std::string, bytes>>& streams, unsigned sector_shift = 9);

// The path of a file under tests/fixtures/xls, and its bytes (empty when
// it is missing); the path of a file of the source tree.
std::string fixture_path(const std::string& name);
std::string source_path(const std::string& relative);
bytes fixture(const std::string& name);
bytes source_bytes(const std::string& relative);

}  // namespace xls_test
