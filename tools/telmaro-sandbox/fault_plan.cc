// Parsing of fault forms and the countdown of after and times.
#include "telmaro-sandbox/fault_plan.h"

#include <utility>

#include "telmaro-sandbox/record_rules.h"

namespace {

// Decides request by request whether a fault replaces the normal answer. set() replaces the plan,
// and take() then spends it, first after and then times, until the mode falls back to none. This
// one table serves both directions between modes and names, so a mode left out of it could not be
// set from a form and would read as unknown.
constexpr std::pair<fault_mode, std::string_view> fault_names[] = {
    {fault_mode::none, "none"},
    {fault_mode::http500, "http500"},
    {fault_mode::not_utf8, "not_utf8"},
    {fault_mode::outside_gbk, "outside_gbk"},
    {fault_mode::close_mid_reply, "close_mid_reply"},
    {fault_mode::stall, "stall"},
    {fault_mode::echo_token, "echo_token"},
    {fault_mode::reset_before_headers, "reset_before_headers"},
    {fault_mode::reset_mid_body, "reset_mid_body"},
    {fault_mode::huge_chunked, "huge_chunked"},
    {fault_mode::huge_header, "huge_header"},
    {fault_mode::redirect_http, "redirect_http"},
    {fault_mode::redirect_307, "redirect_307"},
};

}  // namespace

std::optional<fault_mode> fault_from_name(std::string_view name) {
  for (const auto& [mode, text] : fault_names)
    if (text == name) return mode;
  return std::nullopt;
}

std::string_view fault_name(fault_mode mode) {
  for (const auto& [known, text] : fault_names)
    if (known == mode) return text;
  return "unknown";
}

std::expected<void, std::string> fault_plan::set(const form_fields& form) {
  const std::string* mode_text = find_field(form, "mode");
  if (!mode_text) return std::unexpected("mode is missing");
  const auto mode = fault_from_name(*mode_text);
  if (!mode) return std::unexpected("unknown mode " + *mode_text);

  const std::string* on = find_field(form, "on");
  if (on && *on != "Domain.Create" && *on != "Record.Create" && *on != "any")
    return std::unexpected("on must be Domain.Create, Record.Create or any");

  constexpr long most = 1'000'000'000;
  // Starting from the defaults, an optional can be empty below only if whole_number refused a
  // field that was given.
  std::optional<long> after = 0, times = 1;
  if (const std::string* text = find_field(form, "after")) after = whole_number(*text, 0, most);
  if (const std::string* text = find_field(form, "times")) times = whole_number(*text, 0, most);
  if (!after || !times) return std::unexpected("after and times must be whole numbers");

  // The members change only from here on, so a refused form leaves the earlier plan and its
  // remaining counts in force.
  mode_ = *mode;
  on_ = on ? *on : "any";
  after_ = *after;
  times_ = *times;
  return {};
}

fault_mode fault_plan::take(std::string_view operation) {
  // Requests to other operations leave before the counts are touched.
  if (mode_ == fault_mode::none || (on_ != "any" && on_ != operation)) return fault_mode::none;
  if (after_ > 0) {
    --after_;
    return fault_mode::none;
  }
  const fault_mode given = mode_;
  // A times_ of 0 is not counted down and so never ends. With after 1 and times 2, the first
  // request passes, the next two get the fault and the fourth passes again.
  if (times_ > 0 && --times_ == 0) mode_ = fault_mode::none;
  return given;
}
