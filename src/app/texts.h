// The tool's fixed texts, as UTF-8; print_gbk writes them out.
#pragma once

#include <string>
#include <string_view>

#include "workbook/workbook.h"

// The usage line. The comma between "ID" and "token" is full-width.
inline constexpr std::string_view use_tip =
    "使用方法: -t <login_token> -d <域名> -f <xls文件>,注意login_token由ID，token组成,逗号分割哦";

inline constexpr std::string_view header_message =
    "检测到您上传的不是orvik导出的文件哦，请上传正确格式的excel文件";

inline constexpr std::string_view open_failure_message =
    "Error: 没有找到该文件或读取文件失败，请输入正确的xls文件路径";

// Printed last when a line could not be converted to GBK or written in
// full; its ASCII half still reads when no GBK converter works at all.
inline constexpr std::string_view console_failure_message =
    "Error: 有输出未能转换为GBK或未能完整写出 (some output could not be converted to GBK or written)";

inline constexpr std::string_view version_line = "orvik2telmaro " ORVIK2TELMARO_VERSION;

// The closing note, three lines, the last two starting with a tab.
std::string tip(std::string_view docs_address);

// Why a workbook could not be opened, in the person's words; printed on the
// line after open_failure_message.
std::string open_failure_reason(const workbook_error& error);
