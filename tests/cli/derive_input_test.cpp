// What the tool hands to the derive for an item. The expected inputs are what the compiler hands
// a printing derive for the same items (checked with rustc 1.95), except where a case says that
// `cfg_attr` is not evaluated.
#include "derive_input.h"

#include <gtest/gtest.h>

#include <string>

#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::expand {
namespace {

tokens::TokenStream lexed(const char* source) {
  tokens::Lexed l = tokens::lex(source);
  EXPECT_FALSE(l.error) << source;
  return l.tokens;
}

struct Case {
  const char* item;
  const char* input;
};

TEST(DeriveInput, DropsTheDeriveAttributesTheCompilerHasExpanded) {
  const Case cases[] = {
      // Doc comments on either side stay, as attributes.
      {"/// Before\n#[derive(ShadeCast)]\n/// After\npub struct A { x: u8 }",
       "# [ doc = \" Before\" ] # [ doc = \" After\" ] pub struct A { x : u8 }"},
      // The whole attribute goes, the other derives in it too.
      {"#[derive(Debug, ShadeCast, Clone)] #[allow(unused)] struct B(u8);",
       "# [ allow ( unused ) ] struct B ( u8 ) ;"},
      // Derive attributes before it go, those after it stay; other attributes stay in place.
      {"#[derive(Debug)] #[allow(unused)] #[derive(Other)] #[derive(ShadeCast)] "
       "#[derive(Clone)] /// After\nenum C { X }",
       "# [ allow ( unused ) ] # [ derive ( Clone ) ] # [ doc = \" After\" ] enum C { X }"},
      {"#[derive(shadecast::ShadeCast,)] #[repr(C)] #[doc(hidden)] struct F;",
       "# [ repr ( C ) ] # [ doc ( hidden ) ] struct F ;"},
      // Only a path ending in `ShadeCast` names it.
      {"#[derive(ShadeCastExt)] #[derive(ShadeCast::Other)] #[derived(ShadeCast)] "
       "#[derive(ShadeCast)] struct G;",
       "# [ derived ( ShadeCast ) ] struct G ;"},
      // Not evaluated: the compiler would drop the second `cfg_attr` and turn the first into
      // `#[derive(Debug)]`, expanded before ShadeCast and so dropped.
      {"#[cfg_attr(all(), derive(Debug))] #[derive(ShadeCast)] #[cfg_attr(any(), derive(Clone))] "
       "struct H;",
       "# [ cfg_attr ( all ( ) , derive ( Debug ) ) ] # [ cfg_attr ( any ( ) , derive ( Clone ) ) "
       "] struct H ;"},
      // An item that names no derive (expanded with --all) loses all its derive attributes.
      {"#[derive(Debug)] #[repr(C)] #[derive(Clone)] struct P;", "# [ repr ( C ) ] struct P ;"},
      {"pub struct Q<'a>(&'a str);", "pub struct Q < 'a > ( & 'a str ) ;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokens::to_canonical_text(derive_input(lexed(c.item))), c.input) << c.item;
  }
}

TEST(DeriveInput, FindsTheDeriveThatNamesShadeCast) {
  struct UseCase {
    const char* item;
    std::optional<std::size_t> attribute;
    bool only_under_cfg_attr;
  };
  const UseCase cases[] = {
      {"#[derive(Debug, shadecast::ShadeCast)] struct S;", 0, false},
      {"#[derive(Debug)]\n#[allow(x)]\n#[derive(ShadeCast)] struct S;", 4, false},
      {"#[derive(Debug)] struct S;", std::nullopt, false},
      {"#[cfg_attr(feature = \"x\", derive(ShadeCast))] struct S;", std::nullopt, true},
      {"#[cfg_attr(a, allow(x), cfg_attr(b, derive(Debug, ShadeCast)))] struct S;", std::nullopt,
       true},
      // A derive in the predicate's place is no derive.
      {"#[cfg_attr(derive(ShadeCast), allow(x))] struct S;", std::nullopt, false},
      // A derive attribute wins over a `cfg_attr` before it.
      {"#[cfg_attr(x, derive(ShadeCast))] #[derive(ShadeCast)] struct S;", 2, false},
  };
  for (const UseCase& c : cases) {
    DeriveUse use = find_derive_use(lexed(c.item));
    EXPECT_EQ(use.attribute, c.attribute) << c.item;
    EXPECT_EQ(use.only_under_cfg_attr, c.only_under_cfg_attr) << c.item;
  }
}

}  // namespace
}  // namespace shadecast::expand
