// Workbooks encrypted with the default password, whole, through the
// entries the tool uses: each must read as the unencrypted workbook it was
// made from (tests/fixtures/encrypted/make_fixtures.py) and as what
// msoffcrypto-tool decrypted it to; one with any other password is refused
// as password-protected, .xls and .xlsx alike.
#include <gtest/gtest.h>

#include <set>

#include "workbook/workbook.h"
#include "workbook/xls/biff_records.h"
#include "workbook/xls/test_files.h"

namespace {

using xls_test::bytes;
using xls_test::fields;
using xls_test::record;
using kind = workbook_error::kind;

std::string encrypted_path(const std::string& name) {
  return xls_test::source_path("tests/fixtures/encrypted/" + name);
}

bytes encrypted(const std::string& name) { return xls_test::source_bytes("tests/fixtures/encrypted/" + name); }

// Sheet by sheet, cell by cell; `differing` names cells of the first sheet
// ("B4") that may hold other values.
void expect_same_cells(const workbook& actual, const workbook& expected, const std::set<std::string>& differing = {}) {
  ASSERT_EQ(actual.sheets.size(), expected.sheets.size());
  for (std::size_t i = 0; i < actual.sheets.size(); ++i) {
    const sheet& a = actual.sheets[i];
    const sheet& b = expected.sheets[i];
    SCOPED_TRACE("sheet " + b.name());
    EXPECT_EQ(a.name(), b.name());
    ASSERT_EQ(a.row_count(), b.row_count());
    ASSERT_EQ(a.width(), b.width());
    EXPECT_EQ(a.formulas_without_result().size(), b.formulas_without_result().size());
    for (std::uint32_t r = 0; r < a.row_count(); ++r) {
      const auto row_a = a.row(r);
      const auto row_b = b.row(r);
      for (std::uint32_t c = 0; c < a.width(); ++c) {
        if (i == 0 && differing.contains(cell_reference(r, c))) {
          EXPECT_NE(row_a[c], row_b[c]) << cell_reference(r, c) << " was listed as differing";
          continue;
        }
        EXPECT_EQ(row_a[c], row_b[c]) << cell_reference(r, c);
      }
    }
  }
}

TEST(encrypted_workbook, one_with_the_default_password_reads_as_its_source_and_as_the_oracle_decrypted_it) {
  const auto xls_source = open_workbook(xls_test::fixture_path("lo_cells.xls"));
  const auto xlsx_source = open_workbook(xls_test::fixture_path("lo_cells.xlsx"));
  ASSERT_TRUE(xls_source && xlsx_source);
  const struct {
    const char* fixture;
    const workbook& source;
    std::set<std::string> differing;
  } cases[] = {
      // Binary RC4, FILEPASS 1.1. LibreOffice's encrypted save writes the
      // cached results of the text and boolean formulas as numbers
      // (msoffcrypto-tool's decryption shows the same records).
      {"lo_rc4_default.xls", *xls_source, {"B4", "C4", "F4", "C5"}},
      // CryptoAPI RC4, crafted from the source's own stream.
      {"crafted_cryptoapi_rc4_default.xls", *xls_source, {}},
      {"crafted_cryptoapi_rc4_40bit_default.xls", *xls_source, {}},
      // ECMA-376 Standard (AES-128), by LibreOffice; Agile (AES-256,
      // SHA-512), crafted from the source package.
      {"lo_standard_default.xlsx", *xlsx_source, {}},
      {"crafted_agile_default.xlsx", *xlsx_source, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto by_path = open_workbook(encrypted_path(c.fixture));
    ASSERT_TRUE(by_path) << by_path.error().detail;
    expect_same_cells(*by_path, c.source, c.differing);

    const bytes file = encrypted(c.fixture);
    const auto by_bytes = open_workbook_bytes(file);
    ASSERT_TRUE(by_bytes) << by_bytes.error().detail;
    expect_same_cells(*by_bytes, *by_path);

    // msoffcrypto-tool's output: the Workbook stream with its FILEPASS
    // blanked, or the package.
    const std::string name = c.fixture;
    const bytes oracle = encrypted("streams/" + name + ".decrypted");
    ASSERT_FALSE(oracle.empty());
    const auto decrypted = name.ends_with(".xls") ? read_xls_stream(oracle) : read_xlsx(oracle);
    ASSERT_TRUE(decrypted) << decrypted.error().detail;
    expect_same_cells(*by_path, *decrypted);
  }
}

TEST(encrypted_workbook, one_that_needs_a_password_is_refused_as_password_protected) {
  for (const char* fixture : {"lo_rc4_secret.xls", "crafted_cryptoapi_rc4_secret.xls", "lo_standard_secret.xlsx",
                              "crafted_agile_secret.xlsx", "../xls/lo_cells_encrypted.xls"}) {
    SCOPED_TRACE(fixture);
    for (const auto& book : {open_workbook(encrypted_path(fixture)), open_workbook_bytes(encrypted(fixture)),
                             read_xls(encrypted(fixture))}) {
      ASSERT_FALSE(book);
      EXPECT_EQ(book.error().what, kind::encrypted);
      EXPECT_EQ(book.error().detail, "the workbook is protected by a password");
    }
  }
}

// The package's own streams, from the fixtures, put into a compound file
// of their own: one of them left out or damaged.
bytes package_file(bytes info, bytes package) {
  std::vector<std::pair<std::string, bytes>> streams;
  if (!info.empty()) streams.emplace_back("EncryptionInfo", std::move(info));
  if (!package.empty()) streams.emplace_back("EncryptedPackage", std::move(package));
  return xls_test::compound_file(streams);
}

bytes flipped(bytes data, std::size_t at) {
  data.at(at) ^= 0x01;
  return data;
}

// A BIFF8 workbook of one sheet whose globals start with `filepass`.
bytes with_filepass(const bytes& filepass) {
  return xls_test::compound_file(xls_test::biff8_stream(
      {{"S", record(biff::number, fields().raw(xls_test::cell(0, 0)).f64(1))}}, record(biff::filepass, filepass)));
}

TEST(encrypted_workbook, refusals_say_what_failed) {
  const bytes standard_info = encrypted("streams/lo_standard_default.xlsx.EncryptionInfo");
  const bytes standard = encrypted("streams/lo_standard_default.xlsx.EncryptedPackage");
  const bytes agile_info = encrypted("streams/crafted_agile_default.xlsx.EncryptionInfo");
  const bytes agile = encrypted("streams/crafted_agile_default.xlsx.EncryptedPackage");
  ASSERT_TRUE(read_xls(package_file(standard_info, standard)));
  const bytes biff5_filepass =
      xls_test::compound_file(fields()
                                  .raw(record(biff::bof, fields().u16(0x0500).u16(5).u32(0)))
                                  .raw(record(biff::filepass, fields().u16(0x1234).u16(0x5678)))
                                  .raw(record(biff::eof, {})),
                              "Book");
  const struct {
    const char* name;
    bytes file;
    kind what;
    const char* detail;
  } cases[] = {
      {"the package without its EncryptionInfo", package_file({}, standard), kind::corrupt,
       "an EncryptedPackage stream without its EncryptionInfo"},
      {"the EncryptionInfo without its package", package_file(standard_info, {}), kind::corrupt,
       "an EncryptionInfo stream without its EncryptedPackage"},
      // Standard encryption has no integrity check: the zip's first bytes
      // decrypt to something else.
      {"a Standard package's first block damaged", package_file(standard_info, flipped(standard, 8)),
       kind::corrupt, "the encrypted package does not decrypt to a zip package"},
      {"an Agile package's last block damaged", package_file(agile_info, flipped(agile, agile.size() - 1)),
       kind::corrupt, "EncryptedPackage: the package fails its integrity check (HMAC)"},
      {"a package that declares more than its stream holds",
       package_file(standard_info, flipped(standard, 2)), kind::corrupt,
       "EncryptedPackage: the package declares 71997 bytes, the stream holds 6464"},
      {"BIFF8 XOR obfuscation", with_filepass(fields().u16(0).u16(0x1234).u16(0x5678)), kind::unsupported,
       "FILEPASS: XOR obfuscation is not supported"},
      {"BIFF8 RC4 FILEPASS cut short", with_filepass(fields().u16(1).u16(1).u16(1).u32(0)), kind::corrupt,
       "FILEPASS: Salt needs 16 bytes, 4 are left"},
      // BIFF5 knows only XOR obfuscation, which Excel uses for a password to open.
      {"BIFF5 FILEPASS", biff5_filepass, kind::encrypted, "the workbook is protected by a password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& book : {read_xls(c.file), open_workbook_bytes(c.file)}) {
      ASSERT_FALSE(book);
      EXPECT_EQ(book.error().what, c.what);
      EXPECT_EQ(book.error().detail, c.detail);
    }
  }
}

// Error or success, never a crash or a write to standard error: every cut
// of an encrypted .xls and of both kinds of encrypted .xlsx, and every
// flipped byte of the .xls, whose RC4 carries a flip through to the
// records. The first cut that reads has every sector the workbook needs,
// so every longer one reads the same: the loop stops there, rather than
// decrypt the Agile package (100,000 rounds of SHA-512) once for each of
// the 344 bytes of free sector at its end.
TEST(encrypted_workbook, survives_every_truncation_and_flipped_byte) {
  testing::internal::CaptureStderr();
  for (const char* name : {"lo_rc4_default.xls", "lo_standard_default.xlsx", "crafted_agile_default.xlsx"}) {
    SCOPED_TRACE(name);
    const bytes file = encrypted(name);
    const auto whole = open_workbook_bytes(file);
    ASSERT_TRUE(whole);
    for (std::size_t size = 0; size < file.size(); ++size) {
      const auto book = open_workbook_bytes(std::span(file).first(size));
      if (book) {
        expect_same_cells(*book, *whole);
        EXPECT_GE(size, file.size() - 512) << "read with more than free sectors cut";
        break;
      }
      if (size < 8) {
        EXPECT_EQ(book.error().what, kind::not_a_workbook);  // not even the signature
      } else {
        EXPECT_FALSE(book.error().detail.empty()) << "cut at " << size;
      }
    }
  }
  bytes stream = encrypted("streams/lo_rc4_default.xls.Workbook");
  ASSERT_TRUE(read_xls_stream(stream));
  for (std::size_t at = 0; at < stream.size(); ++at) {
    for (const std::uint8_t flip : {0x01, 0x80}) {
      stream[at] ^= flip;
      (void)read_xls_stream(stream);
      stream[at] ^= flip;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
