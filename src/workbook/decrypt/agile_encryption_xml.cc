// The XML of Agile encryption, read with libxml2's SAX2 parser as the
// workbook parts are: nothing reaches standard error, nothing is fetched,
// a DOCTYPE stops the parse before its internal subset is read, no tree
// is built. Only three elements matter: keyData, dataIntegrity, and the
// password key encryptor's encryptedKey.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/decrypt/ooxml_encryption_info.h"

namespace {

constexpr std::string_view encryption_ns = "http://schemas.microsoft.com/office/2006/encryption";
constexpr std::string_view password_ns = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// A description is about a kilobyte, a few with a certificate encryptor;
// the caps keep libxml2's per-attribute checks and nesting cheap.
constexpr std::size_t max_xml_bytes = 64 * 1024;
// An attribute cannot be written without an equals sign, so counting the signs bounds the
// attributes before libxml2 sees the text.
constexpr std::size_t max_equals_signs = 4096;
// The deepest element read here stands at depth 4, which leaves room for foreign ones.
constexpr int max_depth = 16;

decrypt_error corrupt(std::string detail) {
  return decrypt_error{decrypt_error::kind::corrupt, "EncryptionInfo: " + std::move(detail)};
}
decrypt_error unsupported(std::string detail) {
  return decrypt_error{decrypt_error::kind::unsupported, "EncryptionInfo: " + std::move(detail)};
}

struct parser_deleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

using attribute_map = std::map<std::string, std::string, std::less<>>;

// What the SAX callbacks share during one parse. A slot stays empty until its element is seen, and
// stopped holds the reason for giving up, if there is one.
struct parse_state {
  xmlParserCtxt* context = nullptr;
  std::optional<std::string> stopped;
  int depth = 0;
  bool saw_root = false;
  std::optional<attribute_map> key_data;
  std::optional<attribute_map> data_integrity;
  std::optional<attribute_map> password_key;
};

// libxml2 passes null for an element without a namespace; it becomes an empty view, which matches
// neither namespace above.
std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// The first reason is kept, as it is the one reported. The context must be set in the state before
// parsing starts.
void stop(parse_state& state, std::string why) {
  if (!state.stopped) state.stopped = std::move(why);
  xmlStopParser(state.context);
}

// Copies an element's attributes, because libxml2's pointers are good only during the callback.
// SAX2 hands over five pointers per attribute, so the second one starts at index 5. The value has
// no terminating zero; its length is the distance between the fourth and fifth pointers.
void keep(parse_state& state, std::optional<attribute_map>& slot, const char* element, int count,
          const xmlChar** attributes) {
  // A second element is refused, not merged or preferred, so there is no doubt about which
  // parameters apply.
  if (slot) return stop(state, std::string("the element ") + element + " appears twice");
  attribute_map map;
  for (int i = 0; i < count; ++i) {
    const xmlChar* const* attribute = attributes + 5 * i;  // name, prefix, URI, value, value end
    if (attribute[2] != nullptr) continue;                 // a namespaced attribute is none of ours
    map.emplace(std::string(view(attribute[0])),
                std::string(reinterpret_cast<const char*>(attribute[3]),
                            static_cast<std::size_t>(attribute[4] - attribute[3])));
  }
  slot = std::move(map);
}

// Picks out the wanted elements by depth, namespace and local name: the root at 1, keyData and
// dataIntegrity at 2, encryptedKey at 4. The elements between the root and encryptedKey are not
// checked by name, and unknown elements are passed over.
void on_start(void* user, const xmlChar* name, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
              int attribute_count, int, const xmlChar** attributes) {
  auto& state = *static_cast<parse_state*>(user);
  if (state.stopped) return;
  // An exception must not travel through libxml2's C frames, so running out of memory becomes a
  // stop reason.
  try {
    // Counted before the checks, so the root has depth 1 and the seventeenth level is the first
    // one refused.
    if (++state.depth > max_depth) return stop(state, "elements nest too deep");
    const std::string_view local = view(name);
    const std::string_view ns = view(uri);
    if (state.depth == 1) {
      if (ns != encryption_ns || local != "encryption") return stop(state, "the root element is not encryption");
      state.saw_root = true;
    } else if (state.depth == 2 && ns == encryption_ns && local == "keyData") {
      keep(state, state.key_data, "keyData", attribute_count, attributes);
    } else if (state.depth == 2 && ns == encryption_ns && local == "dataIntegrity") {
      keep(state, state.data_integrity, "dataIntegrity", attribute_count, attributes);
    } else if (state.depth == 4 && ns == password_ns && local == "encryptedKey") {
      keep(state, state.password_key, "the password's encryptedKey", attribute_count, attributes);
    }
  } catch (const std::bad_alloc&) {
    stop(state, "out of memory");
  }
}

// An empty element such as keyData gets its end event as well, so the depth falls back to that of
// the parent.
void on_end(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  --static_cast<parse_state*>(user)->depth;
}

void on_doctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  try {
    stop(*static_cast<parse_state*>(user), "the XML has a DOCTYPE");
  } catch (const std::bad_alloc&) {
  }
}

// Both do nothing; they exist because libxml2 falls back to its own printing handlers where none
// is set.
void ignore_error(void*, xmlErrorPtr) {}
void ignore_generic_error(void*, const char*, ...) {}

// libxml2's per-thread fallback handlers print to standard error; they
// stay silent while we parse and are put back afterwards.
class silent_libxml {
 public:
  // The old handlers are saved in the initializers, before the body replaces them. The object has
  // to live for as long as libxml2 may report something.
  silent_libxml()
      : generic_(xmlGenericError), generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError), structured_context_(xmlStructuredErrorContext) {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, ignore_generic_error);
    xmlSetStructuredErrorFunc(nullptr, ignore_error);
  }
  ~silent_libxml() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  // A copy would put the handlers back a second time, perhaps while another parse still counts on
  // silence.
  silent_libxml(const silent_libxml&) = delete;
  silent_libxml& operator=(const silent_libxml&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

// --- attribute values ------------------------------------------------------

decrypt_result<std::string_view> attribute(const attribute_map& map, const char* element, std::string_view name) {
  // The map's transparent comparison lets a view be looked up without building a string.
  auto found = map.find(name);
  if (found == map.end())
    return std::unexpected(corrupt(std::string(element) + " has no " + std::string(name) + " attribute"));
  // The view points into the map, so it must not outlive it.
  return std::string_view(found->second);
}

// Reads plain decimal digits; a sign, a space or an empty text is corrupt. A proper number above
// at_most is too_large instead: 70000 against a limit of 65535, for example.
decrypt_result<std::uint32_t> number(const attribute_map& map, const char* element, std::string_view name,
                                     std::uint32_t at_most) {
  auto text = attribute(map, element, name);
  if (!text) return std::unexpected(text.error());
  std::uint64_t value = 0;
  // Ten digits hold the largest 32-bit value, and 9999999999 still fits the 64-bit sum, so the
  // loop cannot overflow.
  if (text->empty() || text->size() > 10) return std::unexpected(corrupt(std::string(element) + " " + std::string(name) + " is not a number"));
  for (char c : *text) {
    if (c < '0' || c > '9') return std::unexpected(corrupt(std::string(element) + " " + std::string(name) + " is not a number"));
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > at_most)
    return std::unexpected(decrypt_error{decrypt_error::kind::too_large,
                                         "EncryptionInfo: " + std::string(element) + " " + std::string(name) + " " +
                                             std::to_string(value) + " is past " + std::to_string(at_most)});
  return static_cast<std::uint32_t>(value);
}

// The equals sign gives -1 like other foreign characters; the decoder deals with padding before it
// asks.
int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict base64: groups of four, "=" only as the padding of the last one.
std::optional<crypto::bytes> decode_base64(std::string_view text) {
  // Whitespace is not skipped, so a value broken over lines is refused. An empty text passes and
  // gives no bytes; callers check the size.
  if (text.size() % 4 != 0) return std::nullopt;
  crypto::bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int digits[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + static_cast<std::size_t>(i)];
      // Padding may stand in the third or fourth place of the last group. It counts as zero bits,
      // and the bytes it stands for are left out below.
      if (c == '=' && last && i >= 2) {
        ++padding;
        digits[i] = 0;
        continue;
      }
      // A digit after padding, as in "AB=C", is refused.
      if (padding > 0) return std::nullopt;
      digits[i] = base64_digit(c);
      if (digits[i] < 0) return std::nullopt;
    }
    // Four digits of six bits make three bytes: "TWE=" is 19, 22, 4 and padding, which gives
    // 0x4D6100, and with one padding sign the bytes 4D 61 are kept.
    const std::uint32_t group = static_cast<std::uint32_t>(digits[0] << 18 | digits[1] << 12 | digits[2] << 6 | digits[3]);
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

decrypt_result<crypto::bytes> binary(const attribute_map& map, const char* element, std::string_view name) {
  auto text = attribute(map, element, name);
  if (!text) return std::unexpected(text.error());
  auto decoded = decode_base64(*text);
  if (!decoded) return std::unexpected(corrupt(std::string(element) + " " + std::string(name) + " is not base64"));
  return std::move(*decoded);
}

// Reads the parameters that keyData and encryptedKey have in common. Algorithm names come first,
// as an unsupported cipher, chaining or hash is reported before the numbers are looked at; then
// the sizes are checked against the algorithms they belong to.
decrypt_result<agile_key_parameters> key_parameters(const attribute_map& map, const char* element) {
  agile_key_parameters out;
  auto cipher = attribute(map, element, "cipherAlgorithm");
  if (!cipher) return std::unexpected(cipher.error());
  if (*cipher != "AES") return std::unexpected(unsupported(std::string(element) + " uses the cipher " + std::string(*cipher)));
  auto chaining = attribute(map, element, "cipherChaining");
  if (!chaining) return std::unexpected(chaining.error());
  if (*chaining != "ChainingModeCBC")
    return std::unexpected(unsupported(std::string(element) + " uses the chaining " + std::string(*chaining)));
  auto hash = attribute(map, element, "hashAlgorithm");
  if (!hash) return std::unexpected(hash.error());
  if (*hash == "SHA1") out.hash = crypto::hash_kind::sha1;
  else if (*hash == "SHA512") out.hash = crypto::hash_kind::sha512;
  else return std::unexpected(unsupported(std::string(element) + " uses the hash " + std::string(*hash)));

  // These limits are loose and only keep the numbers small; the exact checks follow once all of
  // them are read.
  auto salt_size = number(map, element, "saltSize", 65535);
  if (!salt_size) return std::unexpected(salt_size.error());
  auto block_size = number(map, element, "blockSize", 65535);
  if (!block_size) return std::unexpected(block_size.error());
  auto key_bits = number(map, element, "keyBits", 65535);
  if (!key_bits) return std::unexpected(key_bits.error());
  auto hash_size = number(map, element, "hashSize", 65535);
  if (!hash_size) return std::unexpected(hash_size.error());
  auto salt = binary(map, element, "saltValue");
  if (!salt) return std::unexpected(salt.error());

  if (*block_size != 16) return std::unexpected(corrupt(std::string(element) + " has an AES block size of " + std::to_string(*block_size)));
  if (*key_bits != 128 && *key_bits != 192 && *key_bits != 256)
    return std::unexpected(corrupt(std::string(element) + " has an AES key of " + std::to_string(*key_bits) + " bits"));
  // The declared size has to be that of the named hash, 20 bytes for SHA1 or 64 for SHA512, since
  // later length checks rely on the hash alone.
  if (*hash_size != crypto::digest_size(out.hash))
    return std::unexpected(corrupt(std::string(element) + " has a hash size of " + std::to_string(*hash_size) + " for " + std::string(*hash)));
  // The salt must be as long as it declares, and between 1 and 64 bytes.
  if (salt->size() != *salt_size || salt->empty() || salt->size() > 64)
    return std::unexpected(corrupt(std::string(element) + " has a salt of " + std::to_string(salt->size()) + " bytes"));
  out.salt = std::move(*salt);
  out.block_size = *block_size;
  out.key_bits = *key_bits;
  return out;
}

// A value encrypted in whole AES blocks that holds at least `at_least` bytes.
decrypt_result<crypto::bytes> encrypted_value(const attribute_map& map, const char* element, std::string_view name,
                                              std::size_t at_least) {
  auto value = binary(map, element, name);
  if (!value) return value;
  // Whole blocks round the minimum up: a 20-byte SHA1 hash needs at least 32 bytes here, because
  // 20 is no multiple of 16.
  if (value->size() % 16 != 0 || value->size() < at_least)
    return std::unexpected(corrupt(std::string(element) + " " + std::string(name) + " has " +
                                   std::to_string(value->size()) + " bytes"));
  return value;
}

// Turns the collected attributes into checked parameters. Both sets of key parameters are read
// before the encrypted values, whose minimum lengths come from them.
decrypt_result<agile_encryption> from_elements(const parse_state& state) {
  if (!state.key_data) return std::unexpected(corrupt("there is no keyData"));
  // Unsupported and not corrupt: the key may be protected by another kind of encryptor, such as a
  // certificate.
  if (!state.password_key) return std::unexpected(unsupported("the key is not protected by a password"));
  agile_encryption out;
  auto key_data = key_parameters(*state.key_data, "keyData");
  if (!key_data) return std::unexpected(key_data.error());
  out.key_data = std::move(*key_data);
  auto password = key_parameters(*state.password_key, "encryptedKey");
  if (!password) return std::unexpected(password.error());
  out.password = std::move(*password);
  // The file chooses how many hash rounds the password costs, so the number is capped before it is
  // used.
  auto spin = number(*state.password_key, "encryptedKey", "spinCount", max_spin_count);
  if (!spin) return std::unexpected(spin.error());
  out.spin_count = *spin;

  // The verifier hash is sized by the password's hash, the HMAC values further down by keyData's;
  // the two elements may name different ones.
  const std::size_t hash_bytes = crypto::digest_size(out.password.hash);
  auto input = encrypted_value(*state.password_key, "encryptedKey", "encryptedVerifierHashInput", out.password.salt.size());
  if (!input) return std::unexpected(input.error());
  auto value = encrypted_value(*state.password_key, "encryptedKey", "encryptedVerifierHashValue", hash_bytes);
  if (!value) return std::unexpected(value.error());
  // The minimum comes from keyData, because this value is the key of the package itself: 256 bits
  // need 32 bytes.
  auto key = encrypted_value(*state.password_key, "encryptedKey", "encryptedKeyValue", out.key_data.key_bits / 8);
  if (!key) return std::unexpected(key.error());
  out.encrypted_verifier_hash_input = std::move(*input);
  out.encrypted_verifier_hash_value = std::move(*value);
  out.encrypted_key_value = std::move(*key);

  // The element may be missing, and then has_integrity is not set here. If it is present, both of
  // its values must be valid.
  if (state.data_integrity) {
    const std::size_t data_hash_bytes = crypto::digest_size(out.key_data.hash);
    auto hmac_key = encrypted_value(*state.data_integrity, "dataIntegrity", "encryptedHmacKey", data_hash_bytes);
    if (!hmac_key) return std::unexpected(hmac_key.error());
    auto hmac_value = encrypted_value(*state.data_integrity, "dataIntegrity", "encryptedHmacValue", data_hash_bytes);
    if (!hmac_value) return std::unexpected(hmac_value.error());
    out.has_integrity = true;
    out.encrypted_hmac_key = std::move(*hmac_key);
    out.encrypted_hmac_value = std::move(*hmac_value);
  }
  return out;
}

}  // namespace

// Checks the raw size first, then parses in one go with the callbacks above, and looks at the
// collected elements after the document has proved well-formed.
decrypt_result<agile_encryption> parse_agile_xml(std::span<const std::uint8_t> xml) {
  if (xml.size() > max_xml_bytes)
    return std::unexpected(decrypt_error{decrypt_error::kind::too_large,
                                         "EncryptionInfo: the XML has more than 64 KiB"});
  // Signs inside values, such as base64 padding, are counted too, so the real number of attributes
  // can be lower.
  if (static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '=')) > max_equals_signs)
    return std::unexpected(corrupt("the XML has more than 4096 attributes"));
  if (xml.empty()) return std::unexpected(corrupt("the XML is empty"));

  // Declared before the context and so destroyed after it, which keeps libxml2 silent while the
  // context is freed.
  silent_libxml silence;
  // Callbacks left at null are skipped, so text and comments are dropped and no tree is built.
  xmlSAXHandler sax{};
  // Without this mark libxml2 ignores the namespace-aware callbacks and the structured error
  // handler.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.endElementNs = on_end;
  sax.internalSubset = on_doctype;
  sax.serror = ignore_error;

  parse_state state;
  // Created without data, so no callback can run before the state knows its context.
  std::unique_ptr<xmlParserCtxt, parser_deleter> context(
      xmlCreatePushParserCtxt(&sax, &state, nullptr, 0, "EncryptionInfo"));
  if (!context) return std::unexpected(decrypt_error{decrypt_error::kind::too_large, "EncryptionInfo: out of memory"});
  state.context = context.get();
  if (xmlCtxtUseOptions(context.get(), XML_PARSE_NONET) != 0)
    return std::unexpected(unsupported("libxml2 refused the parser options"));
  // The last argument marks the end of the input, so an unclosed element is reported. The size
  // fits an int thanks to the limit above.
  const int parsed = xmlParseChunk(context.get(), reinterpret_cast<const char*>(xml.data()),
                                   static_cast<int>(xml.size()), 1);
  // Checked before the parser's own result: stopping makes the parse fail as well, and the general
  // message would hide the reason.
  if (state.stopped) return std::unexpected(corrupt(*state.stopped));
  if (parsed != XML_ERR_OK || context->wellFormed == 0) return std::unexpected(corrupt("the XML is not well-formed"));
  if (!state.saw_root) return std::unexpected(corrupt("the XML has no encryption element"));
  return from_elements(state);
}
