/*
 * Sorts the requests of a run into succeeded, refused, unanswered and not sent, then turns the
 * tally into the recap and the exit status. replied, no_reply and not_sent_from only record;
 * finish is called last and reads what they left. The requests not sent are held as one place, the
 * earliest, and rows_from and print_not_sent both work out the rest from it. The workbook is held
 * by reference, so it must outlive this object.
 */
#include "app/run_outcome.h"

#include <optional>

#include "app/texts.h"
#include "common/print_gbk.h"
#include "record/record_form.h"

namespace {

// The closing note's own criterion.
bool is_success(std::string_view reply) { return reply.find("completely success") != std::string_view::npos; }

// Walk order, strictly: equal places give false. domain_request is the largest sheet number, so a
// plain comparison would put the domain request last; the first two tests put it ahead of every
// row.
bool before(walk_place a, walk_place b) {
  if (a.sheet == walk_place::domain_request) return b.sheet != walk_place::domain_request;
  if (b.sheet == walk_place::domain_request) return false;
  return a.sheet != b.sheet ? a.sheet < b.sheet : a.row < b.row;
}

}  // namespace

run_outcome::run_outcome(const workbook& book, std::string domain_name)
    : book_(book), domain_name_(std::move(domain_name)) {}

void run_outcome::replied(walk_place place, std::string_view body) {
  if (is_success(body)) {
    ++succeeded_;
    return;
  }
  ++refused_;
  // The index stored for a new text is the one its group is about to get, so the push_back has to
  // follow at once. A third distinct reply is stored with 2; a repeat of the first finds 0 and
  // adds no group.
  const auto [group, fresh] = group_of_reply_.try_emplace(std::string(body), groups_.size());
  if (fresh) groups_.push_back({std::string(body), {}});
  groups_[group->second].requests.push_back(place);
}

void run_outcome::no_reply(walk_place place, const transfer_failure& failure) {
  if (failure.nothing_sent)
    not_sent_from(place);
  else
    unknown_.push_back(place);
}

void run_outcome::not_sent_from(walk_place place) {
  // Only an earlier place replaces the one noted. If no_reply noted row 3 of a sheet, a later call
  // for row 4 changes nothing, and row 3 stays counted as not sent.
  if (stopped_early_ && !before(place, first_not_sent_)) return;
  stopped_early_ = true;
  first_not_sent_ = place;
}

// Counts data rows only; the domain request is added by finish. Row 0 is the header, so counting
// starts at row 1 at the earliest. From row 3 of a five-row sheet it gives 2, and a following
// five-row sheet adds 4.
std::size_t run_outcome::rows_from(walk_place place) const {
  std::size_t rows = 0;
  for (std::uint32_t s = 0; s < book_.sheets.size(); ++s) {
    const std::uint32_t count = book_.sheets[s].row_count();
    std::uint32_t first = 1;
    if (place.sheet != walk_place::domain_request) {
      if (s < place.sheet) continue;
      if (s == place.sheet) first = std::max<std::uint32_t>(place.row, 1);
    }
    // The subtraction is unsigned: without the test, an empty sheet or a place past the last row
    // would wrap to a huge count.
    if (count > first) rows += count - first;
  }
  return rows;
}

namespace {

// Prints row `row` of `current` as a listed request, its fields as the
// request had them.
void print_row(const sheet& current, sheet_row_reader& rows, std::uint32_t row, record_form& record) {
  fill_record_form(record, rows.row(row), {}, {});
  const api_form& form = record.xls_data;
  print_gbk(recap_record_line({current.name(), row}, form.value("sub_domain"), form.value("record_type"),
                              form.value("record_line"), form.value("value")));
}

}  // namespace

void run_outcome::print_listed(const std::vector<walk_place>& requests) const {
  record_form record;  // refilled for every row
  std::optional<sheet_row_reader> rows;
  std::uint32_t rows_of = walk_place::domain_request;
  for (const walk_place& place : requests) {
    if (place.sheet == walk_place::domain_request) {
      print_gbk(recap_domain_line(domain_name_));
      continue;
    }
    const sheet& current = book_.sheets[place.sheet];
    // The reader is rebuilt only when the sheet changes. rows_of starts at a value that no place
    // reaching this line can have, so the first row always builds one.
    if (rows_of != place.sheet) {
      rows.emplace(current);
      rows_of = place.sheet;
    }
    print_row(current, *rows, place.row, record);
  }
}

// Must pick the same rows as rows_from, or the list would not match the number in its heading.
void run_outcome::print_not_sent() const {
  if (first_not_sent_.sheet == walk_place::domain_request) print_gbk(recap_domain_line(domain_name_));
  record_form record;  // refilled for every row; only its fields are shown
  for (std::uint32_t s = 0; s < book_.sheets.size(); ++s) {
    const sheet& current = book_.sheets[s];
    std::uint32_t first = 1;
    if (first_not_sent_.sheet != walk_place::domain_request) {
      if (s < first_not_sent_.sheet) continue;
      if (s == first_not_sent_.sheet) first = std::max<std::uint32_t>(first_not_sent_.row, 1);
    }
    sheet_row_reader rows(current);
    for (std::uint32_t row = first; row < current.row_count(); ++row) print_row(current, rows, row, record);
  }
}

int run_outcome::finish(run_ending ending, int signal_number, std::string_view docs_address) const {
  if (ending == run_ending::complete) print_gbk(tip(docs_address));
  recap_counts counts;
  counts.succeeded = succeeded_;
  counts.refused = refused_;
  counts.unknown = unknown_.size();
  counts.sent = succeeded_ + refused_ + counts.unknown;
  // first_not_sent_ starts out as the domain request, so without this test a run that was never
  // cut short would count everything as not sent.
  if (stopped_early_)
    counts.not_sent = rows_from(first_not_sent_) + (first_not_sent_.sheet == walk_place::domain_request ? 1 : 0);
  print_gbk(recap_counts_line(counts));
  for (const refusal_group& group : groups_) {
    print_gbk(recap_refusal_heading(group.requests.size(), group.reply));
    print_listed(group.requests);
  }
  if (!unknown_.empty()) {
    print_gbk(recap_unknown_heading(unknown_.size()));
    print_listed(unknown_);
  }
  if (counts.not_sent > 0) {
    print_gbk(recap_not_sent_heading(counts.not_sent));
    print_not_sent();
  }
  // A refused or unanswered request is in sent but not in succeeded, so one of either is enough to
  // break the equality.
  const bool all_succeeded = counts.succeeded == counts.sent && counts.not_sent == 0;
  if (all_succeeded) print_gbk(recap_all_succeeded_line(counts.sent));
  // Tested before success, so SIGINT (2) gives 130 even when every reply was good. A run ended by
  // a stop rule gives 1 likewise.
  if (ending == run_ending::signalled) return 128 + signal_number;
  return all_succeeded && ending == run_ending::complete ? 0 : 1;
}
