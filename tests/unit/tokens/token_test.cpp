#include "tokens/token.h"

#include <gtest/gtest.h>

namespace shadecast::tokens {
namespace {

TEST(TokenStream, CopiesShareUntilChanged) {
  TokenStream a;
  a.push_back(TokenTree::ident("a"));
  TokenStream b = a;
  b.push_back(TokenTree::ident("b"));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0].text, "a");
  EXPECT_EQ(b[1].text, "b");
}

}  // namespace
}  // namespace shadecast::tokens
