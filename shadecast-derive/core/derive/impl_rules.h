// The impl-level rules of impl_rules.def, as an enum and a table.
#pragma once

#include <cstdint>
#include <string_view>

#include "derive/table.h"

namespace shadecast::derive {

enum class ImplRule : std::uint8_t {
#define SHADECAST_IMPL_RULE(Name, snake_name, statement) Name,
#include "derive/impl_rules.def"
#undef SHADECAST_IMPL_RULE
};

struct ImplRuleInfo {
  ImplRule rule;
  std::string_view name;  // "borrowing_impl"
  std::string_view statement;
};

Table<ImplRuleInfo> all_impl_rules();
const ImplRuleInfo& impl_rule_info(ImplRule rule);

}  // namespace shadecast::derive
