// Binding identifiers: `__binding_` and the field's position in decimal, with the given span.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "structure/structure.h"

namespace shadecast::structure {
namespace {

// The positions cover the step from one digit to two, at 9 and 10, and the largest `size_t`, which
// needs the most digits a position can have.
TEST(BindingIdent, PositionInDecimal) {
  const struct {
    std::size_t position;
    std::string text;
  } cases[] = {{0, "__binding_0"},
               {9, "__binding_9"},
               {10, "__binding_10"},
               {123, "__binding_123"},
               {std::numeric_limits<std::size_t>::max(),
                "__binding_" + std::to_string(std::numeric_limits<std::size_t>::max())}};
  for (const auto& c : cases) {
    // The span is an arbitrary value that must come back unchanged whatever the position.
    tokens::TokenTree ident = binding_ident(c.position, tokens::Span{7});
    EXPECT_TRUE(ident.is_ident(c.text)) << c.position << ": " << ident.text.str();
    EXPECT_EQ(ident.span, tokens::Span{7});
  }
}

}  // namespace
}  // namespace shadecast::structure
