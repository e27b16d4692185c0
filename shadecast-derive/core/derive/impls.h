// The two impls the derive writes, each from the model of its input.
//
// - The copy impl (CopyImpl, CloneImpl of impl_rules.def): the source is the type itself,
//   copied or cloned whole.
// - The borrowing impl (BorrowingImpl): from `&'sc Type<'sc_inner, replacements>` to
//   `Type<'sc, ...>`, variant by variant, each field in the form its plan gives.
//
// Either can say how it was made, for `shadecast-expand --explain`: which rule gave each field
// its form, and where each predicate of the where clause comes from.
#pragma once

#include <vector>

#include "derive/field_rules.h"
#include "derive/messages.h"
#include "derive/model.h"
#include "derive/predicates.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

// How an impl was made.
struct ImplTrace {
  struct Field {
    const FieldModel* field;
    FieldRule rule;
  };
  // The borrowing impl's fields, in the order of the arms.
  std::vector<Field> fields;
  // The impl's where clause, each predicate with its origin.
  WhereClause where;
};

tokens::TokenStream copy_impl(const Model& model, ImplTrace* trace = nullptr);
// A field that cannot be converted is reported to `diagnostics`; the output is then not to be
// used.
tokens::TokenStream borrowing_impl(const Model& model, Diagnostics& diagnostics,
                                   ImplTrace* trace = nullptr);

// ---- Parts both impls write ----

// The path through which the impl names the trait crate: `shadecast`, unless the `crate`
// option gives another. (`shadecast` names the trait crate wherever the derive's user depends
// on it under its own name.)
tokens::TokenStream trait_crate_path(const Model& model);
// `<crate>::ShadeCast`.
tokens::TokenStream trait_path(const Model& model);

// A type or const parameter as the impl declares it, printed from its parts: its attributes but
// the helper attribute, its name, and `:` with its bounds joined by `+` when it has any (`T:
// Clone +` prints `T: Clone`, `U:` prints `U`); never its default. A borrowing parameter keeps
// its bounds as `StatedBounds::OfBorrowingParameter` says.
syntax::Node declared_param(const GenericParam& param);

}  // namespace shadecast::derive
