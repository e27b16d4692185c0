#include "item_finder.h"

#include <utility>

#include "tokens/lexer.h"

namespace shadecast::items {

using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

std::string written_name(const TokenTree& ident) {
  return ident.raw ? "r#" + ident.text : ident.text.str();
}

// Whether the keyword at `k` starts a struct, enum or union, and which.
bool item_keyword(const TokenStream& s, std::size_t k, tokens::Edition edition, ItemKind& kind) {
  const TokenTree& t = s[k];
  if (t.is_ident("struct") || t.is_ident("enum")) {
    kind = t.text == "struct" ? ItemKind::Struct : ItemKind::Enum;
    return k + 1 < s.size() && s[k + 1].is_ident();
  }
  if (t.is_ident("union")) {
    // The weak keyword: followed by the name, and not itself a name (`fn union`, `.union`).
    if (k + 1 >= s.size() || !s[k + 1].is_ident() ||
        (!s[k + 1].raw && tokens::is_keyword(s[k + 1].text, edition))) {
      return false;
    }
    kind = ItemKind::Union;
    return !(k > 0 && (s[k - 1].is_ident("fn") || s[k - 1].is_punct('.')));
  }
  return false;
}

// The first index of the item whose keyword is at `k`: back over a visibility and outer
// attributes.
std::size_t item_start(const TokenStream& s, std::size_t k) {
  std::size_t j = k;
  if (j >= 2 && s[j - 1].is_group(Delimiter::Parenthesis) && s[j - 2].is_ident("pub")) {
    j -= 2;
  } else if (j >= 1 && s[j - 1].is_ident("pub")) {
    j -= 1;
  }
  while (j >= 2 && s[j - 1].is_group(Delimiter::Bracket) && s[j - 2].is_punct('#')) j -= 2;
  return j;
}

// One past the last index of the item whose keyword is at `k`: through the first brace group
// outside generic brackets, or the first `;` outside them.
std::size_t item_end(const TokenStream& s, std::size_t k) {
  int angle = 0;
  for (std::size_t i = k + 2; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (t.is_punct('<')) {
      ++angle;
    } else if (t.is_punct('>')) {
      bool arrow = s[i - 1].is_punct('-') && s[i - 1].spacing == Spacing::Joint;
      if (!arrow && angle > 0) --angle;
    } else if (angle == 0 && (t.is_group(Delimiter::Brace) || t.is_punct(';'))) {
      return i + 1;
    }
  }
  return s.size();
}

// Walks one token stream: records the items in it and goes on into every group that is not a
// macro body or an attribute. `modules` is the path of inline modules the stream is in.
void scan(const TokenStream& s, tokens::Edition edition, std::vector<std::string>& modules,
          std::vector<FoundItem>& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    const TokenTree& t = s[i];
    // `macro_rules! name { ... }`
    if (t.is_ident("macro_rules") && i + 2 < s.size() && s[i + 1].is_punct('!') &&
        s[i + 2].is_ident()) {
      i += 3;
      if (i < s.size() && s[i].is_group()) ++i;
      continue;
    }
    // `macro name(...) { ... }`, `macro name { ... }`
    if (t.is_ident("macro") && i + 1 < s.size() && s[i + 1].is_ident()) {
      i += 2;
      if (i < s.size() && s[i].is_group(Delimiter::Parenthesis)) ++i;
      if (i < s.size() && s[i].is_group(Delimiter::Brace)) ++i;
      continue;
    }
    // `path!(...)`, `path![...]`, `path! { ... }`
    if (t.is_ident() && (t.raw || !tokens::is_keyword(t.text, edition)) && i + 2 < s.size() &&
        s[i + 1].is_punct('!') && s[i + 2].is_group()) {
      i += 3;
      continue;
    }
    // `#[...]`, `#![...]`
    if (t.is_punct('#')) {
      std::size_t j = i + 1;
      if (j < s.size() && s[j].is_punct('!')) ++j;
      if (j < s.size() && s[j].is_group(Delimiter::Bracket)) {
        i = j + 1;
        continue;
      }
    }
    // `mod name { ... }`
    if (t.is_ident("mod") && i + 2 < s.size() && s[i + 1].is_ident() &&
        s[i + 2].is_group(Delimiter::Brace)) {
      modules.push_back(written_name(s[i + 1]));
      scan(s[i + 2].stream, edition, modules, out);
      modules.pop_back();
      i += 3;
      continue;
    }
    ItemKind kind = ItemKind::Struct;
    if (t.is_ident() && item_keyword(s, i, edition, kind)) {
      FoundItem item;
      item.kind = kind;
      item.stream = &s;
      item.begin = item_start(s, i);
      item.keyword = i;
      item.end = item_end(s, i);
      item.name = written_name(s[i + 1]);
      item.modules = modules;
      i = item.end;
      out.push_back(std::move(item));
      continue;
    }
    if (t.is_group()) scan(t.stream, edition, modules, out);
    ++i;
  }
}

}  // namespace

TokenStream FoundItem::tokens() const {
  TokenStream item;
  item.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) item.push_back((*stream)[i]);
  return item;
}

std::string FoundItem::path() const {
  std::string path;
  for (const std::string& m : modules) path += m + "::";
  return path + name;
}

std::vector<FoundItem> find_items(const TokenStream& source, tokens::Edition edition) {
  std::vector<FoundItem> out;
  std::vector<std::string> modules;
  scan(source, edition, modules, out);
  return out;
}

}  // namespace shadecast::items
