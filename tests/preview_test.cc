// The preview: every request a real run would send, one line each with the
// token hidden, what the service is likely to refuse, a summary, and not
// one connection opened.
#include <gtest/gtest.h>

#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

// Builds one export row for the workbooks below. The arguments follow the column order of the
// sheet: host, type, TTL, value, priority, line. An empty `{}` leaves the cell blank, and numbers
// are passed as doubles, which is why 600.0 shows up as "600.0" in the request lines.
std::vector<cell_value> rec(std::string host, std::string type, cell_value ttl, std::string value,
                            cell_value priority, cell_value line) {
  return record_row(std::move(host), std::move(type), std::move(ttl), std::move(value), std::move(priority),
                    std::move(line));
}

// Writes the workbook whose rows provoke the warnings listed in the first test. The expected text
// names rows by position, with the header as row 1, so inserting or moving a record here shifts
// the row numbers, the cross-references and the totals there.
std::string warning_export() {
  // Several rows work only as pairs. The www CNAME clashes with the www A record above it, the @
  // CNAME with the MX record, and www in the second sheet repeats row 2 of the first. The last two
  // rows both fall back to the default line: "abc" is not a line ID at all, while 999.0 is a
  // number without a known line.
  return write_xlsx(
      "preview.xlsx",
      {{"主要",
        {export_header(), rec("www", "A", 600.0, "203.0.113.1", {}, 2.0),
         rec("@", "MX", 600.0, "mx.example.com.", {}, 1.0), rec("www", "CNAME", 600.0, "cdn.example.net.", {}, 3.0),
         rec("@", "CNAME", 600.0, "x.example.", {}, 1.0), rec("mail", "AAAA", 600.0, "203.0.113.5", {}, 144.0)}},
       {"其他",
        {export_header(), rec("bad", "A", 600.0, "not-an-ip", {}, 2.0), rec("t", "TXT", 600.0, "", {}, 2.0),
         rec("x", "SRVX", 600.0, "v", {}, 2.0), rec("y", "A", 0.5, "203.0.113.9", {}, 2.0),
         rec("z", "A", 600.0, "203.0.113.9", 5.0, 2.0), rec("www", "A", 600.0, "203.0.113.1", {}, 2.0),
         rec("q", "A", 600.0, "203.0.113.7", {}, std::string("abc")),
         rec("r", "A", 600.0, "203.0.113.8", {}, 999.0)}}});
}

// Begins with a space because record_line joins its pieces without adding a separator.
const char* const record_fields_tail = " format=json lang=en";

// Assembles the expected preview line of one record. `where` carries the quoted sheet name and the
// row, as in “主要”第2行, and `fields` runs from sub_domain to ttl. The credential appears with its ID
// readable and the token replaced by ***.
std::string record_line(const std::string& where, const std::string& fields) {
  return "预览 Record.Create 工作表" + where + ": login_token=12345,*** domain=example.com " + fields +
         record_fields_tail;
}

}  // namespace

TEST(preview, shows_every_request_warns_and_sums_up_without_a_connection) {
  auto sandbox = sandbox_process::start();
  ASSERT_TRUE(sandbox) << sandbox.error();
  // The -u in "-pu" asks for UTF-8 output, so result.out can be compared with the literals below
  // without decoding it from GBK.
  const process_result result =
      run_process(built_program("o2t_run_against"),
                  {sandbox->base_url(), sandbox->ca_file(), "-pu", "-t", "12345,preview-secret", "-d",
                   "example.com", "-f", warning_export()});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // Order matters here. A warning about a record follows its request line, but the one about an
  // unreadable line cell comes before it. The totals can be checked by hand: 5 + 8 records and one
  // domain make 14 requests. Row 5 of the first sheet has two warnings, its row 2 and the 999.0
  // row have none, and the other ten rows have one each, which gives 12.
  const std::vector<std::string> expected = {
      "预览 Domain.Create: login_token=12345,*** domain=example.com format=json lang=en",
      record_line("“主要”第2行", "sub_domain=www record_type=A record_line=电信 value=203.0.113.1 mx= ttl=600.0"),
      record_line("“主要”第3行", "sub_domain=@ record_type=MX record_line=默认 value=mx.example.com. mx= ttl=600.0"),
      "警告: 工作表“主要”第3行: MX记录没有优先级",
      record_line("“主要”第4行", "sub_domain=www record_type=CNAME record_line=联通 value=cdn.example.net. mx= ttl=600.0"),
      "警告: 工作表“主要”第4行: 主机记录“www”上的CNAME记录不能与其他记录并存（另见工作表“主要”第2行）",
      record_line("“主要”第5行", "sub_domain=@ record_type=CNAME record_line=默认 value=x.example. mx= ttl=600.0"),
      "警告: 工作表“主要”第5行: CNAME记录不能设在主域名（@）上",
      "警告: 工作表“主要”第5行: 主机记录“@”上的CNAME记录不能与其他记录并存（另见工作表“主要”第3行）",
      record_line("“主要”第6行", "sub_domain=mail record_type=AAAA record_line=移动 value=203.0.113.5 mx= ttl=600.0"),
      "警告: 工作表“主要”第6行: AAAA记录的记录值“203.0.113.5”不是IPv6地址",
      record_line("“其他”第2行", "sub_domain=bad record_type=A record_line=电信 value=not-an-ip mx= ttl=600.0"),
      "警告: 工作表“其他”第2行: A记录的记录值“not-an-ip”不是IPv4地址",
      record_line("“其他”第3行", "sub_domain=t record_type=TXT record_line=电信 value= mx= ttl=600.0"),
      "警告: 工作表“其他”第3行: 记录值为空",
      record_line("“其他”第4行", "sub_domain=x record_type=SRVX record_line=电信 value=v mx= ttl=600.0"),
      "警告: 工作表“其他”第4行: 记录类型“SRVX”不是telmaro支持的类型",
      record_line("“其他”第5行", "sub_domain=y record_type=A record_line=电信 value=203.0.113.9 mx= ttl=0.5"),
      "警告: 工作表“其他”第5行: TTL“0.5”不是1到604800之间的整数",
      record_line("“其他”第6行", "sub_domain=z record_type=A record_line=电信 value=203.0.113.9 mx=5.0 ttl=600.0"),
      "警告: 工作表“其他”第6行: 只有MX记录有优先级，这条A记录却有优先级“5.0”",
      record_line("“其他”第7行", "sub_domain=www record_type=A record_line=电信 value=203.0.113.1 mx= ttl=600.0"),
      "警告: 工作表“其他”第7行: 与工作表“主要”第2行的记录完全相同",
      "警告: 工作表“其他”第8行的线路“abc”不是线路ID，这条记录按“默认”线路发送",
      record_line("“其他”第8行", "sub_domain=q record_type=A record_line=默认 value=203.0.113.7 mx= ttl=600.0"),
      record_line("“其他”第9行", "sub_domain=r record_type=A record_line=默认 value=203.0.113.8 mx= ttl=600.0"),
      "预览完成，没有发送任何请求。真正运行时会发送14个请求: 1个创建域名，13个创建记录",
      "\t工作表“主要”: 5条记录",
      "\t工作表“其他”: 8条记录",
      "记录类型: A 7条 MX 1条 CNAME 2条 AAAA 1条 TXT 1条 SRVX 1条",
      "线路: 电信 7条 默认 4条 联通 1条 移动 1条",
      "线路回落到“默认”: 2条（其中1条的线路单元格无法识别）",
      "警告: 12条",
  };
  EXPECT_EQ(split_lines(result.out), expected);
  // The exact comparison above already rules the token out, but this check keeps its meaning when
  // the expected lines are edited.
  EXPECT_EQ(result.out.find("preview-secret"), std::string::npos);

  // Connections are checked apart from requests, since a connection opened and dropped before any
  // request was sent would leave the request log empty.
  const auto connections = sandbox->connections();
  ASSERT_TRUE(connections) << connections.error();
  EXPECT_EQ(connections->others(), 0);
  const auto requests = sandbox->requests();
  ASSERT_TRUE(requests);
  EXPECT_TRUE(requests->empty());
}

// Runs the preview with missing or unusable input and checks the exit status and the number of
// lines, not their wording. Status 1 stands for a workbook that cannot be used and 2 for arguments
// that leave out the file.
TEST(preview, needs_only_the_file_and_stops_like_a_run) {
  const std::string header_only = write_xlsx("header-only.xlsx", {{"S", {export_header()}}});
  const std::string wrong_header = write_xlsx("wrong.xlsx", {{"S", {{std::string("host")}}}});
  // The first sheet is valid and holds a record on purpose. If sheets were checked one at a time,
  // its request lines would be printed before the empty sheet was noticed, and the output would
  // exceed two lines.
  const std::string second_sheet_empty =
      write_xlsx("second-empty.xlsx", {{"S", {export_header(), rec("www", "A", 600.0, "203.0.113.1", {}, 2.0)}}, {"T", {}}});
  // `lines` counts the whole output. For the file alone that is one Domain.Create line and six of
  // summary: the test above has seven summary lines for two sheets, and one sheet fewer takes one
  // away.
  struct row {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::size_t lines;
  } rows[] = {
      {"file alone", {"-p", "-f", header_only}, 0, 1 + 6},
      {"wrong header", {"-p", "-f", wrong_header}, 1, 2},
      // Checked before the first request line, as in a run.
      {"empty second sheet", {"-p", "-f", second_sheet_empty}, 1, 2},
      {"no file", {"-p", "-t", "1,a", "-d", "example.com"}, 2, 1},
      {"file that does not open", {"-pf", "/nonexistent/export.xlsx"}, 1, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const process_result result = run_process(built_program("orvik2telmaro"), r.args);
    EXPECT_EQ(result.exit_status, r.status);
    EXPECT_EQ(result.err, "");
    // No -u is given in these rows, so the output is GBK and has to be decoded before it is split.
    EXPECT_EQ(split_lines(gbk_to_utf8(result.out)).size(), r.lines) << gbk_to_utf8(result.out);
  }
}

// A credential that is not "numeric ID,token" (swapped, say) is hidden
// whole, and it and a mistyped domain are warned about before the first
// request line; both are still used exactly as given.
TEST(preview, hides_a_credential_without_an_api_id_and_warns_about_odd_values) {
  // A sheet with only a header yields no record lines, so the warnings and the Domain.Create line
  // are the first things printed.
  const std::string path = write_xlsx("odd-values.xlsx", {{"S", {export_header()}}});
  const std::string credential_warning =
      "警告: login_token应为ID和token用逗号分割（如12345,abcdef，ID全是数字），这个看起来不对，telmaro可能会拒绝；仍按原样发送";
  // `lines` is only the beginning of the expected output; the summary after it is not compared.
  // The odd URL collects five remarks in a single warning, and its request line shows it in
  // quotes, while example.com. stays bare.
  struct row {
    const char* credential;
    const char* domain;
    std::vector<std::string> lines;
  } rows[] = {
      {"swapped-secret-token,12345", "example.com",
       {credential_warning, "预览 Domain.Create: login_token=*** domain=example.com format=json lang=en"}},
      {"no-comma-secret", "example.com",
       {credential_warning, "预览 Domain.Create: login_token=*** domain=example.com format=json lang=en"}},
      {"12345,secret", "https://Example.com/ .",
       {"警告: 域名“https://Example.com/ .”像是网址（含有://）、含有/、含有空白字符、含有大写字母、以点结尾，"
        "telmaro可能会拒绝；仍按原样发送",
        "预览 Domain.Create: login_token=12345,*** domain=\"https://Example.com/ .\" format=json lang=en"}},
      {"12345,secret", "example.com.",
       {"警告: 域名“example.com.”以点结尾，telmaro可能会拒绝；仍按原样发送",
        "预览 Domain.Create: login_token=12345,*** domain=example.com. format=json lang=en"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.credential);
    const process_result result = run_process(built_program("orvik2telmaro"),
                                              {"-pu", "-t", r.credential, "-d", r.domain, "-f", path});
    EXPECT_EQ(result.exit_status, 0);
    // Each credential in the table contains the word "secret", so one search covers them all. A
    // new row needs it too, or this check proves nothing for that row.
    EXPECT_EQ(result.out.find("secret"), std::string::npos);
    const std::vector<std::string> lines = split_lines(result.out);
    // Has to stop the test when the output is too short, because the next comparison forms an
    // iterator at begin() + r.lines.size().
    ASSERT_GE(lines.size(), r.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + r.lines.size()), r.lines);
  }
}
