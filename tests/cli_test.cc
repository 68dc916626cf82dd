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

// Each line is converted on its own and the result is used unchecked, so the texts must be ones
// that GBK can hold.
std::string gbk_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (auto line : lines) out += *to_gbk(line) + "\n";
  return out;
}

process_result tool(const std::vector<std::string>& args) {
  return run_process(built_program("orvik2telmaro"), args);
}

// The stream is a temporary that closes at the end of its statement, so the content is on disk
// before the path is returned.
std::string temp_file(const std::string& name, const std::string& content) {
  const std::string path = scratch_path(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace

// Status 0 is expected only where -h meets missing values; an unknown option beside -h still gives
// 2. Where a row expects a cause, it follows the usage line. The row with the path first also
// checks that the value of -t is printed as ***, not as typed.
TEST(cli, command_lines_that_stop_before_the_workbook) {
  const std::string usage = gbk_lines({use_tip});
  // The -h rows expect this followed by `usage`, so the tip appears twice: once for the help, once
  // for the missing values.
  const std::string help = gbk_lines({use_tip, more_options_line});
  const auto because = [&](std::string_view cause) { return usage + gbk_lines({cause}); };
  struct row {
    const char* label;
    std::vector<std::string> args;
    std::string out;
    int status;
  } rows[] = {
      {"-h alone: once for -h, once for the missing values", {"-h"}, help + usage, 0},
      {"no arguments", {}, usage, 2},
      {"--help is an option error", {"--help"}, because("无法识别的选项: --help"), 2},
      {"-h with an unknown option", {"-h", "-x"}, because("无法识别的选项: -x"), 2},
      {"-t last with no value", {"-d", "example.com", "-f", "x.xlsx", "-t"}, because("选项-t缺少值"), 2},
      {"an empty value counts as missing", {"-t", "1,a", "-d", "", "-f", "x.xlsx"}, usage, 2},
      {"the path before the options",
       {"x.xlsx", "-f", "x.xlsx", "-t", "1,a", "-d", "example.com"},
       because("选项后面还有参数: x.xlsx -f x.xlsx -t *** -d example.com"
               "（所有选项都要写在前面；不想读取的参数请放在--之后）"),
       2},
      {"-p typed after the path does not make a live run",
       {"-t", "1,a", "-d", "example.com", "-f", "x.xlsx", "extra", "-p"},
       because("选项后面还有参数: extra -p（所有选项都要写在前面；不想读取的参数请放在--之后）"),
       2},
      {"-h with a value missing", {"-h", "-t", "1,a"}, help + usage, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const process_result result = tool(r.args);
    EXPECT_EQ(result.out, r.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, r.status);
  }
}

// --version has to win although -d and -f are missing, and its shortened form must print the same.
// The -uh output is compared with the texts unconverted, in the same order as for -h alone above.
TEST(cli, version_and_utf8_usage) {
  const process_result version = tool({"--version", "-t", "1,a"});
  EXPECT_EQ(version.out, "orvik2telmaro " ORVIK2TELMARO_VERSION "\n");
  EXPECT_EQ(version.exit_status, 0);
  const process_result prefix = tool({"--vers"});
  EXPECT_EQ(prefix.out, version.out);
  const process_result usage = tool({"-uh"});
  // UTF-8, not GBK
  EXPECT_EQ(usage.out, std::string(use_tip) + "\n" + std::string(more_options_line) + "\n" + std::string(use_tip) + "\n");
  EXPECT_EQ(usage.exit_status, 0);
}

// Every row gives complete options, so only the file can stop the run. The expected status is 1,
// against 2 for a faulty command line.
TEST(cli, workbook_that_does_not_open_stops_before_any_request) {
  // A FIFO left by an earlier run would make mkfifo fail, hence the unlink first.
  const std::string fifo = scratch_path("export-fifo.xlsx");
  ::unlink(fifo.c_str());
  // Nothing ever opens the other end, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Serves two rows: as a file whose content does not match its extension, and as the plain file
  // in the middle of a path.
  const std::string text_file = temp_file("records.xlsx", "主机记录,类型,TTL,记录值,优先级,线路\nwww,A,600,1.2.3.4,,2\n");
  const std::string unreadable = temp_file("unreadable.xlsx", "");
  ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
  // Root can read the file despite mode 0. It then opens, turns out to be empty, and the expected
  // reason changes to that of a file that is no workbook.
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
      {"a workbook whose one sheet is a chart", source_path("tests/fixtures/xls/crafted_no_worksheet.xls"),
       "里没有工作表，没有可以导入的记录（the workbook holds no worksheet）"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // Without a value for each of these options the run would end with the usage text before
    // reaching the file.
    const process_result result = tool({"-t", "1,secret", "-d", "example.com", "-f", r.path});
    // The path is expected exactly as it was passed, between the quotation marks, and the whole
    // text is compared as GBK bytes.
    EXPECT_EQ(result.out, gbk_lines({open_failure_message, "原因: 文件“" + r.path + "”" + r.reason}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 1);
  }
}
