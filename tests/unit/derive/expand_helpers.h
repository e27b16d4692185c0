// Helpers for tests of the derive: expand source text and show the result as canonical text.
#pragma once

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

}  // namespace shadecast::derive::testing
