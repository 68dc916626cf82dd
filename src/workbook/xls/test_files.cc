// Builds the in-memory records and compound files of test_files.h;
// libgsf writes the container, as a real writer would.
#include "workbook/xls/test_files.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <memory>

#include "workbook/xls/biff_records.h"

namespace xls_test {

namespace {

struct g_object_deleter {
  void operator()(void* object) const { g_object_unref(object); }
};

bytes bof(std::uint16_t kind) {
  return record(biff::bof, fields().u16(0x0600).u16(kind).u16(0x0DBB).u16(1996).u32(0).u32(6));
}

void append(bytes& out, std::span<const std::uint8_t> part) {
  out.insert(out.end(), part.begin(), part.end());
}

}  // namespace

fields& fields::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

fields& fields::u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }

fields& fields::u32(std::uint32_t value) {
  return u16(static_cast<std::uint16_t>(value)).u16(static_cast<std::uint16_t>(value >> 16));
}

fields& fields::f64(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

fields& fields::raw(const bytes& data) {
  append(bytes_, data);
  return *this;
}

fields& fields::latin1_string(std::string_view text) {
  u16(static_cast<std::uint16_t>(text.size())).u8(0);
  for (char c : text) u8(static_cast<std::uint8_t>(c));
  return *this;
}

bytes record(std::uint16_t type, const bytes& data) {
  bytes out = fields().u16(type).u16(static_cast<std::uint16_t>(data.size()));
  append(out, data);
  return out;
}

bytes cell(std::uint16_t row, std::uint16_t column) {
  return fields().u16(row).u16(column).u16(15);
}

bytes biff8_stream(const std::vector<sheet_part>& sheets, const bytes& globals,
                   const bytes& shared_strings) {
  bytes head = bof(0x0005);
  append(head, globals);
  std::size_t offset = head.size() + shared_strings.size() + 4;
  for (const auto& sheet : sheets) offset += 4 + 8 + sheet.name.size();
  bytes bodies;
  for (const auto& sheet : sheets) {
    bytes name = fields().u8(static_cast<std::uint8_t>(sheet.name.size())).u8(0);
    name.insert(name.end(), sheet.name.begin(), sheet.name.end());
    append(head, record(biff::boundsheet,
                        fields().u32(static_cast<std::uint32_t>(offset + bodies.size())).u8(0).u8(0).raw(name)));
    append(bodies, bof(0x0010));
    append(bodies, sheet.records);
    append(bodies, record(biff::eof, {}));
  }
  append(head, shared_strings);
  append(head, record(biff::eof, {}));
  append(head, bodies);
  return head;
}

bytes compound_file(const bytes& stream, const char* name) {
  std::unique_ptr<GsfOutput, g_object_deleter> sink(gsf_output_memory_new());
  std::unique_ptr<GsfOutfile, g_object_deleter> root(gsf_outfile_msole_new(sink.get()));
  {
    std::unique_ptr<GsfOutput, g_object_deleter> child(gsf_outfile_new_child(root.get(), name, FALSE));
    gsf_output_write(child.get(), stream.size(), stream.data());
    gsf_output_close(child.get());
  }
  gsf_output_close(GSF_OUTPUT(root.get()));
  const auto* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
  return bytes(data, data + gsf_output_size(sink.get()));
}

std::string source_path(const std::string& relative) {
  return std::string(O2T_SOURCE_DIR) + "/" + relative;
}

std::string fixture_path(const std::string& name) { return source_path("tests/fixtures/xls/" + name); }

bytes fixture(const std::string& name) {
  std::ifstream file(fixture_path(name), std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace xls_test
