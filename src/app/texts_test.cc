#include "app/texts.h"

#include <gtest/gtest.h>

TEST(unreadable_line_warning, names_sheet_row_and_content) {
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
