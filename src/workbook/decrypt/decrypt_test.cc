// Decryption against the fixtures of tests/fixtures/encrypted: the
// streams of files LibreOffice wrote or the fixture script crafted, and
// what python3-msoffcrypto-tool decrypted them to.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "workbook/decrypt/biff_decryptor.h"
#include "workbook/decrypt/ooxml_decryptor.h"
#include "workbook/decrypt/ooxml_encryption_info.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using kind = decrypt_error::kind;

bytes stream_of(const std::string& file, const std::string& stream) {
  std::ifstream in(std::string(ENCRYPTED_FIXTURES) + "/streams/" + file + "." + stream, std::ios::binary);
  EXPECT_TRUE(in) << file << "." << stream;
  return bytes(std::istreambuf_iterator<char>(in), {});
}

// msoffcrypto-tool blanks FILEPASS to a record of type 0 and zero bytes.
void blank_filepass(bytes& stream) {
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::size_t length = stream[at + 2] | stream[at + 3] << 8;
    if ((stream[at] | stream[at + 1] << 8) == biff_filepass) {
      stream[at] = stream[at + 1] = 0;
      std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(at + 4), length, 0);
      return;
    }
    at += 4 + length;
  }
}

// The FILEPASS body of a Workbook stream (it follows the first BOF).
bytes filepass_of(const bytes& stream) {
  const std::size_t bof = 4 + (stream[2] | stream[3] << 8);
  const std::size_t length = stream[bof + 2] | stream[bof + 3] << 8;
  EXPECT_EQ(stream[bof] | stream[bof + 1] << 8, biff_filepass);
  return bytes(stream.begin() + static_cast<std::ptrdiff_t>(bof + 4),
               stream.begin() + static_cast<std::ptrdiff_t>(bof + 4 + length));
}

TEST(xls_decryption, default_password_files_decrypt_to_what_msoffcrypto_reads) {
  struct row {
    const char* file;
    biff_decryptor::scheme scheme;
  };
  const row rows[] = {
      {"lo_rc4_default.xls", biff_decryptor::scheme::rc4},
      {"crafted_cryptoapi_rc4_default.xls", biff_decryptor::scheme::cryptoapi_rc4},
      {"crafted_cryptoapi_rc4_40bit_default.xls", biff_decryptor::scheme::cryptoapi_rc4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    bytes stream = stream_of(r.file, "Workbook");
    const bytes encrypted = stream;
    auto decrypted = decrypt_workbook_stream(stream);
    ASSERT_TRUE(decrypted) << decrypted.error().detail;
    EXPECT_TRUE(*decrypted);
    auto decryptor = biff_decryptor::from_filepass(filepass_of(encrypted));
    ASSERT_TRUE(decryptor);
    EXPECT_EQ(decryptor->kind(), r.scheme);
    bytes blanked = stream;
    blank_filepass(blanked);
    EXPECT_TRUE(blanked == stream_of(r.file, "decrypted"));

    // Record by record, last first: each rekeys where it has to.
    bytes backwards = encrypted;
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at + 4 <= backwards.size(); at += 4 + (backwards[at + 2] | backwards[at + 3] << 8))
      offsets.push_back(at);
    for (auto at = offsets.rbegin(); at != offsets.rend() && *at > 0; ++at) {
      const auto type = static_cast<std::uint16_t>(backwards[*at] | backwards[*at + 1] << 8);
      const std::size_t length = backwards[*at + 2] | backwards[*at + 3] << 8;
      ASSERT_TRUE(decryptor->decrypt_record(*at, type, std::span(backwards).subspan(*at + 4, length)));
    }
    EXPECT_TRUE(backwards == stream);
  }
}

TEST(xls_decryption, other_passwords_and_other_schemes_are_told_apart) {
  for (const char* file : {"lo_rc4_secret.xls", "crafted_cryptoapi_rc4_secret.xls"}) {
    SCOPED_TRACE(file);
    bytes stream = stream_of(file, "Workbook");
    const bytes before = stream;
    auto decrypted = decrypt_workbook_stream(stream);
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(decrypted.error().what, kind::needs_password);
    EXPECT_TRUE(stream == before);
  }
  struct row {
    bytes filepass;
    kind what;
    const char* detail;
  };
  const row rows[] = {
      {{0, 0, 0x34, 0x12, 0x78, 0x56}, kind::unsupported, "FILEPASS: XOR obfuscation is not supported"},
      {{2, 0}, kind::unsupported, "FILEPASS: unknown encryption type 2"},
      {{1, 0, 3, 0, 3, 0}, kind::unsupported, "FILEPASS: unknown RC4 encryption version 3.3"},
      {{1, 0, 1, 0, 1, 0, 0}, kind::corrupt, "FILEPASS: Salt needs 16 bytes, 1 are left"},
  };
  for (const row& r : rows) {
    auto made = biff_decryptor::from_filepass(r.filepass);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().what, r.what);
    EXPECT_EQ(made.error().detail, r.detail);
  }
  bytes plain = stream_of("lo_rc4_default.xls", "decrypted");
  blank_filepass(plain);  // no FILEPASS left: nothing to do
  auto untouched = decrypt_workbook_stream(plain);
  ASSERT_TRUE(untouched);
  EXPECT_FALSE(*untouched);
}

TEST(xls_decryption, truncated_or_damaged_input_fails_cleanly) {
  for (const char* file : {"lo_rc4_default.xls", "crafted_cryptoapi_rc4_default.xls"}) {
    SCOPED_TRACE(file);
    const bytes stream = stream_of(file, "Workbook");
    for (std::size_t length = 0; length < stream.size(); ++length) {
      bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
      (void)decrypt_workbook_stream(prefix);  // an error or a shorter stream, never a crash
    }
    const bytes filepass = filepass_of(stream);
    for (std::size_t length = 0; length < filepass.size(); ++length) {
      auto made = biff_decryptor::from_filepass(std::span(filepass).first(length));
      ASSERT_FALSE(made) << length;
      EXPECT_EQ(made.error().what, kind::corrupt);
    }
    // A flipped byte anywhere in FILEPASS: an error (the salt and the
    // verifier are all checked), or the same decryptor for bytes that
    // nothing reads (a CSP name, reserved fields).
    for (std::size_t at = 0; at < filepass.size(); ++at) {
      bytes damaged = filepass;
      damaged[at] ^= 0x5A;
      (void)biff_decryptor::from_filepass(damaged);
    }
  }
}

TEST(xlsx_decryption, default_password_packages_decrypt_to_what_msoffcrypto_reads) {
  struct row {
    const char* file;
    ooxml_scheme scheme;
  };
  for (const row& r : {row{"lo_standard_default.xlsx", ooxml_scheme::standard},
                       row{"crafted_agile_default.xlsx", ooxml_scheme::agile}}) {
    SCOPED_TRACE(r.file);
    auto decrypted = decrypt_ooxml_package(stream_of(r.file, "EncryptionInfo"), stream_of(r.file, "EncryptedPackage"));
    ASSERT_TRUE(decrypted) << decrypted.error().detail;
    EXPECT_EQ(decrypted->scheme, r.scheme);
    EXPECT_TRUE(decrypted->package == stream_of(r.file, "decrypted"));
  }
  for (const char* file : {"lo_standard_secret.xlsx", "crafted_agile_secret.xlsx"}) {
    SCOPED_TRACE(file);
    auto decrypted = decrypt_ooxml_package(stream_of(file, "EncryptionInfo"), stream_of(file, "EncryptedPackage"));
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(decrypted.error().what, kind::needs_password);
  }
}

TEST(xlsx_decryption, package_sizes_caps_and_integrity_are_checked) {
  for (const char* file : {"lo_standard_default.xlsx", "crafted_agile_default.xlsx"}) {
    SCOPED_TRACE(file);
    const bytes info = stream_of(file, "EncryptionInfo");
    const bytes package = stream_of(file, "EncryptedPackage");
    const std::size_t declared = stream_of(file, "decrypted").size();

    auto capped = decrypt_ooxml_package(info, package, declared - 1);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().what, kind::too_large);
    EXPECT_TRUE(decrypt_ooxml_package(info, package, declared));

    // Cut short: before the size, inside the data, one block short.
    for (std::size_t length : {std::size_t{0}, std::size_t{7}, std::size_t{8}, package.size() / 2,
                               8 + (declared + 15) / 16 * 16 - 1}) {
      auto cut = decrypt_ooxml_package(info, std::span(package).first(length));
      ASSERT_FALSE(cut) << length;
      EXPECT_EQ(cut.error().what, kind::corrupt) << length;
    }
    bytes larger = package;  // a declared size past the stream
    larger[0] = 0xFF;
    larger[1] = 0xFF;
    auto overstated = decrypt_ooxml_package(info, larger);
    ASSERT_FALSE(overstated);
    EXPECT_EQ(overstated.error().what, kind::corrupt);
  }
  // Agile's HMAC covers the encrypted stream: a damaged byte is caught.
  const bytes info = stream_of("crafted_agile_default.xlsx", "EncryptionInfo");
  bytes package = stream_of("crafted_agile_default.xlsx", "EncryptedPackage");
  package[100] ^= 1;
  auto damaged = decrypt_ooxml_package(info, package);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().detail, "EncryptedPackage: the package fails its integrity check (HMAC)");
}

std::string agile_info_with(const std::string& from, const std::string& to) {
  const bytes info = stream_of("crafted_agile_default.xlsx", "EncryptionInfo");
  std::string text(info.begin(), info.end());
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(xlsx_decryption, encryption_info_refusals_name_their_reason) {
  const auto as_bytes = [](const std::string& text) { return bytes(text.begin(), text.end()); };
  struct row {
    bytes info;
    kind what;
    const char* detail;
  };
  const row rows[] = {
      {{4, 0, 3, 0}, kind::unsupported, "EncryptionInfo: Extensible encryption"},
      {{1, 0, 1, 0}, kind::unsupported, "EncryptionInfo: unknown version 1.1"},
      {{4, 0}, kind::corrupt, "EncryptionInfo: vMinor needs 2 bytes, 0 are left"},
      {as_bytes(agile_info_with("</encryption>", "</encryptio>")), kind::corrupt,
       "EncryptionInfo: the XML is not well-formed"},
      {as_bytes(agile_info_with("<encryption ", "<!DOCTYPE encryption [<!ENTITY a \"b\">]><encryption ")),
       kind::corrupt, "EncryptionInfo: the XML has a DOCTYPE"},
      {as_bytes(agile_info_with("spinCount=\"100000\"", "spinCount=\"1000001\"")), kind::too_large,
       "EncryptionInfo: encryptedKey spinCount 1000001 is past 1000000"},
      {as_bytes(agile_info_with("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"SHA384\"")), kind::unsupported,
       "EncryptionInfo: keyData uses the hash SHA384"},
      {as_bytes(agile_info_with("saltSize=\"16\"", "saltSize=\"15\"")), kind::corrupt,
       "EncryptionInfo: keyData has a salt of 16 bytes"},
      {as_bytes(agile_info_with("keyBits=\"256\"", "keyBits=\"255\"")), kind::corrupt,
       "EncryptionInfo: keyData has an AES key of 255 bits"},
      {as_bytes(agile_info_with("/keyEncryptor/password\">", "/keyEncryptor/certificate\">")), kind::unsupported,
       "EncryptionInfo: the key is not protected by a password"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.detail);
    auto parsed = parse_encryption_info(r.info);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().what, r.what);
    EXPECT_EQ(parsed.error().detail, r.detail);
  }
}

TEST(xlsx_decryption, truncated_or_damaged_encryption_info_fails_cleanly) {
  for (const char* file : {"lo_standard_default.xlsx", "crafted_agile_default.xlsx"}) {
    SCOPED_TRACE(file);
    const bytes info = stream_of(file, "EncryptionInfo");
    for (std::size_t length = 0; length < info.size(); ++length)
      EXPECT_FALSE(parse_encryption_info(std::span(info).first(length))) << length;
    for (std::size_t at = 0; at < info.size(); ++at) {
      bytes damaged = info;
      damaged[at] ^= 0x5A;
      (void)parse_encryption_info(damaged);
    }
  }
}

}  // namespace
