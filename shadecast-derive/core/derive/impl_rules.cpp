/*
 * Expands impl_rules.def into a constant table, handed out whole or one entry at a time.
 */
#include "derive/impl_rules.h"

#include <cstddef>

namespace shadecast::derive {

namespace {

constexpr ImplRuleInfo kImplRules[] = {
#define SHADECAST_IMPL_RULE(Name, snake_name, statement) {ImplRule::Name, #snake_name, statement},
#include "derive/impl_rules.def"
#undef SHADECAST_IMPL_RULE
};

}  // namespace

Table<ImplRuleInfo> all_impl_rules() { return table_of(kImplRules); }

const ImplRuleInfo& impl_rule_info(ImplRule rule) {
  // The enum and the table expand the same list, so a rule's value is its index.
  return kImplRules[static_cast<std::size_t>(rule)];
}

}  // namespace shadecast::derive
