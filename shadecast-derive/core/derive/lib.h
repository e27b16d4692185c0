// The derive `ShadeCast`.
//
// For a struct or enum it emits one `impl shadecast::ShadeCast<'sc, Source> for Type`:
// - the copy/clone impl, for a type with no lifetime parameter and no borrowing type
//   parameter: the source is the type itself, copied (or cloned when a field says `clone`);
// - the borrowing impl, for a type with one lifetime parameter, or with borrowing type
//   parameters: the source is the type with its lifetime written `'sc_inner` and each borrowing
//   parameter replaced; the result has lifetime `'sc`, and every field is copied, cloned or
//   converted through its own type's impl;
// or refuses the type with a compile error. A union aborts the derive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "derive/ident_map.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

// What one use of the derive produces: the tokens that replace it, or an abort (the derive
// panics with this message, and the compiler reports it at the derive).
struct Expansion {
  tokens::TokenStream tokens;
  std::optional<std::string> abort_message;
};

// A failure reported to the user as a compile error. The head of the emitted invocation
// carries `start`, its group and message carry `end`, so the compiler underlines from one to
// the other.
struct Error {
  std::string message;
  tokens::Span start;
  tokens::Span end;

  static Error at(tokens::Span span, std::string message);
  // From the first to the last token that `node` prints; the call site if it prints none.
  static Error over(const syntax::Node& node, std::string message);

  // Appends `::core::compile_error! { "<message>" }`, which resolves in every edition: its
  // tokens resolve at the call site, and are located at `start` (the head) and `end`.
  void append_compile_error(tokens::TokenStream& out) const;
  tokens::TokenStream to_compile_error() const;
};

// The entry: expands `#[derive(ShadeCast)]` on the item whose tokens are `input`. Tokens taken
// from the input keep their spans; generated tokens carry the call-site span.
Expansion sc_derive(const tokens::TokenStream& input);

// The generator, on a parsed DeriveInput node. Its own failures come back as compile-error
// tokens; only a union aborts.
Expansion sc_derive_impl(const syntax::Node& derive_input);

// ---- The helper attribute `#[shadecast(...)]` ----

// Whether one of `attributes` has the list form with exactly the one identifier `name` as its
// arguments, whatever the attribute's own path: `#[shadecast(clone)]`, `#[x[clone]]`.
bool has_attr(const std::vector<const syntax::Node*>& attributes, std::string_view name);

struct MayBorrowSet {
  IdentMap names;
  // Set when a `may_borrow(...)` list is malformed: the span of that attribute's `#`.
  std::optional<tokens::Span> error_span;
};

// The names listed by `may_borrow(A, B)` in the type's attributes, all such attributes together.
MayBorrowSet get_may_borrow_attr(const std::vector<const syntax::Node*>& attributes);

// The options the type carries besides `may_borrow(...)`, each in an attribute
// `#[shadecast(...)]` of its own (only one named `shadecast` counts: other derives take options
// of these names): `bound = "<predicates>"`, which the impl's where clause holds in place of
// those the fields would add, and `crate = "<path>"`, the path through which the impl names the
// trait.
struct TypeOptions {
  // Whether `bound` is given, and the predicates it lists (possibly none).
  bool has_bound = false;
  std::vector<tokens::TokenStream> bound;
  // The path `crate` gives; empty without it, when the impl names the trait through `shadecast`.
  tokens::TokenStream crate_path;
  // A value that is no string literal, does not parse as what the option takes, or an option
  // given twice: at that value.
  std::optional<Error> error;
};

TypeOptions read_type_options(const std::vector<const syntax::Node*>& attributes);

// The message for a malformed `may_borrow(...)` list.
inline constexpr std::string_view kMayBorrowMessage =
    "#[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters, "
    "like so: `#[shadecast(may_borrow(A, B, C, D)]`";
inline constexpr std::string_view kMultipleLifetimesMessage =
    "derive(ShadeCast) cannot have multiple lifetime parameters";

// ---- Field types rewritten for the borrowing impl ----
//
// Lifetimes that a `for<...>` binder inside the type declares stay as written, with their uses:
// they are no borrow of the source, and renamed they would declare the impl's own lifetime
// again.

// A Lifetime node with this text (apostrophe included) and the call-site span.
syntax::Node custom_lt(std::string_view text);
// A copy of `type` with every lifetime replaced by `lifetime`, but those of binders.
syntax::Node replace_lifetime(const syntax::Node& type, syntax::Node lifetime);
// As `replace_lifetime`, and every bare-identifier type path naming a borrowing type parameter
// replaced by a path of its replacement name (`may_borrow` is the may-borrow map).
syntax::Node replace_lifetime_and_type(const syntax::Node& type, syntax::Node lifetime,
                                       const IdentMap& may_borrow);

// A copy of `type` in which every bare `Self` type path is `the_type` (the deriving type with
// its own parameters), but for the qualified self of a projection (`<Self as Tr>::Id`).
syntax::Node self_as_the_type(const syntax::Node& type, const syntax::Node& the_type);

}  // namespace shadecast::derive
