#include "derive/field_plan.h"

#include <utility>

#include "derive/predicates.h"
#include "derive/renaming.h"
#include "derive/visitor.h"
#include "syntax/derive_input.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;

namespace {

constexpr FieldRuleInfo kFieldRules[] = {
#define SHADECAST_FIELD_RULE(Name, snake_name, Form, when, becomes) \
  {FieldRule::Name, #snake_name, FieldForm::Form, when, becomes},
#include "derive/field_rules.def"
#undef SHADECAST_FIELD_RULE
};

// What the rules look at. Only the first rule, `clone_option`, decides without looking at the
// type: the type of a field marked `clone` is not examined at all.
struct FieldFacts {
  const FieldModel& field;
  // The declared type, `Self` written out ("`Self` stands for the type"), so that it is decided
  // on and renamed like the type written out.
  const Node* type;
  TypeParameterUse use;
};

// The type inside parentheses and invisible groups: `fn()` of `(fn())`.
const Node& without_parentheses(const Node& type) {
  const Node* inner = &type;
  while ((inner->is(NodeKind::TypeParen) || inner->is(NodeKind::TypeGroup)) &&
         inner->children.size() == 1 && inner->children.front().children.size() == 1) {
    inner = &inner->children.front().children.front();
  }
  return *inner;
}

bool applies_clone_option(const FieldFacts& facts) { return facts.field.clone; }

bool applies_mutable_reference(const FieldFacts& facts) {
  const Node& reference = without_parentheses(*facts.type);
  if (!reference.is(NodeKind::TypeReference)) return false;
  for (const Node& child : reference.children) {
    if (child.is_ident("mut")) return true;
  }
  return false;
}

bool applies_nothing_borrowed(const FieldFacts& facts) {
  return !facts.use.mentions_type_param && !facts.use.mentions_borrow;
}

// The trait's impl for references needs the same data type on both sides, which `&'sc [&'sc str]`
// from `&'sc_inner [&'sc_inner str]` does not have, while a shared reference is `Copy` and the
// compiler shortens the lifetimes inside it. One that names a borrowing type parameter is
// converted, as is `&'a str` or `&'a T`.
bool applies_copied_reference(const FieldFacts& facts) {
  const Node& reference = without_parentheses(*facts.type);
  if (!reference.is(NodeKind::TypeReference) || facts.use.mentions_borrowing_param) return false;
  std::size_t own_lifetime = 0;
  for (const Node& child : reference.children) {
    if (child.is_ident("mut")) return false;
    if (child.is(NodeKind::Lifetime)) own_lifetime = 1;
  }
  // Beside the reference's own lifetime.
  return facts.use.lifetimes_and_trait_objects > own_lifetime;
}

bool applies_copied_fn_pointer(const FieldFacts& facts) {
  return without_parentheses(*facts.type).is(NodeKind::TypeFnPtr) &&
         !facts.use.mentions_borrowing_param;
}

bool applies_copied_raw_pointer(const FieldFacts& facts) {
  return without_parentheses(*facts.type).is(NodeKind::TypePtr) &&
         !facts.use.mentions_borrowing_param;
}

bool applies_generated_lifetime_in_binder(const FieldFacts& facts) {
  return facts.use.binder_named_like_ours != nullptr;
}

bool applies_names_the_type(const FieldFacts& facts) {
  return facts.use.mentions_type_param && facts.use.names_the_type;
}

bool applies_names_type_parameter(const FieldFacts& facts) { return facts.use.mentions_type_param; }

// What is left holds a lifetime: nothing borrowed was the other case.
bool applies_holds_lifetime(const FieldFacts&) { return true; }

// The message of a refused field: the entry of messages.def named as its rule, which every rule
// of the form Refused must have.
#define SHADECAST_REFUSAL_Clone(Name)
#define SHADECAST_REFUSAL_CopyOfType(Name)
#define SHADECAST_REFUSAL_Copy(Name)
#define SHADECAST_REFUSAL_Convert(Name)
#define SHADECAST_REFUSAL_Refused(Name) \
  case FieldRule::Name:                 \
    return MessageId::Name;
MessageId refusal_message(FieldRule rule) {
  switch (rule) {
#define SHADECAST_FIELD_RULE(Name, snake_name, Form, when, becomes) SHADECAST_REFUSAL_##Form(Name)
#include "derive/field_rules.def"
#undef SHADECAST_FIELD_RULE
    default:
      break;
  }
  return MessageId::InputDoesNotParse;
}
#undef SHADECAST_REFUSAL_Clone
#undef SHADECAST_REFUSAL_CopyOfType
#undef SHADECAST_REFUSAL_Copy
#undef SHADECAST_REFUSAL_Convert
#undef SHADECAST_REFUSAL_Refused

bool applies(FieldRule rule, const FieldFacts& facts) {
  switch (rule) {
#define SHADECAST_FIELD_RULE(Name, snake_name, Form, when, becomes) \
  case FieldRule::Name:                                             \
    return applies_##snake_name(facts);
#include "derive/field_rules.def"
#undef SHADECAST_FIELD_RULE
  }
  return false;
}

// `R: shadecast::ShadeCast<'sc, S>`.
Node conversion_predicate(Node result, Node source, const PlanTerms& terms) {
  std::vector<Node> arguments;
  arguments.reserve(2);
  arguments.push_back(terms.result_lifetime);
  arguments.push_back(std::move(source));
  std::vector<Node> bounds;
  bounds.push_back(trait_bound(terms.trait_path, std::move(arguments)));
  return type_predicate(std::move(result), std::move(bounds));
}

}  // namespace

Table<FieldRuleInfo> all_field_rules() { return table_of(kFieldRules); }

const FieldRuleInfo& field_rule_info(FieldRule rule) {
  return kFieldRules[static_cast<std::size_t>(rule)];
}

FieldPlan plan_field(const Model& model, const FieldModel& field, const PlanTerms& terms) {
  FieldFacts facts{field, field.declared_type, {}};
  Node written_out;
  if (!field.clone) {
    facts.use = check_type_for_parameters(*field.declared_type, model.may_borrow, model.name);
    if (facts.use.names_self) {
      written_out = Renaming(RenamingTerms{nullptr, nullptr, &model.the_type(), true})
                        .rename(*field.declared_type);
      facts.type = &written_out;
      facts.use = check_type_for_parameters(written_out, model.may_borrow, model.name);
    }
  }
  FieldPlan plan;
  plan.rule = FieldRule::HoldsLifetime;
  for (const FieldRuleInfo& rule : kFieldRules) {
    if (applies(rule.rule, facts)) {
      plan.rule = rule.rule;
      break;
    }
  }
  plan.form = field_rule_info(plan.rule).form;
  // The `crate` option may name a path that re-exports only the trait (`crate::prelude`), where
  // the trait crate's hidden helpers are not: the copy is then `*field`.
  if (plan.form == FieldForm::CopyOfType && !model.options.crate_path.empty()) {
    plan.form = FieldForm::Copy;
  }
  if (plan.form == FieldForm::Refused) {
    plan.refusal = refusal_message(plan.rule);
    if (plan.rule == FieldRule::GeneratedLifetimeInBinder) {
      plan.refused_at = facts.use.binder_named_like_ours;
      plan.refusal_argument = syntax::lifetime_ident(*plan.refused_at).text.str();
    } else {
      plan.refused_at = field.declared_type;
    }
    return plan;
  }
  if (plan.form != FieldForm::Convert) return plan;

  plan.result_type =
      Renaming(RenamingTerms{&terms.result_lifetime, nullptr, nullptr, false}).rename(*facts.type);
  plan.source_type =
      Renaming(RenamingTerms{&terms.source_lifetime, &model.may_borrow, nullptr, false})
          .rename(*facts.type);
  if (plan.rule == FieldRule::HoldsLifetime) return plan;
  // The `bound` option's predicates stand in place of all that the fields would add.
  if (model.options.has_bound) {
    plan.bound_by_option = true;
    return plan;
  }
  if (plan.rule == FieldRule::NamesTheType) {
    // Each type parameter it names, in order, by the trait from itself or from its replacement.
    IdentMap named = type_parameters_named(*facts.type, model.may_borrow);
    for (const IdentMap::Entry& param : named.entries()) {
      plan.predicates.push_back(conversion_predicate(
          syntax::type_path_of(param.key),
          syntax::type_path_of(param.value ? *param.value : param.key), terms));
    }
    return plan;
  }
  plan.predicates.push_back(conversion_predicate(
      plan.result_type, facts.use.mentions_borrow ? plan.source_type : plan.result_type, terms));
  return plan;
}

}  // namespace shadecast::derive
