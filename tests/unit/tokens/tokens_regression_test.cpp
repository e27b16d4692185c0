// Regression cases from the sanitizer runs and fuzzing of the token layer.
#include <gtest/gtest.h>

#include <string>

#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/token.h"
#include "tokens/wire.h"

namespace shadecast::tokens {
namespace {

// Freeing and comparing nested groups recursed once per level: the 4096 levels the lexer and
// the wire decoder accept overflowed the stack under AddressSanitizer. Far deeper nesting than
// any stack holds must free and compare too.
TEST(TokensRegression, DeepNestingFreesAndComparesWithoutRecursion) {
  constexpr int kDepth = 200000;
  auto nest = [](char ch) {
    TokenStream stream;
    stream.push_back(TokenTree::punct(ch, Spacing::Alone));
    for (int i = 0; i < kDepth; ++i) {
      TokenStream outer;
      outer.push_back(TokenTree::group(Delimiter::Bracket, std::move(stream)));
      stream = std::move(outer);
    }
    return stream;
  };
  TokenStream a = nest('+');
  TokenStream copy = a;  // shares the storage: freeing one must leave the other whole
  EXPECT_TRUE(same_tokens(a, copy));
  EXPECT_FALSE(same_tokens(a, nest('-')));
  a = TokenStream();
  const TokenTree* innermost = &copy[0];
  for (int i = 1; i < kDepth; ++i) innermost = &innermost->stream[0];
  EXPECT_TRUE(innermost->stream[0].is_punct('+'));
}

// The deepest input the lexer takes goes through the wire form and back, and is freed, in any
// build (the sanitizer build has the largest stack frames).
TEST(TokensRegression, DeepestLexedInputRoundTripsThroughTheWire) {
  Lexed lexed = lex(std::string(4096, '{') + std::string(4096, '}'));
  ASSERT_FALSE(lexed.error);
  WireDecodeResult decoded = decode_wire(encode_wire(lexed.tokens));
  ASSERT_FALSE(decoded.error) << *decoded.error;
  EXPECT_TRUE(same_tokens(lexed.tokens, decoded.tokens, true));
}

// Canonical text that starts with `#!` is not a shebang line once it is inside a text; the
// lexer keeps a `#!` that is not at the very start.
TEST(TokensRegression, HashBangAfterBlanksIsTokens) {
  Lexed lexed = lex("\t\n\t#!");
  ASSERT_FALSE(lexed.error);
  EXPECT_EQ(to_canonical_text(lexed.tokens), "#!");
  EXPECT_TRUE(lex("#!").tokens.empty());
}

// A literal record holding a comment was lexed as a doc comment without the checks that come
// before one: `/**/` and `//` computed a negative length and threw out of the wire decoder. The
// decoder now takes a literal's text as it is; the lexer's classification still says no.
TEST(TokensRegression, CommentIsNoLiteral) {
  for (std::string text : {"//", "/**/", "/*", "///", "//!", "/**x*/", "/*!*/", "/", "/1"}) {
    EXPECT_FALSE(classify_literal(text).has_value()) << text;
    WireRecord literal{wire_tag::kLiteral, 0, 0, 0, 0, static_cast<std::uint32_t>(text.size())};
    WireDecodeResult decoded = decode_wire(&literal, 1, text);
    ASSERT_FALSE(decoded.error) << text;
    EXPECT_EQ(decoded.tokens[0].text.view(), text);
  }
}

}  // namespace
}  // namespace shadecast::tokens
