// Types, paths, generic arguments and bounds: the tree each form parses to, the round trip of
// every form, and the errors.
#include <gtest/gtest.h>

#include <cctype>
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

// Shorthands for the dumps of one-segment paths, which most cases contain.
std::string expand(std::string text) {
  // `@X` stands for `(TypePath (Path (PathSegment X)))`.
  std::string out;
  // One pass from left to right, building `out` apart from `text`, so an expansion is not scanned
  // again. Each `@` is taken as a shorthand, so an expected dump has no way to hold a plain `@`.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '@') {
      out += text[i];
      continue;
    }
    // `j` ends one past the name. For `@r#type`, `i` is 0 and `j` stops at 7, so `substr(1, 6)`
    // takes `r#type` whole; without `#` in the accepted set the name would be cut to `r`.
    std::size_t j = i + 1;
    // The bound is tested before `text[j]` is read, so a name may end the string. The cast is
    // needed because `std::isalnum` is undefined for a negative `char`. A `:` ends the name, which
    // is why paths of several segments are written out in full in the tables.
    while (j < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '#'))
      ++j;
    out += "(TypePath (Path (PathSegment " + text.substr(i + 1, j - i - 1) + ")))";
    // The loop's `++i` then lands on the character that ended the name, so it is copied like the
    // rest: in `@A , @B` the first name leaves `i` at 1 and the next step copies the blank at 2.
    i = j - 1;
  }
  return out;
}

// Every row runs twice: its dump is compared with the second column, and its source must survive
// the round trip. The second column is written as `dump` gives it with expressions collapsed, so
// those stand in backticks as canonical text, where `-1` reads `- 1`. A row's index is part of its
// test name, so a row inserted in the middle renames the tests of the rows after it; the tests do
// not otherwise depend on the order.
const Case kTypes[] = {
    // Paths.
    {"u8", "@u8"},
    {"::a::b", "(TypePath (Path : : (PathSegment a) : : (PathSegment b)))"},
    {"a::<T>::b", "(TypePath (Path (PathSegment a : : (GenericArgs < @T >)) : : (PathSegment b)))"},
    {"Self", "@Self"},
    {"self::T", "(TypePath (Path (PathSegment self) : : (PathSegment T)))"},
    {"super::T", "(TypePath (Path (PathSegment super) : : (PathSegment T)))"},
    {"crate::T", "(TypePath (Path (PathSegment crate) : : (PathSegment T)))"},
    {"r#type", "@r#type"},
    {"<T as Trait>::Out",
     "(TypePath (QualifiedSelf < @T as (Path (PathSegment Trait)) >) : : (PathSegment Out))"},
    {"<T>::Out", "(TypePath (QualifiedSelf < @T >) : : (PathSegment Out))"},
    {"<[u8]>::Ty", "(TypePath (QualifiedSelf < (TypeSlice ([] @u8)) >) : : (PathSegment Ty))"},
    {"<<T as A>::B as C<'a>>::D<u8>",
     "(TypePath (QualifiedSelf < (TypePath (QualifiedSelf < @T as (Path (PathSegment A)) >) : : "
     "(PathSegment B)) as (Path (PathSegment C (GenericArgs < (Lifetime ' a) >))) >) : : "
     "(PathSegment D (GenericArgs < @u8 >)))"},
    // Generic arguments: the closing `>` of nested lists arrives as a joint run.
    {"Vec<Vec<u8>>",
     "(TypePath (Path (PathSegment Vec (GenericArgs < (TypePath (Path "
     "(PathSegment Vec (GenericArgs < @u8 >)))) >))))"},
    {"A<B<C<D>>>",
     "(TypePath (Path (PathSegment A (GenericArgs < (TypePath (Path (PathSegment B "
     "(GenericArgs < (TypePath (Path (PathSegment C (GenericArgs < @D >)))) >)))) "
     ">))))"},
    {"Foo<>", "(TypePath (Path (PathSegment Foo (GenericArgs < >))))"},
    {"Foo<'a, T,>", "(TypePath (Path (PathSegment Foo (GenericArgs < (Lifetime ' a) , @T , >))))"},
    {"Foo<'static, '_>",
     "(TypePath (Path (PathSegment Foo (GenericArgs < (Lifetime ' static) , "
     "(Lifetime ' _) >))))"},
    // Const arguments; a bare `N` reads as a type.
    {"Foo<{ N + 1 }, 3, -1, N, 'x', true, false>",
     "(TypePath (Path (PathSegment Foo (GenericArgs < (ConstArg `{ N + 1 }`) , (ConstArg `3`) , "
     "(ConstArg `- 1`) , @N , (ConstArg `'x'`) , (ConstArg `true`) , (ConstArg `false`) >))))"},
    // Associated items: bindings, bindings with generics, constraints, const bindings.
    {"Foo<Item = T, Item<'a> = &'a T, Item: Debug + 'a, N = 3, M = { 1 + 2 }>",
     "(TypePath (Path (PathSegment Foo (GenericArgs < (AssocType Item = @T) , (AssocType Item "
     "(GenericArgs < (Lifetime ' a) >) = (TypeReference & (Lifetime ' a) @T)) , (AssocConstraint "
     "Item : (TraitBound (Path (PathSegment Debug))) + (LifetimeBound (Lifetime ' a))) , "
     "(AssocConst N = `3`) , (AssocConst M = `{ 1 + 2 }`) >))))"},
    {"Foo<Item=<T as A>::B>",
     "(TypePath (Path (PathSegment Foo (GenericArgs < (AssocType Item = "
     "(TypePath (QualifiedSelf < @T as (Path (PathSegment A)) >) : : "
     "(PathSegment B))) >))))"},
    // A longer path before `=` is no binding name: `a::B = C` is not Rust, and is refused.
    // Parenthesized arguments.
    {"Fn(A, B) -> C",
     "(TypePath (Path (PathSegment Fn (ParenthesizedArgs (() @A , @B) (ReturnType - > @C)))))"},
    {"Fn()", "(TypePath (Path (PathSegment Fn (ParenthesizedArgs (())))))"},
    {"FnOnce(&str,)",
     "(TypePath (Path (PathSegment FnOnce (ParenthesizedArgs (() (TypeReference "
     "& @str) ,)))))"},
    // References and pointers; `&&T` is two references.
    {"&'a mut T", "(TypeReference & (Lifetime ' a) mut @T)"},
    {"&T", "(TypeReference & @T)"},
    {"&&T", "(TypeReference & (TypeReference & @T))"},
    {"&'a &'b mut T", "(TypeReference & (Lifetime ' a) (TypeReference & (Lifetime ' b) mut @T))"},
    {"*const T", "(TypePtr * const @T)"},
    {"*mut *const T", "(TypePtr * mut (TypePtr * const @T))"},
    // Slices, arrays, tuples, parentheses.
    {"[T]", "(TypeSlice ([] @T))"},
    {"[T; N]", "(TypeArray ([] @T ; `N`))"},
    {"[u8; { let n = N * 2; n }]", "(TypeArray ([] @u8 ; `{ let n = N * 2 ; n }`))"},
    {"(T,)", "(TypeTuple (() @T ,))"},
    {"()", "(TypeTuple (()))"},
    {"(A, B)", "(TypeTuple (() @A , @B))"},
    {"(T)", "(TypeParen (() @T))"},
    {"!", "(TypeNever !)"},
    {"_", "(TypeInfer _)"},
    // impl and dyn.
    {"impl Trait + 'a + use<'a, T>",
     "(TypeImplTrait impl (TraitBound (Path (PathSegment Trait))) + (LifetimeBound (Lifetime ' a)) "
     "+ (PreciseCapture use < (Lifetime ' a) , T >))"},
    {"impl use<> + Sized",
     "(TypeImplTrait impl (PreciseCapture use < >) + (TraitBound (Path "
     "(PathSegment Sized))))"},
    {"dyn Trait + Send + 'static",
     "(TypeTraitObject dyn (TraitBound (Path (PathSegment Trait))) + (TraitBound (Path "
     "(PathSegment Send))) + (LifetimeBound (Lifetime ' static)))"},
    {"dyn for<'a> Fn(&'a u8)",
     "(TypeTraitObject dyn (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) "
     "(Path (PathSegment Fn (ParenthesizedArgs (() (TypeReference & (Lifetime ' a) @u8)))))))"},
    {"dyn (Trait) + Send",
     "(TypeTraitObject dyn (TraitBound (() (TraitBound (Path (PathSegment Trait))))) + "
     "(TraitBound (Path (PathSegment Send))))"},
    {"dyn ?Sized + ~const A + const B + async Fn()",
     "(TypeTraitObject dyn (TraitBound ? (Path (PathSegment Sized))) + (TraitBound ~ const (Path "
     "(PathSegment A))) + (TraitBound const (Path (PathSegment B))) + (TraitBound async (Path "
     "(PathSegment Fn (ParenthesizedArgs (()))))))"},
    {"Box<dyn Fn() -> u8 + Send>",
     "(TypePath (Path (PathSegment Box (GenericArgs < (TypeTraitObject dyn (TraitBound (Path "
     "(PathSegment Fn (ParenthesizedArgs (()) (ReturnType - > @u8))))) + (TraitBound (Path "
     "(PathSegment Send)))) >))))"},
    // Bare trait objects of the old editions.
    {"Box<Error + Send>",
     "(TypePath (Path (PathSegment Box (GenericArgs < (TypeTraitObject "
     "(TraitBound (Path (PathSegment Error))) + (TraitBound (Path "
     "(PathSegment Send)))) >))))"},
    {"for<'a> Tr<'a> + Send",
     "(TypeTraitObject (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) (Path "
     "(PathSegment Tr (GenericArgs < (Lifetime ' a) >)))) + (TraitBound (Path (PathSegment "
     "Send))))"},
    {"(Tr) + Send",
     "(TypeTraitObject (TraitBound (() (TraitBound (Path (PathSegment Tr))))) + "
     "(TraitBound (Path (PathSegment Send))))"},
    // Type macros: the body stays one unparsed group.
    {"m!(&'a T)", "(TypeMacro (MacroCall (Path (PathSegment m)) ! ( & 'a T )))"},
    {"a::m![..]", "(TypeMacro (MacroCall (Path (PathSegment a) : : (PathSegment m)) ! [ .. ]))"},
    {"m!{}", "(TypeMacro (MacroCall (Path (PathSegment m)) ! { }))"},
    // Function pointers.
    {"fn()", "(TypeFnPtr fn (()))"},
    {"fn(u8) -> u8", "(TypeFnPtr fn (() (FnPtrParam @u8)) (ReturnType - > @u8))"},
    {"fn(x: u8, _: u16)", "(TypeFnPtr fn (() (FnPtrParam x : @u8) , (FnPtrParam _ : @u16)))"},
    {"fn(a::B, #[attr] C,)",
     "(TypeFnPtr fn (() (FnPtrParam (TypePath (Path (PathSegment a) : : (PathSegment B)))) , "
     "(FnPtrParam (Attribute # ([] (AttributeMeta (Path (PathSegment attr))))) @C) ,))"},
    {"unsafe extern \"C\" fn(i32, ...)",
     "(TypeFnPtr unsafe (Abi extern \"C\") fn (() (FnPtrParam @i32) , (FnPtrVariadic . . .)))"},
    {"extern \"C\" fn(fmt: *const u8, args: ...)",
     "(TypeFnPtr (Abi extern \"C\") fn (() (FnPtrParam fmt : (TypePtr * const @u8)) , "
     "(FnPtrVariadic args : . . .)))"},
    {"for<'a> fn(&'a str) -> &'a str",
     "(TypeFnPtr (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) fn (() (FnPtrParam "
     "(TypeReference & (Lifetime ' a) @str))) (ReturnType - > (TypeReference & (Lifetime ' a) "
     "@str)))"},
    {"extern fn()", "(TypeFnPtr (Abi extern) fn (()))"},
    {"fn() -> fn() -> !",
     "(TypeFnPtr fn (()) (ReturnType - > (TypeFnPtr fn (()) (ReturnType - > "
     "(TypeNever !)))))"},
    {"for<> fn()", "(TypeFnPtr (BoundLifetimes for < >) fn (()))"},
};

// Holds no state; it ties the suite name to the row type. A failing row is reported by its source
// text, because gtest finds `PrintTo` in the namespace of `Case`.
class ParseTypeForm : public ::testing::TestWithParam<Case> {};

// The last argument of `parse_dump` collapses expressions, so a change in the shape of expression
// trees leaves these rows alone. A lex or parse failure comes back as text too, and shows up as a
// mismatch with the expected tree.
TEST_P(ParseTypeForm, Dumps) {
  EXPECT_EQ(parse_dump(parse_type, GetParam().source, true), expand(GetParam().expected));
}

// Covers what the dump leaves out: spans and the spacing of punctuation. Comparing with an empty
// string, not testing a flag, puts the description of the problem into the failure message.
TEST_P(ParseTypeForm, RoundTripKeepsTokensSpansAndSpacing) {
  EXPECT_EQ(round_trip_problem(parse_type, GetParam().source), "");
}

// With an empty prefix the first row is listed as `ParseTypeForm.Dumps/0_u8`. gtest needs distinct
// names, and the index provides that: `&T`, `[T]` and `(T)` would all come down to `_T` without
// it.
INSTANTIATE_TEST_SUITE_P(, ParseTypeForm, ::testing::ValuesIn(kTypes), tables::RowName());

// Checks the narrower entry point on both of its forms, a plain path and a qualified one, and on a
// reference, which `parse_type` takes but this one must refuse.
TEST(ParseTypePath, OnlyPathsAndQualifiedPaths) {
  EXPECT_EQ(parse_dump(parse_type_path, "SCParamCT"), expand("@SCParamCT"));
  EXPECT_EQ(parse_dump(parse_type_path, "<T>::A"),
            expand("(TypePath (QualifiedSelf < @T >) : : (PathSegment A))"));
  // The expected text goes in without `expand`, since an error message holds no shorthand. The
  // position is that of the `&`, the first token, so the refusal comes before anything is
  // consumed.
  EXPECT_EQ(parse_dump(parse_type_path, "&T"), "error 1:1: expected identifier, found `&`");
}

// A `$t:ty` substitution arrives as an invisible group; it is one TypeGroup node and prints
// back as the same group. One that starts like an expression is a const argument.
TEST(ParseType, InvisibleGroups) {
  using testing::parse_tokens_dump;
  using testing::substitute_invisible;
  // Each row is a template, the identifiers to replace in it, and the dump after replacement. In
  // `Foo<X, Y>` both arguments arrive as invisible groups: the one holding `3` becomes a ConstArg,
  // the one holding `N` a TypeGroup.
  const struct {
    const char* source;
    // The array behind each list lives as long as `cases`, because the rows are initialized in
    // place with braces. A row copied out to something that outlives `cases` would keep a list
    // pointing at a dead array.
    std::initializer_list<testing::Substitution> subs;
    const char* expected;
  } cases[] = {
      {"Vec<X>",
       {{"X", "&'a u8"}},
       "(TypePath (Path (PathSegment Vec (GenericArgs < (TypeGroup (<> (TypeReference & "
       "(Lifetime ' a) @u8))) >))))"},
      {"X",
       {{"X", "a::B"}},
       "(TypeGroup (<> (TypePath (Path (PathSegment a) : : (PathSegment B)))))"},
      {"[X; 3]", {{"X", "u8"}}, "(TypeArray ([] (TypeGroup (<> @u8)) ; `3`))"},
      {"Foo<X, Y>",
       {{"X", "3"}, {"Y", "N"}},
       "(TypePath (Path (PathSegment Foo (GenericArgs < (ConstArg `3`) , (TypeGroup (<> @N)) "
       ">))))"},
      {"dyn X + Send",
       {{"X", "Tr<u8>"}},
       "(TypeTraitObject dyn (TraitBound (<> (TraitBound (Path (PathSegment Tr (GenericArgs < @u8 "
       ">)))))) + (TraitBound (Path (PathSegment Send))))"},
  };
  for (const auto& c : cases) {
    // `parse_tokens_dump` returns the dump only after the tree has printed back the same tokens
    // and spans, so this one comparison also proves that the invisible groups survive. That
    // matters for the ConstArg row, whose dump shows the bare `3` and not the group around it.
    // Errors carry no position here.
    EXPECT_EQ(parse_tokens_dump(parse_type, substitute_invisible(c.source, c.subs), true),
              expand(c.expected))
        << c.source;
  }
}

// Each expects "error L:C: message".
const Case kTypeFailures[] = {
    {"'a", "error 1:1: expected type, found lifetime `'a`"},
    {";", "error 1:1: expected type, found `;`"},
    {"[u8; ]", "error 1:1: expected expression, found end of group"},
    {"[u8 u16]", "error 1:5: expected `;` or `]`, found identifier `u16`"},
    {"(u8 u16)", "error 1:5: expected `,` or `)`, found identifier `u16`"},
    {"Foo<u8", "error 0:0: expected `,` or `>`, found end of input"},
    {"Foo<u8 u16>", "error 1:8: expected `,` or `>`, found identifier `u16`"},
    {"*u8", "error 1:2: expected `const` or `mut`, found identifier `u8`"},
    {"dyn ?", "error 0:0: expected identifier, found end of input"},
    {"impl 3", "error 1:6: expected trait bound, found literal `3`"},
    {"fn(u8", "lex error"},
    {"fn{}", "error 1:3: expected `(`, found `{`"},
    {"<T as>::A", "error 1:6: expected identifier, found `>`"},
    {"<T>", "error 0:0: expected `::`, found end of input"},
    {"m!", "error 1:2: unexpected `!`"},
    {"a::", "error 1:2: unexpected `:`"},
    {"&'a", "error 0:0: expected type, found end of input"},
    {"Foo<a::B = u8>", "error 1:10: expected `,` or `>`, found `=`"},
    {"u8 u16", "error 1:4: unexpected identifier `u16`"},
};

// A separate fixture from the one for accepted forms, since a fixture's parameterised tests run on
// every row instantiated for it.
class ParseTypeFailure : public ::testing::TestWithParam<Case> {};

TEST_P(ParseTypeFailure, NamesWhatWasExpected) {
  // The rows tell two kinds of failure apart. `Foo<u8` lexes, because `<` is plain punctuation,
  // and fails in the parser at the end of input, hence 0:0; `fn(u8` leaves a group open and fails
  // in the lexer.
  const Case& c = GetParam();
  std::string got = parse_dump(parse_type, c.source);
  // A row that says just `lex error` is compared on the first 9 characters, the length of that
  // phrase, so the lexer's own wording is not pinned down here. For other rows `npos` keeps the
  // whole string, position included. The `std::string` is needed to compare the characters and not
  // two pointers.
  EXPECT_EQ(got.substr(0, std::string(c.expected) == "lex error" ? 9 : std::string::npos),
            c.expected);
}

// A source without letters, digits or underscores is named by its index alone: `;` in row 1 is
// just `1`.
INSTANTIATE_TEST_SUITE_P(, ParseTypeFailure, ::testing::ValuesIn(kTypeFailures), tables::RowName());

// 10,000 nested parentheses, brackets, references, generic argument lists and the like are
// refused with a clean error instead of overflowing the stack.
TEST(ParseType, DeepNestingIsRefused) {
  // Far above the 200 repeats that must still parse at the end of this test. The exact limit is
  // not fixed here, so it can move between the two without touching the test.
  const int depth = 10000;
  // Token runs the lexer takes at any depth.
  struct Shape {
    // The text is `open` repeated `depth` times, `middle` once, then `close` repeated `depth`
    // times. At depth 2 the shapes give `Vec<Vec<u8>>`, `<<T>::A>::A` and `Fn() -> Fn() -> u8`.
    const char* open;
    const char* middle;
    const char* close;
  };
  // None of these nests a delimited group: the parentheses in `fn() -> ` close at once, and angle
  // brackets are punctuation to the lexer. An empty `close` marks a prefix form, where the depth
  // comes from the right-hand side alone.
  const Shape shapes[] = {
      {"Vec<", "u8", ">"}, {"&", "u8", ""},        {"*const ", "u8", ""},   {"fn() -> ", "u8", ""},
      {"<", "T", ">::A"},  {"Fn() -> ", "u8", ""}, {"impl Tr<", "u8", ">"},
  };
  for (const Shape& s : shapes) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += s.open;
    text += s.middle;
    for (int i = 0; i < depth; ++i) text += s.close;
    tokens::Lexed lexed = tokens::lex(text);
    // Makes sure the refusal below comes from the parser: if the lexer began to reject such a run,
    // the test would stop here and not pass for the wrong reason.
    ASSERT_FALSE(lexed.error) << s.open;
    Parsed parsed = parse_type(lexed.tokens);
    // Has to be an ASSERT, as the next line dereferences the error. The message is searched and
    // not compared whole, so any text around the phrase may change.
    ASSERT_TRUE(parsed.error) << s.open;
    EXPECT_NE(parsed.error->message.find("nesting too deep"), std::string::npos)
        << s.open << ": " << parsed.error->message;
  }
  // Nested groups, built by hand: the lexer itself stops at a lower depth.
  const tokens::Delimiter delimiters[] = {tokens::Delimiter::Parenthesis,
                                          tokens::Delimiter::Bracket, tokens::Delimiter::None};
  for (tokens::Delimiter d : delimiters) {
    // Built from the inside out, starting with the innermost `u8`; each pass wraps what exists in
    // one more group, so two passes with parentheses give `((u8))`.
    tokens::TokenStream stream = tokens::lex("u8").tokens;
    for (int i = 0; i < depth; ++i) {
      tokens::TokenStream outer;
      // `stream` is moved from here and given a new value on the next line, so it is not read in
      // between. The move offers the whole nest to the new group, where a copy on each pass would
      // mean duplicating an ever deeper tree.
      outer.push_back(tokens::TokenTree::group(d, std::move(stream)));
      stream = std::move(outer);
    }
    Parsed parsed = parse_type(stream);
    ASSERT_TRUE(parsed.error);
    EXPECT_NE(parsed.error->message.find("nesting too deep"), std::string::npos)
        << parsed.error->message;
    // The same inside a trait object's parenthesized bound.
    if (d == tokens::Delimiter::Bracket) continue;
    // Gives `dyn` followed by the same nest, so the depth is now met while reading bounds, not
    // types. `stream` is still whole, as `parse_type` takes its tokens by const reference.
    tokens::TokenStream object = tokens::lex("dyn").tokens;
    object.append(stream);
    // Replaces the earlier result, so the checks below see the error of this parse and not the one
    // left from the bare nest.
    parsed = parse_type(object);
    ASSERT_TRUE(parsed.error);
    EXPECT_NE(parsed.error->message.find("nesting too deep"), std::string::npos)
        << parsed.error->message;
  }
  // Within the bound, nesting parses.
  std::string text;
  // The other side of the limit. Each repeat adds a generic list and a parenthesized type, so two
  // repeats give `Vec<(Vec<(u8)>)>`; the closing part is `)>` because the parenthesis opened last.
  // To the lexer this is 200 nested groups.
  for (int i = 0; i < 200; ++i) text += "Vec<(";
  text += "u8";
  for (int i = 0; i < 200; ++i) text += ")>";
  // An empty result needs the lexer and the parser both to accept the text and the printed tokens
  // to match, so lowering either limit too far fails here with the error as the message.
  EXPECT_EQ(round_trip_problem(parse_type, text), "");
}

}  // namespace
}  // namespace shadecast::syntax
