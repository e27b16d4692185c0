// Finding the structs, enums and unions in the token trees of a Rust source file.
//
// Items are found at the top level and nested in inline module, impl and trait bodies,
// function bodies and blocks. The bodies of `macro_rules!` definitions and of other macro
// invocations, and the contents of attributes, are skipped: what they hold is not an item
// until the macro runs. `union` counts only where it is the weak keyword, followed by the
// item's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tokens/keywords.h"
#include "tokens/token.h"

namespace shadecast::items {

enum class ItemKind : std::uint8_t { Struct, Enum, Union };

// One item found. Its tokens are `(*stream)[begin, end)`: outer attributes (doc comments
// included, as `#[doc = ...]`), visibility, keyword, name, generics, where clause, body and the
// closing `;` if any. `stream` points into the scanned tree and lives as long as it does.
struct FoundItem {
  ItemKind kind = ItemKind::Struct;
  const tokens::TokenStream* stream = nullptr;
  std::size_t begin = 0;
  std::size_t keyword = 0;  // the `struct`, `enum` or `union`
  std::size_t end = 0;
  std::string name;                  // as written: `r#` included for a raw identifier
  std::vector<std::string> modules;  // the inline modules it is in, outermost first

  // A copy of the item's tokens.
  tokens::TokenStream tokens() const;
  // The name behind its module path: `outer::inner::Name`.
  std::string path() const;
  const tokens::TokenTree& keyword_token() const { return (*stream)[keyword]; }
};

// Every struct, enum and union in `source`, in source order (an item nested in another's
// body, e.g. in an enum discriminant's block, is not looked for). The edition decides which
// words are keywords: in edition 2015 `try!(...)` is a macro invocation, whose body is skipped.
std::vector<FoundItem> find_items(const tokens::TokenStream& source,
                                  tokens::Edition edition = tokens::Edition::k2021);

}  // namespace shadecast::items
