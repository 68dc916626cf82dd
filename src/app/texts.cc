/*
 * Builds the closing note, the reason a workbook did not open, the option errors and the warnings
 * about credential and domain. The functions only return text; printing is left to the caller.
 * Longer messages are put together from a fixed frame and the parts that apply.
 */
#include "app/texts.h"

#include <cerrno>

std::string tip(std::string_view docs_address) {
  return "************************************tips**************************************\n"
         "\t如不理解以上返回结果请参考telmaro官方API文档^.^：" +
         std::string(docs_address) +
         "\n"
         "\t(有completely success字样就是成功哦，可前往官网查看记录)";
}

namespace {

// The common causes of a failed open, in the person's words; the system's
// own words follow in brackets.
std::string_view cannot_read_cause(int system_error) {
  // An error number not listed adds nothing, so the sentence simply ends after 无法读取.
  switch (system_error) {
    case ENOENT: return "：没有这个文件，请检查路径和文件名";
    case ENOTDIR: return "：路径中有一段不是文件夹";
    case EACCES:
    case EPERM: return "：没有读取这个文件的权限";
    case EISDIR: return "：这是一个文件夹，不是文件";
    case ELOOP: return "：路径中的符号链接太多或成环";
    case ENAMETOOLONG: return "：路径太长";
    case EMFILE:
    case ENFILE: return "：打开的文件太多";
    case EIO: return "：读取时磁盘出错";
    default: return "";
  }
}

}  // namespace

std::string open_failure_reason(const workbook_error& error, std::string_view file_name) {
  using kind = workbook_error::kind;
  // The order is file name, cause, then any detail in full-width brackets. ENOENT for a.xls with
  // detail "x" gives 原因: 文件“a.xls”无法读取：没有这个文件，请检查路径和文件名（x）.
  std::string reason = "原因: 文件“" + std::string(file_name) + "”";
  switch (error.what) {
    case kind::cannot_read:
      reason += "无法读取";
      reason += cannot_read_cause(error.system_error);
      break;
    case kind::not_a_workbook:
      reason += "不是Excel工作簿（.xls或.xlsx）";
      break;
    case kind::unsupported:
      reason += "的工作簿格式不受支持";
      break;
    case kind::encrypted:
      reason += "设有密码，请在Excel中取消密码并重新保存后再试";
      break;
    case kind::too_large:
      reason += "超出了可以读取的大小";
      break;
    case kind::corrupt:
      reason += "已损坏或结构不正确";
      break;
    case kind::no_worksheet:
      reason += "里没有工作表，没有可以导入的记录";
      break;
  }
  if (!error.detail.empty()) reason += "（" + error.detail + "）";
  return reason;
}

std::string option_error_text(const option_error& error) {
  using kind = option_error::kind;
  switch (error.what) {
    case kind::unknown_option:
      // Without an argument the colon is dropped too, so that the message does not end in nothing.
      return error.argument.empty() ? "无法识别的选项" : "无法识别的选项: " + error.argument;
    case kind::missing_value:
      return error.argument.empty() ? "选项缺少值" : "选项" + error.argument + "缺少值";
    case kind::ambiguous_prefix: {
      std::string text = "选项" + error.argument + "不明确，可以是:";
      for (const std::string& name : error.candidates) text += " " + name;
      return text;
    }
    case kind::leftover_arguments:
      return "选项后面还有参数: " + error.argument + "（所有选项都要写在前面；不想读取的参数请放在--之后）";
  }
  // Each listed kind returns above; this covers a value outside them.
  return {};
}

std::string credential_warning() {
  return "警告: login_token应为ID和token用逗号分割（如12345,abcdef，ID全是数字），这个看起来不对，telmaro可能会拒绝；仍按原样发送";
}

std::string domain_warning(std::string_view domain, const domain_problems& problems) {
  std::string how;
  // Puts 、 only between findings, never before the first. A domain with a slash and a capital
  // gives 含有/、含有大写字母. The findings appear in the order of the calls below.
  const auto add = [&how](bool found, std::string_view words) {
    if (!found) return;
    if (!how.empty()) how += "、";
    how += words;
  };
  add(problems.address, "像是网址（含有://）");
  add(problems.slash, "含有/");
  add(problems.white_space, "含有空白字符");
  add(problems.upper_case, "含有大写字母");
  add(problems.trailing_dot, "以点结尾");
  return "警告: 域名“" + std::string(domain) + "”" + how + "，telmaro可能会拒绝；仍按原样发送";
}
