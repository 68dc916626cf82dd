/*
 * Words the warnings about single records and cells. record_warning_text picks a sentence by the
 * warning's kind and quotes the offending value from the form, and record_warning_line puts the
 * row's place in front. The last two functions build whole lines from a place of their own.
 */
#include "app/texts.h"
#include "common/api_form.h"
#include "record/line_cell.h"
#include "record/record_checks.h"

namespace {

std::string quoted(std::string_view value) { return "“" + std::string(value) + "”"; }

}  // namespace

std::string record_warning_text(const record_warning& warning, const api_form& form, std::string_view other) {
  using kind = record_warning::kind;
  const std::string_view type = form.value("record_type");
  // Without a default case, compilers can point out a kind that was added but has no sentence
  // here.
  switch (warning.what) {
    case kind::unknown_type:
      return "记录类型" + quoted(type) + "不是telmaro支持的类型";
    case kind::empty_value:
      return "记录值为空";
    case kind::bad_ipv4:
      return "A记录的记录值" + quoted(form.value("value")) + "不是IPv4地址";
    case kind::bad_ipv6:
      return "AAAA记录的记录值" + quoted(form.value("value")) + "不是IPv6地址";
    case kind::bad_ttl:
      return "TTL" + quoted(form.value("ttl")) + "不是1到604800之间的整数";
    case kind::mx_without_priority:
      return "MX记录没有优先级";
    case kind::priority_on_other_type:
      return "只有MX记录有优先级，这条" + std::string(type) + "记录却有优先级" + quoted(form.value("mx"));
    case kind::cname_at_apex:
      return "CNAME记录不能设在主域名（@）上";
    case kind::cname_beside_others:
      // This kind and the duplicate one need `other` to hold the earlier record's place; the rest
      // ignore it.
      return "主机记录" + quoted(form.value("sub_domain")) + "上的CNAME记录不能与其他记录并存（另见" +
             std::string(other) + "）";
    case kind::duplicate:
      return "与" + std::string(other) + "的记录完全相同";
  }
  return {};
}

std::string record_warning_line(std::string_view here, const record_warning& warning, const api_form& form,
                                std::string_view other) {
  return "警告: " + std::string(here) + ": " + record_warning_text(warning, form, other);
}

std::string unreadable_line_warning(const cell_value& line_cell, row_origin origin) {
  // Shows the cell itself, since the record goes out with the default line instead.
  return "警告: " + row_place(origin) + "的线路“" + cell_display(line_cell) + "”不是线路ID，这条记录按“默认”线路发送";
}

std::string formula_without_result_warning(std::string_view sheet, std::uint32_t row, std::string_view column) {
  // Rows count from 0, so row 1, the first below the header, is shown as 2. Widening to 64 bits
  // first keeps the largest row number from wrapping to 0.
  return "警告: 工作表“" + std::string(sheet) + "”第" + std::to_string(std::uint64_t{row} + 1) + "行" +
         std::string(column) + "列的公式没有缓存的结果，按空单元格发送";
}
