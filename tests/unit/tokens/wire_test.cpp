#include "tokens/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::tokens {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little builders for hand-made buffers.
void u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes text_record(std::uint8_t tag, std::string_view text, std::uint32_t span = 0) {
  Bytes b{tag};
  u32(b, span);
  u32(b, static_cast<std::uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}
Bytes punct(std::uint8_t ch, std::uint8_t spacing) {
  Bytes b{2};
  u32(b, 0);
  b.push_back(ch);
  b.push_back(spacing);
  return b;
}
Bytes open(std::uint8_t delimiter, std::uint32_t span = 0) {
  Bytes b{4};
  u32(b, span);
  b.push_back(delimiter);
  return b;
}
const Bytes kClose{5};
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
WireDecodeResult decode(const Bytes& b) { return decode_wire(b.data(), b.size()); }

TEST(Wire, RoundTripKeepsTreesAndSpans) {
  const char* sources[] = {
      "impl<'a> r#type::X for [u8; 3] { fn f(&self) -> Self { *self } }",
      "#[doc = \"x\"] /// y\nstruct S(u8, b'a', 1.5e3f32, r#\"raw\"#, c\"c\", cr\"c\");",
      "",
      "(((())))",
  };
  for (const char* source : sources) {
    Lexed lexed = lex(source);
    ASSERT_FALSE(lexed.error.has_value()) << source;
    Bytes bytes = encode_wire(lexed.tokens);
    WireDecodeResult decoded = decode(bytes);
    ASSERT_FALSE(decoded.error.has_value()) << source << ": " << *decoded.error;
    EXPECT_TRUE(same_tokens(decoded.tokens, lexed.tokens, true)) << source;
    EXPECT_EQ(encode_wire(decoded.tokens), bytes) << source;
  }
}

TEST(Wire, EncodesTheDocumentedRecords) {
  TokenStream inner;
  inner.push_back(TokenTree::ident("a", Span{2}));
  TokenStream s;
  s.push_back(TokenTree::group(Delimiter::None, inner, Span{1}));
  s.push_back(TokenTree::ident("fn", Span{3}, true));
  s.push_back(TokenTree::punct('\'', Spacing::Joint, Span{4}));
  s.push_back(TokenTree::literal(LiteralKind::Integer, "7", Span{0x01020304}));
  const Bytes expected = cat({open(3, 1),
                              text_record(0, "a", 2),
                              kClose,
                              text_record(1, "fn", 3),
                              {2, 4, 0, 0, 0, '\'', 1},
                              {3, 4, 3, 2, 1, 1, 0, 0, 0, '7'}});
  EXPECT_EQ(encode_wire(s), expected);
}

// What the compiler hands over that our own lexer never makes: the compiler has checked every
// identifier and literal by its own rules, so the decoder takes them as they are.
TEST(Wire, AcceptsCompilerOnlyTokens) {
  WireDecodeResult r =
      decode(cat({text_record(0, "$crate"), text_record(0, "_"), text_record(3, "-1"),
                  text_record(3, "-2.5f32"), text_record(1, "true")}));
  ASSERT_FALSE(r.error.has_value()) << *r.error;
  EXPECT_EQ(to_canonical_text(r.tokens), "$crate _ -1 -2.5f32 r#true");
  EXPECT_EQ(r.tokens[3].literal_kind, LiteralKind::Float);

  struct Case {
    std::uint8_t tag;
    const char* text;
    LiteralKind kind = LiteralKind::Integer;  // for a literal
  };
  const Case cases[] = {
      // Identifiers of a Unicode newer than the lexer's tables (16.0: Todhri, Garay; 15.1).
      {0, "X\U000105C0"},
      {0, "\U00010D50a"},
      {1, "\U0002EBF0"},
      // Literals that the compiler refused and reported itself, which it hands over all the same.
      {3, "0x1.5", LiteralKind::Float},
      {3, "0b102", LiteralKind::Integer},
      {3, "0o8e1", LiteralKind::Float},
      {3, "1e", LiteralKind::Float},
      {3, "\"\\q\"", LiteralKind::Str},
      {3, "'ab'", LiteralKind::Char},
      {3, "b'\\u{1}'", LiteralKind::Byte},
      {3, "c\"\\0\"", LiteralKind::CStr},
      {3, "br\"\xC3\xA9\"", LiteralKind::RawByteStr},
  };
  for (const Case& c : cases) {
    r = decode(text_record(c.tag, c.text));
    ASSERT_FALSE(r.error.has_value()) << c.text << ": " << *r.error;
    ASSERT_EQ(r.tokens.size(), 1u) << c.text;
    EXPECT_EQ(r.tokens[0].text.view(), c.text);
    EXPECT_EQ(r.tokens[0].raw, c.tag == 1) << c.text;
    if (c.tag == 3) {
      EXPECT_EQ(r.tokens[0].literal_kind, c.kind) << c.text;
    }
  }
}

// Literals that lex give the decoder the kind the lexer gives them.
TEST(Wire, LiteralKindsAreTheLexers) {
  const char* sources[] = {"1",       "1u8",     "1f32",   "1.5",     "1.",          "1e3",
                           "1E-3f64", "1_000",   "0x1F",   "0xE",     "0o7",         "0b1",
                           "'a'",     "'\\''",   "b'a'",   "\"s\"",   "r\"s\"",      "r#\"s\"#",
                           "b\"s\"",  "br\"s\"", "c\"s\"", "cr\"s\"", "\"s\"suffix", "1.5e3x"};
  for (const char* source : sources) {
    Lexed lexed = lex(source);
    ASSERT_FALSE(lexed.error.has_value()) << source;
    WireDecodeResult r = decode(encode_wire(lexed.tokens));
    ASSERT_FALSE(r.error.has_value()) << source;
    EXPECT_EQ(r.tokens[0].literal_kind, lexed.tokens[0].literal_kind) << source;
  }
}

TEST(Wire, RefusesMalformedBuffers) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"unknown tag", {6}},
      {"tag only", {0}},
      {"short span", {0, 1, 2}},
      {"length past the end", {0, 0, 0, 0, 0, 5, 0, 0, 0, 'a'}},
      {"huge length", {3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, '1'}},
      {"empty identifier", text_record(0, "")},
      {"empty raw identifier", text_record(1, "")},
      {"invalid UTF-8 identifier", text_record(0, "\xC3")},
      {"surrogate in an identifier", text_record(0, "a\xED\xA0\x80")},
      {"empty literal", text_record(3, "")},
      {"invalid UTF-8 literal", text_record(3, "\"\xFF\"")},
      {"non-ASCII punct", punct(0xC3, 0)},
      {"letter as punct", punct('a', 0)},
      {"bracket as punct", punct('(', 0)},
      {"bad spacing", punct('+', 2)},
      {"missing spacing", {2, 0, 0, 0, 0, '+'}},
      {"bad delimiter", open(4)},
      {"missing delimiter", {4, 0, 0, 0, 0}},
      {"close without open", kClose},
      {"open without close", open(0)},
      {"second close", cat({open(1), kClose, kClose})},
  };
  for (const Case& c : cases) {
    WireDecodeResult r = decode(c.bytes);
    EXPECT_TRUE(r.error.has_value()) << c.what;
    EXPECT_TRUE(r.tokens.empty()) << c.what;
  }
}

TEST(Wire, EveryCutOfABufferIsSafe) {
  Lexed lexed = lex("a { 'b : [ \"c\" , 1.5 ] } r#d +=");
  ASSERT_FALSE(lexed.error.has_value());
  Bytes full = encode_wire(lexed.tokens);
  std::size_t accepted = 0;
  for (std::size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    // A fresh allocation of exactly `n` bytes, so a read past the end is caught by sanitizers.
    WireDecodeResult r = decode(cut);
    if (!r.error) ++accepted;
  }
  // Only the cuts between top-level trees decode: before `a`, `{`, `r#d`, `+` and `=`.
  EXPECT_EQ(accepted, 5u);
}

// Every single-byte change of a valid buffer either is refused or decodes to trees that
// encode and decode again to themselves; under the sanitizers this also shows no read strays.
TEST(Wire, CorruptedBuffersAreRefusedOrConsistent) {
  Lexed lexed = lex("f ( 'a , [ b\"x\" ] ) r#g -= 0x1F");
  ASSERT_FALSE(lexed.error.has_value());
  const Bytes full = encode_wire(lexed.tokens);
  for (std::size_t i = 0; i < full.size(); ++i) {
    for (std::uint8_t value : {0x00, 0x01, 0x03, 0x05, 0x27, 0x7F, 0xFF}) {
      Bytes changed = full;
      changed[i] = value;
      WireDecodeResult r = decode(changed);
      if (r.error) continue;
      Bytes again = encode_wire(r.tokens);
      WireDecodeResult back = decode(again);
      ASSERT_FALSE(back.error.has_value()) << i;
      EXPECT_TRUE(same_tokens(back.tokens, r.tokens, true)) << i;
    }
  }
}

TEST(Wire, DeepNestingIsBounded) {
  auto nested = [](std::uint32_t depth) {
    Bytes b;
    for (std::uint32_t i = 0; i < depth; ++i) {
      Bytes o = open(2);
      b.insert(b.end(), o.begin(), o.end());
    }
    b.insert(b.end(), depth, kClose[0]);
    return b;
  };
  EXPECT_FALSE(decode(nested(kMaxWireDepth)).error.has_value());
  EXPECT_TRUE(decode(nested(kMaxWireDepth + 1)).error.has_value());
}

// The deepest input the lexer takes goes through the wire form and back, and is freed, in any
// build (the sanitizer build has the largest stack frames).
TEST(Wire, DeepNestingOfTheLexerRoundTrips) {
  Lexed lexed = lex(std::string(4096, '{') + std::string(4096, '}'));
  ASSERT_FALSE(lexed.error);
  std::vector<std::uint8_t> wire = encode_wire(lexed.tokens);
  WireDecodeResult decoded = decode_wire(wire.data(), wire.size());
  ASSERT_FALSE(decoded.error) << *decoded.error;
  EXPECT_TRUE(same_tokens(lexed.tokens, decoded.tokens, true));
}

// A literal record holding a comment was lexed as a doc comment without the checks that come
// before one: `/**/` and `//` computed a negative length and threw out of the wire decoder. The
// decoder now takes a literal's text as it is; the lexer's classification still says no.
TEST(Wire, CommentIsNoLiteral) {
  for (std::string text : {"//", "/**/", "/*", "///", "//!", "/**x*/", "/*!*/", "/", "/1"}) {
    EXPECT_FALSE(classify_literal(text).has_value()) << text;
    std::vector<std::uint8_t> wire{3, 0, 0, 0, 0, static_cast<std::uint8_t>(text.size()), 0, 0, 0};
    wire.insert(wire.end(), text.begin(), text.end());
    WireDecodeResult decoded = decode_wire(wire.data(), wire.size());
    ASSERT_FALSE(decoded.error) << text;
    EXPECT_EQ(decoded.tokens[0].text.view(), text);
  }
}

}  // namespace
}  // namespace shadecast::tokens
