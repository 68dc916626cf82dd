#include "app/texts.h"

std::string tip(std::string_view docs_address) {
  return "************************************tips**************************************\n"
         "\t如不理解以上返回结果请参考telmaro官方API文档^.^：" +
         std::string(docs_address) +
         "\n"
         "\t(有completely success字样就是成功哦，可前往官网查看记录)";
}

std::string open_failure_reason(const workbook_error& error) {
  using kind = workbook_error::kind;
  std::string reason = "原因: ";
  switch (error.what) {
    case kind::cannot_read:
      reason += "无法读取该文件";
      break;
    case kind::not_a_workbook:
      reason += "该文件不是Excel工作簿（.xls或.xlsx）";
      break;
    case kind::unsupported:
      reason += "不支持这种工作簿格式";
      break;
    case kind::encrypted:
      reason += "工作簿设有密码，请在Excel中取消密码并重新保存后再试";
      break;
    case kind::too_large:
      reason += "工作簿超出了可以读取的大小";
      break;
    case kind::corrupt:
      reason += "工作簿已损坏或结构不正确";
      break;
    case kind::no_worksheet:
      reason += "工作簿里没有工作表，没有可以导入的记录";
      break;
  }
  if (!error.detail.empty()) reason += "（" + error.detail + "）";
  return reason;
}
