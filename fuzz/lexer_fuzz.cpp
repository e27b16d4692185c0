// Fuzz target: the lexer, bytes in.
//
// Every input either fails with an error at a place inside the text, or gives tokens that the
// compiler's constructors accept, whose spans all have positions, that the wire form carries
// unchanged, and whose canonical text lexes back into the same tokens. Lexing with one fixed
// span gives the same tokens.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "properties.h"

using namespace shadecast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  tokens::Lexed lexed = tokens::lex(source);
  tokens::Lexed fixed = tokens::lex_with_span(source, tokens::Span::call_site());
  fuzz::check(lexed.error.has_value() == fixed.error.has_value(),
              "lex and lex_with_span disagree on whether the text lexes");
  if (lexed.error) {
    fuzz::check(lexed.tokens.empty(), "tokens kept after a lex error");
    fuzz::check(lexed.error->position.offset <= size, "lex error past the end of the text");
    fuzz::check(fixed.error->message == lexed.error->message,
                "lex and lex_with_span report different errors");
    return 0;
  }
  fuzz::check(tokens::same_tokens(lexed.tokens, fixed.tokens),
              "lex and lex_with_span give different tokens");
  fuzz::check_compiler_accepts(lexed.tokens, false);
  fuzz::check_spans(lexed.tokens, lexed.source_map.size());
  fuzz::for_each_tree(lexed.tokens, [&](const tokens::TokenStream& s, std::size_t i) {
    fuzz::check(s[i].span.index != 0, "lexed token without a position of its own");
    fuzz::check(lexed.source_map.position(s[i].span).offset < size,
                "lexed token placed past the end of the text");
  });
  fuzz::check_wire_round_trip(lexed.tokens);
  fuzz::check_canonical_round_trip(lexed.tokens);
  return 0;
}
