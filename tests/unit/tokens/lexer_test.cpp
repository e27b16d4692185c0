/*
 * Pins down how source text becomes token trees: spacing, literal kinds, doc comments, error
 * messages, editions, nesting limits and positions. Table-driven tests pass a source through `lex`
 * and turn the result into one line of text, either canonical text or a more detailed shape, so a
 * case is just a pair of strings. Lexing errors go through the same path with an `error: ` prefix.
 * Later tests compare `lex_with_span` with the full lexer and check the literal, identifier and
 * keyword helpers directly. The tests share only the stateless helpers and the `Case` struct, so
 * they can run in any order.
 */
#include "tokens/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/canonical.h"

namespace shadecast::tokens {
namespace {

// The canonical text of a lexed source, or "error: <message>".
std::string lexed_text(std::string_view source) {
  Lexed lexed = lex(source);
  // The error is looked at first because a failed lex leaves the token list empty, and printing
  // that would look the same as lexing a blank source.
  if (lexed.error) return "error: " + lexed.error->message;
  return to_canonical_text(lexed.tokens);
}

// Token trees flattened to a compact form that shows what the canonical text hides: literal
// kinds, raw identifiers and the spacing of every punctuation.
std::string shape(const TokenStream& stream) {
  // Indexed by the numeric value of `literal_kind`, so the names must stay in the order of the
  // enumerators. A kind inserted in the middle would mislabel those after it, and an eleventh kind
  // without a name here would read past the end of the array.
  static const char* const kKinds[] = {"int",  "float", "char",  "byte", "str",
                                       "rstr", "bstr",  "rbstr", "cstr", "rcstr"};
  std::string out;
  for (const TokenTree& t : stream) {
    // The blank goes between trees only. A nested call starts with its own empty string, so the
    // inside of a group gets no blank next to the parentheses.
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenTree::Kind::Ident:
        // The text of a raw identifier does not hold its `r#`, so `r#type` prints as `raw:type`
        // and only this flag tells it from a plain `type`.
        out += (t.raw ? "raw:" : "id:") + t.text;
        break;
      case TokenTree::Kind::Punct:
        // The character is followed by `j` for joint or `a` for alone, so `::` prints as `:j :a`.
        out += std::string(1, t.ch) + (t.spacing == Spacing::Joint ? "j" : "a");
        break;
      case TokenTree::Kind::Literal:
        out += std::string(kKinds[static_cast<int>(t.literal_kind)]) + ":" + t.text;
        break;
      case TokenTree::Kind::Group:
        // Round, square and curly groups all print as parentheses, so `[x]` gives `(id:x)`. Tests
        // that care about the delimiter have to compare canonical text instead. The call recurses
        // once per level, so it suits only shallow input.
        out += "(" + shape(t.stream) + ")";
        break;
    }
  }
  return out;
}

// The default edition is 2021, so tables without an edition expect C strings, raw lifetimes and
// reserved prefixes.
std::string lexed_shape(std::string_view source, Edition edition = Edition::k2021) {
  Lexed lexed = lex(source, edition);
  if (lexed.error) return "error: " + lexed.error->message;
  return shape(lexed.tokens);
}

struct Case {
  const char* source;
  const char* expected;
};

// Spacing follows the compiler: joint exactly when a punctuation token follows at once.
TEST(Lexer, Spacing) {
  // A lifetime's `'` is a joint punctuation, yet it does not make the one before it joint: `&&'b`
  // gives `&j &a 'j id:b`. Comments, literals, delimiters and the end of input also leave the
  // previous punctuation alone, and so does a doc comment, though its first token is `#`. The last
  // source is split before `b` because a C++ hex escape would otherwise take the `b` as one more
  // digit.
  const Case cases[] = {
      {"a::b", "id:a :j :a id:b"},
      {"x->y=>z", "id:x -j >a id:y =j >a id:z"},
      {">>=", ">j >j =a"},
      {"+ -", "+a -a"},
      {"(+)", "(+a)"},
      {"&'a", "&a 'j id:a"},
      {"&&'b", "&j &a 'j id:b"},
      {"+'c'", "+a char:'c'"},
      {"+\"s\"", "+a str:\"s\""},
      {"+/**/+", "+a +a"},
      {"+//c\n+", "+a +a"},
      {"-///d\n", "-a #a (id:doc =a str:\"d\")"},
      {"a/b /=", "id:a /a id:b /j =a"},
      {"#![x]", "#j !a (id:x)"},
      {"$x", "$a id:x"},
      {"@~?;,", "@j ~j ?j ;j ,a"},
      {"1..=2", "int:1 .j .j =a int:2"},
      {"x+", "id:x +a"},
      // every Pattern_White_Space character separates tokens
      {"a\v+\f+\r+\xC2\x85+\xE2\x80\x8E+\xE2\x80\x8F+\xE2\x80\xA8+\xE2\x80\xA9"
       "b",
       "id:a +a +a +a +a +a +a +a id:b"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_shape(c.source), c.expected) << c.source;
}

TEST(Lexer, Literals) {
  // The expected texts repeat each literal as written, with its prefix, underscores, escapes and
  // suffix. A `.` after digits joins the number unless another `.` or the start of an identifier
  // follows, so `1.` is a float while `1.e3` is three tokens. Digits after a field's dot are still
  // read greedily, which makes `x.0.1` end in the float `0.1`.
  const Case cases[] = {
      // integers in every base, with underscores and suffixes
      {"0 00123 1_000u64 0x_fF 0o7_7i8 0b1_ 1__ 7usize",
       "int:0 int:00123 int:1_000u64 int:0x_fF int:0o7_7i8 int:0b1_ int:1__ int:7usize"},
      // `1f32` and `0x1e3` are integers; suffixes are not checked by the lexer
      {"1f32 0x1f32 0x1e3 1foo", "int:1f32 int:0x1f32 int:0x1e3 int:1foo"},
      {"1. 1.5 1e10 1E+3_f64 1.0e-5f32 1e_1 0e0 1_.5 1.5_",
       "float:1. float:1.5 float:1e10 float:1E+3_f64 float:1.0e-5f32 float:1e_1 float:0e0 "
       "float:1_.5 float:1.5_"},
      // a `.` that begins a range, a field or a method stays apart
      {"1..2", "int:1 .j .a int:2"},
      {"1.foo()", "int:1 .a id:foo ()"},
      {"1._5 1.e3", "int:1 .a id:_5 int:1 .a id:e3"},
      {"x.0.1", "id:x .a float:0.1"},
      {"1.0.0", "float:1.0 .a int:0"},
      {"0x1.f", "int:0x1 .a id:f"},
      {"'a' '\\'' '\"' '\\n' '\\x7F' '\\u{10FFFF}' 'a'x",
       "char:'a' char:'\\'' char:'\"' char:'\\n' char:'\\x7F' char:'\\u{10FFFF}' char:'a'x"},
      {"b'a' b'\\xFF' b'\\''", "byte:b'a' byte:b'\\xFF' byte:b'\\''"},
      {"\"a\\u{1_F}\\x41\\0\\'\\\"\\\\\" \"s\"x",
       "str:\"a\\u{1_F}\\x41\\0\\'\\\"\\\\\" str:\"s\"x"},
      {"r\"a\" r#\"a\"# r##\"a\"#\"## r#\"\"#",
       "rstr:r\"a\" rstr:r#\"a\"# rstr:r##\"a\"#\"## rstr:r#\"\"#"},
      {"b\"\\xFF\\t\" br\"\\x\" br##\"a\"##",
       "bstr:b\"\\xFF\\t\" rbstr:br\"\\x\" rbstr:br##\"a\"##"},
      {"c\"\\xFF\\u{1F600}é\" cr\"a\\0\" cr#\"a\"#",
       "cstr:c\"\\xFF\\u{1F600}é\" rcstr:cr\"a\\0\" rcstr:cr#\"a\"#"},
      // a line continuation stays in the text as written
      {"\"a\\\n   b\"", "str:\"a\\\n   b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_shape(c.source), c.expected) << c.source;
}

TEST(Lexer, IdentifiersAndLifetimes) {
  // A lifetime comes out as two trees, a joint `'` and an identifier, and `'r#a` marks that
  // identifier as raw. `r#Self_` is accepted because only the exact word `Self` is refused.
  // `r#a"s"` splits into two tokens: a raw identifier is not taken as an unknown literal prefix.
  const Case cases[] = {
      {"r#type r#match r#Self_ _ __ é abé x·",
       "raw:type raw:match raw:Self_ id:_ id:__ id:é id:abé id:x·"},
      {"'a '_ 'static 'self 'r#a 'é", "'j id:a 'j id:_ 'j id:static 'j id:self 'j raw:a 'j id:é"},
      {"'a: loop", "'j id:a :a id:loop"},
      {"r#a\"s\"", "raw:a str:\"s\""},
      // Characters of Unicode 15.0 (CJK extension H, Kawi, Nag Mundari).
      {"X\U00031350 \U00011F04a a\U0001E4D0", "id:X\U00031350 id:\U00011F04a id:a\U0001E4D0"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_shape(c.source), c.expected) << c.source;
}

// Doc comments arrive as the compiler makes them: `#`, `!` and `=` alone, the text as a
// plain string literal escaped like `escape_debug` (quotes and controls escaped).
TEST(Lexer, DocComments) {
  const Case cases[] = {
      {"/// a", "# [ doc = \" a\" ]"},
      {"//! inner", "# ! [ doc = \" inner\" ]"},
      {"/** block */", "# [ doc = \" block \" ]"},
      {"/*! inner */", "# ! [ doc = \" inner \" ]"},
      {"///", "# [ doc = \"\" ]"},
      {"/*!*/", "# ! [ doc = \"\" ]"},
      {"/** x **/", "# [ doc = \" x *\" ]"},
      {"/** a /* b */ c */", "# [ doc = \" a /* b */ c \" ]"},
      {"/**\n * a\n */", "# [ doc = \"\\n * a\\n \" ]"},
      {"/// \"q\" 'q' \\ \t\x01", "# [ doc = \" \\\"q\\\" \\'q\\' \\\\ \\t\\u{1}\" ]"},
      {"/// é\xCC\x81\xE2\x80\x8B", "# [ doc = \" é\\u{301}\\u{200b}\" ]"},
      {"/// a\r\n", "# [ doc = \" a\" ]"},
      {"/** a\r\nb */", "# [ doc = \" a\\nb \" ]"},
      // not doc comments
      {"//// x\n/***/ /**/ /*** x */ /*/ x */ y", "y"},
      {"/* /* nested */ */ z", "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_text(c.source), c.expected) << c.source;
}

TEST(Lexer, StartOfFile) {
  // A byte order mark is dropped first, and a `#!` right after it still counts as the start. The
  // line is kept as tokens if the next token is `[`, with blanks and plain comments skipped in the
  // search. A doc comment is not skipped, so `#!///d` is a shebang line and only the `[a]` on the
  // next line remains.
  const Case cases[] = {
      {"\xEF\xBB\xBFx", "x"},           {"#!/usr/bin/env run\nx", "x"},
      {"\xEF\xBB\xBF#!/bin/x\ny", "y"}, {"#![allow(x)]", "#! [ allow ( x ) ]"},
      {"#! // c\n[a]", "#! [ a ]"},     {"#! /* c */ [a]", "#! [ a ]"},
      {"#!///d\n[a]", "[ a ]"},         {"x #!y", "x #! y"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_text(c.source), c.expected) << c.source;
}

// Canonical text that starts with `#!` is not a shebang line once it is inside a text; the
// lexer keeps a `#!` that is not at the very start.
TEST(Lexer, HashBangAfterBlanksIsTokens) {
  Lexed lexed = lex("\t\n\t#!");
  ASSERT_FALSE(lexed.error);
  EXPECT_EQ(to_canonical_text(lexed.tokens), "#!");
  // Here `#!` stands at the very start with no `[` after it, so it is a shebang line that runs to
  // the end of the input and leaves no tokens.
  EXPECT_TRUE(lex("#!").tokens.empty());
}

TEST(Lexer, CanonicalTextRoundTrips) {
  // These texts are already canonical, so lexing and printing must give them back unchanged.
  // Blanks record the spacing: `T >> for` holds a joint `>` while `T > >` holds two that stand
  // alone, and a lexer that lost the difference would move a blank.
  const char* texts[] = {
      "impl < 'sc , T > shadecast :: ShadeCast < 'sc , P < T >> for P < T > where T : Copy + "
      "'static { fn shade_cast ( this : & 'sc Self ) -> Self { * this } }",
      "impl < 'sc , 'sc_inner , T > shadecast :: ShadeCast < 'sc , S < 'sc_inner , T >> for S < "
      "'sc , T > where T : shadecast :: ShadeCast < 'sc , T > , { fn shade_cast ( this : & 'sc S < "
      "'sc_inner , T > ) -> Self { match * this { S { a : ref __binding_0 , b : ref __binding_1 , "
      "c : ref __binding_2 , } => { S { a : < & 'sc str as shadecast :: ShadeCast < 'sc , & "
      "'sc_inner str >> :: shade_cast ( __binding_0 ) , b : * __binding_1 , c : < T as shadecast "
      ":: ShadeCast < 'sc , T >> :: shade_cast ( __binding_2 ) , } } } } }",
      "Cow < 'sc , T > : shadecast :: ShadeCast < 'sc , Cow < 'sc_inner , T > >",
      "E :: A => { E :: A }",
      "E :: C { x : ref __binding_0 , }",
      "S ( ref __binding_0 , ref __binding_1 , )",
      "S { }",
      "__binding_0 . clone ( )",
      "Vec < T > : shadecast :: ShadeCast < 'sc , Vec < T > >",
  };
  for (const char* text : texts) EXPECT_EQ(lexed_text(text), text);
}

struct ErrorCase {
  const char* source;
  const char* message;
  // Lines and columns count from 1, and columns count characters, not bytes: in `é €` the second
  // character that is not ASCII is at column 3 although `é` takes two bytes.
  std::uint32_t line;
  std::uint32_t column;
};

TEST(Lexer, ErrorsCarryMessageAndPosition) {
  // The position depends on the kind of error. An unclosed or mismatched delimiter is reported at
  // the opening one, a stray closing one at itself. A digit too large for its base is reported at
  // the digit, but missing digits at the start of the number. Most bad escapes point at the
  // backslash, while an unknown escape points at the character after it: in `  "\q"` that is
  // column 5, not 4.
  const ErrorCase cases[] = {
      {"x \"abc", "unterminated double quote string", 1, 3},
      {"x\n  'ab'", "character literal may only contain one codepoint", 2, 3},
      {"  'a\n'", "unterminated character literal", 2, 1},  // `'a` is a lifetime
      {"a\n b /* c", "unterminated block comment", 2, 4},
      {"x\n  /** a", "unterminated block doc-comment", 2, 3},
      {"é €", "unknown start of token: \\u{20ac}", 1, 3},
      {"a\xE2\x80\x8B", "unknown start of token: \\u{200b}", 1, 2},
      {"  \\", "unknown start of token: `\\`", 1, 3},
      {"\xFF", "invalid UTF-8 in source text", 1, 1},
      {"// \xC0\x80", "invalid UTF-8 in source text", 1, 4},
      {"x (\n ]", "mismatched closing delimiter: `]` for the unclosed `(`", 1, 3},
      {"a )", "unexpected closing delimiter: `)`", 1, 3},
      {"  (\n\n", "unclosed delimiter `(`", 1, 3},
      {"0b12", "invalid digit for a base 2 literal", 1, 4},
      {"0o8", "invalid digit for a base 8 literal", 1, 3},
      {"  0x", "no valid digits found for number", 1, 3},
      {"0b_", "no valid digits found for number", 1, 1},
      {"1e+", "expected at least one digit in exponent", 1, 1},
      {"1.0E", "expected at least one digit in exponent", 1, 1},
      {"0x1.0", "hexadecimal float literal is not supported", 1, 1},
      {"0b1e3", "binary float literal is not supported", 1, 1},
      {"  \"\\q\"", "unknown character escape: `q`", 1, 5},
      {"'\\z'", "unknown character escape: `z`", 1, 3},
      {"\"\\x80\"", "out of range hex escape", 1, 2},
      {"'\\x80'", "out of range hex escape", 1, 2},
      {"\"\\x4\"", "numeric character escape is too short", 1, 2},
      {"\"\\u{D800}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{110000}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{}\"", "empty unicode escape", 1, 2},
      {"\"\\u{_1}\"", "invalid start of unicode escape: `_`", 1, 2},
      {"\"\\u{0000041}\"", "overlong unicode escape", 1, 2},
      {"\"\\u{41\"", "unterminated unicode escape", 1, 2},
      {"\"\\u41\"", "incorrect unicode escape sequence", 1, 2},
      {"b'\\u{41}'", "unicode escape in byte string", 1, 3},
      {"b\"\\u{41}\"", "unicode escape in byte string", 1, 3},
      {"b\"é\"", "non-ASCII character in byte string literal", 1, 3},
      {"br\"é\"", "non-ASCII character in raw byte string literal", 1, 4},
      {"b'é'", "non-ASCII character in byte literal", 1, 3},
      {"c\"a\\0\"", "null characters in C string literals are not supported", 1, 4},
      {"c\"\\x00\"", "null characters in C string literals are not supported", 1, 3},
      {"c\"\\u{0}\"", "null characters in C string literals are not supported", 1, 3},
      {"''", "empty character literal", 1, 1},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"'1a", "lifetimes cannot start with a number", 1, 1},
      {"'a#", "prefix `'a` is unknown", 1, 1},
      {"z\"x\"", "prefix `z` is unknown", 1, 1},
      {"x#y", "prefix `x` is unknown", 1, 1},
      {"c'a'", "prefix `c` is unknown", 1, 1},
      {"rb\"a\"", "prefix `rb` is unknown", 1, 1},
      {" r#self", "`self` cannot be a raw identifier", 1, 2},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"r#crate", "`crate` cannot be a raw identifier", 1, 1},
      {"r#super", "`super` cannot be a raw identifier", 1, 1},
      {"r#Self", "`Self` cannot be a raw identifier", 1, 1},
      {"'r#_", "`_` cannot be a raw lifetime", 1, 1},
      {"r#123", "found invalid character; only `#` is allowed in raw string delimitation", 1, 3},
      {"r##\"a\"#", "unterminated raw string", 1, 1},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 1, 3},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4},
      {"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
      {"\"\\", "unterminated escape", 1, 2},
  };
  for (const ErrorCase& c : cases) {
    Lexed lexed = lex(c.source);
    // This has to stop the test, because the checks below read through the optional error.
    ASSERT_TRUE(lexed.error.has_value()) << c.source;
    EXPECT_EQ(lexed.error->message, c.message) << c.source;
    EXPECT_EQ(lexed.error->position.line, c.line) << c.source;
    EXPECT_EQ(lexed.error->position.column, c.column) << c.source;
    // An error discards the tokens read before it, so callers never get half a stream: `a )`
    // yields no `a`.
    EXPECT_TRUE(lexed.tokens.empty()) << c.source;
  }
}

// What an edition changes: prefixes are reserved since 2021 (before, the identifier stands
// alone), C strings and raw lifetimes exist since 2021, and 2024 reserves `#"` and `##`.
TEST(Lexer, Editions) {
  struct EditionCase {
    const char* source;
    const char* before_2021;  // in 2015 and 2018
    const char* in_2021;      // and in 2024, unless `in_2024` says otherwise
    // Rows that leave this out get a null pointer, which means that 2024 reads the source as 2021
    // does.
    const char* in_2024 = nullptr;
  };
  // A source that is one token or an error in 2021 may be several tokens earlier. `c"s"` was the
  // identifier `c` and a plain string, and `'r#a` was the lifetime `'r`, then `#` and `a`. The
  // rows with a third text use forms that only 2024 refuses.
  const EditionCase cases[] = {
      {"kind#value", "id:kind #a id:value", "error: prefix `kind` is unknown"},
      {"a\"s\" z'c'", "id:a str:\"s\" id:z char:'c'", "error: prefix `a` is unknown"},
      {"x'y", "id:x 'j id:y", "error: prefix `x` is unknown"},
      {"c\"s\"", "id:c str:\"s\"", "cstr:c\"s\""},
      {"cr#\"s\"#", "id:c rstr:r#\"s\"#", "rcstr:cr#\"s\"#"},
      {"'r#a", "'j id:r #a id:a", "'j raw:a"},
      {"'a#b", "'j id:a #a id:b", "error: prefix `'a` is unknown"},
      // In every edition: raw identifiers, raw and byte strings, and the `#` of attributes.
      {"r#async b\"x\" br#\"y\"# r\"z\"", "raw:async bstr:b\"x\" rbstr:br#\"y\"# rstr:r\"z\"",
       "raw:async bstr:b\"x\" rbstr:br#\"y\"# rstr:r\"z\""},
      {"#[a] #![b]", "#a (id:a) #j !a (id:b)", "#a (id:a) #j !a (id:b)"},
      {"#\"s\"#", "#a str:\"s\" #a", "#a str:\"s\" #a", "error: invalid string literal"},
      {"a ## b", "id:a #j #a id:b", "id:a #j #a id:b",
       "error: reserved multi-hash token is forbidden"},
  };
  for (const EditionCase& c : cases) {
    for (Edition e : {Edition::k2015, Edition::k2018}) {
      EXPECT_EQ(lexed_shape(c.source, e), c.before_2021) << c.source;
    }
    EXPECT_EQ(lexed_shape(c.source, Edition::k2021), c.in_2021) << c.source;
    // The fallback keeps the 2024 check running for rows that give no text of their own.
    EXPECT_EQ(lexed_shape(c.source, Edition::k2024), c.in_2024 ? c.in_2024 : c.in_2021) << c.source;
  }
}

TEST(Lexer, TooManyRawStringHashes) {
  // 256 is one more than the limit, so together with the 255 below it tests both sides of the
  // boundary.
  std::string hashes(256, '#');
  EXPECT_EQ(lexed_text("r" + hashes + "\"a\"" + hashes),
            "error: too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  std::string most(255, '#');
  std::string ok = "r" + most + "\"a\"" + most;
  // A single raw string prints as it was written, so the expected text is the source itself.
  EXPECT_EQ(lexed_text(ok), ok);
}

TEST(Lexer, DeepNestingIsBoundedNotRecursive) {
  std::string deepest = std::string(4096, '(') + std::string(4096, ')');
  Lexed ok = lex(deepest);
  ASSERT_FALSE(ok.error.has_value());
  const TokenTree* tree = &ok.tokens[0];
  // `tree` starts at the outermost group, which is level 1, so 4095 steps lead to level 4096. That
  // group must be empty, which shows that no level was lost or added.
  for (int depth = 1; depth < 4096; ++depth) tree = &tree->stream[0];
  EXPECT_TRUE(tree->stream.empty());

  Lexed deeper = lex(std::string(100000, '[') + std::string(100000, ']'));
  ASSERT_TRUE(deeper.error.has_value());
  EXPECT_EQ(deeper.error->message, "delimiters nested deeper than 4096 levels");
  // The error comes at the first delimiter beyond the limit, the 4097th `[`, before any closing
  // one is read.
  EXPECT_EQ(deeper.error->position.column, 4097u);
}

// Line and column (in Unicode scalar values) and byte offset of every token; a group is at its
// opening delimiter, a lifetime's `'` and name each have their own place, a doc comment's
// tokens all sit at the comment.
TEST(Lexer, SpansCarryPositions) {
  // The byte order mark takes three bytes of offset but no column, so `é` is at column 1 and
  // offset 3. As `é` takes two bytes and one column, the `(` after the blank is at column 3 and
  // offset 6.
  Lexed lexed =
      lex("\xEF\xBB\xBF"
          "é (x)\n  'a /// d\n\"\r\n\" y");
  ASSERT_FALSE(lexed.error.has_value());
  auto at = [&](const TokenTree& t) {
    // A span has a place only through the source map of the same lexing result, so the lambda uses
    // the map of `lexed`.
    Position p = lexed.source_map.position(t.span);
    return std::vector<std::uint32_t>{p.line, p.column, p.offset};
  };
  const TokenStream& s = lexed.tokens;
  // The eight trees are `é`, the group, `'`, `a`, the two of the doc comment, the string and `y`.
  // Stopping here on another size keeps the indexing below in range.
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(at(s[0]), (std::vector<std::uint32_t>{1, 1, 3}));            // é
  EXPECT_EQ(at(s[1]), (std::vector<std::uint32_t>{1, 3, 6}));            // (
  EXPECT_EQ(at(s[1].stream[0]), (std::vector<std::uint32_t>{1, 4, 7}));  // x
  EXPECT_EQ(at(s[2]), (std::vector<std::uint32_t>{2, 3, 12}));           // '
  EXPECT_EQ(at(s[3]), (std::vector<std::uint32_t>{2, 4, 13}));           // a
  EXPECT_EQ(at(s[4]), (std::vector<std::uint32_t>{2, 6, 15}));           // # of the doc comment
  EXPECT_EQ(at(s[5]), (std::vector<std::uint32_t>{2, 6, 15}));           // [doc = ...]
  EXPECT_EQ(at(s[5].stream[2]), (std::vector<std::uint32_t>{2, 6, 15}));
  EXPECT_EQ(s[6].text.view(), "\"\n\"");  // CR LF reads as LF
  EXPECT_EQ(at(s[6]), (std::vector<std::uint32_t>{3, 1, 21}));
  EXPECT_EQ(at(s[7]), (std::vector<std::uint32_t>{4, 3, 26}));
  // The call site span belongs to no place in the text and maps to a default position.
  EXPECT_EQ(lexed.source_map.position(Span::call_site()), Position{});
}

TEST(Lexer, WithSpanGivesEveryTokenThatSpan) {
  Lexed lexed = lex_with_span("a ( 'b [ /// c\n ] )", Span{7});
  ASSERT_FALSE(lexed.error.has_value());
  // A work list instead of recursion visits nested groups too. The pointers stay valid because
  // `lexed` is not changed while they are in use.
  std::vector<const TokenTree*> pending;
  for (const TokenTree& t : lexed.tokens) pending.push_back(&t);
  std::size_t seen = 0;
  while (!pending.empty()) {
    const TokenTree* t = pending.back();
    pending.pop_back();
    ++seen;
    EXPECT_EQ(t->span, Span{7});
    for (const TokenTree& child : t->stream) pending.push_back(&child);
  }
  // The ten are `a`, the round group, `'`, `b`, the square group, and five from the doc comment:
  // `#`, its bracket group, `doc`, `=` and the string. The count proves that the loop reached the
  // nested trees.
  EXPECT_EQ(seen, 10u);
  // The map does not grow with the tokens, as they all carry the span that was passed in.
  EXPECT_EQ(lexed.source_map.size(), 1u);

  Lexed bad = lex_with_span("a\n  \"", Span{7});
  ASSERT_TRUE(bad.error.has_value());
  EXPECT_EQ(bad.error->position, (Position{2, 3, 4}));
}

// With one span for all tokens, plain ASCII text takes a faster path; text it does not read
// (literals, comments, prefixes, raw names, non-ASCII, deep or unmatched delimiters) goes to
// the full lexer. Either way the tokens and errors are the full lexer's.
TEST(Lexer, WithSpanReadsAnyTextAsTheFullLexerDoes) {
  const std::string deep = std::string(40, '(') + "a" + std::string(40, ')');
  std::string long_text;
  // Each round adds four tokens in six bytes, so the text has 1600 tokens at the top level, far
  // more than the other cases.
  for (int i = 0; i < 400; ++i) long_text += "'a b, ";
  const std::string cases[] = {
      "impl<'sc, #(#params),*> a::B<'sc, #name> for #name where #(#bounds,)* { fn f() {} }",
      "a=>b; c->d ..= ::e !f $g @h ~i ?j %k ^l |m &n *o +p -q .r ,s",
      "'a 'static '_ _ x1 _y",
      "'a' 'ab 'r#a 'r#x' '1 'a#",
      "r#type br\"x\" b'x' c\"y\" x#y x\"z\" x'y",
      "1 + 2u8",
      "a / b // c\n d /* e */ f",
      "\"s\"",
      "a é b",
      deep,
      long_text,
      "( ] )",
      "( a",
      "a )",
      "#!x\nb",
      "\\",
      "x`",
  };
  for (const std::string& text : cases) {
    Lexed full = lex(text);
    Lexed fixed = lex_with_span(text, Span::call_site());
    // Both results must agree on failure before either branch is taken, because the first one
    // reads both errors.
    ASSERT_EQ(full.error.has_value(), fixed.error.has_value()) << text;
    if (full.error) {
      EXPECT_EQ(full.error->message, fixed.error->message) << text;
      EXPECT_EQ(full.error->position, fixed.error->position) << text;
    } else {
      // The streams carry different spans, positions in the text on one side and the call site on
      // the other, so this comparison must not take spans into account.
      EXPECT_TRUE(same_tokens(full.tokens, fixed.tokens)) << text;
    }
  }
}

TEST(Lexer, ClassifyLiteral) {
  struct KindCase {
    const char* text;
    std::optional<LiteralKind> kind;
  };
  // The whole text must be exactly one literal. A blank on either side, a sign, or a second token
  // makes the answer empty, and so does a lexing error such as `0b2`. `1..` fails because the
  // number ends before the dots.
  const KindCase cases[] = {
      {"1", LiteralKind::Integer},
      {"0xFFu8", LiteralKind::Integer},
      {"1f32", LiteralKind::Integer},
      {"1.", LiteralKind::Float},
      {"2.5e-3f64", LiteralKind::Float},
      {"'a'", LiteralKind::Char},
      {"b'a'", LiteralKind::Byte},
      {"\"a\"suffix", LiteralKind::Str},
      {"r#\"a\"#", LiteralKind::RawStr},
      {"b\"a\"", LiteralKind::ByteStr},
      {"br\"a\"", LiteralKind::RawByteStr},
      {"c\"a\"", LiteralKind::CStr},
      {"cr\"a\"", LiteralKind::RawCStr},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1 2", std::nullopt},
      {"-1", std::nullopt},
      {"1..", std::nullopt},
      {"true", std::nullopt},
      {"x", std::nullopt},
      {"'a", std::nullopt},
      {"(1)", std::nullopt},
      {"/// a", std::nullopt},
      {"\"a", std::nullopt},
      {"0b2", std::nullopt},
      {"\"a\"\"b\"", std::nullopt},
  };
  for (const KindCase& c : cases) EXPECT_EQ(classify_literal(c.text), c.kind) << c.text;
}

// As the compiler's `Literal::string`: `"` and `\` escaped, `'` kept, controls, format
// characters and grapheme extenders as `\u{...}`, everything else as it is.
TEST(Lexer, StringLiteral) {
  using namespace std::string_view_literals;
  struct ValueCase {
    // A view with the `sv` suffix carries its length, so a value may hold a NUL in the middle.
    // Built from a plain C string, it would end there.
    std::string_view value;
    const char* expected;
  };
  // Combining marks are not all treated alike: U+0301 extends the character before it and is
  // escaped, while the spacing mark U+0903 stays as it is. Unlike the text of a doc comment, a `'`
  // gets no backslash.
  const ValueCase cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"'x' \"y\" \\", "\"'x' \\\"y\\\" \\\\\""},
      {"\t\r\n\0z"sv, "\"\\t\\r\\n\\0z\""},
      {"\x01\x7F", "\"\\u{1}\\u{7f}\""},
      {"x\xCC\x81", "\"x\\u{301}\""},
      {"\xEF\xBE\x9E", "\"\\u{ff9e}\""},
      {"é😀\xE0\xA4\x83", "\"é😀\xE0\xA4\x83\""},
      {"\xC2\xA0\xE2\x80\xA8\xEF\xBB\xBF", "\"\\u{a0}\\u{2028}\\u{feff}\""},
  };
  for (const ValueCase& c : cases) {
    TokenTree t = string_literal(c.value, Span{3});
    EXPECT_EQ(t.text.view(), c.expected) << c.value;
    EXPECT_EQ(t.literal_kind, LiteralKind::Str);
    EXPECT_EQ(t.span, Span{3});
    // The escaped text must itself lex as one plain string literal, so it can be put back into
    // source.
    EXPECT_EQ(classify_literal(t.text), LiteralKind::Str) << t.text.view();
  }
}

// Reading a string literal's value undoes the escaping, whatever escapes the text uses; any
// other literal, or a string with a suffix, has no string value.
TEST(Lexer, StringLiteralValue) {
  using namespace std::string_view_literals;
  struct ValueCase {
    std::string_view text;
    std::optional<std::string_view> value;
  };
  // In a raw string the backslash is an ordinary character, so `r"\n"` has a value of two
  // characters. Text that does not lex, such as one with `\q`, has no value, and neither do two
  // literals in a row.
  const ValueCase cases[] = {
      {R"("T: Clone")", "T: Clone"},
      {R"("a\\b\"c\'d")", "a\\b\"c'd"},
      {R"("\n\r\t\0")", "\n\r\t\0"sv},
      {R"("\x41\u{e9}\u{1F600}")", "Aé😀"},
      {"\"a\\\n   b\"", "ab"},  // a line continuation takes the blanks after it
      {R"(r"\n")", "\\n"},
      {R"(r#"a "quoted" b"#)", "a \"quoted\" b"},
      {R"("x"suffix)", std::nullopt},
      {R"(b"x")", std::nullopt},
      {R"('x')", std::nullopt},
      {"1", std::nullopt},
      {R"("a" "b")", std::nullopt},
      {R"("\q")", std::nullopt},
  };
  for (const ValueCase& c : cases) {
    std::optional<std::string> value = string_literal_value(c.text);
    EXPECT_EQ(value.has_value(), c.value.has_value()) << c.text;
    // The check above does not stop the test when it fails, so both sides are tested again before
    // they are read.
    if (value && c.value) {
      EXPECT_EQ(*value, *c.value) << c.text;
    }
  }
  // Every value comes back from the literal the compiler would write for it.
  for (std::string_view value : {"plain"sv, "'x' \"y\" \\"sv, "\t\r\n\0z"sv, "x\xCC\x81"sv}) {
    EXPECT_EQ(string_literal_value(string_literal(value).text), std::string(value)) << value;
  }
}

TEST(Lexer, IdentifierText) {
  // Only the form of the word counts, so the keyword `self` passes. `_` alone is refused although
  // `__` is fine, and the middle dot may continue an identifier but not begin one. The last two
  // rejected texts are not valid UTF-8.
  const char* identifiers[] = {"a", "_a", "__", "A1", "é", "x·", "ǅ", "Ⅰ", "self", "r"};
  for (const char* text : identifiers) EXPECT_TRUE(is_identifier_text(text)) << text;
  const char* not_identifiers[] = {"", "_", "1a", "a-b", "r#a", "·x", "a b", "€", "\xFF", "a\xCC"};
  for (const char* text : not_identifiers) EXPECT_FALSE(is_identifier_text(text)) << text;
}

TEST(Lexer, Keywords) {
  const char* keywords[] = {
      "as",       "do",       "fn",      "if",     "in",     "box",    "dyn",     "for",
      "let",      "mod",      "mut",     "pub",    "ref",    "try",    "use",     "Self",
      "else",     "enum",     "impl",    "loop",   "move",   "priv",   "self",    "true",
      "type",     "async",    "await",   "break",  "const",  "crate",  "false",   "final",
      "macro",    "match",    "super",   "trait",  "where",  "while",  "yield",   "become",
      "extern",   "return",   "static",  "struct", "typeof", "unsafe", "unsized", "virtual",
      "abstract", "continue", "override"};
  // No edition is passed. `async`, `dyn` and `try` must be keywords here and `gen` below must not,
  // so the default has to follow the 2018 and 2021 rules.
  for (const char* text : keywords) EXPECT_TRUE(is_keyword(text)) << text;
  // Also words made of the ends of two neighbouring keywords of one length.
  const char* not_keywords[] = {"union", "macro_rules", "raw",     "safe", "gen",
                                "_",     "Type",        "selfish", "",     "sd",
                                "oxd",   "lfel",        "ncaw",    "rnsta"};
  // `sd` is the end of `as` joined to the start of `do`, and `oxd` comes from `box` and `dyn`. A
  // search through keywords stored end to end would accept them if it ignored where a word begins.
  // `Type` shows that case matters.
  for (const char* text : not_keywords) EXPECT_FALSE(is_keyword(text)) << text;
}

}  // namespace
}  // namespace shadecast::tokens
