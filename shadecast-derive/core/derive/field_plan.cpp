#include "derive/field_plan.h"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "derive/predicates.h"
#include "derive/renaming.h"
#include "derive/visitor.h"
#include "syntax/derive_input.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;
using tokens::TokenTree;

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
  // Every type parameter's name, with its replacement name when it borrows.
  const IdentMap& may_borrow;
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

// ---- Shapes the rules look for ----

// `Name<T>` with one type argument, `Name` one of `names`, written alone or by its path in the
// standard library (`::core::option::Option<T>`, `std::vec::Vec<T>`): `T`; else null.
const Node* only_type_argument(const Node& type, std::initializer_list<std::string_view> names) {
  if (!type.is(NodeKind::TypePath) || type.children.size() != 1) return nullptr;
  const Node& path = type.children.front();
  if (!path.is(NodeKind::Path)) return nullptr;
  std::vector<const Node*> segments = path.children_of(NodeKind::PathSegment);
  if (segments.empty()) return nullptr;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (segments[i]->children.size() != 1) return nullptr;
  }
  const TokenTree& root = segments.front()->children.front().token;
  if (segments.size() > 1 && !root.is_ident("std") && !root.is_ident("core") &&
      !root.is_ident("alloc")) {
    return nullptr;
  }
  const Node& segment = *segments.back();
  if (segment.children.size() != 2 || !segment.children[1].is(NodeKind::GenericArgs)) {
    return nullptr;
  }
  const TokenTree& name = segment.children[0].token;
  bool named = false;
  for (std::string_view candidate : names) named = named || name.is_ident(candidate);
  if (!named) return nullptr;
  const Node* argument = nullptr;
  for (const Node& child : segment.children[1].children) {
    if (child.is_token()) continue;
    if (argument || child.is(NodeKind::Lifetime) || child.is(NodeKind::ConstArg) ||
        child.is(NodeKind::AssocType) || child.is(NodeKind::AssocConst) ||
        child.is(NodeKind::AssocConstraint)) {
      return nullptr;
    }
    argument = &child;
  }
  return argument;
}

bool is_primitive(const Node& type) {
  const TokenTree* name = syntax::bare_identifier(type);
  if (!name || name->raw) return false;
  for (std::string_view primitive : {"bool", "char", "u8", "u16", "u32", "u64", "u128", "usize",
                                     "i8", "i16", "i32", "i64", "i128", "isize", "f32", "f64"}) {
    if (name->text == primitive) return true;
  }
  return false;
}

// What a type made of shared references, primitive types, `Option`, tuples and arrays holds.
struct CopyShape {
  bool copy = true;               // every part is one of those
  bool copied_reference = false;  // one of its references is one the reference rule copies
};

// 1 when the reference writes its own lifetime (`&'a T`), 0 for `&T`.
std::size_t own_lifetime(const Node& reference) {
  for (const Node& child : reference.children) {
    if (child.is(NodeKind::Lifetime)) return 1;
  }
  return 0;
}

// A shared reference that the copied_reference rule copies: to data that holds a lifetime or a
// trait object, naming no borrowing parameter.
bool is_copied_reference(const Node& reference, const IdentMap& may_borrow) {
  TypeParameterUse use = check_type_for_parameters(reference, may_borrow);
  return !use.mentions_borrowing_param && use.lifetimes_and_trait_objects > own_lifetime(reference);
}

void read_copy_shape(const Node& written, const IdentMap& may_borrow, CopyShape& shape) {
  const Node& type = without_parentheses(written);
  if (type.is(NodeKind::TypeReference)) {
    for (const Node& child : type.children) {
      if (child.is_ident("mut")) shape.copy = false;
    }
    // A reference naming a borrowing parameter converts: its source holds another type.
    if (check_type_for_parameters(type, may_borrow).mentions_borrowing_param) shape.copy = false;
    if (shape.copy && is_copied_reference(type, may_borrow)) shape.copied_reference = true;
    return;
  }
  if (type.is(NodeKind::TypeArray)) {
    // The element, before `;` and the length.
    read_copy_shape(type.children.front().children.front(), may_borrow, shape);
    return;
  }
  if (type.is(NodeKind::TypeTuple)) {
    for (const Node& element : type.children.front().children) {
      if (!element.is_token()) read_copy_shape(element, may_borrow, shape);
    }
    return;
  }
  if (const Node* inner = only_type_argument(type, {"Option"})) {
    read_copy_shape(*inner, may_borrow, shape);
    return;
  }
  if (!is_primitive(type)) shape.copy = false;
}

CopyShape copy_shape(const Node& type, const IdentMap& may_borrow) {
  CopyShape shape;
  read_copy_shape(type, may_borrow, shape);
  return shape;
}

// ---- The rules, in the order of field_rules.def ----

bool applies_clone_option(const FieldFacts& facts) { return facts.field.clone; }

bool applies_mutable_reference(const FieldFacts& facts) {
  const Node& reference = without_parentheses(*facts.type);
  if (!reference.is(NodeKind::TypeReference)) return false;
  for (const Node& child : reference.children) {
    if (child.is_ident("mut")) return true;
  }
  return false;
}

// Always `Copy` by its shape, so that the copy needs no check through the trait crate's `Copied`
// (which costs the user's compile about 10 µs a field). A type of the user's named like a
// primitive is then not told to mark the field `clone`; the compiler's move error remains.
bool applies_copied_primitive(const FieldFacts& facts) {
  return !facts.use.mentions_type_param && !facts.use.mentions_borrow &&
         copy_shape(*facts.type, facts.may_borrow).copy;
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
  if (!reference.is(NodeKind::TypeReference) || facts.use.mentions_borrowing_param ||
      applies_mutable_reference(facts)) {
    return false;
  }
  // Beside the reference's own lifetime: `facts.use` counts those of the whole type.
  return facts.use.lifetimes_and_trait_objects > own_lifetime(reference);
}

bool applies_copied_fn_pointer(const FieldFacts& facts) {
  return without_parentheses(*facts.type).is(NodeKind::TypeFnPtr) &&
         !facts.use.mentions_borrowing_param;
}

bool applies_copied_raw_pointer(const FieldFacts& facts) {
  return without_parentheses(*facts.type).is(NodeKind::TypePtr) &&
         !facts.use.mentions_borrowing_param;
}

// A `Copy` whole of such parts: the compiler shortens the lifetimes inside a copy of it.
bool applies_copied_by_shape(const FieldFacts& facts) {
  // A reference to data that holds a lifetime holds two at least.
  if (facts.use.lifetimes_and_trait_objects < 2) return false;
  CopyShape shape = copy_shape(*facts.type, facts.may_borrow);
  return shape.copy && shape.copied_reference;
}

// `Vec`, `VecDeque`, `Box` and `Box<[_]>` of such a whole: covariant and `Clone`, so that a clone
// of the references gives the shorter-lived result without converting element by element.
bool applies_cloned_by_shape(const FieldFacts& facts) {
  if (facts.use.lifetimes_and_trait_objects < 2) return false;
  const Node* element =
      only_type_argument(without_parentheses(*facts.type), {"Vec", "VecDeque", "Box"});
  if (!element) return false;
  const Node& inner = without_parentheses(*element);
  if (inner.is(NodeKind::TypeSlice)) {
    for (const Node& child : inner.children.front().children) {
      if (!child.is_token()) element = &child;
    }
  }
  CopyShape shape = copy_shape(*element, facts.may_borrow);
  return shape.copy && shape.copied_reference;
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

}  // namespace

Node conversion_predicate(Node result, Node source, const PlanTerms& terms) {
  std::vector<Node> arguments;
  arguments.reserve(2);
  arguments.push_back(terms.result_lifetime);
  arguments.push_back(std::move(source));
  std::vector<Node> bounds;
  bounds.push_back(trait_bound(terms.trait_path, std::move(arguments)));
  return type_predicate(std::move(result), std::move(bounds));
}

Table<FieldRuleInfo> all_field_rules() { return table_of(kFieldRules); }

const FieldRuleInfo& field_rule_info(FieldRule rule) {
  return kFieldRules[static_cast<std::size_t>(rule)];
}

FieldPlan plan_field(const Model& model, const FieldModel& field, const PlanTerms& terms) {
  FieldFacts facts{field, field.declared_type, {}, model.may_borrow};
  Node written_out;
  if (!field.clone) {
    facts.use = check_type_for_parameters(*field.declared_type, model.may_borrow, model.name,
                                          model.merged_lifetimes());
    if (facts.use.names_self) {
      written_out = Renaming(RenamingTerms{nullptr, nullptr, &model.the_type(), true})
                        .rename(*field.declared_type);
      facts.type = &written_out;
      facts.use = check_type_for_parameters(written_out, model.may_borrow, model.name,
                                            model.merged_lifetimes());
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

  // The `bound` option's predicates stand in place of all that the fields would add.
  plan.bound_by_option = model.options.has_bound && plan.rule != FieldRule::HoldsLifetime;
  plan.bound_by_types = plan.rule == FieldRule::NamesTypeParameter && !model.options.has_bound;
  Renaming to_result(RenamingTerms{&terms.result_lifetimes, nullptr, nullptr, false});
  Renaming to_source(RenamingTerms{&terms.source_lifetimes, &model.may_borrow, nullptr, false});
  if (!plan.bound_by_types) {
    to_result.append_renamed(*facts.type, plan.result_tokens);
    to_source.append_renamed(*facts.type, plan.source_tokens);
  } else if (facts.use.mentions_borrow) {
    plan.result_type = to_result.rename(*facts.type);
    plan.source_type = to_source.rename(*facts.type);
  } else {
    // No lifetime to rename (but `'static` and those of binders) and no borrowing parameter.
    plan.result_type = *facts.type;
    plan.source_is_result = true;
  }
  if (plan.rule == FieldRule::NamesTheType && !model.options.has_bound) {
    // Each type parameter it names, in order, by the trait from itself or from its replacement.
    IdentMap named = type_parameters_named(*facts.type, model.may_borrow);
    for (const IdentMap::Entry& param : named.entries()) {
      plan.predicates.push_back(conversion_predicate(
          syntax::type_path_of(param.key),
          syntax::type_path_of(param.value ? *param.value : param.key), terms));
    }
  }
  return plan;
}

}  // namespace shadecast::derive
