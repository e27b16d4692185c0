// Derive inputs: attributes, visibility, generics, where clauses, struct, enum and union forms;
// the tree of each, the round trip of each, and the errors.
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"
#include "table_rows.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

using testing::parse_dump;
using testing::round_trip_problem;

using testing::Case;

// Expressions print collapsed, as `text` in backticks.
const Case kInputs[] = {
    // Attributes of every shape.
    {"#[a] #[a(x, y)] #[a[x]] #[a{x}] #[a = 1 + 2] #[a::b(c)] #[unsafe(no_mangle)] struct S;",
     "(DeriveInput (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) (Attribute # ([] "
     "(AttributeMeta (Path (PathSegment a)) ( x , y )))) (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment a)) [ x ]))) (Attribute # ([] (AttributeMeta (Path (PathSegment a)) { x }))) "
     "(Attribute # ([] (AttributeMeta (Path (PathSegment a)) = 1 + 2))) (Attribute # ([] "
     "(AttributeMeta (Path (PathSegment a) : : (PathSegment b)) ( c )))) (Attribute # ([] "
     "(AttributeMeta unsafe (() (AttributeMeta (Path (PathSegment no_mangle))))))) struct S ;)"},
    {"#[::a::b = \"x\"] #[r#type] #[crate::c] struct S;",
     "(DeriveInput (Attribute # ([] (AttributeMeta (Path : : (PathSegment a) : : (PathSegment b)) "
     "= \"x\"))) (Attribute # ([] (AttributeMeta (Path (PathSegment r#type))))) (Attribute # ([] "
     "(AttributeMeta (Path (PathSegment crate) : : (PathSegment c))))) struct S ;)"},
    // Doc comments arrive as attributes.
    {"/// Doc.\nstruct S;",
     "(DeriveInput (Attribute # ([] (AttributeMeta (Path (PathSegment doc)) = \" Doc.\"))) "
     "struct S ;)"},
    // Visibility, and `pub (A, B)` in a tuple struct: `pub` then a tuple type.
    {"pub struct S {}", "(DeriveInput (Visibility pub) struct S (FieldsNamed ({})))"},
    {"pub(crate) struct S();",
     "(DeriveInput (Visibility pub ( crate )) struct S (FieldsUnnamed "
     "(())) ;)"},
    {"pub(self) enum E {}", "(DeriveInput (Visibility pub ( self )) enum E (EnumVariants ({})))"},
    {"pub(in a::b) union U { a: u8 }",
     "(DeriveInput (Visibility pub ( in a :: b )) union U (FieldsNamed ({} (Field a : (TypePath "
     "(Path (PathSegment u8)))))))"},
    {"struct S(pub (A, B), pub(super) u8, pub (crate::A), pub(crate) (u8));",
     "(DeriveInput struct S (FieldsUnnamed (() (Field (Visibility pub) (TypeTuple (() (TypePath "
     "(Path (PathSegment A))) , (TypePath (Path (PathSegment B)))))) , (Field (Visibility pub ( "
     "super )) (TypePath (Path (PathSegment u8)))) , (Field (Visibility pub) (TypeParen (() "
     "(TypePath (Path (PathSegment crate) : : (PathSegment A)))))) , (Field (Visibility pub ( "
     "crate )) (TypeParen (() (TypePath (Path (PathSegment u8)))))))) ;)"},
    // Generics.
    {"struct S<'a: 'b + 'c, T: ?Sized + Trait<'a> + 'a = Default, const N: usize = { 3 + 1 }>;",
     "(DeriveInput struct S (Generics < (LifetimeParam (Lifetime ' a) : (Lifetime ' b) + "
     "(Lifetime ' c)) , (TypeParam T : (TraitBound ? (Path (PathSegment Sized))) + (TraitBound "
     "(Path (PathSegment Trait (GenericArgs < (Lifetime ' a) >)))) + (LifetimeBound (Lifetime ' "
     "a)) = (TypePath (Path (PathSegment Default)))) , (ConstParam const N : (TypePath (Path "
     "(PathSegment usize))) = `{ 3 + 1 }`) >) ;)"},
    {"struct S<'a, const N: usize, T, const M: u8 = 3,>(T);",
     "(DeriveInput struct S (Generics < (LifetimeParam (Lifetime ' a)) , (ConstParam const N : "
     "(TypePath (Path (PathSegment usize)))) , (TypeParam T) , (ConstParam const M : (TypePath "
     "(Path (PathSegment u8))) = `3`) , >) (FieldsUnnamed (() (Field (TypePath (Path "
     "(PathSegment T)))))) ;)"},
    {"struct S<>;", "(DeriveInput struct S (Generics < >) ;)"},
    {"struct S<#[a] 'a, #[b] T: Copy +, #[c] const N: u8>;",
     "(DeriveInput struct S (Generics < (LifetimeParam (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment a))))) (Lifetime ' a)) , (TypeParam (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment b))))) T : (TraitBound (Path (PathSegment Copy))) +) , (ConstParam (Attribute "
     "# ([] (AttributeMeta (Path (PathSegment c))))) const N : (TypePath (Path (PathSegment "
     "u8)))) >) ;)"},
    {"struct S<T = Vec<u8>>;",
     "(DeriveInput struct S (Generics < (TypeParam T = (TypePath (Path "
     "(PathSegment Vec (GenericArgs < (TypePath (Path (PathSegment "
     "u8))) >))))) >) ;)"},
    {"struct S<T: Iterator<Item = u8>>;",
     "(DeriveInput struct S (Generics < (TypeParam T : (TraitBound (Path (PathSegment Iterator "
     "(GenericArgs < (AssocType Item = (TypePath (Path (PathSegment u8)))) >))))) >) ;)"},
    // Where clauses, with and without a trailing comma; on a tuple struct before the `;`.
    {"struct S<T> where T: A + B, 'a: 'b, for<'x> &'x T: Trait, [T; N]: Sized, { a: T }",
     "(DeriveInput struct S (Generics < (TypeParam T) >) (WhereClause where (TypePredicate "
     "(TypePath (Path (PathSegment T))) : (TraitBound (Path (PathSegment A))) + (TraitBound (Path "
     "(PathSegment B)))) , (LifetimePredicate (Lifetime ' a) : (Lifetime ' b)) , (TypePredicate "
     "(BoundLifetimes for < (LifetimeParam (Lifetime ' x)) >) (TypeReference & (Lifetime ' x) "
     "(TypePath (Path (PathSegment T)))) : (TraitBound (Path (PathSegment Trait)))) , "
     "(TypePredicate (TypeArray ([] (TypePath (Path (PathSegment T))) ; `N`)) : (TraitBound (Path "
     "(PathSegment Sized)))) ,) (FieldsNamed ({} (Field a : (TypePath (Path (PathSegment "
     "T)))))))"},
    {"struct S<T> where T: A { a: T }",
     "(DeriveInput struct S (Generics < (TypeParam T) >) (WhereClause where (TypePredicate "
     "(TypePath (Path (PathSegment T))) : (TraitBound (Path (PathSegment A))))) (FieldsNamed ({} "
     "(Field a : (TypePath (Path (PathSegment T)))))))"},
    {"struct S<T>(T) where T: Copy,;",
     "(DeriveInput struct S (Generics < (TypeParam T) >) (FieldsUnnamed (() (Field (TypePath "
     "(Path (PathSegment T)))))) (WhereClause where (TypePredicate (TypePath (Path (PathSegment "
     "T))) : (TraitBound (Path (PathSegment Copy)))) ,) ;)"},
    {"struct S<T> where T:, 'a:;",
     "(DeriveInput struct S (Generics < (TypeParam T) >) (WhereClause where (TypePredicate "
     "(TypePath (Path (PathSegment T))) :) , (LifetimePredicate (Lifetime ' a) :)) ;)"},
    {"struct S where;", "(DeriveInput struct S (WhereClause where) ;)"},
    // Struct forms.
    {"struct S;", "(DeriveInput struct S ;)"},
    {"struct S {}", "(DeriveInput struct S (FieldsNamed ({})))"},
    {"struct S();", "(DeriveInput struct S (FieldsUnnamed (())) ;)"},
    {"struct S(T) where T: X;",
     "(DeriveInput struct S (FieldsUnnamed (() (Field (TypePath (Path (PathSegment T)))))) "
     "(WhereClause where (TypePredicate (TypePath (Path (PathSegment T))) : (TraitBound (Path "
     "(PathSegment X))))) ;)"},
    {"struct S { #[a] pub a: u8, pub(crate) b: &'a T, }",
     "(DeriveInput struct S (FieldsNamed ({} (Field (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment a))))) (Visibility pub) a : (TypePath (Path (PathSegment u8)))) , (Field "
     "(Visibility pub ( crate )) b : (TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment "
     "T))))) ,)))"},
    {"struct S { r#type: u8 }",
     "(DeriveInput struct S (FieldsNamed ({} (Field r#type : (TypePath (Path (PathSegment "
     "u8)))))))"},
    // Enums: unit, tuple and named variants, discriminants, attributes, no variants.
    {"enum E {}", "(DeriveInput enum E (EnumVariants ({})))"},
    {"enum E { A, B(u8), C { x: u8 } = 3, #[a] D = -1, }",
     "(DeriveInput enum E (EnumVariants ({} (Variant A) , (Variant B (FieldsUnnamed (() (Field "
     "(TypePath (Path (PathSegment u8))))))) , (Variant C (FieldsNamed ({} (Field x : (TypePath "
     "(Path (PathSegment u8)))))) = `3`) , (Variant (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment a))))) D = `- 1`) ,)))"},
    {"enum E<T> where T: X { A(T,) }",
     "(DeriveInput enum E (Generics < (TypeParam T) >) (WhereClause where (TypePredicate "
     "(TypePath (Path (PathSegment T))) : (TraitBound (Path (PathSegment X))))) (EnumVariants ({} "
     "(Variant A (FieldsUnnamed (() (Field (TypePath (Path (PathSegment T)))) ,))))))"},
    // Unions.
    {"union U<T> where T: Copy { a: T, b: u16 }",
     "(DeriveInput union U (Generics < (TypeParam T) >) (WhereClause where (TypePredicate "
     "(TypePath (Path (PathSegment T))) : (TraitBound (Path (PathSegment Copy))))) (FieldsNamed "
     "({} (Field a : (TypePath (Path (PathSegment T)))) , (Field b : (TypePath (Path (PathSegment "
     "u16)))))))"},
};

// Value-parameterized fixture with no state of its own: it ties the rows of kInputs to the two
// test bodies below, so one row yields a dump test and a round trip test that pass or fail
// separately. The suite has its own name because gtest wants one fixture class per suite, and the
// plain TESTs further down use ParseDeriveInput, which has none.
class ParseDeriveInputForm : public ::testing::TestWithParam<Case> {};

// The tree is compared as text, so a row fixes node kinds, nesting and the tokens kept between
// nodes, commas and trailing separators included. If a row fails to parse, the error text takes
// the place of the dump and appears in the mismatch.
TEST_P(ParseDeriveInputForm, Dumps) {
  // The last argument collapses expressions. The discriminant in `D = -1` is expected as `- 1` in
  // backticks, its tokens joined by spaces, not as a tree of expression nodes. That lets the same
  // expected text serve the grammar that keeps expressions as tokens.
  EXPECT_EQ(parse_dump(parse_derive_input, GetParam().source, true), GetParam().expected);
}

// The dump cannot show where a token stood or whether it touched the next one, so a tree could
// dump correctly and still print back changed. This test covers that half for the same rows.
TEST_P(ParseDeriveInputForm, RoundTripKeepsTokensSpansAndSpacing) {
  // The helper's result is a description of the first thing that went wrong, and an empty string
  // means the tree printed back what was read. Comparing with "" puts the description into the
  // failure message.
  EXPECT_EQ(round_trip_problem(parse_derive_input, GetParam().source), "");
}

// The empty first argument leaves the suite name without an instantiation prefix. RowName supplies
// the name of each row's test, and gtest requires those names to be unique within the suite, so a
// new row must not end up with the name of an existing one.
INSTANTIATE_TEST_SUITE_P(, ParseDeriveInputForm, ::testing::ValuesIn(kInputs), tables::RowName());

// These sources have no expected dump: their trees would be long, and the round trip alone shows
// whether tokens were lost or moved. The first one closes several generic lists in a row, as in
// `Sync>> + 'a>`, where the joined `>>` has to close two lists and still print back joined. The
// second has discriminants made of a byte literal, a shift, a block and a cast.
TEST(ParseDeriveInput, RoundTripKeepsTokensSpansAndSpacing) {
  // Field types and discriminants that exercise the whole type and expression syntax.
  const char* const more[] = {
      "pub(crate) struct Parser<'a, I: Iterator<Item = &'a str> + Clone, const N: usize = 4> "
      "where I::Item: AsRef<str>, for<'b> &'b I: IntoIterator { input: I, buf: [u8; N * 2], "
      "f: Box<dyn Fn(&'a str) -> Result<(), Box<dyn std::error::Error + Send + Sync>> + 'a>, "
      "g: <I as Iterator>::Item, h: PhantomData<fn() -> *const ()>, }",
      "#[repr(u8)] enum Op { Add = b'+', Sub = 1 << 2, Mul = { 3 } , Div = N as u8 }",
  };
  // The sources share one test, so the source is streamed into the message to tell them apart.
  // EXPECT lets the loop go on after a mismatch.
  for (const char* source : more) {
    EXPECT_EQ(round_trip_problem(parse_derive_input, source), "") << source;
  }
}

// Reads one parameter by itself, without the angle brackets and commas that surround it in an
// item. Positions therefore count from the parameter: the literal `3` is reported at 1:1 here and
// at 1:10 in `struct S<3>;`, with the same message.
TEST(ParseGenericParam, EachKind) {
  // One row for a lifetime, a type and a const parameter, then a token that starts none of them.
  // The attribute in the const row must end up inside ConstParam, since nothing around the
  // parameter could hold it.
  const Case cases[] = {
      {"'a: 'b", "(LifetimeParam (Lifetime ' a) : (Lifetime ' b))"},
      {"T: Copy = u8",
       "(TypeParam T : (TraitBound (Path (PathSegment Copy))) = (TypePath (Path (PathSegment "
       "u8))))"},
      {"#[x] const N: u8",
       "(ConstParam (Attribute # ([] (AttributeMeta (Path (PathSegment x))))) "
       "const N : (TypePath (Path (PathSegment u8))))"},
      {"3", "error 1:1: expected generic parameter, found literal `3`"},
  };
  for (const Case& c : cases) {
    // Success and failure go through the same comparison, because parse_dump gives either the tree
    // or the text `error line:column: message`.
    EXPECT_EQ(parse_dump(parse_generic_param, c.source, true), c.expected) << c.source;
  }
}

// Reads a single predicate without `where` or a separating comma. The colon is what makes it a
// predicate: `T Copy` fails at column 3, where the colon was expected, while the kInputs row
// `where T:, 'a:;` shows that the bounds after the colon may be empty.
TEST(ParseWherePredicate, EachKind) {
  // The position of `for<...>` decides which node owns it. In `for<'x> &'x T: Trait<'x>` it comes
  // before the bounded type, so BoundLifetimes is a child of the predicate and its lifetime
  // reaches both sides of the colon. In `T: for<'a> Fn(&'a u8)` it comes after the colon and
  // belongs to that one TraitBound.
  const Case cases[] = {
      {"'a: 'b + 'c", "(LifetimePredicate (Lifetime ' a) : (Lifetime ' b) + (Lifetime ' c))"},
      {"for<'x> &'x T: Trait<'x>",
       "(TypePredicate (BoundLifetimes for < (LifetimeParam (Lifetime ' x)) >) (TypeReference & "
       "(Lifetime ' x) (TypePath (Path (PathSegment T)))) : (TraitBound (Path (PathSegment Trait "
       "(GenericArgs < (Lifetime ' x) >)))))"},
      {"T: for<'a> Fn(&'a u8) + use<'a>",
       "(TypePredicate (TypePath (Path (PathSegment T))) : (TraitBound (BoundLifetimes for < "
       "(LifetimeParam (Lifetime ' a)) >) (Path (PathSegment Fn (ParenthesizedArgs (() "
       "(TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment u8))))))))) + "
       "(PreciseCapture use < (Lifetime ' a) >))"},
      {"T::Item: Copy",
       "(TypePredicate (TypePath (Path (PathSegment T) : : (PathSegment Item))) : "
       "(TraitBound (Path (PathSegment Copy))))"},
      {"T Copy", "error 1:3: expected `:`, found identifier `Copy`"},
      {"'a 'b", "error 1:4: expected `:`, found lifetime `'b`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dump(parse_where_predicate, c.source, true), c.expected) << c.source;
  }
}

// The derive's grammar reads each expression as its tokens, with the parts a walk over a type
// looks for as nodes; where a discriminant ends is found around turbofish and qualified paths.
TEST(ParseDeriveInputWithExpressionTokens, EachExpressionItsTokens) {
  // The comma in `f::<u8, u16>()` lies inside a generic list and must not end discriminant A,
  // whereas the `<` tokens of `1 << 2` open no list. Within ExprTokens, a lone name such as `N` or
  // `x` becomes a TypePath, since it may name a parameter. Names beside `::`, such as `size_of`,
  // and the `T` after the dot in `x.T` stay plain tokens, as does the `T` inside `m!(T)`.
  const Case cases[] = {
      {"enum E { A = f::<u8, u16>(), B = <T as Tr<X>>::N, C = 1 << 2, D = 'l: { break 'l 1 } }",
       "(DeriveInput enum E (EnumVariants ({} (Variant A = (ExprTokens f : : (GenericArgs < "
       "(TypePath (Path (PathSegment u8))) , (TypePath (Path (PathSegment u16))) >) (()))) , "
       "(Variant B = (ExprTokens (QualifiedSelf < (TypePath (Path (PathSegment T))) as (Path "
       "(PathSegment Tr (GenericArgs < (TypePath (Path (PathSegment X))) >))) >) : : N)) , "
       "(Variant C = (ExprTokens 1 < < 2)) , (Variant D = (ExprTokens (Lifetime ' l) : ({} "
       "break (Lifetime ' l) 1))))))"},
      {"struct S<const N: usize = { M }>([u8; N * size_of::<T>()], A<-1, { x.T }, M, m!(T)>);",
       "(DeriveInput struct S (Generics < (ConstParam const N : (TypePath (Path (PathSegment "
       "usize))) = (ExprTokens ({} (TypePath (Path (PathSegment M)))))) >) (FieldsUnnamed (() "
       "(Field (TypeArray ([] (TypePath (Path (PathSegment u8))) ; (ExprTokens (TypePath (Path "
       "(PathSegment N))) * size_of : : (GenericArgs < (TypePath (Path (PathSegment T))) >) "
       "(()))))) , (Field (TypePath (Path (PathSegment A (GenericArgs < (ConstArg (ExprTokens - "
       "1)) , (ConstArg (ExprTokens ({} (TypePath (Path (PathSegment x))) . T))) , (TypePath "
       "(Path (PathSegment M))) , (TypeMacro (MacroCall (Path (PathSegment m)) ! ( T ))) "
       ">))))))) ;)"},
  };
  for (const Case& c : cases) {
    // The collapsing argument is left out here, because the nodes inside ExprTokens are what this
    // test is about and a collapsed dump would hide them.
    EXPECT_EQ(parse_dump(parse_derive_input_with_expression_tokens, c.source), c.expected)
        << c.source;
  }
  // An expression kept as tokens could easily be accepted when empty, so the missing one must
  // still be an error. The position is that of the enclosing group's opening brace, column 8 in
  // `enum E { A = }`, and the text equals the one the full grammar gives for this source in
  // kFailures.
  EXPECT_EQ(parse_dump(parse_derive_input_with_expression_tokens, "enum E { A = }"),
            "error 1:8: expected expression, found end of group");
}

// Every form reads as the full grammar reads it, but for the expressions' inner shape, which the
// dumps collapse; and prints back the same tokens.
TEST(ParseDeriveInputWithExpressionTokens, EveryFormAsTheFullGrammarReadsIt) {
  // Running over kInputs ties the two grammars together: a row added or changed there is checked
  // against both, so its expected text has to hold for both.
  for (const Case& c : kInputs) {
    // Collapsing is needed for the match. Without it one grammar would show expression nodes and
    // the other ExprTokens, while the collapsed form shows the same token text for either.
    EXPECT_EQ(parse_dump(parse_derive_input_with_expression_tokens, c.source, true), c.expected)
        << c.source;
    // Checked separately from the dump because this grammar builds different nodes inside
    // expressions, so printing them back takes another route than in the full grammar's round
    // trip.
    EXPECT_EQ(round_trip_problem(parse_derive_input_with_expression_tokens, c.source), "")
        << c.source;
  }
}

// Derive inputs written by macro_rules: `$v:vis`, `$m:meta`, `$t:ty`, `$e:expr` arrive as
// invisible groups (an empty one for an empty `$v:vis`).
TEST(ParseDeriveInput, InvisibleGroupsFromMacroSubstitutions) {
  using testing::parse_tokens_dump;
  using testing::substitute_invisible;
  // In the expected text `(<> ...)` is an invisible group. The group stays in the tree: the empty
  // one for `W` remains as a Visibility holding `(<>)`, and a substituted type is wrapped in
  // TypeGroup. In the collapsed discriminant the group leaves no mark, so `X` replaced by `1 + 2`
  // shows as plain `1 + 2`.
  const struct {
    // Capital identifiers such as `V`, `W` and `X` stand where the macro variable was, and the
    // entries in subs name them.
    const char* source;
    // Pairs of placeholder and replacement text. An initializer_list does not own its elements.
    // They stay alive here because the rows are brace-initialized directly in this local table, so
    // a row must not be kept beyond the test.
    std::initializer_list<testing::Substitution> subs;
    const char* expected;
  } cases[] = {
      {"V struct S(W X);",
       {{"V", "pub(crate)"}, {"W", ""}, {"X", "u8"}},
       "(DeriveInput (Visibility (<> pub ( crate ))) struct S (FieldsUnnamed (() (Field "
       "(Visibility "
       "(<>)) (TypeGroup (<> (TypePath (Path (PathSegment u8)))))))) ;)"},
      {"#[M] struct S { V a: X }",
       {{"M", "derive(Debug)"}, {"V", "pub"}, {"X", "&'a str"}},
       "(DeriveInput (Attribute # ([] (AttributeMeta (<> (AttributeMeta (Path (PathSegment "
       "derive)) ( Debug )))))) struct S (FieldsNamed ({} (Field (Visibility (<> pub)) a : "
       "(TypeGroup (<> (TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment "
       "str))))))))))"},
      {"enum E { A = X }",
       {{"X", "1 + 2"}},
       "(DeriveInput enum E (EnumVariants ({} (Variant A = `1 + 2`))))"},
  };
  for (const auto& c : cases) {
    // Goes from tokens to dump instead of from text, because an invisible group has no spelling in
    // source and could not come out of the lexer. The substitution therefore has to happen between
    // lexing and parsing.
    EXPECT_EQ(parse_tokens_dump(parse_derive_input, substitute_invisible(c.source, c.subs), true),
              c.expected)
        << c.source;
  }
}

// Positions follow three rules. A wrong token is reported where it starts: in `struct S<T;` the
// `;` is at column 11. A group that ends too early is reported at its opening delimiter: `struct S
// { a: }` gives 1:10, the column of `{`. Input that runs out at the top level has no token to
// point at and gives 0:0. Angle brackets are ordinary tokens and not a group, so an unclosed
// generic list reports the token that follows.
const Case kFailures[] = {
    {"fn f() {}", "error 1:1: expected `struct`, `enum` or `union`, found keyword `fn`"},
    {"union { a: u8 }",
     "error 1:1: expected `struct`, `enum` or `union`, found identifier `union`"},
    {"struct S { a: u8 } extra", "error 1:20: unexpected identifier `extra`"},
    {"struct S { a: }", "error 1:10: expected type, found end of group"},
    {"struct S { a u8 }", "error 1:14: expected `:`, found identifier `u8`"},
    {"struct S { a: u8 b: u8 }", "error 1:18: expected `,`, found identifier `b`"},
    {"struct S(u8) where T: X", "error 0:0: expected `;`, found end of input"},
    {"struct S(u8)", "error 0:0: expected `;`, found end of input"},
    {"struct S", "error 0:0: expected `where`, `{`, `(` or `;`, found end of input"},
    {"struct S where T: X [u8];", "error 1:21: expected `{` or `;`, found `[`"},
    {"struct 3;", "error 1:8: expected identifier, found literal `3`"},
    {"struct S<T;", "error 1:11: expected `,` or `>`, found `;`"},
    {"struct S<3>;", "error 1:10: expected generic parameter, found literal `3`"},
    {"enum E { A B }", "error 1:12: expected `,`, found identifier `B`"},
    {"enum E { A = }", "error 1:8: expected expression, found end of group"},
    {"enum E;", "error 1:7: expected `{`, found `;`"},
    {"union U(u8);", "error 1:8: expected `{`, found `(`"},
    {"#[a b] struct S;", "error 1:5: expected `(`, `[`, `{`, `=` or `]`, found identifier `b`"},
    {"#[3] struct S;", "error 1:3: expected attribute path, found literal `3`"},
    {"#![inner] struct S;", "error 1:1: expected `struct`, `enum` or `union`, found `#`"},
    {"struct S where T: Tr<u8 {}", "error 1:25: expected `,` or `>`, found `{`"},
};

// Kept apart from ParseDeriveInputForm because a failed parse has no tree to print back, so the
// round trip body must not run on these rows.
class ParseDeriveInputFailure : public ::testing::TestWithParam<Case> {};

TEST_P(ParseDeriveInputFailure, NamesWhatWasExpectedAndWhere) {
  // The whole message is compared, so rewording an expectation in the parser or changing the order
  // of its alternatives, as in `where`, `{`, `(` or `;`, means updating the rows here.
  EXPECT_EQ(parse_dump(parse_derive_input, GetParam().source), GetParam().expected);
}

// The prefix may be empty here as well, since the suite name already differs from that of the
// first instantiation.
INSTANTIATE_TEST_SUITE_P(, ParseDeriveInputFailure, ::testing::ValuesIn(kFailures),
                         tables::RowName());

// `_` lexes as an identifier but names nothing: it was taken as the name of the item, of fields,
// variants and parameters, and the derive then emitted patterns and paths that do not parse
// (`_ : ref __binding_0`, `impl ... for _ < 'sc >`).
TEST(ParseDeriveInput, UnderscoreNamesNothing) {
  // One source for each place that takes a name: the struct, its field, a variant, a variant's
  // field, a type parameter and a const parameter. A place added to the grammar later needs its
  // own source here.
  for (std::string source :
       {"struct _;", "struct S { _: u8 }", "enum E { _ }", "enum E { A { _: u8 } }",
        "struct S<_>(u8);", "struct S<const _: usize>;"}) {
    tokens::Lexed lexed = tokens::lex(source);
    // Makes sure the rejection below comes from the parser. If the lexer refused `_`, the parser
    // would be handed the tokens of a failed lex and the test would prove nothing about names.
    ASSERT_FALSE(lexed.error) << source;
    Parsed parsed = parse_derive_input(lexed.tokens);
    // ASSERT and not EXPECT, because the next statement dereferences the error. If a source is
    // wrongly accepted, the test stops here and the remaining sources are not tried.
    ASSERT_TRUE(parsed.error) << source;
    // Matches just the end of the message. What the parser expected and at which column depends on
    // the source, while the token it objected to is the same in them all.
    EXPECT_NE(parsed.error->message.find("found `_`"), std::string::npos)
        << source << ": " << parsed.error->message;
  }
  // `union` is then no keyword: nothing is an item.
  EXPECT_TRUE(parse_derive_input(tokens::lex("union _ { a: u8 }").tokens).error);
  // The opposite check: raw identifiers must still be accepted as names, for the struct and for
  // its field, so that rejecting `_` does not narrow what counts as an identifier.
  tokens::Lexed raw = tokens::lex("struct r#S { r#a: u8 }");
  EXPECT_FALSE(parse_derive_input(raw.tokens).error);
}

}  // namespace
}  // namespace shadecast::syntax
