// The variant structure and its builders: the match arms a derive writes over every shape of
// variant, each arm's pattern binding the fields and its body rebuilding the variant.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "quote/quote.h"
#include "structure/structure.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::structure {
namespace {

// Each field copied out of its binding.
class CopyField : public FieldExpression {
 public:
  void expression(const Binding& binding, tokens::TokenStream& out) override {
    out.append(quote::quote("*#binding", {quote::Splice::tree("binding", binding.ident)}));
  }
};

// Each arm rebuilds its variant from the copied fields.
class RebuildVariant : public ArmBody {
 public:
  explicit RebuildVariant(Builder& builder) : builder_(builder) {}
  tokens::TokenStream body(const VariantInfo& variant) override {
    return builder_.construct(variant, copy_);
  }

 private:
  Builder& builder_;
  CopyField copy_;
};

// The canonical text of the arms over the structure of `source`.
std::string arms_of(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  syntax::Parsed parsed = syntax::parse_derive_input(lexed.tokens);
  if (parsed.error) return "parse error: " + parsed.error->message;
  StructureResult made = make_structure(parsed.node);
  if (made.error) return "no structure: " + *made.error;
  Builder builder;
  RebuildVariant body(builder);
  return tokens::to_canonical_text(builder.each_variant_arm(made.structure, body));
}

struct ArmsCase {
  const char* source;
  const char* arms;
};

TEST(MatchArms, ShapesOfVariants) {
  const ArmsCase cases[] = {
      {"struct S<'a>;", "S => { S }"},
      {"struct S<'a> {}", "S { } => { S { } }"},
      {"struct S<'a>();", "S ( ) => { S ( ) }"},
      {"struct S<'a> { a: u8, b: u8 }",
       "S { a : ref __binding_0 , b : ref __binding_1 , } => { S { a : * __binding_0 , b : * "
       "__binding_1 , } }"},
      {"struct S<'a>(u8, u8);",
       "S ( ref __binding_0 , ref __binding_1 , ) => { S ( * __binding_0 , * __binding_1 , ) }"},
      {"enum E<'a> { A, B(u8), C { x: u8 } = 3 }",
       "E :: A => { E :: A } E :: B ( ref __binding_0 , ) => { E :: B ( * __binding_0 , ) } E "
       ":: C { x : ref __binding_0 , } => { E :: C { x : * __binding_0 , } }"},
      {"enum E<'a> {}", ""},
      {"struct S<'a>(#[doc = \"d\"] pub u8);",
       "S ( ref __binding_0 , ) => { S ( * __binding_0 , ) }"},
  };
  for (const ArmsCase& c : cases) EXPECT_EQ(arms_of(c.source), c.arms) << c.source;
}

}  // namespace
}  // namespace shadecast::structure
