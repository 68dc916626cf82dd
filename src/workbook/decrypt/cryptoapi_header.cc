// EncryptionHeader and EncryptionVerifier, read with every length checked.
#include "workbook/decrypt/cryptoapi_header.h"

namespace cryptoapi {
namespace {

// The header's fixed part: Flags, SizeExtra, AlgID, AlgIDHash, KeySize,
// ProviderType and two reserved fields; the CSP name follows.
constexpr std::uint32_t fixed_header_bytes = 32;
// A CSP name is a short UTF-16 string; no header comes near this.
constexpr std::uint32_t max_header_bytes = 4096;

}  // namespace

decrypt_result<header> read(byte_cursor& in, std::size_t stored_hash_bytes) {
  header out;
  auto outer_flags = in.u32("Flags");
  if (!outer_flags) return std::unexpected(outer_flags.error());
  auto header_size = in.u32("EncryptionHeaderSize");
  if (!header_size) return std::unexpected(header_size.error());
  if (*header_size < fixed_header_bytes || *header_size > max_header_bytes)
    return std::unexpected(in.fault("the EncryptionHeader size " + std::to_string(*header_size) +
                                    " is outside 32 to 4096"));
  auto header_bytes = in.bytes(*header_size, "EncryptionHeader");
  if (!header_bytes) return std::unexpected(header_bytes.error());
  byte_cursor fields(*header_bytes, "EncryptionHeader");
  // Each read below lies inside the 32 bytes checked above.
  out.flags = *fields.u32("Flags");
  (void)fields.u32("SizeExtra");
  out.alg_id = *fields.u32("AlgID");
  out.alg_id_hash = *fields.u32("AlgIDHash");
  out.key_bits = *fields.u32("KeySize");

  auto salt_size = in.u32("SaltSize");
  if (!salt_size) return std::unexpected(salt_size.error());
  if (*salt_size != 16)
    return std::unexpected(in.fault("the salt has " + std::to_string(*salt_size) + " bytes, not 16"));
  auto salt = in.bytes(16, "Salt");
  if (!salt) return std::unexpected(salt.error());
  auto verifier = in.bytes(16, "EncryptedVerifier");
  if (!verifier) return std::unexpected(verifier.error());
  auto hash_size = in.u32("VerifierHashSize");
  if (!hash_size) return std::unexpected(hash_size.error());
  if (*hash_size != 20)
    return std::unexpected(in.fault("the verifier hash has " + std::to_string(*hash_size) + " bytes, not 20"));
  auto hash = in.bytes(stored_hash_bytes, "EncryptedVerifierHash");
  if (!hash) return std::unexpected(hash.error());
  out.salt.assign(salt->begin(), salt->end());
  out.encrypted_verifier.assign(verifier->begin(), verifier->end());
  out.encrypted_verifier_hash.assign(hash->begin(), hash->end());
  return out;
}

}  // namespace cryptoapi
