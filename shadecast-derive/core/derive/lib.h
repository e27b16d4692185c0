// The derive `ShadeCast`.
//
// For a struct or enum it emits one `impl shadecast::ShadeCast<'sc, Source> for Type`, or
// refuses the type with a compile error; a union aborts the derive. The stages, each a file of
// this folder:
//
//   model.h        the input read once: name, options (options.def), generics and the role of
//                  each parameter, the carried where clause, the fields
//   field_plan.h   each field's form, by the first rule of field_rules.def that applies
//   renaming.h     the one renaming of types and predicates into the impl's terms
//   predicates.h   the where clause as nodes, each predicate with the rule it comes from
//   impls.h        the copy impl and the borrowing impl (impl_rules.def)
//   messages.h     every message a user can see (messages.def), and the sink they go to
//
// The expansion tool's `--explain` (tools/shadecast-expand/explain.h) prints the rules behind
// one expansion from the same tables.
#pragma once

#include <optional>
#include <string>

#include "derive/messages.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

// What one use of the derive produces: the tokens that replace it, or an abort (the derive
// panics with this message, and the compiler reports it at the derive).
struct Expansion {
  tokens::TokenStream tokens;
  std::optional<std::string> abort_message;
};

// The entry: expands `#[derive(ShadeCast)]` on the item whose tokens are `input`. Tokens taken
// from the input keep their spans; generated tokens carry the call-site span.
Expansion sc_derive(const tokens::TokenStream& input);

// The generator, on a parsed DeriveInput node. Its own failures come back as compile-error
// tokens; only a union aborts.
Expansion sc_derive_impl(const syntax::Node& derive_input);

}  // namespace shadecast::derive
