#include "tokens/canonical.h"

#include <gtest/gtest.h>

namespace shadecast::tokens {
namespace {

TokenStream of(std::initializer_list<TokenTree> trees) {
  TokenStream s;
  for (const TokenTree& t : trees) s.push_back(t);
  return s;
}

TokenTree joint(char c) { return TokenTree::punct(c, Spacing::Joint); }
TokenTree alone(char c) { return TokenTree::punct(c, Spacing::Alone); }
TokenTree id(const char* name) { return TokenTree::ident(name); }

TEST(Canonical, PrintsTreesBuiltByHand) {
  struct Case {
    TokenStream stream;
    const char* text;
  };
  const Case cases[] = {
      {TokenStream{}, ""},
      {of({TokenTree::group(Delimiter::Parenthesis, {})}), "( )"},
      {of({id("f"), TokenTree::group(Delimiter::Brace, of({id("x")}))}), "f { x }"},
      {of({joint(':'), alone(':'), TokenTree::ident("type", {}, true)}), ":: r#type"},
      {of({joint('\''), id("a"), alone('&')}), "'a &"},
      // an invisible group prints as its content, joint spacing carries across its edges
      {of({id("a"), TokenTree::group(Delimiter::None, of({joint('-'), alone('>')})), id("b")}),
       "a -> b"},
      {of({joint('+'), TokenTree::group(Delimiter::None, of({id("x")})), alone('+')}), "+x +"},
      {of({TokenTree::group(Delimiter::None, {}), id("y")}), "y"},
      // a closing delimiter is always preceded by a blank, an opening one follows a joint
      {of({TokenTree::group(Delimiter::Bracket, of({joint('+')}))}), "[ + ]"},
      {of({joint('#'), TokenTree::group(Delimiter::Bracket, of({id("a")}))}), "#[ a ]"},
      {of({TokenTree::literal(LiteralKind::Str, "\"a b\""),
           TokenTree::literal(LiteralKind::Integer, "1u8")}),
       "\"a b\" 1u8"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_canonical_text(c.stream), c.text);
}

TEST(Canonical, DeepNestingPrintsWithoutRecursion) {
  TokenStream s = of({id("x")});
  for (int i = 0; i < 20000; ++i) s = of({TokenTree::group(Delimiter::Parenthesis, s)});
  std::string text = to_canonical_text(s);
  EXPECT_EQ(text.size(), 20000u * 4 + 1);
  EXPECT_EQ(text.substr(0, 4), "( ( ");
  EXPECT_EQ(text.substr(text.size() - 4), " ) )");
  // Releasing the tree is recursive in the token model; unwind it level by level.
  while (!s.empty() && s[0].is_group()) {
    TokenStream inner = s[0].stream;
    s = inner;
  }
}

}  // namespace
}  // namespace shadecast::tokens
