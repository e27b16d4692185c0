#include "derive_input.h"

#include <string_view>
#include <vector>

namespace shadecast::expand {

using tokens::Delimiter;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// The indices of the `#` of the outer attributes at the head of `item`.
std::vector<std::size_t> leading_attributes(const TokenStream& item) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 1 < item.size(); i += 2) {
    if (!item[i].is_punct('#') || !item[i + 1].is_group(Delimiter::Bracket)) break;
    at.push_back(i);
  }
  return at;
}

// The list of `name(...)` when `meta` (an attribute's content, or a part of a `cfg_attr`) is
// exactly that; null otherwise.
const TokenStream* list_of(const TokenStream& meta, std::size_t begin, std::size_t end,
                           std::string_view name) {
  if (end - begin != 2 || !meta[begin].is_ident(name)) return nullptr;
  if (!meta[begin + 1].is_group(Delimiter::Parenthesis)) return nullptr;
  return &meta[begin + 1].stream;
}

// Whether the comma-separated paths of a derive list hold one that ends in `ShadeCast`.
bool names_shadecast(const TokenStream& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool last_of_path = i + 1 == list.size() || list[i + 1].is_punct(',');
    // `r#ShadeCast` is the same name.
    if (last_of_path && list[i].is_ident() && list[i].text == "ShadeCast") return true;
  }
  return false;
}

// Whether the attribute content `meta` is `derive(...)` naming ShadeCast.
bool derives_shadecast(const TokenStream& meta) {
  const TokenStream* list = list_of(meta, 0, meta.size(), "derive");
  return list && names_shadecast(*list);
}

// Whether the arguments of a `cfg_attr(predicate, attributes...)` hold a derive naming ShadeCast,
// among its attributes or those of a nested `cfg_attr`.
bool cfg_attr_derives_shadecast(const TokenStream& parts) {
  std::size_t begin = 0;
  bool predicate = true;
  for (std::size_t i = 0; i <= parts.size(); ++i) {
    if (i < parts.size() && !parts[i].is_punct(',')) continue;
    if (!predicate) {
      const TokenStream* derive = list_of(parts, begin, i, "derive");
      if (derive && names_shadecast(*derive)) return true;
      const TokenStream* nested = list_of(parts, begin, i, "cfg_attr");
      if (nested && cfg_attr_derives_shadecast(*nested)) return true;
    }
    predicate = false;
    begin = i + 1;
  }
  return false;
}

bool is_derive(const TokenStream& meta) {
  return list_of(meta, 0, meta.size(), "derive") != nullptr;
}

}  // namespace

DeriveUse find_derive_use(const TokenStream& item) {
  DeriveUse use;
  for (std::size_t at : leading_attributes(item)) {
    const TokenStream& meta = item[at + 1].stream;
    if (derives_shadecast(meta)) {
      use.attribute = at;
      use.only_under_cfg_attr = false;
      return use;
    }
    const TokenStream* cfg_attr = list_of(meta, 0, meta.size(), "cfg_attr");
    if (cfg_attr && cfg_attr_derives_shadecast(*cfg_attr)) use.only_under_cfg_attr = true;
  }
  return use;
}

TokenStream derive_input(const TokenStream& item) {
  std::vector<std::size_t> attributes = leading_attributes(item);
  std::optional<std::size_t> cut = find_derive_use(item).attribute;
  if (!cut) {
    for (std::size_t at : attributes) {
      if (is_derive(item[at + 1].stream)) cut = at;
    }
  }
  TokenStream input;
  input.reserve(item.size());
  std::size_t i = 0;
  for (std::size_t at : attributes) {
    if (!(cut && at <= *cut && is_derive(item[at + 1].stream))) {
      input.push_back(item[at]);
      input.push_back(item[at + 1]);
    }
    i = at + 2;
  }
  for (; i < item.size(); ++i) input.push_back(item[i]);
  return input;
}

}  // namespace shadecast::expand
