// The words that editions after 2015 reserved (`async`, `await`, `dyn`, `try`, `gen`): names
// wherever a name is expected, as edition 2015 code has them (later editions hand them to a
// macro raw), and keywords where their own syntax follows (`async {`, `dyn Trait`, `try {`).
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"

namespace shadecast::syntax {
namespace {

using testing::parse_dump;
using testing::round_trip_problem;

struct Case {
  testing::Entry entry;
  const char* source;
  const char* expected;  // the dump, or its start
};

const Case kCases[] = {
    // Names of the item, its fields, variants and parameters.
    {parse_derive_input, "pub struct S<'a> { pub async: &'a str, try: u8, await: u8, dyn: u8 }",
     "(DeriveInput (Visibility pub) struct S (Generics < (LifetimeParam (Lifetime ' a)) >) "
     "(FieldsNamed ({} (Field (Visibility pub) async :"},
    {parse_derive_input, "enum try { async, await(u8), dyn { gen: u8 } }",
     "(DeriveInput enum try (EnumVariants ({} (Variant async) , (Variant await (FieldsUnnamed"},
    {parse_derive_input, "struct dyn<async, const try: usize>(async);",
     "(DeriveInput struct dyn (Generics < (TypeParam async) , (ConstParam const try :"},
    // Types: `dyn` starts a trait object only where a bound follows it.
    {parse_type, "dyn", "(TypePath (Path (PathSegment dyn)))"},
    {parse_type, "Box<dyn>",
     "(TypePath (Path (PathSegment Box (GenericArgs < (TypePath (Path "
     "(PathSegment dyn))) >))))"},
    {parse_type, "dyn::A", "(TypePath (Path (PathSegment dyn) : : (PathSegment A)))"},
    {parse_type, "dyn<u8>", "(TypePath (Path (PathSegment dyn (GenericArgs <"},
    {parse_type, "dyn A", "(TypeTraitObject dyn (TraitBound (Path (PathSegment A))))"},
    {parse_type, "dyn 'a + A", "(TypeTraitObject dyn (LifetimeBound (Lifetime ' a)) +"},
    {parse_type, "async::T", "(TypePath (Path (PathSegment async) : : (PathSegment T)))"},
    {parse_type, "[try; await]",
     "(TypeArray ([] (TypePath (Path (PathSegment try))) ; "
     "(ExprPath (Path (PathSegment await)))))"},
    // Bounds: `async` as the trait itself, or before it.
    {parse_type, "impl async", "(TypeImplTrait impl (TraitBound (Path (PathSegment async))))"},
    {parse_type, "impl async Fn()", "(TypeImplTrait impl (TraitBound async (Path (PathSegment Fn"},
    // Expressions: `async` and `try` blocks and closures, else paths; `try!` is a macro.
    {parse_expr, "async", "(ExprPath (Path (PathSegment async)))"},
    {parse_expr, "async + try", "(ExprBinary (ExprPath (Path (PathSegment async))) + (ExprPath"},
    {parse_expr, "async {}", "(ExprBlock async (Block ({})))"},
    {parse_expr, "async move |x| x", "(ExprClosure async move |"},
    {parse_expr, "try {}", "(ExprBlock try (Block ({})))"},
    {parse_expr, "try!(x)", "(ExprMacro (MacroCall (Path (PathSegment try)) ! ( x )))"},
    {parse_expr, "async(dyn)", "(ExprCall (ExprPath (Path (PathSegment async))) (()"},
    {parse_expr, "x.await", "(ExprAwait (ExprPath (Path (PathSegment x))) . await)"},
    {parse_pattern, "Some(async)",
     "(PatTupleStruct (Path (PathSegment Some)) (() (PatIdent async)"},
};

TEST(ReservedWords, NamesWhereANameIsExpected) {
  for (const Case& c : kCases) {
    std::string got = parse_dump(c.entry, c.source);
    EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.source;
    EXPECT_EQ(round_trip_problem(c.entry, c.source), "") << c.source;
  }
}

// Keywords of every edition stay keywords.
TEST(ReservedWords, OlderKeywordsAreNoNames) {
  EXPECT_EQ(parse_dump(parse_derive_input, "struct S { fn: u8 }"),
            "error 1:12: expected identifier, found keyword `fn`");
  EXPECT_EQ(parse_dump(parse_derive_input, "struct S { r#fn: u8, r#async: u8 }").substr(0, 14),
            "(DeriveInput s");
}

}  // namespace
}  // namespace shadecast::syntax
