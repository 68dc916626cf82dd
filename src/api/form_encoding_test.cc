/*
 * Pins the exact bytes of escaped strings and of a whole form body, field order included.
 */
#include "api/form_encoding.h"

#include <gtest/gtest.h>

TEST(form_escape, keeps_only_unreserved_bytes) {
  // The row starting with a NUL gives its length, 4; built from the literal alone, the string
  // would be empty.
  struct row {
    std::string in, out;
  } rows[] = {
      {"AZaz09_.-", "AZaz09_.-"},
      {"12345,abcdef", "12345%2Cabcdef"},  // the credential's comma
      {"a b", "a+b"},
      {"~!*'()", "%7E%21%2A%27%28%29"},
      {"v=spf1 include:_spf.example.com ~all", "v%3Dspf1+include%3A_spf.example.com+%7Eall"},
      {"\xe7\x94\xb5\xe4\xbf\xa1", "%E7%94%B5%E4%BF%A1"},  // 电信: three bytes per character
      {"&=+%/?#", "%26%3D%2B%25%2F%3F%23"},
      {std::string("\0\n\x7f\xff", 4), "%00%0A%7F%FF"},
      {"", ""},
  };
  for (const auto& r : rows) {
    // Names the failing input, as the rows share one expectation.
    SCOPED_TRACE(r.in);
    EXPECT_EQ(form_escape(r.in), r.out);
  }
}

// Setting login_token twice leaves one pair, still first, and the empty mx still yields "mx=".
TEST(encode_form, joins_fields_in_order_and_keeps_empty_values) {
  api_form form;
  form.set("login_token", "1,t");
  form.set("mx", "");
  form.set("record_line", "\xe9\xbb\x98\xe8\xae\xa4");  // 默认
  form.set("login_token", "2,u");                        // replaces, keeps its place
  EXPECT_EQ(encode_form(form), "login_token=2%2Cu&mx=&record_line=%E9%BB%98%E8%AE%A4");
}
