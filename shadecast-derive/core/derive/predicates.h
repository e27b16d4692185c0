// The where clause of an impl, kept as predicate nodes from start to end, each with the rule it
// comes from; and the pieces that bounds and predicates are read from and built of.
#pragma once

#include <cstddef>
#include <vector>

#include "derive/field_rules.h"
#include "derive/ident_map.h"
#include "derive/impl_rules.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

struct FieldModel;

// Where a predicate comes from: a rule of the impl, or the field rule of one field.
struct PredicateOrigin {
  ImplRule rule;
  // For FieldBound: the field and the rule that converted it.
  const FieldModel* field = nullptr;
  FieldRule field_rule = FieldRule::NamesTypeParameter;
};

class WhereClause {
 public:
  void add(syntax::Node predicate, PredicateOrigin origin) {
    predicates_.push_back(std::move(predicate));
    origins_.push_back(origin);
  }
  void add_all(std::vector<syntax::Node> predicates, PredicateOrigin origin) {
    for (syntax::Node& predicate : predicates) add(std::move(predicate), origin);
  }
  const std::vector<syntax::Node>& predicates() const { return predicates_; }
  const std::vector<PredicateOrigin>& origins() const { return origins_; }
  void reserve(std::size_t n) {
    predicates_.reserve(n);
    origins_.reserve(n);
  }

 private:
  std::vector<syntax::Node> predicates_;
  std::vector<PredicateOrigin> origins_;
};

// ---- Reading bounds and predicates ----

// `T` of the predicate `T: Debug`; null when the predicate bounds another type.
const tokens::TokenTree* predicate_subject(const syntax::Node& predicate);
// The bounds after a TypePredicate's `:`.
std::vector<const syntax::Node*> predicate_bounds(const syntax::Node& predicate);
// `?Sized`, also written in parentheses.
bool is_maybe_sized(const syntax::Node& bound);

// Which of a list of written bounds the impl states, and in what order. "`?Sized` is dropped"
// wherever the bounded type is not a parameter declared as written: a borrowing parameter
// (whose source stands in its place, and `shade_cast` returns it by value) and every predicate
// the impl adds itself.
enum class StatedBounds {
  // A parameter's declaration, as written.
  AsWritten,
  // A borrowing parameter's declaration: all but `?Sized`, in the reverse of their written order
  // (the order the derive has always printed them in; it means nothing to the compiler).
  OfBorrowingParameter,
  // A predicate: the trait bounds alone (the compiler implies outlives bounds from the impl's own
  // types), `?Sized` among them when `keep_maybe_sized`.
  TraitBoundsOnly,
};
std::vector<syntax::Node> stated_bounds(const std::vector<const syntax::Node*>& written,
                                        StatedBounds which, bool keep_maybe_sized = false);

// ---- Building predicates ----

// Appends `: A + B` to a parameter or predicate printed from its parts; nothing for no bounds.
void append_bounds(syntax::Node& out, std::vector<syntax::Node> bounds);
// `subject: bounds`, the subject a type (parenthesized when it starts with a `for<...>` binder,
// which the predicate would read as its own).
syntax::Node type_predicate(syntax::Node subject, std::vector<syntax::Node> bounds);
// `path` as a trait bound, the path's segments the identifiers and `::` of `path` (a simple
// path such as `shadecast::ShadeCast` or `::core::marker::Copy`), the last segment with the
// generic arguments `arguments` when there are any.
syntax::Node trait_bound(const tokens::TokenStream& path, std::vector<syntax::Node> arguments);
// `'static` and other lifetimes as bounds.
syntax::Node lifetime_bound(syntax::Node lifetime);
// "A predicate that differs only in the type's lifetime is stated for every lifetime":
// `predicate` (already written with `'sc_any` in place of the type's lifetime, or with merged
// lifetimes `'sc_any_src` in place of each `'src`) under the binder of `any_lifetimes`,
// `for<'sc_any>`, joined with the binder the predicate has.
syntax::Node for_every_lifetime(syntax::Node predicate, std::vector<syntax::Node> any_lifetimes);

}  // namespace shadecast::derive
