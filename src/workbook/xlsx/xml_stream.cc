// libxml2's SAX2 push parser fed from a zip member, with its callbacks
// turned into xml_handler calls; the meaning of the elements is the
// handler's.
#include "workbook/xlsx/xml_stream.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "workbook/xlsx/fault.h"

namespace {

struct parser_deleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using parser_ptr = std::unique_ptr<xmlParserCtxt, parser_deleter>;

void ignore_generic_error(void*, const char*, ...) {}
void ignore_structured_error(void*, xmlErrorPtr) {}

// libxml2 sends what a parser context does not catch (encoding and memory
// trouble) to per-thread fallback handlers that print to standard error;
// they stay silent while we parse and are put back afterwards.
class silent_libxml_fallbacks {
 public:
  silent_libxml_fallbacks()
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, ignore_generic_error);
    xmlSetStructuredErrorFunc(nullptr, ignore_structured_error);
  }
  ~silent_libxml_fallbacks() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  silent_libxml_fallbacks(const silent_libxml_fallbacks&) = delete;
  silent_libxml_fallbacks& operator=(const silent_libxml_fallbacks&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

struct parse_state {
  explicit parse_state(xml_handler& handler) : handler(handler) {}

  xml_handler& handler;
  xmlParserCtxt* context = nullptr;
  std::optional<std::string> stopped;    // why we or the handler stopped the parse
  std::optional<std::string> xml_fault;  // the first error libxml2 reported
  std::vector<xml_attribute> attributes;
  std::vector<std::string> decoded_values;
  bool out_of_memory = false;  // a callback could not allocate
  int depth = 0;  // of the element being read
  std::size_t signs_since_open = 0;  // "=" seen since the last "<"
};

// libxml2 keeps a stack entry for every open element and, parsing for
// SAX alone, sets no limit on them: a member of nothing but "<a>" would
// grow that stack by gigabytes. No workbook part nests a tenth as deep as
// the limit libxml2 sets for the documents it builds.
constexpr int max_depth = 256;

// libxml2 checks each attribute of an element against every one before
// it, so an element with 10^5 attributes costs seconds and 10^6 hours.
// No "<" can stand inside a start tag, values included, so the "=" signs
// since the last "<" bound its attributes from above. The bound lies past
// Excel's 32,767 characters of cell text, so no real text trips it.
constexpr std::size_t max_signs = 32768;

bool few_enough_attributes(parse_state& state, std::string_view chunk) {
  // Counting every "=" is one quick pass; only a chunk that holds more than
  // the bound in all is walked tag by tag.
  const auto signs_in = [](std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
  };
  const std::size_t last_open = chunk.rfind('<');
  if (state.signs_since_open + signs_in(chunk) > max_signs) {
    std::size_t signs = state.signs_since_open;
    for (const char c : chunk) {
      if (c == '<') signs = 0;
      else if (c == '=' && ++signs > max_signs) return false;
    }
  }
  state.signs_since_open = last_open == std::string_view::npos ? state.signs_since_open + signs_in(chunk)
                                                              : signs_in(chunk.substr(last_open + 1));
  return true;
}

parse_state& state_of(void* user) { return *static_cast<parse_state*>(user); }

std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

void stop(parse_state& state, std::string why) {
  if (!state.stopped) state.stopped = std::move(why);
  xmlStopParser(state.context);
}

// Without entity substitution libxml2 hands SAX2 every "&" of an attribute
// value as the character reference "&#38;", for a tree builder to undo.
// With no DTD allowed no other reference can remain, so undoing that one
// is the whole decoding.
std::string undo_ampersand_references(std::string_view value) {
  constexpr std::string_view reference = "&#38;";
  std::string out;
  out.reserve(value.size());
  for (std::size_t at = 0; at < value.size();) {
    if (value.substr(at, reference.size()) == reference) {
      out += '&';
      at += reference.size();
    } else {
      out += value[at++];
    }
  }
  return out;
}

// An exception must not unwind through libxml2's frames; a failed
// allocation in a callback stops the parse instead.
template <typename Body>
void guarded(parse_state& state, Body body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    state.out_of_memory = true;
    xmlStopParser(state.context);
  }
}

void start_element(void* user, const xmlChar* name, const xmlChar* ns, int attribute_count,
                   const xmlChar** attributes) {
  parse_state& state = state_of(user);
  if (state.stopped) return;
  if (++state.depth > max_depth) {
    stop(state, "elements are nested more than " + std::to_string(max_depth) + " deep");
    return;
  }
  state.attributes.clear();
  state.decoded_values.clear();
  state.decoded_values.reserve(static_cast<std::size_t>(attribute_count));  // keeps the views below valid
  for (int i = 0; i < attribute_count; ++i) {
    const xmlChar* const* attribute = attributes + 5 * i;  // name, prefix, URI, value, value end
    std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                           static_cast<std::size_t>(attribute[4] - attribute[3]));
    if (value.find('&') != std::string_view::npos) {
      state.decoded_values.push_back(undo_ampersand_references(value));
      value = state.decoded_values.back();
    }
    state.attributes.push_back({view(attribute[2]), view(attribute[0]), value});
  }
  if (auto taken = state.handler.on_start(view(ns), view(name), state.attributes); !taken)
    stop(state, std::move(taken.error()));
}

void on_start(void* user, const xmlChar* name, const xmlChar*, const xmlChar* ns, int, const xmlChar**,
              int attribute_count, int, const xmlChar** attributes) {
  guarded(state_of(user), [&] { start_element(user, name, ns, attribute_count, attributes); });
}

void on_end(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  parse_state& state = state_of(user);
  if (state.stopped) return;
  --state.depth;
  guarded(state, [&] {
    if (auto taken = state.handler.on_end(); !taken) stop(state, std::move(taken.error()));
  });
}

void on_text(void* user, const xmlChar* text, int length) {
  parse_state& state = state_of(user);
  if (state.stopped || length <= 0) return;
  std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  guarded(state, [&] {
    if (auto taken = state.handler.on_text(piece); !taken) stop(state, std::move(taken.error()));
  });
}

// Called as soon as "<!DOCTYPE name ...>" is read, before any declaration
// of its internal subset: nothing it declares is ever looked at.
void on_doctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  parse_state& state = state_of(user);
  guarded(state, [&] { stop(state, "the part has a DOCTYPE, which no workbook part carries"); });
}

void on_error(void* user, xmlErrorPtr error) {
  parse_state& state = state_of(user);
  if (error == nullptr || error->level < XML_ERR_ERROR || state.xml_fault) return;
  guarded(state, [&] {
    std::string message = error->message == nullptr ? "" : error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    std::replace(message.begin(), message.end(), '\n', ' ');
    state.xml_fault = "line " + std::to_string(error->line) + ": " + printable_ascii(message);
  });
}

// `parsed` is what xmlParseChunk returned. When libxml2 cannot take a chunk
// in (a buffer it cannot grow, bytes its decoder refuses) it halts without
// a word to any handler and without marking the document ill-formed: the
// return value is then the only sign that the part was not read whole.
std::optional<std::string> verdict(const parse_state& state, int parsed) {
  if (state.stopped) return *state.stopped;
  if (state.xml_fault) return "the XML is not well-formed (" + *state.xml_fault + ")";
  if (state.context->wellFormed == 0) return std::string("the XML is not well-formed");
  if (parsed != XML_ERR_OK) return "the XML parser stopped (libxml2 error " + std::to_string(parsed) + ")";
  return std::nullopt;
}

std::optional<workbook_error> failure(const parse_state& state, int parsed, const std::string& part) {
  if (state.out_of_memory) return part_fault(workbook_error::kind::too_large, part, "out of memory");
  if (auto fault = verdict(state, parsed)) return part_fault(workbook_error::kind::corrupt, part, *fault);
  return std::nullopt;
}

}  // namespace

std::expected<void, workbook_error> parse_xml_part(zip_container& package, const std::string& part,
                                                   xml_handler& handler) {
  silent_libxml_fallbacks silence;
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.endElementNs = on_end;
  sax.characters = on_text;
  sax.cdataBlock = on_text;
  sax.ignorableWhitespace = on_text;
  sax.internalSubset = on_doctype;
  sax.serror = on_error;

  parse_state state{handler};
  parser_ptr context(xmlCreatePushParserCtxt(&sax, &state, nullptr, 0, part.c_str()));
  if (!context) return std::unexpected(part_fault(workbook_error::kind::too_large, part, "out of memory"));
  state.context = context.get();
  // Without NONET nothing keeps the parser off the network.
  if (xmlCtxtUseOptions(context.get(), XML_PARSE_NONET) != 0)
    return std::unexpected(part_fault(workbook_error::kind::unsupported, part, "libxml2 refused the parser options"));

  auto fed = package.read(part, [&](std::string_view chunk) -> std::expected<void, workbook_error> {
    if (!few_enough_attributes(state, chunk))
      return std::unexpected(part_fault(workbook_error::kind::corrupt, part,
                                        "an element has more than 32768 attributes"));
    const int parsed = xmlParseChunk(context.get(), chunk.data(), static_cast<int>(chunk.size()), 0);
    if (auto fault = failure(state, parsed, part)) return std::unexpected(std::move(*fault));
    return {};
  });
  if (!fed) return fed;
  const int parsed = xmlParseChunk(context.get(), nullptr, 0, 1);
  if (auto fault = failure(state, parsed, part)) return std::unexpected(std::move(*fault));
  return {};
}

std::optional<std::string_view> find_attribute(std::span<const xml_attribute> attributes, std::string_view ns,
                                               std::string_view name) {
  for (const xml_attribute& attribute : attributes)
    if (attribute.name == name && attribute.ns == ns) return attribute.value;
  return std::nullopt;
}
