#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "derive/field_plan.h"
#include "derive/impls.h"
#include "derive/renaming.h"
#include "derive/visitor.h"
#include "quote/quote.h"
#include "structure/structure.h"
#include "syntax/derive_input.h"
#include "tokens/canonical.h"

namespace shadecast::derive {

using quote::Splice;
using syntax::Node;
using syntax::NodeKind;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// `every` for every lifetime (`'sc_inner`); or, when the type merges its lifetimes, `'<prefix>
// <name>` for each (`'sc_inner_src`).
LifetimeMap lifetime_terms(const Model& model, std::string_view every, std::string_view prefix) {
  if (!model.merges_lifetimes()) return LifetimeMap(custom_lt(every));
  return LifetimeMap(prefix, model.lifetimes);
}

// The lifetimes and renamings of one borrowing impl: the result type's terms (every lifetime
// `'sc`), the source type's, and those of a predicate stated for every lifetime.
struct Sides {
  explicit Sides(const Model& model, const Node* self_type)
      : source_lifetimes(lifetime_terms(model, "'sc_inner", "sc_inner_")),
        any_lifetimes(lifetime_terms(model, "'sc_any", "sc_any_")),
        to_result({&result_lifetimes, nullptr, self_type, false}),
        to_source({&source_lifetimes, &model.may_borrow, self_type, false}),
        to_any({&any_lifetimes, nullptr, self_type, false}) {}

  // `'sc`.
  const Node& result_lifetime() const { return result_lifetimes.first(); }
  // `'sc_inner`; of merged lifetimes, the first one's.
  const Node& source_lifetime() const { return source_lifetimes.first(); }

  LifetimeMap result_lifetimes{custom_lt("'sc")};
  LifetimeMap source_lifetimes;
  LifetimeMap any_lifetimes;
  Renaming to_result;
  Renaming to_source;
  Renaming to_any;
};

// The lifetimes that `map` writes and `node` names, in the map's order.
std::vector<Node> lifetimes_named(const Node& node, const LifetimeMap& map) {
  std::vector<Node> named;
  auto add_if_named = [&](const Node& lifetime) {
    if (names_lifetime(node, syntax::lifetime_ident(lifetime).text)) named.push_back(lifetime);
  };
  if (map.each().empty()) add_if_named(map.first());
  for (const Node& lifetime : map.each()) add_if_named(lifetime);
  return named;
}

// Whether a type parameter's bound or a carried predicate names `Self`: only then are they
// renamed with `Self` written out.
bool bounds_name_self(const Model& model) {
  IdentMap none;
  return any_stated_bound(
      model, [&](const Node& bound) { return check_type_for_parameters(bound, none).names_self; });
}

// Whether `predicate` names a borrowing type parameter, also through `Self`.
bool names_borrowing_param(const Node& predicate, const IdentMap& may_borrow) {
  TypeParameterUse use = check_type_for_parameters(predicate, may_borrow);
  return use.mentions_borrowing_param || (use.names_self && may_borrow.any_value());
}

// The bounds the type's definition states, for each of the two types the impl names: each
// carried predicate in terms of the result, then of the source where that differs, or once for
// every lifetime; then, for a parameter that does not borrow but whose bounds name one that
// does, those bounds in terms of the source.
void add_definition_predicates(const Model& model, Sides& sides, WhereClause& where) {
  for (const Node& predicate : model.carried) {
    bool changed = false;
    Node result = sides.to_result.rename(predicate, &changed);
    if (!model.lifetimes.empty() && changed &&
        !names_borrowing_param(predicate, model.may_borrow)) {
      Node any = sides.to_any.rename(predicate);
      std::vector<Node> binder = lifetimes_named(any, sides.any_lifetimes);
      where.add(for_every_lifetime(std::move(any), std::move(binder)),
                {ImplRule::CarriedForEveryLifetime});
      continue;
    }
    where.add(std::move(result), {ImplRule::CarriedPredicate});
    Node source = sides.to_source.rename(predicate, &changed);
    if (changed) where.add(std::move(source), {ImplRule::CarriedForSource});
  }
  for (const GenericParam& param : model.params) {
    if (!param.is(NodeKind::TypeParam) || param.replacement) continue;
    std::vector<Node> bounds;
    bool any_changed = false;
    for (Node& bound :
         stated_bounds(syntax::bounds_of(*param.node), StatedBounds::TraitBoundsOnly)) {
      bool changed = false;
      bounds.push_back(sides.to_source.rename(bound, &changed));
      any_changed = any_changed || changed;
    }
    if (!any_changed) continue;
    where.add(type_predicate(syntax::type_path_of(*param.name), std::move(bounds)),
              {ImplRule::BoundInSourceTerms});
  }
  for (const Node* predicate : model.lifetime_predicates) {
    where.add(sides.to_source.rename(*predicate), {ImplRule::LifetimeBoundForSource});
  }
}

// The impl's lifetimes beside `'sc`: `'sc_inner`; or, when the type merges its lifetimes, each
// one's own with the bounds it is declared with, in the source's terms (`'sc_inner_arena:
// 'sc_inner_src`).
std::vector<Node> source_lifetime_params(const Model& model, Sides& sides) {
  std::vector<Node> params;
  if (!model.merges_lifetimes()) {
    params.push_back(sides.source_lifetime());
    return params;
  }
  params.reserve(model.lifetimes.size());
  for (const GenericParam& param : model.params) {
    if (param.is(NodeKind::LifetimeParam)) {
      params.push_back(sides.to_source.rename(declared_param(param)));
    }
  }
  return params;
}

// Each of the type's lifetimes as `map` writes it, each followed by `,`, before the type's
// other arguments: `'sc,`, `'sc_inner,`, or `'sc_inner_src, 'sc_inner_arena,`.
TokenStream lifetime_arguments(const Model& model, const LifetimeMap& map) {
  TokenStream out;
  for (const TokenTree* name : model.lifetimes) {
    out.append(syntax::to_tokens(map.of(name->text)));
    out.push_punct(',', Spacing::Alone, Span::call_site());
  }
  return out;
}

// "Errors at the field": the copy and clone forms resolve at the call site but point at the
// field's declared type, so that a field that cannot be copied is reported there, once per
// field, as the compiler's own derives report it. The binding points at the type's first token
// and the form's other tokens at its last: the compiler underlines the whole type, and a change
// it suggests starts from the binding (`Vec.clone()`, where the last token would give `>.clone()`).
struct AtTheField {
  explicit AtTheField(const Node& type)
      : first(Span::call_site_located_at(type.first_token()->span)),
        last(Span::call_site_located_at(type.last_token()->span)) {}
  Span first;
  Span last;
};

// Whether two predicates or types print the same tokens: the same identifiers and literals, the
// same punctuation (`N + 1` is not `N - 1`), the same delimiters, and in a group left unparsed
// (a macro's) the same trees. Spacing and `r#` do not tell them apart.
bool same_tokens(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.children.size() != b.children.size()) return false;
  if (a.is_token()) {
    const TokenTree& x = a.token;
    const TokenTree& y = b.token;
    if (x.kind != y.kind || x.text != y.text || x.ch != y.ch) return false;
    return !x.is_group() || (x.delimiter == y.delimiter && tokens::same_tokens(x.stream, y.stream));
  }
  if (a.is(NodeKind::Delimited) && a.token.delimiter != b.token.delimiter) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!same_tokens(a.children[i], b.children[i])) return false;
  }
  return true;
}

// `*__binding_0`.
void copy_form(const TokenTree& binding, const Node& declared, TokenStream& out) {
  AtTheField at(declared);
  out.push_punct('*', Spacing::Alone, at.last);
  out.push_ident(binding.text, at.first);
}

// `::core::clone::Clone::clone(__binding_0)`: by the full path, which no item of the user's
// shadows and which needs no prelude.
void clone_form(const TokenTree& binding, const Node& declared, TokenStream& out) {
  AtTheField at(declared);
  for (std::string_view segment : {"core", "clone", "Clone", "clone"}) {
    out.push_punct(':', Spacing::Joint, at.last);
    out.push_punct(':', Spacing::Alone, at.last);
    out.push_ident(segment, at.last);
  }
  TokenStream argument;
  argument.push_ident(binding.text, at.first);
  out.push_group(Delimiter::Parenthesis, std::move(argument), at.last);
}

// The arms of the borrowing impl: each variant rebuilt from its fields, each field in the form
// its plan gives, the predicates the conversions need added to the where clause.
class FieldConversions : public structure::ArmBody, public structure::FieldExpression {
 public:
  FieldConversions(const Model& model, const PlanTerms& terms, const TokenStream& krate,
                   structure::Builder& builder, WhereClause& where, Diagnostics& diagnostics,
                   ImplTrace* trace)
      : model_(model),
        terms_(terms),
        krate_(krate),
        builder_(builder),
        where_(where),
        diagnostics_(diagnostics),
        trace_(trace) {}

  TokenStream body(const structure::VariantInfo& variant) override {
    fields_ = &model_.fields[static_cast<std::size_t>(&variant - model_.structure.variants.data())];
    return builder_.construct(variant, *this);
  }

  void expression(const structure::Binding& binding, TokenStream& out) override {
    const FieldModel& field = (*fields_)[binding.position];
    FieldPlan plan = plan_field(model_, field, terms_);
    if (trace_) trace_->fields.push_back({&field, plan.rule});
    const TokenTree& name = binding.ident;
    switch (plan.form) {
      case FieldForm::Clone:
        clone_form(name, *field.declared_type, out);
        return;
      case FieldForm::CopyOfType: {
        // The type as written: it holds no lifetime but `'static`, and names no parameter.
        static const quote::Template kCopied(
            "<#type as #krate::__private::Copied> ::copied(#binding)");
        kCopied.expand_into(out, {Splice::node("type", *field.declared_type),
                                  Splice::tokens("krate", krate_), Splice::tree("binding", name)});
        return;
      }
      case FieldForm::Copy:
        copy_form(name, *field.declared_type, out);
        return;
      case FieldForm::Refused:
        if (plan.refusal_argument.empty()) {
          diagnostics_.error_over(*plan.refused_at, plan.refusal);
        } else {
          diagnostics_.error_over(*plan.refused_at, plan.refusal, {plan.refusal_argument});
        }
        return;
      case FieldForm::Convert:
        break;
    }
    // "Errors at the field": the borrow checker reports a region error of the call at the span
    // of its qualified path, from `<` to `shade_cast`; located at the field type's first and
    // last tokens (resolving at the call site still), the error underlines the whole type.
    // `>>` closes the trait's arguments and the qualified path; `::` after it is an operator of
    // its own, hence the blank.
    static const quote::Template kCall(
        "#open #result as #krate::ShadeCast<'sc, #source>> ::#call(#binding)");
    AtTheField at(*field.declared_type);
    Splice result = Splice::tokens("result", plan.result_tokens);
    Splice source = Splice::tokens("source", plan.source_tokens);
    if (plan.bound_by_types) {
      result = Splice::node("result", plan.result_type);
      source = Splice::node("source", plan.source());
    }
    // Written before the bounds are checked: an error below ends the derive, and no output of
    // it is kept.
    kCall.expand_into(out, {Splice::tree("open", TokenTree::punct('<', Spacing::Alone, at.first)),
                            result, Splice::tokens("krate", krate_), source,
                            Splice::tree("call", TokenTree::ident("shade_cast", at.last)),
                            Splice::tree("binding", name)});
    if (plan.bound_by_types) {
      // A field of the same type as one before needs the same bound, stated already.
      for (const Node* earlier : types_bound_) {
        if (same_tokens(*earlier, *field.declared_type)) return;
      }
      types_bound_.push_back(field.declared_type);
      Node source_type = plan.source_is_result ? plan.result_type : std::move(plan.source_type);
      plan.predicates.push_back(
          conversion_predicate(std::move(plan.result_type), std::move(source_type), terms_));
    }
    if (model_.merges_lifetimes() && !bounds_apart(field, plan.predicates)) return;
    // Fields of the same type need the same bound: it is stated once, for the first of them.
    for (Node& predicate : plan.predicates) {
      bool stated = false;
      for (std::size_t earlier : field_bounds_) {
        stated = stated || same_tokens(where_.predicates()[earlier], predicate);
      }
      if (stated) continue;
      field_bounds_.push_back(where_.predicates().size());
      where_.add(std::move(predicate), {ImplRule::FieldBound, &field, plan.rule});
    }
  }

 private:
  const Model& model_;
  const PlanTerms& terms_;
  const TokenStream& krate_;
  structure::Builder& builder_;
  WhereClause& where_;
  Diagnostics& diagnostics_;
  ImplTrace* trace_;
  const std::vector<FieldModel>* fields_ = nullptr;
  // Where the field bounds stated so far stand in the where clause; the declared types of the
  // fields whose bound is made of their own types.
  std::vector<std::size_t> field_bounds_;
  std::vector<const Node*> types_bound_;

  // Merged lifetimes make field types that differ only in which lifetime they hold (`&'a T`,
  // `&'b T`), whose bounds differ only in their lifetimes: the compiler cannot tell such where
  // clauses apart (E0283 at every use), and one of them alone cannot convert both fields. Such
  // a field is refused at its type, naming the `bound` option. Whether `predicates` are apart
  // from those of the fields before, each told by its text with every lifetime `'sc`.
  bool bounds_apart(const FieldModel& field, const std::vector<Node>& predicates) {
    for (const Node& predicate : predicates) {
      std::string text = tokens::to_canonical_text(syntax::to_tokens(predicate));
      TokenStream erased_tokens;
      Renaming(RenamingTerms{&terms_.result_lifetimes, nullptr, nullptr, false})
          .append_renamed(predicate, erased_tokens);
      std::string erased = tokens::to_canonical_text(erased_tokens);
      for (const MergedBound& stated : merged_bounds_) {
        if (stated.erased == erased && stated.text != text) {
          diagnostics_.error_over(*field.declared_type, MessageId::BoundsDifferInLifetimes,
                                  {field_label(*stated.field)});
          return false;
        }
      }
      merged_bounds_.push_back({std::move(erased), std::move(text), &field});
    }
    return true;
  }

  struct MergedBound {
    std::string erased;
    std::string text;
    const FieldModel* field;
  };
  std::vector<MergedBound> merged_bounds_;
};

}  // namespace

TokenStream borrowing_impl(const Model& model, Diagnostics& diagnostics, ImplTrace* trace) {
  Sides sides(model, bounds_name_self(model) ? &model.the_type() : nullptr);
  WhereClause where;
  add_definition_predicates(model, sides, where);

  TokenStream krate = trait_crate_path(model);
  TokenStream path = trait_path(model);
  PlanTerms terms{sides.result_lifetime(), sides.result_lifetimes, sides.source_lifetimes, path};
  structure::Builder builder;
  FieldConversions conversions(model, terms, krate, builder, where, diagnostics, trace);
  TokenStream arms = builder.each_variant_arm(model.structure, conversions);
  if (diagnostics.ended()) return TokenStream();
  for (const Node& predicate : model.options.bound) where.add(predicate, {ImplRule::BoundOption});

  // The type's own parameters see its lifetime as `'sc`; each replacement parameter follows
  // them with the bounds of the parameter it replaces, in terms of the source type, and adds its
  // predicate after those of the fields.
  std::vector<Node> params;
  params.reserve(model.params.size());
  std::vector<Node> replacement_params;
  for (const GenericParam& param : model.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    Node declared = declared_param(param);
    params.push_back(sides.to_result.rename(declared));
    if (!param.replacement) continue;
    std::vector<Node> way_back;
    way_back.push_back(sides.source_lifetime());
    way_back.push_back(syntax::type_path_of(*param.name));
    std::vector<Node> bounds;
    bounds.push_back(trait_bound(path, std::move(way_back)));
    where.add(type_predicate(syntax::type_path_of(*param.replacement), std::move(bounds)),
              {ImplRule::WayBack});
    std::vector<Node> replaced;
    for (const Node* declared_bound : syntax::bounds_of(declared)) {
      replaced.push_back(sides.to_source.rename(*declared_bound));
    }
    Node replacement = syntax::type_param_of(*param.replacement);
    append_bounds(replacement, std::move(replaced));
    replacement_params.push_back(std::move(replacement));
  }
  for (Node& replacement : replacement_params) params.push_back(std::move(replacement));

  TokenStream allow_deprecated;
  if (model.deprecated) allow_deprecated = quote::quote("#[allow(deprecated)]", {});
  TokenStream result_lifetime = lifetime_arguments(model, sides.result_lifetimes);
  TokenStream source_lifetime = lifetime_arguments(model, sides.source_lifetimes);
  std::vector<Node> inner_params = source_lifetime_params(model, sides);
  static const quote::Template kImpl(
      "#allow_deprecated "
      "#[automatically_derived]"
      "impl<'sc, #(#source_lifetime_params,)* #(#params),*>"
      "    #krate::ShadeCast<'sc, #name<#source_lifetime #(#source_args),*>>"
      "    for #name<#result_lifetime #(#args),*>"
      "where #(#predicates,)* {"
      "    fn shade_cast(this: &'sc #name<#source_lifetime #(#source_args),*>) -> Self {"
      "        match *this { #arms }"
      "    }"
      "}");
  TokenStream out = kImpl.expand(
      {Splice::tokens("allow_deprecated", allow_deprecated),
       Splice::nodes("source_lifetime_params", inner_params), Splice::nodes("params", params),
       Splice::tokens("krate", krate), Splice::tree("name", *model.name),
       Splice::tokens("source_lifetime", source_lifetime),
       Splice::trees("source_args", model.source_arguments),
       Splice::tokens("result_lifetime", result_lifetime), Splice::trees("args", model.arguments),
       Splice::nodes("predicates", where.predicates()), Splice::tokens("arms", arms)});
  if (trace) trace->where = std::move(where);
  return out;
}

}  // namespace shadecast::derive
