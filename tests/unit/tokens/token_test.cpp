#include "tokens/token.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace shadecast::tokens {
namespace {

TEST(TokenStream, CopiesShareUntilChanged) {
  TokenStream a;
  a.push_back(TokenTree::ident("a"));
  TokenStream b = a;
  b.push_back(TokenTree::ident("b"));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0].text.view(), "a");
  EXPECT_EQ(b[1].text.view(), "b");
}

// Texts up to the inline size live in the value, longer ones in shared storage: every way of
// copying, moving and assigning keeps the text, on both sides of the size and across them.
TEST(TokenText, KeepsItsTextThroughCopiesMovesAndAssignments) {
  const std::string texts[] = {"", "a", std::string(TokenText::kInlineSize, 'x'),
                               std::string(TokenText::kInlineSize + 1, 'y'),
                               "\"a literal long enough to be shared\""};
  for (const std::string& text : texts) {
    for (const std::string& other : texts) {
      TokenText original(text);
      TokenText copy = original;
      TokenText moved = std::move(copy);
      EXPECT_EQ(moved.view(), text);
      EXPECT_TRUE(copy.empty());
      TokenText assigned(other);
      assigned = original;
      EXPECT_EQ(assigned.view(), text);
      TokenText move_assigned(other);
      move_assigned = std::move(assigned);
      EXPECT_EQ(move_assigned.view(), text);
      TokenText& self = move_assigned;
      move_assigned = self;
      move_assigned = std::move(self);
      EXPECT_EQ(move_assigned.view(), text);
      EXPECT_EQ(original, TokenText(text));
      EXPECT_EQ(original.view(), text);
    }
  }
}

// A stream grows past the room it starts with, and a copy taken before keeps its trees.
TEST(TokenStream, GrowsWithoutChangingCopies) {
  TokenStream s;
  TokenStream before;
  for (int i = 0; i < 100; ++i) {
    if (i == 10) before = s;
    s.push_back(TokenTree::ident("name_long_enough_to_share_" + std::to_string(i)));
  }
  s.append(s);
  // Trees of the stream itself, pushed while it grows.
  for (int i = 0; i < 56; ++i) s.push_back(s[static_cast<std::size_t>(i)]);
  ASSERT_EQ(s.size(), 256u);
  s.push_back(s[0]);
  EXPECT_EQ(s[256].text.view(), "name_long_enough_to_share_0");
  EXPECT_EQ(s[255].text.view(), "name_long_enough_to_share_55");
  ASSERT_EQ(before.size(), 10u);
  EXPECT_EQ(s[150].text.view(), "name_long_enough_to_share_50");
  EXPECT_EQ(before[9].text.view(), "name_long_enough_to_share_9");
}

// Freeing and comparing nested groups recursed once per level: the 4096 levels the lexer and
// the wire decoder accept overflowed the stack under AddressSanitizer. Far deeper nesting than
// any stack holds must free and compare too.
TEST(TokenStream, DeepNestingFreesAndComparesWithoutRecursion) {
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

}  // namespace
}  // namespace shadecast::tokens
