/*
 * Words the place of a row, the notice before a retry and the failure of a request. The messages
 * share cause_text for the reason and the request-name functions for the subject, so one request
 * is called the same everywhere.
 */
#include <charconv>

#include "app/texts.h"

namespace {

std::string cause_text(const transfer_failure& failure) {
  std::string text(transfer_failure_text(failure.what));
  if (!failure.detail.empty()) text += "：" + failure.detail;
  return text;
}

}  // namespace

std::string_view transfer_failure_text(transfer_failure::kind what) {
  using kind = transfer_failure::kind;
  switch (what) {
    case kind::resolve: return "无法解析服务器的域名";
    case kind::connect: return "无法连接到服务器";
    case kind::certificate: return "服务器证书校验失败，对方可能不是telmaro的服务器";
    case kind::tls: return "与服务器的TLS握手失败";
    case kind::timeout: return "等待服务器回复超时";
    case kind::broken: return "回复完成之前连接已中断";
    case kind::too_large: return "服务器的回复超过1 MiB，已放弃读取";
    case kind::aborted: return "已中断";
    // Leaves the switch for the general text below, which also serves a value not listed.
    case kind::other: break;
  }
  return "网络请求失败";
}

void append_row_place(std::string& out, row_origin origin) {
  char number[24];
  // Widened to 64 bits before adding 1, so the largest 32-bit row gives 4294967296 and not 0. The
  // buffer has room for the 20 digits a 64-bit number can need. to_chars writes no terminating
  // zero, so the length comes from written.ptr.
  const auto written = std::to_chars(number, number + sizeof number, std::uint64_t{origin.row} + 1);
  out += "工作表“";
  out += origin.sheet;
  out += "”第";
  out.append(number, written.ptr);
  out += "行";
}

std::string row_place(row_origin origin) {
  std::string place;
  append_row_place(place, origin);
  return place;
}

std::string domain_request_name() { return "创建域名的请求"; }

std::string record_request_name(row_origin origin) { return row_place(origin) + "的记录请求"; }

std::string retry_notice(const transfer_failure& failure, std::string_view request, int wait_seconds) {
  return "注意: " + std::string(request) + "没有发出（" + cause_text(failure) + "），" +
         std::to_string(wait_seconds) + "秒后重试";
}

std::string domain_failure_message(const transfer_failure& failure) {
  return "Error: " + domain_request_name() + "未能完成（" + cause_text(failure) + "），已停止，没有发送任何记录";
}

std::string record_failure_message(const transfer_failure& failure, row_origin origin, bool run_stops) {
  // Here the row itself is reported as unsent along with the later ones, and run_stops is not
  // consulted. Below, the request may have arrived, so only later rows are called unsent, or the
  // person is asked to check this record.
  if (failure.nothing_sent)
    return "Error: " + record_request_name(origin) + "没有发出（" + cause_text(failure) +
           "），已停止，这一行和后面的记录都没有发送";
  std::string text = "Error: " + record_request_name(origin) + "未能完成（" + cause_text(failure) + "）";
  text += run_stops ? "，已停止，后面的记录都没有发送" : "，请到telmaro上核对这条记录";
  return text;
}
