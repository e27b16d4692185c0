// Helpers for tests of the derive: expand source text and show the result as canonical text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "derive/lib.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::derive::testing {

// The canonical text of the derive's output for `source`, or "abort: <message>".
inline std::string expand(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Expansion expansion = sc_derive(lexed.tokens);
  if (expansion.abort_message) return "abort: " + *expansion.abort_message;
  return tokens::to_canonical_text(expansion.tokens);
}

// The part of `text` between `begin` and the last occurrence of `end` after it, without the
// blanks around it.
inline std::string between(const std::string& text, std::string_view begin, std::string_view end) {
  std::size_t b = text.find(begin);
  if (b == std::string::npos) return "<no `" + std::string(begin) + "` in: " + text + ">";
  b += begin.size();
  std::size_t e = text.rfind(end);
  if (e == std::string::npos || e < b) return "<no `" + std::string(end) + "` in: " + text + ">";
  std::string inner = text.substr(b, e - b);
  std::size_t first = inner.find_first_not_of(' ');
  std::size_t last = inner.find_last_not_of(' ');
  return first == std::string::npos ? "" : inner.substr(first, last - first + 1);
}

// Of a borrowing impl: the match arms, and the where clause's predicates.
inline std::string arms_of(std::string_view source) {
  return between(expand(source), "match * this {", "} } }");
}
inline std::string predicates_of(std::string_view source) {
  return between(expand(source), " where", "{ fn shade_cast");
}

// Of `struct S<'a, T, #[shadecast(may_borrow)] B>(<field type> , PhantomData<(T, B)>)`: the
// first field's expression in the arm, and the where clause's predicates before the second
// field's. (The blank before the comma keeps a `>` that ends the field type alone, as it would
// be in isolation.)
struct FieldOutput {
  std::string conversion;
  std::string predicates;
};

inline FieldOutput convert_field(std::string_view field_type) {
  std::string source = "struct S<'a, T, #[shadecast(may_borrow)] B>(" + std::string(field_type) +
                       " , PhantomData<(T, B)>);";
  return {between(arms_of(source), "=> { S (", ", < PhantomData"),
          between(" " + predicates_of(source), " ", "PhantomData < ( T , B ) > :")};
}

struct ConversionCase {
  const char* field_type;
  const char* conversion;  // the field's expression in the arm
  const char* predicates;  // the where clause's predicates
};

inline void expect_conversion(const ConversionCase& c) {
  FieldOutput out = convert_field(c.field_type);
  EXPECT_EQ(out.conversion, c.conversion) << c.field_type;
  EXPECT_EQ(out.predicates, c.predicates) << c.field_type;
}

// Where a refusal points: the compile error's head carries the start span, its group and
// message the end span.
struct Located {
  tokens::Position head;
  tokens::Position message;
};

inline Located locate_error(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  Expansion e = sc_derive(lexed.tokens);
  EXPECT_FALSE(e.abort_message);
  EXPECT_EQ(e.tokens.size(), 8u) << tokens::to_canonical_text(e.tokens);
  if (e.tokens.size() != 8) return {};
  return {lexed.source_map.position(e.tokens[0].span),
          lexed.source_map.position(e.tokens[7].stream[0].span)};
}

}  // namespace shadecast::derive::testing
