/*
 * Reads a workbook out of a compound file in two steps. read_compound_streams copies out the
 * streams that matter and settles which kind of workbook they make; read_compound_workbook then
 * parses the BIFF stream, or decrypts the package and parses the result as xlsx. read_xls joins
 * the two for a caller that has the whole file in memory. Errors from the container and the
 * parsers pass through as they are, while a failed decryption is first turned into a workbook
 * error.
 */
#include "workbook/compound_workbook.h"

#include "workbook/decrypt/ooxml_decryptor.h"
#include "workbook/decryption_refusal.h"
#include "workbook/format.h"
#include "workbook/xls/ole_container.h"

namespace {

// A storage of the same name counts as absent, since it has no bytes to read.
const compound_entry* stream_named(const compound_file& file, std::string_view name) {
  const compound_entry* entry = file.find(name);
  return entry != nullptr && entry->is_stream ? entry : nullptr;
}

workbook_error corrupt(std::string detail) { return {workbook_error::kind::corrupt, std::move(detail)}; }

}  // namespace

std::expected<compound_workbook, workbook_error> read_compound_streams(std::span<const std::uint8_t> file) {
  auto compound = compound_file::open(file);
  if (!compound) return std::unexpected(compound.error());
  const compound_entry* info = stream_named(*compound, "EncryptionInfo");
  const compound_entry* package = stream_named(*compound, "EncryptedPackage");
  // Looks for an entry of either kind, not just a stream, so a storage called Workbook also leads
  // to the legacy branch.
  const bool legacy = compound->find("Workbook") != nullptr || compound->find("Book") != nullptr;
  // A file with none of the four names comes here too, and read_workbook_stream supplies its
  // error.
  if (legacy || (info == nullptr && package == nullptr)) {
    auto stream = read_workbook_stream(*compound);
    if (!stream) return std::unexpected(stream.error());
    return legacy_workbook{std::move(*stream)};
  }
  if (info == nullptr) return std::unexpected(corrupt("an EncryptedPackage stream without its EncryptionInfo"));
  if (package == nullptr) return std::unexpected(corrupt("an EncryptionInfo stream without its EncryptedPackage"));
  auto info_bytes = compound->read_stream(*info, "the EncryptionInfo stream");
  if (!info_bytes) return std::unexpected(info_bytes.error());
  auto package_bytes = compound->read_stream(*package, "the EncryptedPackage stream");
  if (!package_bytes) return std::unexpected(package_bytes.error());
  return encrypted_package{std::move(*info_bytes), std::move(*package_bytes)};
}

// Takes the contents by value, so the stream can be moved on and the package released early.
workbook_result read_compound_workbook(compound_workbook contents) {
  if (auto* legacy = std::get_if<legacy_workbook>(&contents)) return read_xls_stream(std::move(legacy->stream));
  auto& encrypted = std::get<encrypted_package>(contents);
  auto decrypted = decrypt_ooxml_package(encrypted.encryption_info, encrypted.package);
  // The encrypted bytes go before the package is read.
  std::vector<std::uint8_t>().swap(encrypted.package);
  if (!decrypted) return std::unexpected(refusal_of_decryption(decrypted.error()));
  // Standard encryption checks no integrity: a damaged package decrypts
  // to bytes that are no zip, which is damage, not some other file.
  if (format_of(decrypted->package) != workbook_format::xlsx)
    return std::unexpected(corrupt("the encrypted package does not decrypt to a zip package"));
  return read_xlsx(decrypted->package);
}

workbook_result read_xls(std::span<const std::uint8_t> bytes) {
  // Checked before the container is opened, so another format is refused by what it is and not as
  // a damaged compound file.
  if (format_of(bytes) != workbook_format::xls) return std::unexpected(refusal_of_other(bytes));
  auto contents = read_compound_streams(bytes);
  if (!contents) return std::unexpected(contents.error());
  return read_compound_workbook(std::move(*contents));
}
