// What a compound file holds for us. Two kinds of workbook come as one: a
// legacy workbook, whose BIFF records stand in the Workbook (or Book)
// stream, and an OOXML package encrypted (as Excel does for a workbook
// with only a password to modify), whose root has the streams
// EncryptionInfo and EncryptedPackage. The streams are read out first, so
// that a caller holding the file may let it go before the workbook is read.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <variant>
#include <vector>

#include "workbook/workbook.h"

struct legacy_workbook {
  std::vector<std::uint8_t> stream;  // the BIFF Workbook or Book stream
};

struct encrypted_package {
  std::vector<std::uint8_t> encryption_info;
  std::vector<std::uint8_t> package;  // the EncryptedPackage stream
};

using compound_workbook = std::variant<legacy_workbook, encrypted_package>;

// The streams of `file`, a compound file. A Workbook or Book stream makes
// it a legacy workbook whatever else it holds, as it always has; else both
// encryption streams an encrypted package. not_a_workbook when it has
// none of them, corrupt when it has only one of the two encryption
// streams or the container fails a check.
std::expected<compound_workbook, workbook_error> read_compound_streams(std::span<const std::uint8_t> file);

// Reads the workbook: the BIFF stream by read_xls_stream, the package
// decrypted with the default password and then read by read_xlsx, whose
// caps apply to it as to any package. A package that needs another
// password is refused as encrypted, like an .xls that does.
workbook_result read_compound_workbook(compound_workbook contents);
