#include "tokens/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::tokens {
namespace {

using namespace wire_tag;

// Little builders for hand-made records: each appends one record, and its text if it has one.
struct Wire {
  std::vector<WireRecord> records;
  std::string text;

  Wire& add(std::uint8_t tag, std::uint8_t byte = 0, std::uint8_t flag = 0, std::uint32_t span = 0,
            std::string_view record_text = "") {
    records.push_back(
        WireRecord{tag, byte, flag, 0, span, static_cast<std::uint32_t>(record_text.size())});
    text += record_text;
    return *this;
  }
  Wire& ident(std::string_view name, std::uint32_t span = 0) {
    return add(kIdent, 0, 0, span, name);
  }
  Wire& raw(std::string_view name) { return add(kRawIdent, 0, 0, 0, name); }
  Wire& literal(std::string_view text) { return add(kLiteral, 0, 0, 0, text); }
  Wire& punct(std::uint8_t ch, std::uint8_t spacing = 0) { return add(kPunct, ch, spacing); }
  Wire& open(std::uint8_t delimiter, std::uint32_t span = 0) {
    return add(kGroupOpen, delimiter, 0, span);
  }
  Wire& close() { return add(kGroupClose); }
  WireDecodeResult decode() const { return decode_wire(records.data(), records.size(), text); }
};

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
    WireTokens wire = encode_wire(lexed.tokens);
    WireDecodeResult decoded = decode_wire(wire);
    ASSERT_FALSE(decoded.error.has_value()) << source << ": " << *decoded.error;
    EXPECT_TRUE(same_tokens(decoded.tokens, lexed.tokens, true)) << source;
    EXPECT_EQ(encode_wire(decoded.tokens), wire) << source;
  }
}

TEST(Wire, EncodesTheDocumentedRecords) {
  TokenStream inner;
  inner.push_back(TokenTree::ident("a", Span{2}));
  inner.push_back(TokenTree::ident("$crate", Span{7}));
  TokenStream s;
  s.push_back(TokenTree::group(Delimiter::None, inner, Span{1}));
  s.push_back(TokenTree::group(Delimiter::Bracket, TokenStream{}, Span{8}));
  s.push_back(TokenTree::ident("fn", Span{3}, true));
  s.push_back(TokenTree::punct('\'', Spacing::Joint, Span{4}));
  s.push_back(TokenTree::literal(LiteralKind::Integer, "7", Span{0x81020304}));
  const std::vector<WireRecord> expected = {
      {kGroupOpen, 3, 0, 0, 1, 0},  {kIdent, 0, 0, 0, 2, 1},     {kIdent, 0, 1, 0, 7, 6},
      {kGroupClose, 0, 0, 0, 0, 0}, {kGroupOpen, 2, 0, 0, 8, 0}, {kGroupClose, 0, 0, 0, 0, 0},
      {kRawIdent, 0, 0, 0, 3, 2},   {kPunct, '\'', 1, 0, 4, 0},  {kLiteral, 0, 0, 0, 0x81020304, 1},
  };
  WireTokens wire = encode_wire(s);
  EXPECT_EQ(wire.records, expected);
  EXPECT_EQ(wire.text, "a$cratefn7");
  EXPECT_EQ(wire.trees, 7u);
  EXPECT_EQ(wire.depth, 1u);
}

// What the compiler hands over that our own lexer never makes: the compiler has checked every
// identifier and literal by its own rules, so the decoder takes them as they are; and a raw
// identifier as the compiler prints it.
TEST(Wire, AcceptsCompilerOnlyTokens) {
  WireDecodeResult r = Wire()
                           .ident("$crate")
                           .ident("_")
                           .literal("-1")
                           .literal("-2.5f32")
                           .raw("true")
                           .ident("r#match")
                           .decode();
  ASSERT_FALSE(r.error.has_value()) << *r.error;
  EXPECT_EQ(to_canonical_text(r.tokens), "$crate _ -1 -2.5f32 r#true r#match");
  EXPECT_EQ(r.tokens[3].literal_kind, LiteralKind::Float);
  EXPECT_TRUE(r.tokens[5].raw);
  EXPECT_EQ(r.tokens[5].text, "match");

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
    r = Wire().add(c.tag, 0, 0, 0, c.text).decode();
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
    WireDecodeResult r = decode_wire(encode_wire(lexed.tokens));
    ASSERT_FALSE(r.error.has_value()) << source;
    EXPECT_EQ(r.tokens[0].literal_kind, lexed.tokens[0].literal_kind) << source;
  }
}

TEST(Wire, RefusesMalformedRecords) {
  struct Case {
    const char* what;
    Wire wire;
  };
  Wire text_past_the_end = Wire().ident("ab");
  text_past_the_end.text.pop_back();
  Wire text_left_over = Wire().ident("a");
  text_left_over.text += "b";
  const Case cases[] = {
      {"unknown tag", Wire().add(6)},
      {"text past the end", text_past_the_end},
      {"text left over", text_left_over},
      {"empty identifier", Wire().ident("")},
      {"empty raw identifier", Wire().raw("")},
      {"printed raw with nothing", Wire().ident("r#")},
      {"invalid UTF-8 identifier", Wire().ident("\xC3")},
      {"surrogate in an identifier", Wire().ident("a\xED\xA0\x80")},
      {"empty literal", Wire().literal("")},
      {"invalid UTF-8 literal", Wire().literal("\"\xFF\"")},
      {"non-ASCII punct", Wire().punct(0xC3)},
      {"letter as punct", Wire().punct('a')},
      {"bracket as punct", Wire().punct('(')},
      {"bad spacing", Wire().punct('+', 2)},
      {"bad delimiter", Wire().open(4).close()},
      {"close without open", Wire().close()},
      {"open without close", Wire().open(0)},
      {"second close", Wire().open(1).close().close()},
  };
  for (const Case& c : cases) {
    WireDecodeResult r = c.wire.decode();
    EXPECT_TRUE(r.error.has_value()) << c.what;
    EXPECT_TRUE(r.tokens.empty()) << c.what;
  }
  // The length of a record is trusted only as far as the text goes.
  Wire huge = Wire().literal("1");
  huge.records[0].length = 0xFFFFFFFF;
  EXPECT_TRUE(huge.decode().error.has_value());
}

TEST(Wire, EveryCutOfTheRecordsIsSafe) {
  Lexed lexed = lex("a { 'b : [ \"c\" , 1.5 ] } r#d +=");
  ASSERT_FALSE(lexed.error.has_value());
  WireTokens full = encode_wire(lexed.tokens);
  std::size_t accepted = 0;
  for (std::size_t n = 0; n < full.records.size(); ++n) {
    for (std::size_t t = 0; t <= full.text.size(); ++t) {
      // Fresh allocations of exactly `n` records and `t` bytes, so that a read past either end
      // is caught by the sanitizers.
      std::vector<WireRecord> records(full.records.begin(),
                                      full.records.begin() + static_cast<std::ptrdiff_t>(n));
      std::string text = full.text.substr(0, t);
      WireDecodeResult r = decode_wire(records.data(), records.size(), text);
      if (!r.error) ++accepted;
    }
  }
  // Only the cuts between top-level trees decode, with the text their records have: before
  // `a`, `{`, `r#d`, `+` and `=`.
  EXPECT_EQ(accepted, 5u);
}

// Every change of one byte of a valid stream's records or text either is refused or decodes
// to trees that encode and decode again to themselves; under the sanitizers this also shows no
// read strays.
TEST(Wire, CorruptedRecordsAreRefusedOrConsistent) {
  Lexed lexed = lex("f ( 'a , [ b\"x\" ] ) r#g -= 0x1F");
  ASSERT_FALSE(lexed.error.has_value());
  const WireTokens full = encode_wire(lexed.tokens);
  const std::size_t record_bytes = full.records.size() * sizeof(WireRecord);
  for (std::size_t i = 0; i < record_bytes + full.text.size(); ++i) {
    for (std::uint8_t value : {0x00, 0x01, 0x03, 0x05, 0x27, 0x7F, 0xFF}) {
      WireTokens changed = full;
      if (i < record_bytes) {
        reinterpret_cast<std::uint8_t*>(changed.records.data())[i] = value;
      } else {
        changed.text[i - record_bytes] = static_cast<char>(value);
      }
      WireDecodeResult r = decode_wire(changed);
      if (r.error) continue;
      WireDecodeResult back = decode_wire(encode_wire(r.tokens));
      ASSERT_FALSE(back.error.has_value()) << i;
      EXPECT_TRUE(same_tokens(back.tokens, r.tokens, true)) << i;
    }
  }
}

TEST(Wire, DeepNestingIsBounded) {
  auto nested = [](std::uint32_t depth) {
    Wire wire;
    for (std::uint32_t i = 0; i < depth; ++i) wire.open(2);
    for (std::uint32_t i = 0; i < depth; ++i) wire.close();
    return wire;
  };
  EXPECT_FALSE(nested(kMaxWireDepth).decode().error.has_value());
  EXPECT_TRUE(nested(kMaxWireDepth + 1).decode().error.has_value());
}

// The deepest input the lexer takes goes through the wire form and back, and is freed, in any
// build (the sanitizer build has the largest stack frames).
TEST(Wire, DeepNestingOfTheLexerRoundTrips) {
  Lexed lexed = lex(std::string(4096, '{') + std::string(4096, '}'));
  ASSERT_FALSE(lexed.error);
  WireDecodeResult decoded = decode_wire(encode_wire(lexed.tokens));
  ASSERT_FALSE(decoded.error) << *decoded.error;
  EXPECT_TRUE(same_tokens(lexed.tokens, decoded.tokens, true));
}

// A literal record holding a comment was lexed as a doc comment without the checks that come
// before one: `/**/` and `//` computed a negative length and threw out of the wire decoder. The
// decoder now takes a literal's text as it is; the lexer's classification still says no.
TEST(Wire, CommentIsNoLiteral) {
  for (std::string text : {"//", "/**/", "/*", "///", "//!", "/**x*/", "/*!*/", "/", "/1"}) {
    EXPECT_FALSE(classify_literal(text).has_value()) << text;
    WireDecodeResult decoded = Wire().literal(text).decode();
    ASSERT_FALSE(decoded.error) << text;
    EXPECT_EQ(decoded.tokens[0].text.view(), text);
  }
}

}  // namespace
}  // namespace shadecast::tokens
