// Which parameters a field type mentions, and whether it may hold a borrow.
#pragma once

#include <cstddef>
#include <vector>

#include "derive/ident_map.h"
#include "syntax/node.h"

namespace shadecast::derive {

struct TypeParameterUse {
  // The type names a type parameter (a key of the map) as a bare-identifier type path.
  bool mentions_type_param = false;
  // The type holds a lifetime other than `'static` and other than one a `for<...>` binder inside
  // the type declares, or names a borrowing type parameter (a key whose entry carries a
  // replacement name).
  bool mentions_borrow = false;
  // The type names a borrowing type parameter.
  bool mentions_borrowing_param = false;
  // How many lifetimes of any kind (`'static` and those of binders included) and trait objects
  // (`dyn Tr`) the type holds.
  std::size_t lifetimes_and_trait_objects = 0;
  // The type names the deriving type itself: a one-segment type path of its name, with or
  // without arguments (`Expr<'a, T>` inside `Expr`).
  bool names_the_type = false;
  // The type holds a bare `Self` type path other than the qualified self of a projection.
  bool names_self = false;
  // A lifetime that a `for<...>` binder inside the type declares under a name the impl declares
  // itself (`'sc`, `'sc_inner`, `'sc_any`, and with merged lifetimes `'sc_inner_<name>` and
  // `'sc_any_<name>`); null when there is none.
  const syntax::Node* binder_named_like_ours = nullptr;
};

// Walks the whole of `type` (nothing inside macro invocations) and reports what it mentions;
// `may_borrow` is the may-borrow map, `type_name` the deriving type's name (null: not asked),
// `merged_lifetimes` the names of the type's lifetimes when the impl merges them (null when it
// does not). No argument changes.
TypeParameterUse check_type_for_parameters(
    const syntax::Node& type, const IdentMap& may_borrow,
    const tokens::TokenTree* type_name = nullptr,
    const std::vector<const tokens::TokenTree*>* merged_lifetimes = nullptr);

// The type parameters that `type` names, with their entries of `may_borrow`, in order of first
// appearance.
IdentMap type_parameters_named(const syntax::Node& type, const IdentMap& may_borrow);

// The lifetimes that `for<...>` binders declare around the node a walk is at. The binder of a
// function pointer, a trait bound, a where-clause predicate or a closure covers the rest of
// that node. A walk calls `declare` at each BoundLifetimes node, notes `depth()` before it walks
// into a node of those four kinds, and `leave`s back to that depth after it.
class BinderScope {
 public:
  std::size_t depth() const { return names_.size(); }
  void declare(const syntax::Node& bound_lifetimes);
  void leave(std::size_t depth) {
    while (names_.size() > depth) names_.pop_back();
  }
  // Whether `lifetime` is one of the lifetimes declared around it.
  bool binds(const syntax::Node& lifetime) const;
  // Whether a binder inside a node of this kind covers the rest of that node: a function
  // pointer, a trait bound, a where-clause predicate or a closure.
  static bool is_scope(syntax::NodeKind kind) {
    return kind == syntax::NodeKind::TypeFnPtr || kind == syntax::NodeKind::TraitBound ||
           kind == syntax::NodeKind::TypePredicate || kind == syntax::NodeKind::ExprClosure;
  }

 private:
  // The Lifetime nodes the binders declare.
  std::vector<const syntax::Node*> names_;
};

// Whether a lifetime's name is one the impl declares itself: `sc`, `sc_inner`, or `sc_any` of
// its where clause; and with `merged_lifetimes`, `sc_inner_<name>` and `sc_any_<name>` for each.
bool is_generated_lifetime_name(
    const syntax::Node& lifetime,
    const std::vector<const tokens::TokenTree*>* merged_lifetimes = nullptr);

// Whether the lifetime `name` is written anywhere in `node`, binders' and `'static` included.
bool names_lifetime(const syntax::Node& node, const tokens::TokenText& name);

}  // namespace shadecast::derive
