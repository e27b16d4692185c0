// The field rules of field_rules.def, as an enum and a table.
#pragma once

#include <cstdint>
#include <string_view>

#include "derive/table.h"

namespace shadecast::derive {

enum class FieldRule : std::uint8_t {
#define SHADECAST_FIELD_RULE(Name, snake_name, Form, when, becomes) Name,
#include "derive/field_rules.def"
#undef SHADECAST_FIELD_RULE
};

// Clone: `::core::clone::Clone::clone(field)`. CopyOfType: `<T as Copied>::copied(field)`, a copy
// that names the field's type, so that a type that is not `Copy` is told to mark the field
// `clone`. Copy: `*field`, for types that are always `Copy` (references, pointers), whose written
// lifetimes the impl does not declare. Convert: the field type's own impl. Refused: the message
// of messages.def named as the rule.
enum class FieldForm : std::uint8_t { Clone, CopyOfType, Copy, Convert, Refused };

struct FieldRuleInfo {
  FieldRule rule;
  std::string_view name;  // "holds_lifetime"
  FieldForm form;
  std::string_view when;     // "holds a lifetime other than `'static` ..." (of "the field ...")
  std::string_view becomes;  // "`<R as ShadeCast<'sc, S>>::shade_cast(field)`"
};

Table<FieldRuleInfo> all_field_rules();
const FieldRuleInfo& field_rule_info(FieldRule rule);

}  // namespace shadecast::derive
