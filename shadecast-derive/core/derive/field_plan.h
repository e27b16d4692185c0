// The plan of one field: which rule of field_rules.def decides its form, and what that form
// needs. A pure function of the model and the field.
#pragma once

#include <string>
#include <vector>

#include "derive/field_rules.h"
#include "derive/messages.h"
#include "derive/model.h"
#include "derive/renaming.h"
#include "syntax/node.h"

namespace shadecast::derive {

struct FieldPlan {
  FieldRule rule;
  FieldForm form;
  // Convert: the field's type as the result holds it and as the source holds it, the tokens the
  // call writes. When the conversion needs the bound `result: ShadeCast<'sc, source>`
  // (`bound_by_types`), the two are nodes instead, which the impl moves into that predicate once
  // it has written the call (`conversion_predicate`); a type that holds no borrow is the same on
  // both sides, and then only `result_type` is set (`source_is_result`).
  tokens::TokenStream result_tokens;
  tokens::TokenStream source_tokens;
  bool bound_by_types = false;
  syntax::Node result_type;
  syntax::Node source_type;
  bool source_is_result = false;
  const syntax::Node& source() const { return source_is_result ? result_type : source_type; }
  // The other where-clause predicates the conversion needs (none when the `bound` option stands
  // in their place: then `bound_by_option`).
  std::vector<syntax::Node> predicates;
  bool bound_by_option = false;
  // Refused: the message (the entry of messages.def named as the rule), the node it points at and
  // its argument, if it takes one.
  MessageId refusal = MessageId::InputDoesNotParse;
  const syntax::Node* refused_at = nullptr;
  std::string refusal_argument;
};

// What a plan is made with besides the model: the lifetimes of the two sides, made once per
// derive.
struct PlanTerms {
  const syntax::Node& result_lifetime;  // `'sc`
  // What lifetimes become in the result (`'sc`) and in the source (`'sc_inner`, or each of
  // merged lifetimes its own).
  const LifetimeMap& result_lifetimes;
  const LifetimeMap& source_lifetimes;
  // `shadecast::ShadeCast`, or the path the `crate` option gives, then `::ShadeCast`.
  const tokens::TokenStream& trait_path;
};

FieldPlan plan_field(const Model& model, const FieldModel& field, const PlanTerms& terms);

// `result: shadecast::ShadeCast<'sc, source>`.
syntax::Node conversion_predicate(syntax::Node result, syntax::Node source, const PlanTerms& terms);

}  // namespace shadecast::derive
