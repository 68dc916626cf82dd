/*
 * Words the closing totals of a preview, which preview_report::summary prints one string at a
 * time. Tallies are listed in the order they arrive.
 */
#include "app/texts.h"

std::string preview_total_line(std::size_t records) {
  // The extra one is the request that creates the domain: 5 records make 6 requests.
  return "预览完成，没有发送任何请求。真正运行时会发送" + std::to_string(records + 1) + "个请求: 1个创建域名，" +
         std::to_string(records) + "个创建记录";
}

std::string preview_sheet_line(std::string_view sheet, std::size_t records) {
  return "\t工作表“" + std::string(sheet) + "”: " + std::to_string(records) + "条记录";
}

std::string preview_types_line(const preview_tally& per_type) {
  std::string types = "记录类型:";
  // A record without a type is still counted, so it gets a visible name instead of a bare number.
  for (const auto& [type, n] : per_type) types += " " + (type.empty() ? std::string("（空）") : type) + " " + std::to_string(n) + "条";
  if (per_type.empty()) types += " 无";
  return types;
}

std::string preview_lines_line(const preview_tally& per_line) {
  std::string lines = "线路:";
  for (const auto& [line, n] : per_line) lines += " " + line + " " + std::to_string(n) + "条";
  if (per_line.empty()) lines += " 无";
  return lines;
}

// `unreadable` is a part of `fell_back`, not an addition to it.
std::string preview_fallback_line(std::size_t fell_back, std::size_t unreadable) {
  return "线路回落到“默认”: " + std::to_string(fell_back) + "条（其中" + std::to_string(unreadable) +
         "条的线路单元格无法识别）";
}

std::string preview_warnings_line(std::size_t warnings) { return "警告: " + std::to_string(warnings) + "条"; }
