// "-t -" typed at a terminal: the prompt goes to the terminal, never to
// standard output (which may be a pipe into another program or a log
// file), the credential is not echoed, and Ctrl-C at the prompt leaves
// the terminal echoing again.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "support/export_writer.h"
#include "support/terminal_process.h"

namespace {

std::string header_only_export() { return write_xlsx("prompt.xlsx", {{"S", {export_header()}}}); }

}  // namespace

TEST(prompt, asks_on_the_terminal_and_keeps_standard_output_for_the_run) {
  terminal_process tool(built_program("orvik2telmaro"), {"-pu", "-t", "-", "-f", header_only_export()});
  ASSERT_TRUE(tool.wait_for_terminal(credential_prompt));
  EXPECT_FALSE(tool.echo_on());
  tool.type("12345,typed-secret\n");
  const process_result result = tool.finish();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find(credential_prompt), std::string::npos);
  EXPECT_NE(result.out.find("login_token=12345,***"), std::string::npos);
  EXPECT_EQ(tool.terminal_output().find("typed-secret"), std::string::npos);
  EXPECT_TRUE(tool.echo_on());
}

TEST(prompt, ctrl_c_at_the_prompt_restores_echo) {
  terminal_process tool(built_program("orvik2telmaro"), {"-pu", "-t", "-", "-f", header_only_export()});
  ASSERT_TRUE(tool.wait_for_terminal(credential_prompt));
  EXPECT_FALSE(tool.echo_on());
  tool.type("123");
  tool.type("\x03");
  const process_result result = tool.finish();
  EXPECT_EQ(result.exit_status, 130);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(tool.echo_on());
}
