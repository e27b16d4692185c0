// The rebuilding fold: an override of one kind reaches that kind everywhere in a type (its
// expressions included), every other node comes back as it was, macro bodies pass through as
// tokens, and the input tree is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "syntax/fold.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

// Puts `'x` at every lifetime and label.
class EveryLifetimeX : public Fold {
 public:
  Node fold_lifetime(const Node& node) override {
    Node out = walk(node);
    out.children.back().token.text = tokens::TokenText("x");
    return out;
  }
};

std::string text_of(const Node& node) { return tokens::to_canonical_text(to_tokens(node)); }

TEST(Fold, AnOverrideReachesItsKindEverywhereAndLeavesTheRestAndTheInput) {
  struct Case {
    const char* type;
    const char* folded;
  };
  const Case cases[] = {
      {"&'a mut Vec<&'b str>", "& 'x mut Vec <& 'x str >"},
      {"for<'a> fn(&'a u8) -> Box<dyn Tr<'a> + 'static>",
       "for < 'x > fn ( & 'x u8 ) -> Box < dyn Tr < 'x > + 'x >"},
      // Labels inside an array length are lifetimes too.
      {"[u8; { 'l: loop { break 'l 4 } }]", "[ u8 ; { 'x : loop { break 'x 4 } } ]"},
      // A macro's body is tokens: nothing inside it is a node.
      {"m!(&'a u8)", "m ! ( & 'a u8 )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Parsed parsed = parse_type(tokens::lex(c.type).tokens);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    std::string before = text_of(parsed.node);
    EveryLifetimeX fold;
    EXPECT_EQ(text_of(fold.fold(parsed.node)), c.folded);
    EXPECT_EQ(text_of(parsed.node), before);
  }
}

}  // namespace
}  // namespace shadecast::syntax
