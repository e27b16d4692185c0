/*
 * Checks how words and tokens are sorted for Rust source: which words an edition reserves, which
 * may be written raw, and which tokens may stand as a name or a path segment. The tests run over
 * tables of cases and print the word or token text of a failing one. They share no state, so their
 * order does not matter.
 */
#include "tokens/keywords.h"

#include <gtest/gtest.h>

namespace shadecast::tokens {
namespace {

TEST(Keywords, ByEdition) {
  struct Case {
    const char* word;
    bool in_2015, in_2018, in_2024;
  };
  const Case cases[] = {
      {"fn", true, true, true},
      {"abstract", true, true, true},
      {"async", false, true, true},
      {"await", false, true, true},
      {"dyn", false, true, true},
      {"try", false, true, true},
      {"gen", false, false, true},
      {"union", false, false, false},
      {"macro_rules", false, false, false},
      {"_", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_keyword(c.word, Edition::k2015), c.in_2015) << c.word;
    EXPECT_EQ(is_keyword(c.word, Edition::k2018), c.in_2018) << c.word;
    // The table has no column for 2021 and reuses the 2018 one, since no listed word changes
    // between the two. A word first reserved in 2021 would need its own column.
    EXPECT_EQ(is_keyword(c.word, Edition::k2021), c.in_2018) << c.word;
    EXPECT_EQ(is_keyword(c.word, Edition::k2024), c.in_2024) << c.word;
  }
  EXPECT_EQ(edition_named("2018"), Edition::k2018);
  EXPECT_EQ(edition_named("2021"), Edition::k2021);
  EXPECT_FALSE(edition_named("2019"));
  EXPECT_FALSE(edition_named(""));
}

TEST(Keywords, RawAndPathSegments) {
  for (const char* word : {"self", "Self", "super", "crate", "_"}) {
    EXPECT_FALSE(can_be_raw(word)) << word;
  }
  for (const char* word : {"type", "async", "gen", "union", "a", "é"}) {
    EXPECT_TRUE(can_be_raw(word)) << word;
  }
  struct Case {
    TokenTree token;
    // `self` and `Self` may stand in a path but are not names, which is why the two answers have
    // separate columns.
    bool name, segment;
  };
  const Case cases[] = {
      {TokenTree::ident("a"), true, true},
      {TokenTree::ident("type", {}, true), true, true},
      {TokenTree::ident("type"), false, false},
      {TokenTree::ident("self"), false, true},
      {TokenTree::ident("Self"), false, true},
      {TokenTree::ident("_"), false, false},
      {TokenTree::ident("union"), true, true},
      {TokenTree::punct(':', Spacing::Alone), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_name(c.token), c.name) << c.token.text.view();
    EXPECT_EQ(is_path_segment(c.token), c.segment) << c.token.text.view();
  }
}

}  // namespace
}  // namespace shadecast::tokens
