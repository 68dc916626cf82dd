// Workbooks that once crashed a reader or leaked in it, as the fuzzers
// found them (made by fuzz/make_regression_fixtures.py): each must open
// to the error that names its fault, through the same entry the tool
// uses. Under the sanitizer build a return of the fault is caught where
// it happens, a leak when the test process ends.
#include <gtest/gtest.h>

#include "support/subprocess.h"
#include "workbook/workbook.h"

namespace {

struct regression {
  const char* fixture;  // under tests/fixtures
  workbook_error::kind what;
  const char* detail;
};

constexpr regression regressions[] = {
    {"boundsheet-shorter-than-its-offset.xls", workbook_error::kind::corrupt,
     "BOUNDSHEET record at offset 4086: shorter than 6 bytes"},
    {"root-entry-with-siblings.xls", workbook_error::kind::corrupt,
     "the compound file's root entry has siblings, which a root never has"},
};

TEST(fuzz_regressions, each_fixture_fails_with_its_own_fault) {
  for (const regression& entry : regressions) {
    SCOPED_TRACE(entry.fixture);
    const auto opened = open_workbook(source_path(std::string("tests/fixtures/") + entry.fixture));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().what, entry.what);
    EXPECT_EQ(opened.error().detail, entry.detail);
  }
}

}  // namespace
