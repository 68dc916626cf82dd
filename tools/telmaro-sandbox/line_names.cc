// The service's whole vocabulary of lines: carriers, networks, search
// engines, carriers by province, and countries and regions.
#include "telmaro-sandbox/line_names.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view line_names[] = {
    // carriers, networks and broad lines
    "默认", "电信", "联通", "移动", "教育网", "铁通", "搜索引擎", "科技网", "长城宽带",
    "杭州华数", "国外",
    // single search engines
    "谷歌", "百度", "奇虎", "搜狗", "搜搜", "有道", "必应",
    // China Telecom by province
    "安徽电信", "北京电信", "重庆电信", "福建电信", "甘肃电信", "广西电信", "贵州电信",
    "海南电信", "河北电信", "黑龙江电信", "河南电信", "湖北电信", "湖南电信", "江苏电信",
    "江西电信", "吉林电信", "辽宁电信", "内蒙电信", "宁夏电信", "青海电信", "陕西电信",
    "山东电信", "上海电信", "山西电信", "四川电信", "天津电信", "新疆电信", "西藏电信",
    "云南电信", "浙江电信",
    // China Unicom by province
    "安徽联通", "北京联通", "重庆联通", "福建联通", "甘肃联通", "广东联通", "广西联通",
    "贵州联通", "海南联通", "河北联通", "黑龙江联通", "河南联通", "湖北联通", "湖南联通",
    "江苏联通", "江西联通", "吉林联通", "辽宁联通", "内蒙联通", "宁夏联通", "青海联通",
    "陕西联通", "山东联通", "上海联通", "山西联通", "四川联通", "天津联通", "新疆联通",
    "西藏联通", "云南联通", "浙江联通",
    // China Mobile by province
    "安徽移动", "北京移动", "重庆移动", "福建移动", "甘肃移动", "广东移动", "广西移动",
    "贵州移动", "海南移动", "河北移动", "黑龙江移动", "河南移动", "湖北移动", "湖南移动",
    "江苏移动", "江西移动", "吉林移动", "辽宁移动", "内蒙移动", "宁夏移动", "青海移动",
    "陕西移动", "山东移动", "上海移动", "山西移动", "四川移动", "天津移动", "新疆移动",
    "西藏移动", "云南移动", "浙江移动",
    // regions and countries
    "香港", "日本", "韩国", "澳门", "台湾", "新加坡", "阿根廷", "巴西", "法国", "德国",
    "印度", "印度尼西亚", "意大利", "马来西亚", "墨西哥", "菲律宾", "澳大利亚", "沙特阿拉伯",
    "西班牙", "泰国", "土尔其", "乌克兰", "英国", "美国", "越南", "加拿大", "俄罗斯",
};
// A name lost or doubled in editing would go unnoticed otherwise.
static_assert(std::size(line_names) == 137);

}  // namespace

bool is_line_name(std::string_view name) {
  return std::ranges::find(line_names, name) != std::end(line_names);
}
