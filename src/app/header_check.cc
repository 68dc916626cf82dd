/*
 * Compares a row's leading cells with a fixed list of titles and stops at the first mismatch, so
 * the message is printed once at most.
 */
#include "app/header_check.h"

#include <array>
#include <string_view>

#include "app/texts.h"
#include "common/print_gbk.h"

namespace {

constexpr std::array<std::string_view, 6> titles = {"主机记录", "类型", "TTL", "记录值", "优先级", "线路"};

bool matches(const std::vector<cell_value>& row, std::size_t index) {
  // A row shorter than the titles ends here, before row[index] could read past its end.
  if (index >= row.size()) return false;
  const auto* text = std::get_if<std::string>(&row[index]);
  return text != nullptr && *text == titles[index];
}

}  // namespace

int check_if_orvik(const std::vector<cell_value>& xls_title) {
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (!matches(xls_title, i)) {
      print_gbk(header_message);
      return 0;
    }
  }
  return 1;
}
