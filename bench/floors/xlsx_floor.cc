// The reading floor for .xlsx: inflates every member of the zip and runs
// libxml2's SAX parser over each XML member, counting elements and text,
// and nothing else. No cell is looked at or stored, so no reader of the
// format can do less; what a reader does beyond this is its own cost.
//
// Usage: xlsx_floor FILE.xlsx   (prints the counts)
#include <libxml/parser.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

struct zip_deleter {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct zip_file_deleter {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct parser_deleter {
  void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};

struct tally {
  unsigned long elements = 0;
  unsigned long text_bytes = 0;
};

void on_start(void* user, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
  ++static_cast<tally*>(user)->elements;
}

void on_text(void* user, const xmlChar*, int length) {
  static_cast<tally*>(user)->text_bytes += static_cast<unsigned long>(length);
}

bool is_xml(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// Inflates one member in chunks, feeding each to the push parser if the
// member is XML, so memory stays at one chunk whatever the member's size.
bool scan_member(zip_t* archive, zip_uint64_t index, tally& counts, unsigned long& inflated) {
  std::unique_ptr<zip_file_t, zip_file_deleter> file(zip_fopen_index(archive, index, 0));
  if (!file) return false;
  const char* name = zip_get_name(archive, index, 0);
  const bool xml = name && is_xml(name);
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.characters = on_text;
  std::unique_ptr<xmlParserCtxt, parser_deleter> parser;
  if (xml) {
    parser.reset(xmlCreatePushParserCtxt(&sax, &counts, nullptr, 0, name));
    if (!parser) return false;
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  static char chunk[1 << 16];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
    if (got < 0) return false;
    inflated += static_cast<unsigned long>(got);
    if (xml && xmlParseChunk(parser.get(), chunk, static_cast<int>(got), got == 0) != 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xlsx_floor FILE.xlsx\n");
    return 2;
  }
  int error = 0;
  std::unique_ptr<zip_t, zip_deleter> archive(zip_open(argv[1], ZIP_RDONLY, &error));
  if (!archive) {
    std::fprintf(stderr, "xlsx_floor: cannot open %s\n", argv[1]);
    return 1;
  }
  tally counts;
  unsigned long inflated = 0;
  const zip_int64_t members = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < members; ++i) {
    if (!scan_member(archive.get(), static_cast<zip_uint64_t>(i), counts, inflated)) {
      std::fprintf(stderr, "xlsx_floor: member %lld does not read\n", static_cast<long long>(i));
      return 1;
    }
  }
  std::printf("%lld members, %lu bytes inflated, %lu elements, %lu text bytes\n", static_cast<long long>(members),
              inflated, counts.elements, counts.text_bytes);
  return 0;
}
