// Value texts to numbers, booleans and date serials, with no
// locale involved; which one a cell holds is the sheet reader's call.
#include "workbook/xlsx/xlsx_cell_value.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

// Takes exactly `count` digits off the front of `text`.
std::optional<int> take_digits(std::string_view& text, std::size_t count) {
  // The length is checked before any digit is read, and the prefix goes only once all `count`
  // characters have passed, so a failed call leaves `text` as it was. Signs and spaces fail like
  // letters.
  if (text.size() < count) return std::nullopt;
  int value = 0;
  for (char c : text.substr(0, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(count);
  return value;
}

// A mismatch leaves `text` untouched, so callers can probe for optional parts such as seconds or
// the "Z".
bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "hh:mm[:ss[.fff]]" as a fraction of a day.
std::optional<double> take_time(std::string_view& text) {
  // Hours end at 23, so "24:00" is refused and not read as the next day.
  const auto hours = take_digits(text, 2);
  if (!hours || *hours > 23 || !take(text, ':')) return std::nullopt;
  const auto minutes = take_digits(text, 2);
  if (!minutes || *minutes > 59) return std::nullopt;
  double seconds = 0;
  if (take(text, ':')) {
    const auto whole = take_digits(text, 2);
    if (!whole || *whole > 59) return std::nullopt;
    seconds = *whole;
    if (take(text, '.')) {
      // A point needs at least one digit after it: "12:00:00." fails here.
      if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
      // Takes however many digits follow, each worth a tenth of the one before: ".25" adds 2 * 0.1
      // + 5 * 0.01.
      for (double scale = 0.1; !text.empty() && text.front() >= '0' && text.front() <= '9'; scale /= 10) {
        seconds += (text.front() - '0') * scale;
        text.remove_prefix(1);
      }
    }
  }
  // "18:00" gives 64800 / 86400 = 0.75.
  return (*hours * 3600 + *minutes * 60 + seconds) / 86400;
}

// "YYYY-MM-DD" as days since 1970-01-01, with the year.
std::optional<std::pair<int, std::int64_t>> take_date(std::string_view& text) {
  const auto year = take_digits(text, 4);
  if (!year || !take(text, '-')) return std::nullopt;
  const auto month = take_digits(text, 2);
  if (!month || !take(text, '-')) return std::nullopt;
  const auto day = take_digits(text, 2);
  if (!day) return std::nullopt;
  // Building the date checks nothing: "2023-02-30" gets this far and only ok() refuses it, which
  // must happen before the conversion to sys_days.
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  return std::pair{*year, std::int64_t{std::chrono::sys_days(date).time_since_epoch().count()}};
}

// With this epoch 1900-03-01, day -25508, comes out as serial 61.
constexpr std::int64_t days_1899_12_30 = -25569;  // days from 1970-01-01
constexpr std::int64_t days_1904_01_01 = -24107;
// 1900 serials from 1 March 1900 on count the 29 February Excel believes in.
constexpr std::int64_t serial_1900_03_01 = 61;

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars skips no leading space and takes no leading "+"; `stop != end` refuses trailing
  // characters. It does accept "inf" and "nan", hence the isfinite test.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> parse_cell_boolean(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

std::optional<bool> parse_xsd_boolean(std::string_view text) {
  if (text == "0" || text == "false") return false;
  if (text == "1" || text == "true") return true;
  return std::nullopt;
}

std::optional<double> iso_date_serial(std::string_view text, bool date1904) {
  double serial = 0;
  // The fifth character tells a date from a time: "2024-01-01" has "-" there, "12:30" a digit.
  if (text.size() > 4 && text[4] == '-') {
    const auto date = take_date(text);
    if (!date) return std::nullopt;
    const auto [year, days] = *date;
    if (year < (date1904 ? 1904 : 1900)) return std::nullopt;
    std::int64_t day_serial = days - (date1904 ? days_1904_01_01 : days_1899_12_30);
    // 1900-02-28 first comes out as 60 and is lowered to 59, while 1900-03-01 stays 61. No date
    // yields 60, the serial of the day that never was.
    if (!date1904 && day_serial < serial_1900_03_01) --day_serial;
    serial = static_cast<double>(day_serial);
    if (take(text, 'T')) {
      const auto time = take_time(text);
      if (!time) return std::nullopt;
      serial += *time;
    }
  } else {
    const auto time = take_time(text);
    if (!time) return std::nullopt;
    serial = *time;
  }
  // The result is ignored because the "Z" is optional, and it shifts nothing. An offset such as
  // "+01:00" is left over and refused by the next check.
  take(text, 'Z');
  if (!text.empty()) return std::nullopt;
  return serial;
}
