// The shipped binary on command lines and files that stop the run before
// any request: what it prints (as GBK bytes), that standard error stays
// empty, and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/texts.h"
#include "common/gbk.h"
#include "support/subprocess.h"

namespace {

std::string gbk_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (auto line : lines) out += *to_gbk(line) + "\n";
  return out;
}

process_result tool(const std::vector<std::string>& args) {
  return run_process(built_program("orvik2telmaro"), args);
}

std::string temp_file(const std::string& name, const std::string& content) {
  const std::string path = scratch_path(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace

TEST(cli, command_lines_that_stop_before_the_workbook) {
  struct row {
    const char* label;
    std::vector<std::string> args;
    int usage_lines;
    int status;
  } rows[] = {
      {"-h alone: once for -h, once for the missing values", {"-h"}, 2, 0},
      {"no arguments", {}, 1, 2},
      {"--help is an option error", {"--help"}, 1, 2},
      {"-h with an unknown option", {"-h", "-x"}, 1, 2},
      {"-t last with no value", {"-d", "example.com", "-f", "x.xlsx", "-t"}, 1, 2},
      {"an empty value counts as missing", {"-t", "1,a", "-d", "", "-f", "x.xlsx"}, 1, 2},
      {"the path before the options", {"x.xlsx", "-f", "x.xlsx", "-t", "1,a", "-d", "example.com"}, 1, 2},
      {"-h with a value missing", {"-h", "-t", "1,a"}, 2, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const process_result result = tool(r.args);
    std::string expected;
    for (int i = 0; i < r.usage_lines; ++i) expected += gbk_lines({use_tip});
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, r.status);
  }
}

TEST(cli, version_and_utf8_usage) {
  const process_result version = tool({"--version", "-t", "1,a"});
  EXPECT_EQ(version.out, "orvik2telmaro " ORVIK2TELMARO_VERSION "\n");
  EXPECT_EQ(version.exit_status, 0);
  const process_result prefix = tool({"--vers"});
  EXPECT_EQ(prefix.out, version.out);
  const process_result usage = tool({"-uh"});
  EXPECT_EQ(usage.out, std::string(use_tip) + "\n" + std::string(use_tip) + "\n");  // UTF-8, not GBK
  EXPECT_EQ(usage.exit_status, 0);
}

TEST(cli, workbook_that_does_not_open_stops_before_any_request) {
  const std::string fifo = scratch_path("export-fifo.xlsx");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text_file = temp_file("records.xlsx", "主机记录,类型,TTL,记录值,优先级,线路\nwww,A,600,1.2.3.4,,2\n");
  const std::string unreadable = temp_file("unreadable.xlsx", "");
  ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
  const bool root_reads_anything = ::access(unreadable.c_str(), R_OK) == 0;
  struct row {
    const char* label;
    std::string path;
    std::string reason;  // after the file's name as given
  } rows[] = {
      {"no such file", scratch_path("no-such-export.xlsx"),
       "无法读取：没有这个文件，请检查路径和文件名（No such file or directory）"},
      {"a directory", scratch_path("."), "无法读取：这是一个文件夹，不是文件（Is a directory）"},
      {"a path through a file", text_file + "/x.xlsx", "无法读取：路径中有一段不是文件夹（Not a directory）"},
      {"no permission", unreadable,
       root_reads_anything ? "不是Excel工作簿（.xls或.xlsx）" : "无法读取：没有读取这个文件的权限（Permission denied）"},
      {"a CSV named .xlsx", text_file, "不是Excel工作簿（.xls或.xlsx）"},
      {"an empty file", temp_file("empty.xls", ""), "不是Excel工作簿（.xls或.xlsx）"},
      {"a FIFO with no writer, which must not hang", fifo, "不是Excel工作簿（.xls或.xlsx）"},
      {"a password-protected .xls", source_path("tests/fixtures/xls/lo_cells_encrypted.xls"),
       "设有密码，请在Excel中取消密码并重新保存后再试（the workbook is protected by a password）"},
      {"an Excel 4.0 workbook", source_path("tests/fixtures/xls/crafted_biff4.xls"),
       "的工作簿格式不受支持（a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)）"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const process_result result = tool({"-t", "1,secret", "-d", "example.com", "-f", r.path});
    EXPECT_EQ(result.out, gbk_lines({open_failure_message, "原因: 文件“" + r.path + "”" + r.reason}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }
}
