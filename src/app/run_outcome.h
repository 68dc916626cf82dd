// The one ending of every run that attempted a request: what each request
// came to, kept as the run goes, and printed at the end as the recap:
// counts, the replies without "completely success" grouped by their text
// with every row they cover, the requests that got no reply and the rows
// never sent. It also gives the exit status. A request is kept as its place
// alone: the rows are read again from the workbook for the recap, so that
// thousands of refusals cost a few bytes each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/https_client.h"
#include "workbook/workbook.h"

// Where a request stands in the walk: the domain creation request first,
// then each data row of each sheet.
struct walk_place {
  static constexpr std::uint32_t domain_request = UINT32_MAX;  // as `sheet`
  std::uint32_t sheet = domain_request;                        // index in the workbook
  std::uint32_t row = 0;                                       // zero-based, as the sheet counts
};

// How the run ended: every row walked, a stop rule (its message already
// printed), or a stop signal.
enum class run_ending { complete, stopped, signalled };

class run_outcome {
 public:
  run_outcome(const workbook& book, std::string domain_name);

  // A reply came.
  void replied(walk_place place, std::string_view body);
  // No reply. A failure before anything could leave makes the request not
  // sent (and, as the run stops, every later one too); any other, unknown.
  void no_reply(walk_place place, const transfer_failure& failure);
  // The run stops before `place`: it and every later row are not sent.
  void not_sent_from(walk_place place);

  // Prints the closing note (for a complete run) and the recap; gives the
  // exit status: 0 only when every request got a reply with "completely
  // success", 128 + the signal after one, 1 otherwise.
  int finish(run_ending ending, int signal_number, std::string_view docs_address) const;

 private:
  struct refusal_group {
    std::string reply;
    std::vector<walk_place> requests;
  };
  void print_listed(const std::vector<walk_place>& requests) const;
  void print_not_sent() const;
  std::size_t rows_from(walk_place place) const;

  const workbook& book_;
  std::string domain_name_;
  std::size_t succeeded_ = 0;
  std::size_t refused_ = 0;
  std::vector<refusal_group> groups_;  // in order of first appearance
  std::unordered_map<std::string, std::size_t> group_of_reply_;
  std::vector<walk_place> unknown_;
  bool stopped_early_ = false;
  walk_place first_not_sent_;
};
