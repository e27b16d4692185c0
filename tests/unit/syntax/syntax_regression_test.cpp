// Regression cases from fuzzing the parser: inputs that once broke a property of the syntax
// layer, kept with the property they broke.
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

// A block's content came back as an unprintable holder unless it held exactly one statement,
// and printed as one empty identifier.
TEST(SyntaxRegression, BlockContentPrintsBackWhateverTheStatementCount) {
  for (std::string source : {"", "a; b", "#![x] let a = 1; f(a); a", "struct S; fn f() {} 1"}) {
    tokens::Lexed lexed = tokens::lex(source);
    ASSERT_FALSE(lexed.error) << source;
    Parsed parsed = parse_block_content(lexed.tokens);
    ASSERT_FALSE(parsed.error) << source << ": " << parsed.error->message;
    EXPECT_TRUE(parsed.node.is(NodeKind::Block)) << source;
    EXPECT_TRUE(tokens::same_tokens(to_tokens(parsed.node), lexed.tokens, true))
        << source << " printed as: " << tokens::to_canonical_text(to_tokens(parsed.node));
  }
}

// `_` lexes as an identifier but names nothing: it was taken as the name of the item, of fields,
// variants and parameters, and the derive then emitted patterns and paths that do not parse
// (`_ : ref __binding_0`, `impl ... for _ < 'sc >`).
TEST(SyntaxRegression, UnderscoreNamesNothing) {
  for (std::string source :
       {"struct _;", "struct S { _: u8 }", "enum E { _ }", "enum E { A { _: u8 } }",
        "struct S<_>(u8);", "struct S<const _: usize>;"}) {
    tokens::Lexed lexed = tokens::lex(source);
    ASSERT_FALSE(lexed.error) << source;
    Parsed parsed = parse_derive_input(lexed.tokens);
    ASSERT_TRUE(parsed.error) << source;
    EXPECT_NE(parsed.error->message.find("found `_`"), std::string::npos)
        << source << ": " << parsed.error->message;
  }
  // `union` is then no keyword: nothing is an item.
  EXPECT_TRUE(parse_derive_input(tokens::lex("union _ { a: u8 }").tokens).error);
  tokens::Lexed raw = tokens::lex("struct r#S { r#a: u8 }");
  EXPECT_FALSE(parse_derive_input(raw.tokens).error);
}

}  // namespace
}  // namespace shadecast::syntax
