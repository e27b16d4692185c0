// What the compiler hands to `#[derive(ShadeCast)]`, rebuilt from an item's source tokens.
//
// The compiler expands an item's derive attributes in order, so when it comes to the one that
// names ShadeCast, that attribute and every derive attribute before it are gone; the derive
// attributes after it, and all other attributes (doc comments as `#[doc = "..."]`), stay where
// they were written. The compiler also evaluates `cfg` and `cfg_attr` first: it drops what a
// false `cfg` removes and replaces each `cfg_attr` by the attributes it yields. This code does
// not evaluate them: `cfg` and `cfg_attr` attributes reach the derive as written, and a derive
// named only inside a `cfg_attr` is not seen as one.
#pragma once

#include <cstddef>
#include <optional>

#include "tokens/token.h"

namespace shadecast::expand {

// Where the outer attributes of an item name the derive.
struct DeriveUse {
  // The index of the `#` of the first `#[derive(...)]` attribute that names ShadeCast.
  std::optional<std::size_t> attribute;
  // Set when no derive attribute names it but a `cfg_attr` attribute's derive does.
  bool only_under_cfg_attr = false;
};

// Reads the outer attributes at the head of `item` (an item's tokens from its first attribute).
// A derive names ShadeCast when one of the paths in its list ends in `ShadeCast`
// (`ShadeCast`, `shadecast::ShadeCast`).
DeriveUse find_derive_use(const tokens::TokenStream& item);

// The tokens the compiler hands to the derive for `item`: without the derive attributes up to
// and including the first one that names ShadeCast, or without all of them when none does (as if
// the last one named it).
tokens::TokenStream derive_input(const tokens::TokenStream& item);

}  // namespace shadecast::expand
