// Splits a BIFF workbook stream into records (type, length, data) with
// every header and length checked against the stream. What a record means
// is left to the globals and sheet readers (globals.h, xls_sheet.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace biff {
// The record types the readers look at.
inline constexpr std::uint16_t eof = 0x000A;
inline constexpr std::uint16_t formula = 0x0006;
// FORMULA as BIFF3 and BIFF4 numbered it; some writers still put these ids
// into BIFF5-8 sheets. The fields a reader of cached results needs are the same.
inline constexpr std::uint16_t formula_biff3 = 0x0206;
inline constexpr std::uint16_t formula_biff4 = 0x0406;
// BIFF2's cell records, which have a 3-byte cell attribute where later
// versions have a format index; no BIFF5-8 record has these ids.
inline constexpr std::uint16_t blank_biff2 = 0x0001;
inline constexpr std::uint16_t integer_biff2 = 0x0002;
inline constexpr std::uint16_t number_biff2 = 0x0003;
inline constexpr std::uint16_t label_biff2 = 0x0004;
inline constexpr std::uint16_t boolerr_biff2 = 0x0005;
inline constexpr std::uint16_t filepass = 0x002F;
inline constexpr std::uint16_t continue_record = 0x003C;
inline constexpr std::uint16_t codepage = 0x0042;
inline constexpr std::uint16_t boundsheet = 0x0085;
inline constexpr std::uint16_t mulrk = 0x00BD;
inline constexpr std::uint16_t mulblank = 0x00BE;
inline constexpr std::uint16_t rstring = 0x00D6;
inline constexpr std::uint16_t sst = 0x00FC;
inline constexpr std::uint16_t labelsst = 0x00FD;
inline constexpr std::uint16_t blank = 0x0201;
inline constexpr std::uint16_t number = 0x0203;
inline constexpr std::uint16_t label = 0x0204;
inline constexpr std::uint16_t boolerr = 0x0205;
inline constexpr std::uint16_t string = 0x0207;
inline constexpr std::uint16_t array = 0x0221;
inline constexpr std::uint16_t table = 0x0236;
inline constexpr std::uint16_t rk = 0x027E;
inline constexpr std::uint16_t shrfmla = 0x04BC;
inline constexpr std::uint16_t bof = 0x0809;
// Beginning-of-file records of BIFF2, BIFF3 and BIFF4, which we do not read.
inline constexpr std::uint16_t bof_biff2 = 0x0009;
inline constexpr std::uint16_t bof_biff3 = 0x0209;
inline constexpr std::uint16_t bof_biff4 = 0x0409;

// The upper-case name of a record type for messages, or "0x...." for one
// we do not name.
std::string record_name(std::uint16_t type);

// "0x0500": a 16-bit field for messages.
std::string hex(std::uint16_t value);
}  // namespace biff

struct biff_record {
  std::uint16_t type;
  std::span<const std::uint8_t> data;
  std::size_t offset;  // of the record's header in the stream
};

class biff_record_walker {
 public:
  // Starts at `offset`, which may lie anywhere; past the end the walk is
  // simply over.
  biff_record_walker(std::span<const std::uint8_t> stream, std::size_t offset);

  // The next record; nullopt at the end of the stream; corrupt when a
  // header or a length runs past the end.
  std::expected<std::optional<biff_record>, workbook_error> next();

  // The next record when it is of `type` and whole; otherwise nothing is
  // consumed.
  std::optional<biff_record> next_if(std::uint16_t type);

  // `record`'s data and that of the CONTINUE records that follow it, which
  // are consumed.
  std::vector<std::span<const std::uint8_t>> with_continues(const biff_record& record);

 private:
  std::span<const std::uint8_t> stream_;
  std::size_t offset_;
};

// "NUMBER record at offset 1234: <what>", the form of every record error.
workbook_error record_error(const biff_record& record, const std::string& what);
