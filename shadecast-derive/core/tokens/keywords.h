// Rust's keywords and editions, from one table (keywords.def), and the rules that read it: which
// identifiers are keywords, which can be written raw, which can name things.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tokens/token.h"

namespace shadecast::tokens {

// The editions of Rust. A later edition may reserve more keywords and lex some text otherwise.
enum class Edition : std::uint8_t { k2015, k2018, k2021, k2024 };

// The edition of that year ("2015", "2018", "2021", "2024"); nothing for any other text.
std::optional<Edition> edition_named(std::string_view year);

struct Keyword {
  enum Use : std::uint8_t {
    Strict,    // has a meaning in the grammar
    Reserved,  // means nothing yet, but cannot name anything
  };
  enum Flags : std::uint8_t {
    kPathSegment = 1,  // `self`, `Self`, `super`, `crate`
    kNoRaw = 2,        // cannot be written raw
    kStartsExpr = 4,   // can start an expression
  };

  std::string_view spelling;
  Use use;
  Edition since;  // the first edition in which it is a keyword
  std::uint8_t flags;

  bool path_segment() const { return (flags & kPathSegment) != 0; }
  bool can_be_raw() const { return (flags & kNoRaw) == 0; }
  bool starts_expr() const { return (flags & kStartsExpr) != 0; }
};

// The keyword spelled `word`, in whichever edition it became one; null for any other word.
const Keyword* find_keyword(std::string_view word);

// Whether `word` is a strict or reserved keyword in `edition` (the weak keywords `union`,
// `macro_rules`, `raw`, `safe` are not).
bool is_keyword(std::string_view word, Edition edition = Edition::k2021);

// Whether `name` can be written raw, `r#name`: not `_` nor a path-segment keyword.
bool can_be_raw(std::string_view name);

// Whether `t` is an identifier that can name a type, field, binding or method: a raw
// identifier, or one that is neither a keyword of edition 2015 nor `_` (which lexes as an
// identifier but names nothing). The words that later editions reserved (`async`, `await`,
// `dyn`, `try`, `gen`) are names: code of those editions writes them raw where they name
// something, so they come as plain identifiers only from code in which they are names. Where
// such a word has a meaning, the parser looks for that first (`async {`, `dyn Trait`).
bool is_name(const TokenTree& t);

// Whether `t` can be a path segment: a name, or `self`, `Self`, `super`, `crate`.
bool is_path_segment(const TokenTree& t);

}  // namespace shadecast::tokens
