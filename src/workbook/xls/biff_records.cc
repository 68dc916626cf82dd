// Record headers and names for the BIFF readers; what a record holds is
// read in globals.cc and xls_sheet.cc.
#include "workbook/xls/biff_records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "workbook/byte_reader.h"

namespace {

// Cuts a stream into records, each a 16-bit type, a 16-bit length and that many data bytes, and
// words the messages about them. The walker's whole state is the stream and the offset of the next
// header, which moves only when a record is handed out. A biff_record refers to its bytes without
// owning them, so the stream must outlive it. with_continues() has to be called right after its
// record was returned, before the walker moves on.
constexpr std::array<std::pair<std::uint16_t, const char*>, 31> record_names{{
    {biff::blank_biff2, "BLANK"},     {biff::integer_biff2, "INTEGER"}, {biff::number_biff2, "NUMBER"},
    {biff::label_biff2, "LABEL"},     {biff::boolerr_biff2, "BOOLERR"},
    {biff::formula, "FORMULA"},       {biff::bof_biff2, "BOF"},      {biff::eof, "EOF"},
    {biff::filepass, "FILEPASS"},     {biff::continue_record, "CONTINUE"},
    {biff::codepage, "CODEPAGE"},     {biff::boundsheet, "BOUNDSHEET"},
    {biff::mulrk, "MULRK"},           {biff::mulblank, "MULBLANK"},  {biff::rstring, "RSTRING"},
    {biff::sst, "SST"},               {biff::labelsst, "LABELSST"},  {biff::blank, "BLANK"},
    {biff::number, "NUMBER"},         {biff::label, "LABEL"},        {biff::boolerr, "BOOLERR"},
    {biff::formula_biff3, "FORMULA"}, {biff::string, "STRING"},  {biff::bof_biff3, "BOF"},
    {biff::array, "ARRAY"},           {biff::table, "TABLE"},        {biff::rk, "RK"},
    {biff::formula_biff4, "FORMULA"}, {biff::bof_biff4, "BOF"},      {biff::shrfmla, "SHRFMLA"},
    {biff::bof, "BOF"},
}};
// record_name() searches by halves, which needs ascending types; an entry put in the wrong place
// stops the build instead of making lookups miss.
static_assert(std::ranges::is_sorted(record_names, {}, &std::pair<std::uint16_t, const char*>::first));

}  // namespace

std::string biff::record_name(std::uint16_t type) {
  auto it = std::ranges::lower_bound(record_names, type, {},
                                     &std::pair<std::uint16_t, const char*>::first);
  // The search ends at the first entry not below `type`, which may be another record: 0x0007 lands
  // on 0x0009 and must come out as hex.
  if (it != record_names.end() && it->first == type) return it->second;
  return hex(type);
}

std::string biff::hex(std::uint16_t value) {
  // "0x", four digits and the terminator take 7 of the 8 bytes; a 16-bit value has no fifth digit.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

workbook_error record_error(const biff_record& record, const std::string& what) {
  return {workbook_error::kind::corrupt, biff::record_name(record.type) + " record at offset " +
                                             std::to_string(record.offset) + ": " + what};
}

// The clamp keeps offset_ within the stream, which every later subspan(offset_) requires.
biff_record_walker::biff_record_walker(std::span<const std::uint8_t> stream, std::size_t offset)
    : stream_(stream), offset_(std::min(offset, stream.size())) {}

std::expected<std::optional<biff_record>, workbook_error> biff_record_walker::next() {
  // Only an offset exactly at the end is a clean finish; one to three leftover bytes are a header
  // cut short, and so an error.
  if (offset_ == stream_.size()) return std::nullopt;
  byte_reader reader(stream_.subspan(offset_));
  const auto type = reader.u16();
  const auto length = reader.u16();
  if (!length)
    return std::unexpected(workbook_error{
        workbook_error::kind::corrupt,
        "record header at offset " + std::to_string(offset_) + " runs past the end of the stream"});
  const auto data = reader.bytes(*length);
  if (!data)
    return std::unexpected(workbook_error{
        workbook_error::kind::corrupt,
        biff::record_name(*type) + " record at offset " + std::to_string(offset_) + " declares " +
            std::to_string(*length) + " bytes; the stream holds " +
            std::to_string(reader.remaining())});
  biff_record record{*type, *data, offset_};
  // The header and data were both read, so this cannot pass the end: a record at 100 with 8 data
  // bytes moves the walk to 112.
  offset_ += 4 + *length;
  return record;
}

// A different type, a cut header and cut data all give nullopt with offset_ unmoved, so damage is
// reported by the following next().
std::optional<biff_record> biff_record_walker::next_if(std::uint16_t type) {
  byte_reader reader(stream_.subspan(offset_));
  const auto found = reader.u16();
  const auto length = reader.u16();
  if (!length || *found != type) return std::nullopt;
  const auto data = reader.bytes(*length);
  if (!data) return std::nullopt;
  biff_record record{type, *data, offset_};
  offset_ += 4 + *length;
  return record;
}

std::vector<std::span<const std::uint8_t>> biff_record_walker::with_continues(
    const biff_record& record) {
  // The record's own data stays first and the rest follow in stream order, the order
  // biff_continued_reader expects.
  std::vector<std::span<const std::uint8_t>> segments{record.data};
  while (auto next = next_if(biff::continue_record)) segments.push_back(next->data);
  return segments;
}
