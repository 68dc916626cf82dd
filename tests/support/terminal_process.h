// Runs a program whose controlling terminal and standard input are a
// pseudo-terminal, as when a person types at it, while its standard output
// and standard error go to pipes: for what the tool writes on the terminal
// itself (a prompt) and what it does with the terminal's settings.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/subprocess.h"

class terminal_process {
 public:
  // Starts `program` with `arguments` (not including argv[0]) in a session
  // of its own, with default signal dispositions. Fails the calling test
  // when it cannot.
  terminal_process(const std::string& program, const std::vector<std::string>& arguments);
  ~terminal_process();
  terminal_process(const terminal_process&) = delete;
  terminal_process& operator=(const terminal_process&) = delete;

  // Reads what the program writes on the terminal until it holds `text`;
  // false when `limit` passes first.
  bool wait_for_terminal(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Types `bytes` at the terminal ("\x03" is Ctrl-C).
  void type(std::string_view bytes);

  // Whether the terminal echoes what is typed.
  bool echo_on() const;

  // Waits for the program to end (killing it after `limit`) and returns its
  // standard output, standard error and status.
  process_result finish(std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Everything the program wrote on the terminal so far.
  const std::string& terminal_output() const { return terminal_; }

 private:
  void drain_terminal(int wait_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string terminal_;
  process_result result_;
};
