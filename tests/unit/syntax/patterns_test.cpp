// Patterns: the tree of every form, how identifiers, paths and ranges are told apart, the
// errors, round trips, and the nesting bound.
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

// Checks parse_pattern from source text to dumped tree, printed tokens and error text. The rows
// here pair a pattern with its exact dump and feed two parameterized tests, so a row added here
// gets both the tree check and the round trip. Separate tests take what the table cannot express:
// streams with invisible groups, sources that must fail, and nesting beyond the limit. In a dump,
// `..=` reads `. . =`, and a delimited list shows its delimiter pair first, as in `(() ...)`.
const Case kForms[] = {
    // Wildcard, rest, bindings.
    {"_", "(PatWild _)"},
    {"..", "(PatRest . .)"},
    {"x", "(PatIdent x)"},
    {"None", "(PatIdent None)"},
    {"r#type", "(PatIdent r#type)"},
    {"ref mut x @ Some(_)",
     "(PatIdent ref mut x @ (PatTupleStruct (Path (PathSegment Some)) (() (PatWild _))))"},
    {"x @ 1..=5", "(PatIdent x @ (PatRange (PatLit 1) . . = (PatLit 5)))"},
    // Literals, with `-`.
    {"-1", "(PatLit - 1)"},
    {"-1.5", "(PatLit - 1.5)"},
    {"b'x'", "(PatLit b'x')"},
    {"\"a\"", "(PatLit \"a\")"},
    {"true", "(PatLit true)"},
    // Ranges: both ends, open ends, path ends, the old `...`.
    {"1..=5", "(PatRange (PatLit 1) . . = (PatLit 5))"},
    {"'a'..='z'", "(PatRange (PatLit 'a') . . = (PatLit 'z'))"},
    {"-5..-1", "(PatRange (PatLit - 5) . . (PatLit - 1))"},
    {"0..", "(PatRange (PatLit 0) . .)"},
    {"..=5", "(PatRange . . = (PatLit 5))"},
    {"..5", "(PatRange . . (PatLit 5))"},
    {"i32::MIN..=0",
     "(PatRange (PatPath (Path (PathSegment i32) : : (PathSegment MIN))) . . = (PatLit 0))"},
    {"A..=B", "(PatRange (PatPath (Path (PathSegment A))) . . = (PatPath (Path (PathSegment B))))"},
    {"1...5", "(PatRange (PatLit 1) . . . (PatLit 5))"},
    // Paths, tuple structs, structs.
    {"a::B", "(PatPath (Path (PathSegment a) : : (PathSegment B)))"},
    {"Self", "(PatPath (Path (PathSegment Self)))"},
    {"<T as Tr>::C",
     "(PatPath (QualifiedSelf < (TypePath (Path (PathSegment T))) as (Path "
     "(PathSegment Tr)) >) : : (PathSegment C))"},
    {"E::<T>::V",
     "(PatPath (Path (PathSegment E : : (GenericArgs < (TypePath (Path "
     "(PathSegment T))) >)) : : (PathSegment V)))"},
    {"S(a, .., b,)",
     "(PatTupleStruct (Path (PathSegment S)) (() (PatIdent a) , (PatRest . .) , (PatIdent b) ,))"},
    {"S { a, b: p, ref mut c, box d, 0: e, .. }",
     "(PatStruct (Path (PathSegment S)) ({} (PatField (PatIdent a)) , (PatField b : (PatIdent "
     "p)) , (PatField (PatIdent ref mut c)) , (PatField (PatBox box (PatIdent d))) , (PatField 0 "
     ": (PatIdent e)) , (PatRest . .)))"},
    {"S { #[cfg(x)] a: A | B }",
     "(PatStruct (Path (PathSegment S)) ({} (PatField (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment cfg)) ( x )))) a : (PatOr (PatIdent A) | (PatIdent B)))))"},
    {"S {}", "(PatStruct (Path (PathSegment S)) ({}))"},
    // Tuples, parentheses, slices.
    {"()", "(PatTuple (()))"},
    {"(a)", "(PatParen (() (PatIdent a)))"},
    {"(a,)", "(PatTuple (() (PatIdent a) ,))"},
    {"(..)", "(PatTuple (() (PatRest . .)))"},
    {"(A | B, c)", "(PatTuple (() (PatOr (PatIdent A) | (PatIdent B)) , (PatIdent c)))"},
    {"[a, .., b]", "(PatSlice ([] (PatIdent a) , (PatRest . .) , (PatIdent b)))"},
    {"[first, rest @ ..]", "(PatSlice ([] (PatIdent first) , (PatIdent rest @ (PatRest . .))))"},
    // References: `&&` is two of them.
    {"&p", "(PatReference & (PatIdent p))"},
    {"&mut p", "(PatReference & mut (PatIdent p))"},
    {"&&p", "(PatReference & (PatReference & (PatIdent p)))"},
    {"&(a, b)", "(PatReference & (PatTuple (() (PatIdent a) , (PatIdent b))))"},
    // Alternatives, with a leading `|`.
    {"A | B | C", "(PatOr (PatIdent A) | (PatIdent B) | (PatIdent C))"},
    {"| A", "(PatOr | (PatIdent A))"},
    // The rest.
    {"box p", "(PatBox box (PatIdent p))"},
    {"m!(x)", "(PatMacro (MacroCall (Path (PathSegment m)) ! ( x )))"},
    {"const { N + 1 }",
     "(PatConst (ExprBlock const (Block ({} (StmtExpr (ExprBinary (ExprPath (Path (PathSegment "
     "N))) + (ExprLit 1)))))))"},
};

class ParsePatternForm : public ::testing::TestWithParam<Case> {};

// The dump is compared whole, so a changed node kind, child order or separator fails the row.
// Separators matter: the comma kept in `(a,)` goes with a PatTuple, while `(a)` is a PatParen.
TEST_P(ParsePatternForm, Dumps) {
  EXPECT_EQ(parse_dump(parse_pattern, GetParam().source), GetParam().expected);
}

// An empty result means no problem, so a failure prints the description of what differed. The dump
// writes `..` as `. .` and so cannot show whether punctuation was joined, which is why this check
// is needed beside it.
TEST_P(ParsePatternForm, RoundTripKeepsTokensSpansAndSpacing) {
  EXPECT_EQ(round_trip_problem(parse_pattern, GetParam().source), "");
}

// The empty first argument leaves the suite without a prefix. gtest needs a unique name for each
// parameter, so whatever RowName() derives must differ from row to row.
INSTANTIATE_TEST_SUITE_P(, ParsePatternForm, ::testing::ValuesIn(kForms), tables::RowName());

// A `$p:pat` substitution arrives in an invisible group and stays one pattern, a range end too.
TEST(ParsePattern, InvisibleGroups) {
  // P becomes an invisible group, dumped as `<>`. Plain `(A | B, c)` in the table has the PatOr
  // directly in the tuple; here a PatGroup must stand between the two.
  tokens::TokenStream tokens = testing::substitute_invisible("(P, x)", {{"P", "A | B"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_pattern, tokens),
            "(PatTuple (() (PatGroup (<> (PatOr (PatIdent A) | (PatIdent B)))) , (PatIdent x)))");
  // The parser must look past the group for a range operator: L holds only `1`, and the `..=`
  // after it turns the group into the start of a PatRange instead of being left over.
  tokens = testing::substitute_invisible("L..=5", {{"L", "1"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_pattern, tokens),
            "(PatRange (PatGroup (<> (PatLit 1))) . . = (PatLit 5))");
}

// Positions are line and column counted from one, and `0:0` stands where the input ran out and no
// token is left to point at. In `-x` the minus is accepted, so the error falls on column 2.
TEST(ParsePattern, FailuresNameWhatWasExpectedAndWhere) {
  // Several rows fail only after a complete pattern. `&a` takes just `a`, so the `..=` is left
  // over at column 3; `a || b` stops after `a`, because `||` is not split into two separators the
  // way `&&` is split into two references.
  const Case cases[] = {
      {"", "error 0:0: expected pattern, found end of input"},
      {"1..=", "error 0:0: expected end of the range pattern, found end of input"},
      {"-x", "error 1:2: expected literal, found identifier `x`"},
      {"ref 1", "error 1:5: expected identifier, found literal `1`"},
      {"(a b)", "error 1:4: expected `,` or `)`, found identifier `b`"},
      {"S { a b }", "error 1:7: expected `,` or `}`, found identifier `b`"},
      {"S { .., a }", "error 1:7: unexpected `,`"},
      {"&a..=b", "error 1:3: unexpected `.`"},
      {"a || b", "error 1:3: unexpected `|`"},
      {"{}", "error 1:1: expected pattern, found `{`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dump(parse_pattern, c.source), c.expected) << c.source;
  }
}

// `depth` groups with this delimiter around `inner`, built by hand: the lexer stops at a lower
// depth than the parser must refuse.
tokens::TokenStream nest(tokens::Delimiter d, int depth, tokens::TokenStream inner) {
  // Wraps from the inside out in a loop, so building uses no recursion: with depth 2, `x` becomes
  // `(x)` and then `((x))`. A depth of zero returns `inner` unchanged.
  for (int i = 0; i < depth; ++i) {
    tokens::TokenStream outer;
    outer.push_back(tokens::TokenTree::group(d, std::move(inner)));
    inner = std::move(outer);
  }
  return inner;
}

// Takes nested groups apart one level at a time: destroying them whole would recurse as deep as
// they nest.
void unnest(tokens::TokenStream& stream) {
  // Looks only at the first tree of each level, which suits nest(): it puts exactly one group in
  // each stream. The loop ends at the innermost token or at an empty stream.
  while (!stream.empty() && stream[0].is_group()) {
    // The local keeps the next level alive while the assignment below drops the group that held
    // it.
    tokens::TokenStream inner = stream[0].stream;
    stream = std::move(inner);
  }
}

TEST(ParsePattern, DeepNestingIsRefused) {
  const int depth = 10000;
  // These prefixes nest one pattern in another without delimiters, so the lexer sees a flat list
  // of tokens and only the parser meets the depth.
  const char* opens[] = {"&", "box ", "x @ ", "&mut "};
  for (const char* open : opens) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "x";
    tokens::Lexed lexed = tokens::lex(text);
    // Rules out a lexer failure, so the error checked below can only come from the parser.
    ASSERT_FALSE(lexed.error) << open;
    Parsed parsed = parse_pattern(lexed.tokens);
    ASSERT_TRUE(parsed.error) << open;
    EXPECT_EQ(parsed.error->message, "nesting too deep: more than 1024 levels") << open;
  }
  // Now the depth lies in the delimiters, so the lexer gets only `x` and nest() adds the
  // parentheses.
  tokens::TokenStream stream = nest(tokens::Delimiter::Parenthesis, depth, tokens::lex("x").tokens);
  Parsed parsed = parse_pattern(stream);
  ASSERT_TRUE(parsed.error);
  EXPECT_EQ(parsed.error->message, "nesting too deep: more than 1024 levels");
  // Has to be the last use of the stream, since it leaves only the innermost `x`.
  unnest(stream);
}

}  // namespace
}  // namespace shadecast::syntax
