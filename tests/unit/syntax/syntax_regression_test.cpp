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

}  // namespace
}  // namespace shadecast::syntax
