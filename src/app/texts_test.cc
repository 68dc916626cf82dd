/*
 * Pins the exact wording of messages, including row numbering, missing arguments, and how the
 * recap flattens and shortens text. A change of wording or punctuation in the functions tested has
 * to be made here as well.
 */
#include "app/texts.h"

#include <gtest/gtest.h>

TEST(unreadable_line_warning, names_sheet_row_and_content) {
  // Row 4 is zero-based and shows as 第5行; error code 7 shows as #DIV/0!.
  EXPECT_EQ(unreadable_line_warning(cell_error{7}, row_origin{"记录", 4}),
            "警告: 工作表“记录”第5行的线路“#DIV/0!”不是线路ID，这条记录按“默认”线路发送");
}

TEST(option_error_text, names_the_offending_option) {
  using kind = option_error::kind;
  EXPECT_EQ(option_error_text({kind::unknown_option, "-x", {}}), "无法识别的选项: -x");
  EXPECT_EQ(option_error_text({kind::missing_value, "-t", {}}), "选项-t缺少值");
  EXPECT_EQ(option_error_text({kind::unknown_option, "", {}}), "无法识别的选项");
  EXPECT_EQ(option_error_text({kind::ambiguous_prefix, "--x", {"--xa", "--xb"}}), "选项--x不明确，可以是: --xa --xb");
  EXPECT_EQ(option_error_text({kind::leftover_arguments, "extra -p", {}}),
            "选项后面还有参数: extra -p（所有选项都要写在前面；不想读取的参数请放在--之后）");
}

TEST(recap_texts, a_reply_heading_is_one_line_and_a_long_reply_is_cut_between_characters) {
  const std::string prefix = "以下2个请求没有成功，telmaro返回: ";
  // Carriage return and line feed each become a space, hence two spaces before the 1.
  EXPECT_EQ(recap_refusal_heading(2, "{\"a\":\r\n1}\t"), prefix + "{\"a\":  1} ");
  std::string long_reply;
  for (int i = 0; i < 200; ++i) long_reply += "错";
  const std::string heading = recap_refusal_heading(2, long_reply);
  std::string expected = prefix;
  // The limit is 160 characters, not bytes: each 错 takes three bytes in UTF-8, and none may be
  // split.
  for (int i = 0; i < 160; ++i) expected += "错";
  EXPECT_EQ(heading, expected + "…");
  EXPECT_EQ(recap_record_line({"S", 1}, "a\nb", "TXT", "默认", "x\ty"),
            "\t工作表“S”第2行: 主机记录 a b, 类型 TXT, 线路 默认, 记录值 x y");
}
