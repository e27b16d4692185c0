// The derive's model of one input, read once: the type's name, options and variants, its
// generic parameters each with its role, the where-clause predicates the impl carries, and each
// field with its options. Every later stage (the plan, the renaming, the impls) reads the model
// and never the input's attributes or generics again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "derive/ident_map.h"
#include "derive/impl_rules.h"
#include "derive/messages.h"
#include "derive/options.h"
#include "structure/structure.h"
#include "syntax/derive_input.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

// One generic parameter of the type.
struct GenericParam {
  const syntax::Node* node;       // the LifetimeParam, TypeParam or ConstParam as written
  const tokens::TokenTree* name;  // `a` of `'a`, `T`, `N`
  // For a type parameter, the rule that gave it its role (PlainParameter, or one of the rules
  // by which it borrows); for a lifetime or const parameter, none.
  std::optional<ImplRule> role;
  // For a borrowing type parameter, the parameter that takes its place in the source type:
  // `SCParamC` and its name, with the span of its name.
  std::optional<tokens::TokenTree> replacement;

  bool is(syntax::NodeKind kind) const { return node->is(kind); }
};

// One field of one variant, with its options.
struct FieldModel {
  const structure::Binding* binding;
  const syntax::Node* declared_type;
  bool clone;  // marked `#[shadecast(clone)]`
  // Where the explanation names it: the field's name, or its position in a tuple variant.
  const structure::VariantInfo* variant;
};

struct Model {
  const syntax::Node* input;
  const tokens::TokenTree* name;
  structure::Structure structure;
  // The type's own options.
  Options options;

  // In declaration order.
  std::vector<GenericParam> params;
  // The names of the type's lifetime parameters, in order: one at most, or several that the
  // `merge_lifetimes` option merges.
  std::vector<const tokens::TokenTree*> lifetimes;
  // With `merge_lifetimes`, the where clause's bounds between lifetimes (`'b: 'a`), which the
  // impl states in the source's terms.
  std::vector<const syntax::Node*> lifetime_predicates;
  // The names of the type and const parameters, in order: the type's arguments, lifetimes left
  // out; and the same with each borrowing parameter's replacement in its place.
  std::vector<tokens::TokenTree> arguments;
  std::vector<tokens::TokenTree> source_arguments;
  // Every type parameter's name, with its replacement name when it borrows.
  IdentMap may_borrow;
  // The where clause's predicates that the impl carries (trait bounds on types), as nodes.
  std::vector<syntax::Node> carried;
  // Each variant's fields, in the order of `structure.variants`.
  std::vector<std::vector<FieldModel>> fields;
  // The type or one of its variants is `#[deprecated]`.
  bool deprecated = false;

  // The rule that decides the impl's shape: CopyImpl, CloneImpl, BorrowingImpl or
  // MergeLifetimes (the borrowing impl of several lifetimes).
  ImplRule shape = ImplRule::CopyImpl;
  // Whether that shape is the borrowing impl, of one lifetime or several.
  bool borrows() const {
    return shape == ImplRule::BorrowingImpl || shape == ImplRule::MergeLifetimes;
  }

  // Whether the impl merges several lifetimes into `'sc`, each with a lifetime of its own in
  // the source; and then their names, which the impl's own names are made of.
  bool merges_lifetimes() const { return lifetimes.size() > 1; }
  const std::vector<const tokens::TokenTree*>* merged_lifetimes() const {
    return merges_lifetimes() ? &lifetimes : nullptr;
  }

  // `Expr<'a, T>`: the type with its own parameters, for which `Self` stands. Made when first
  // asked for: most types never write `Self`.
  const syntax::Node& the_type() const;

 private:
  mutable std::optional<syntax::Node> the_type_;
};

// `name`, or the position of a tuple field; `Variant::name` in an enum: how messages and the
// explanation name a field.
std::string field_label(const FieldModel& field);

// Whether `found` holds for one of what the impl prints of the type's own bounds: each bound of
// a type parameter, then each carried where-clause predicate. Stops at the first.
template <typename Found>
bool any_stated_bound(const Model& model, Found found) {
  for (const GenericParam& param : model.params) {
    if (!param.is(syntax::NodeKind::TypeParam)) continue;
    for (const syntax::Node* bound : syntax::bounds_of(*param.node)) {
      if (found(*bound)) return true;
    }
  }
  for (const syntax::Node& predicate : model.carried) {
    if (found(predicate)) return true;
  }
  return false;
}

// Reads `input`, a DeriveInput node that must outlive the model. A fault of the input is
// reported to `diagnostics`, and the model is then not to be used.
Model read_model(const syntax::Node& input, Diagnostics& diagnostics);

}  // namespace shadecast::derive
