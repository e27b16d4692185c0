// Golden tests of the borrowing impl: header, bounds, signature, arms and field conversion.
#include <gtest/gtest.h>

#include "expand_helpers.h"

namespace shadecast::derive {
namespace {

using testing::arms_of;
using testing::expand;
using testing::predicates_of;

// The three fields take three routes: `&'a str` is converted through the trait without a where
// predicate, `u32` is copied by dereferencing its binding, and `T` is converted and also adds a
// predicate. The struct's `'a` turns into `'sc` in the type being built and into `'sc_inner` in
// the type being read.
TEST(BorrowingImpl, WholeOutput) {
  EXPECT_EQ(expand("struct S<'a, T> { a: &'a str, b: u32, c: T }"),
            "impl < 'sc , 'sc_inner , T > shadecast :: ShadeCast < 'sc , S < 'sc_inner , T >> "
            "for S < 'sc , T > where T : shadecast :: ShadeCast < 'sc , T > , { fn shade_cast ( "
            "this : & 'sc S < 'sc_inner , T > ) -> Self { match * this { S { a : ref __binding_0 "
            ", b : ref __binding_1 , c : ref __binding_2 , } => { S { a : < & 'sc str as "
            "shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( __binding_0 ) , b "
            ": * __binding_1 , c : < T as shadecast :: ShadeCast < 'sc , T >> :: shade_cast ( "
            "__binding_2 ) , } } } } }");
}

// No field mentions a type parameter, so the `where` stands with nothing after it. The comma that
// follows the last lifetime stays in the argument lists even when no type parameter comes next.
TEST(BorrowingImpl, OneLifetimeNoTypeParameter) {
  EXPECT_EQ(expand("struct S<'a> { s: &'a str }"),
            "impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < 'sc , S < 'sc_inner , >> for S "
            "< 'sc , > where { fn shade_cast ( this : & 'sc S < 'sc_inner , > ) -> Self { match * "
            "this { S { s : ref __binding_0 , } => { S { s : < & 'sc str as shadecast :: "
            "ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( __binding_0 ) , } } } } }");
}

// A borrowing parameter alone selects this impl, and `'sc_inner` is declared although the struct
// has no lifetime. The type being built keeps `T` while the one being read has `SCParamCT`.
// Besides the predicate for the field type there is one that relates `SCParamCT` back to `T`, at
// `'sc_inner`.
TEST(BorrowingImpl, NoLifetimeOneBorrowingParameter) {
  EXPECT_EQ(expand("struct W<#[shadecast(may_borrow)] T: ?Sized>(Box<T>);"),
            "impl < 'sc , 'sc_inner , T , SCParamCT > shadecast :: ShadeCast < 'sc , W < "
            "SCParamCT >> for W < T > where Box < T > : shadecast :: ShadeCast < 'sc , Box < "
            "SCParamCT > > , SCParamCT : shadecast :: ShadeCast < 'sc_inner , T > , { fn "
            "shade_cast ( this : & 'sc W < SCParamCT > ) -> Self { match * this { W ( ref "
            "__binding_0 , ) => { W ( < Box < T > as shadecast :: ShadeCast < 'sc , Box < "
            "SCParamCT > >> :: shade_cast ( __binding_0 ) , ) } } } }");
}

TEST(BorrowingImpl, BorrowingBoundsLoseMaybeSizedAndReverse) {
  // The replacement parameter carries the same bounds, in terms of the source type.
  std::string out =
      expand("struct S<'a, #[shadecast(may_borrow)] T: Debug + ?Sized + Clone + 'a>(&'a T);");
  // From `Debug + ?Sized + Clone + 'a` the `?Sized` is dropped and the rest comes out back to
  // front. The lifetime bound becomes `'sc` on `T` and `'sc_inner` on its replacement.
  EXPECT_EQ(testing::between(out, "impl <", "> shadecast :: ShadeCast < 'sc , S"),
            "'sc , 'sc_inner , T : 'sc + Clone + Debug , SCParamCT : 'sc_inner + Clone + Debug");
}

// The attribute lists B before A, yet the output follows the order in which the parameters are
// declared. Replacements are declared after the struct's own parameters but stand in their
// original's position among the arguments, so `S < A , B , C >` is read from `S < SCParamCA ,
// SCParamCB , C >`. `C` is not listed and is cast to itself; the field predicates come before
// those of the replacements.
TEST(BorrowingImpl, TwoBorrowingParametersThroughTheTypeLevelList) {
  std::string out = expand("#[shadecast(may_borrow(B, A))] struct S<A, B, C>(A, B, C);");
  EXPECT_EQ(testing::between(out, "impl <", "where"),
            "'sc , 'sc_inner , A , B , C , SCParamCA , SCParamCB > shadecast :: ShadeCast < 'sc "
            ", S < SCParamCA , SCParamCB , C >> for S < A , B , C >");
  EXPECT_EQ(predicates_of("#[shadecast(may_borrow(B, A))] struct S<A, B, C>(A, B, C);"),
            "A : shadecast :: ShadeCast < 'sc , SCParamCA > , B : shadecast :: ShadeCast < 'sc , "
            "SCParamCB > , C : shadecast :: ShadeCast < 'sc , C > , SCParamCA : shadecast :: "
            "ShadeCast < 'sc_inner , A > , SCParamCB : shadecast :: ShadeCast < 'sc_inner , B > ,");
}

// The const parameter is declared with its type, `const N : usize`, but passed as plain `N` in
// both argument lists, at the place where the struct declares it.
TEST(BorrowingImpl, ConstParameterStaysInPlaceReplacementsLast) {
  std::string out = expand("struct S<'a, T, const N: usize>(&'a [T; N]);");
  EXPECT_EQ(testing::between(out, "impl <", "where"),
            "'sc , 'sc_inner , T , const N : usize > shadecast :: ShadeCast < 'sc , S < "
            "'sc_inner , T , N >> for S < 'sc , T , N >");
}

// The raw prefix cannot stand in the middle of an identifier, so `r#type` gives `SCParamCtype`,
// while the parameter itself keeps its prefix.
TEST(BorrowingImpl, RawIdentifierParameterGetsAPlainReplacementName) {
  std::string out = expand("struct S<#[shadecast(may_borrow)] r#type>(r#type);");
  EXPECT_EQ(testing::between(out, "impl <", "> shadecast"),
            "'sc , 'sc_inner , r#type , SCParamCtype");
}

// `$lt:lifetime` substitutions reach the derive as invisible groups: every `@` of `source`
// becomes one holding `'a`.
std::string expand_with_grouped_lifetimes(std::string_view source) {
  // The `@` is lexed as ordinary punctuation and then replaced, since writing `'a` in the source
  // would give the bare lifetime and not a group around it.
  tokens::TokenStream written = tokens::lex(source).tokens;
  tokens::TokenStream input;
  for (const tokens::TokenTree& t : written) {
    // Only the top level and the content of top-level groups are rewritten; an `@` in a group
    // nested deeper stays as it is. Angle brackets are no groups, so the one in `(Cow< @ , str>)`
    // is still reached.
    if (t.is_group()) {
      tokens::TokenStream inner;
      for (const tokens::TokenTree& u : t.stream) {
        inner.push_back(u.is_punct('@') ? tokens::TokenTree::group(tokens::Delimiter::None,
                                                                   tokens::lex("'a").tokens)
                                        : u);
      }
      // The group is made anew because its content changed, with its delimiter and span carried
      // over.
      input.push_back(tokens::TokenTree::group(t.delimiter, inner, t.span));
    } else if (t.is_punct('@')) {
      input.push_back(tokens::TokenTree::group(tokens::Delimiter::None, tokens::lex("'a").tokens));
    } else {
      input.push_back(t);
    }
  }
  // Only the tokens are read here, so the helper suits sources whose expansion does not end in an
  // abort message.
  return tokens::to_canonical_text(sc_derive(input).tokens);
}

// The first source puts the group in each place where a lifetime may stand in that item: as a
// parameter, as a bound, in a reference and in the where clause. The second puts it among type
// arguments. The text must equal that of the bare lifetime, so the grouping may not show in the
// output either.
TEST(BorrowingImpl, LifetimesInInvisibleGroups) {
  EXPECT_EQ(
      expand_with_grouped_lifetimes("struct A< @ , T: @ > ( & @ str , T ) where @ : 'static ;"),
      expand("struct A<'a, T: 'a>(&'a str, T) where 'a: 'static;"));
  EXPECT_EQ(expand_with_grouped_lifetimes("struct A<'a>(Cow< @ , str>, &'static str);"),
            expand("struct A<'a>(Cow<'a, str>, &'static str);"));
}

// The clone option decides first, even for `Cow<'a, T>`, which would otherwise be converted.
// Without it, a type that uses the struct's lifetime or a type parameter is converted through the
// trait, and the others are copied by dereferencing. A predicate is added only where a type
// parameter is involved, so `&'a str` has none. `T::Assoc` and `m!(T)` are copied although they
// contain the letter T, whereas `<T as Tr>::X` is converted.
TEST(FieldConversion, DecisionTable) {
  // Through `convert_field`: the second field's conversion and predicate are left out.
  const testing::ConversionCase cases[] = {
      {"u32", "* __binding_0", ""},
      {"&'a str",
       "< & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( "
       "__binding_0 )",
       ""},
      {"&'static str", "* __binding_0", ""},
      {"String", "* __binding_0", ""},
      {"#[shadecast(clone)] String", "__binding_0 . clone ( )", ""},
      {"#[shadecast(clone)] Cow<'a, T>", "__binding_0 . clone ( )", ""},
      {"T", "< T as shadecast :: ShadeCast < 'sc , T >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > ,"},
      {"B", "< B as shadecast :: ShadeCast < 'sc , SCParamCB >> :: shade_cast ( __binding_0 )",
       "B : shadecast :: ShadeCast < 'sc , SCParamCB > ,"},
      {"Cow<'a, T>",
       "< Cow < 'sc , T > as shadecast :: ShadeCast < 'sc , Cow < 'sc_inner , T > >> :: "
       "shade_cast ( __binding_0 )",
       "Cow < 'sc , T > : shadecast :: ShadeCast < 'sc , Cow < 'sc_inner , T > > ,"},
      {"Vec<T>",
       "< Vec < T > as shadecast :: ShadeCast < 'sc , Vec < T > >> :: shade_cast ( __binding_0 )",
       "Vec < T > : shadecast :: ShadeCast < 'sc , Vec < T > > ,"},
      {"&'static T",
       "< & 'static T as shadecast :: ShadeCast < 'sc , & 'static T >> :: shade_cast ( "
       "__binding_0 )",
       "& 'static T : shadecast :: ShadeCast < 'sc , & 'static T > ,"},
      {"T::Assoc", "* __binding_0", ""},
      // The `>` before `::` is joint, as written.
      {"<T as Tr>::X",
       "< < T as Tr >:: X as shadecast :: ShadeCast < 'sc , < T as Tr >:: X >> :: shade_cast ( "
       "__binding_0 )",
       "< T as Tr >:: X : shadecast :: ShadeCast < 'sc , < T as Tr >:: X > ,"},
      {"m!(T)", "* __binding_0", ""},
  };
  for (const testing::ConversionCase& c : cases) testing::expect_conversion(c);
}

// `x` and `z` both have type `T`, so the predicate appears twice; `y` between them uses only the
// lifetime and adds none.
TEST(FieldConversion, IdenticalPredicatesAreKeptInFieldOrder) {
  EXPECT_EQ(predicates_of("struct S<'a, T> { x: T, y: &'a u8, z: T }"),
            "T : shadecast :: ShadeCast < 'sc , T > , T : shadecast :: ShadeCast < 'sc , T > ,");
}

// The order is that of the fields as they are written, not of the parameters: `X(B)` puts the
// predicate for `B` first although `A` is declared earlier. `&'a B` adds a third one for the
// reference type, apart from that for `B`.
TEST(FieldConversion, PredicatesFollowVariantOrder) {
  EXPECT_EQ(predicates_of("enum E<'a, A, B> { X(B), Y { a: A, b: &'a B } }"),
            "B : shadecast :: ShadeCast < 'sc , B > , A : shadecast :: ShadeCast < 'sc , A > , & "
            "'sc B : shadecast :: ShadeCast < 'sc , & 'sc_inner B > ,");
}

}  // namespace
}  // namespace shadecast::derive
