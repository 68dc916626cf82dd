// The run without the network: for each request a real run would send,
// one readable line; for each record, what the service is likely to
// refuse; at the end, a summary. The token is never shown.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/texts.h"
#include "common/api_form.h"
#include "record/record_form.h"
#include "record/record_checks.h"

class preview_report {
 public:
  // Prints the domain creation request.
  void domain(const api_form& domain_data);

  // Makes room for the records of the whole export at once.
  void reserve(std::size_t records);

  // Starts counting the records of a sheet that passed the header check.
  void sheet(std::string_view name);

  // Prints the record's request and the warnings it raises, and counts it.
  void record(const record_form& record, row_origin origin);

  // Prints the totals.
  void summary() const;

 private:
  struct place {
    std::uint32_t sheet;
    std::uint32_t row;
  };
  std::string where(std::size_t record_index) const;

  std::vector<std::string> sheets_;
  std::vector<std::size_t> records_per_sheet_;
  std::vector<place> places_;
  preview_tally per_type_;
  preview_tally per_line_;
  std::size_t fell_back_ = 0;
  std::size_t unreadable_lines_ = 0;
  std::size_t warnings_ = 0;
  zone_checker zone_;
  std::string here_;  // the current row's place
  std::string line_;  // the current request's line
};

// One request as a readable line: "Record.Create 工作表“S”第2行: sub_domain=www ...".
std::string preview_line(std::string_view operation, std::string_view where, const api_form& form);
