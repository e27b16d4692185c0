// Expressions: precedence and associativity, the tree of every form, what types, paths and
// lifetimes inside an expression become, the errors, round trips, and the nesting bound.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"
#include "syntax/visit.h"
#include "table_rows.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

using testing::parse_dump;
using testing::round_trip_problem;

using testing::Case;

// The operator structure of an expression, fully parenthesized: operator nodes (binary,
// assignment, cast, range, unary, reference, postfix) print as `(` their parts `)`, a run of
// joint punctuation as one operator (`<<=`), anything else as its canonical text.
bool shows_structure(NodeKind kind) {
  // Kinds listed here are printed with their parts grouped; other kinds print flat. Leaving an
  // operator kind out would hide its grouping: without ExprBinary, a + b * c would print just as
  // written and the row would no longer show which operator binds tighter.
  switch (kind) {
    case NodeKind::ExprBinary:
    case NodeKind::ExprAssign:
    case NodeKind::ExprCast:
    case NodeKind::ExprRange:
    case NodeKind::ExprUnary:
    case NodeKind::ExprReference:
    case NodeKind::ExprCall:
    case NodeKind::ExprMethodCall:
    case NodeKind::ExprField:
    case NodeKind::ExprIndex:
    case NodeKind::ExprTry:
    case NodeKind::ExprAwait:
    case NodeKind::ExprLet:
    case NodeKind::ExprClosure:
    case NodeKind::ExprReturn:
    case NodeKind::ExprBreak:
      return true;
    default:
      return false;
  }
}

std::string structure(const Node& node) {
  if (!shows_structure(node.kind)) return tokens::to_canonical_text(to_tokens(node));
  std::string out = "(";
  bool glue = false;  // the previous part was a joint punctuation and this one is punctuation
  for (const Node& c : node.children) {
    bool punct = c.is_token() && c.token.is_punct();
    // No space follows the opening parenthesis, and none goes between joined punctuation. For a
    // <<= b the tokens <, < and = come out as one run: a takes no space, the first < does, the
    // next two are glued, and b gets a space again, giving (a <<= b).
    if (out.size() > 1 && !(glue && punct)) out += ' ';
    // Set after the spacing decision, so in the next round it describes the previous part. A joint
    // punctuation followed by a node or a word still gets its space, because the test above also
    // needs punct.
    glue = punct && c.token.spacing == tokens::Spacing::Joint;
    out += c.is_token() ? tokens::to_canonical_text(to_tokens(c)) : structure(c);
  }
  return out + ")";
}

// Turns source into its parenthesized form, or into a text that starts with error or lex error. A
// failure thus shows up as a plain mismatch in the table test, and structure runs only on a node
// from a parse without error.
std::string parse_structure(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Parsed parsed = parse_expr(lexed.tokens);
  if (parsed.error) return "error: " + parsed.error->message;
  return structure(parsed.node);
}

// Each row gives a source and its tree as structure prints it. In a + b * c the outer ExprBinary
// has the parts a, + and another ExprBinary, so the result is (a + (b * c)). Parentheses with
// spaces inside, as in ( a ) or ( ), are tokens of the source itself; those that touch their
// contents mark nodes.
const Case kPrecedence[] = {
    // Each level against the next, both ways.
    {"a = b .. c", "(a = (b .. c))"},
    {"a .. b || c", "(a .. (b || c))"},
    {"a || b .. c", "((a || b) .. c)"},
    {"a || b && c", "(a || (b && c))"},
    {"a && b || c", "((a && b) || c)"},
    {"a && b == c", "(a && (b == c))"},
    {"a == b | c", "(a == (b | c))"},
    {"a | b ^ c", "(a | (b ^ c))"},
    {"a ^ b & c", "(a ^ (b & c))"},
    {"a & b << c", "(a & (b << c))"},
    {"a << b + c", "(a << (b + c))"},
    {"a >> b - c", "(a >> (b - c))"},
    {"a + b * c", "(a + (b * c))"},
    {"a * b + c", "((a * b) + c)"},
    {"a * b as u8", "(a * (b as u8))"},
    {"a as u8 * b", "((a as u8) * b)"},
    {"-a as u8", "((- a) as u8)"},
    {"-a.b", "(- (a . b))"},
    {"!a?", "(! (a ?))"},
    {"*a[0]", "(* (a [ 0 ]))"},
    {"&a.await", "(& (a . await))"},
    // Associativity: left for arithmetic, right for assignment.
    {"a - b - c", "((a - b) - c)"},
    {"a / b % c", "((a / b) % c)"},
    {"a = b = c", "(a = (b = c))"},
    {"a += b -= c", "(a += (b -= c))"},
    {"a <<= b >>= c", "(a <<= (b >>= c))"},
    {"a as u8 as u16", "((a as u8) as u16)"},
    {"a.b.c()", "((a . b) . c ( ))"},
    {"a()()", "((a ( )) ( ))"},
    {"a?.b?", "(((a ?) . b) ?)"},
    // Unary operators nest; `&&` is two references, `&raw` a raw reference.
    {"- - a", "(- (- a))"},
    {"!-*a", "(! (- (* a)))"},
    {"&&a", "(& (& a))"},
    {"&mut a", "(& mut a)"},
    {"&&mut a", "(& (& mut a))"},
    {"&raw const a", "(& raw const a)"},
    {"&raw mut a", "(& raw mut a)"},
    {"&raw", "(& raw)"},
    {"a && &b", "(a && (& b))"},
    {"a & &b", "(a & (& b))"},
    // Comparisons with negated operands and the cast target's `<=`.
    {"a < -b", "(a < (- b))"},
    {"a <= b", "(a <= b)"},
    {"a != b", "(a != b)"},
    {"a as u8 > b", "((a as u8) > b)"},
    {"a as u8 <= b", "((a as u8) <= b)"},
    {"a == b && c != d", "((a == b) && (c != d))"},
    // Ranges with and without operands.
    {"..", "(..)"},
    {"a..", "(a ..)"},
    {"..b", "(.. b)"},
    {"a..b", "(a .. b)"},
    {"a..=b", "(a ..= b)"},
    {"..=b", "(..= b)"},
    {"..a + b", "(.. (a + b))"},
    {"x = ..", "(x = (..))"},
    {"a .. b + c", "(a .. (b + c))"},
    // Tuple indices: `x.0.1` arrives as `x . 0.1` and stays one field access.
    {"x.0.1", "(x . 0.1)"},
    {"x.0 .1", "((x . 0) . 1)"},
    {"x.0.f()", "((x . 0) . f ( ))"},
    // Method calls with turbofish, paths with turbofish.
    {"x.f::<T>(a)", "(x . f :: < T > ( a ))"},
    {"size_of::<T>() * 2", "((size_of ::< T > ( )) * 2)"},
    {"<T as Tr>::C + 1", "(< T as Tr >:: C + 1)"},
    // Prefix forms with open-ended operands take everything after them.
    {"|x| x + 1", "(| x | (x + 1))"},
    {"return a + b", "(return (a + b))"},
    {"break 'a a = b", "(break 'a (a = b))"},
    {"let Some(x) = y && x > 0", "((let Some ( x ) = y) && (x > 0))"},
    {"let a = b || c", "((let a = b) || c)"},
    {"let a = b == c", "(let a = (b == c))"},
};

// Adds nothing to the base class; the distinct type gives this table a suite of its own, with one
// test for each row.
class ExprPrecedence : public ::testing::TestWithParam<Case> {};

TEST_P(ExprPrecedence, ParenthesizesLikeTheCompiler) {
  EXPECT_EQ(parse_structure(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, ExprPrecedence, ::testing::ValuesIn(kPrecedence), tables::RowName());

// Shorthands for the dumps that most cases contain: `$x` is the expression path `x`, `@T` the
// type path `T`, `%x` the binding pattern `x`.
std::string expand(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The three marks are reserved: a dump that needs a literal $, @ or % cannot be written in a
    // text passed through here, since the mark would be taken as a shorthand.
    if (c != '$' && c != '@' && c != '%') {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    // The bound is tested before text[j] is read. The cast matters because isalnum is undefined
    // for most negative values, which a plain char can hold. A name ends at the first character
    // that is neither alphanumeric nor an underscore, so r#match cannot be a shorthand and has to
    // be written out in full.
    while (j < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) {
      ++j;
    }
    std::string name(text.substr(i + 1, j - i - 1));
    if (c == '$') out += "(ExprPath (Path (PathSegment " + name + ")))";
    if (c == '@') out += "(TypePath (Path (PathSegment " + name + ")))";
    if (c == '%') out += "(PatIdent " + name + ")";
    // Steps back to the last character of the name, as the loop's own ++i then lands on the first
    // one after it; with i = j that character would be lost.
    i = j - 1;
  }
  return out;
}

// Each row gives a source and its dump, written with the shorthands of expand. Punctuation is
// dumped one character at a time, so :: reads : : and ..= reads . . =. A parsed group opens with
// its pair of delimiters: the arguments of f(a, b,) are (() $a , $b ,), trailing comma included.
const Case kForms[] = {
    // Literals, paths, `_`.
    {"1", "(ExprLit 1)"},
    {"b\"a\"", "(ExprLit b\"a\")"},
    {"false", "(ExprLit false)"},
    {"::a::b", "(ExprPath (Path : : (PathSegment a) : : (PathSegment b)))"},
    {"self::a", "(ExprPath (Path (PathSegment self) : : (PathSegment a)))"},
    {"Self", "$Self"},
    {"r#match", "(ExprPath (Path (PathSegment r#match)))"},
    {"size_of::<T>", "(ExprPath (Path (PathSegment size_of : : (GenericArgs < @T >))))"},
    {"Vec::<u8>::new",
     "(ExprPath (Path (PathSegment Vec : : (GenericArgs < @u8 >)) : : (PathSegment new)))"},
    {"<T as Tr>::C",
     "(ExprPath (QualifiedSelf < @T as (Path (PathSegment Tr)) >) : : (PathSegment C))"},
    {"<T>::f::<U>",
     "(ExprPath (QualifiedSelf < @T >) : : (PathSegment f : : (GenericArgs < @U >)))"},
    {"_", "(ExprInfer _)"},
    {"(a, _) = t", "(ExprAssign (ExprTuple (() $a , (ExprInfer _))) = $t)"},
    // Operators keep their tokens; a cast target is a type.
    {"a <<= b", "(ExprAssign $a < < = $b)"},
    {"a && b", "(ExprBinary $a & & $b)"},
    {"x as Vec<u8>", "(ExprCast $x as (TypePath (Path (PathSegment Vec (GenericArgs < @u8 >)))))"},
    {"&raw const x", "(ExprReference & raw const $x)"},
    {"a..=b", "(ExprRange $a . . = $b)"},
    // Postfix forms.
    {"f(a, b,)", "(ExprCall $f (() $a , $b ,))"},
    {"x.f::<T>(a)", "(ExprMethodCall $x . f : : (GenericArgs < @T >) (() $a))"},
    {"x.0.1", "(ExprField $x . 0.1)"},
    {"x.r#type", "(ExprField $x . r#type)"},
    {"x[i]", "(ExprIndex $x ([] $i))"},
    {"x?.await", "(ExprAwait (ExprTry $x ?) . await)"},
    // Groups.
    {"()", "(ExprTuple (()))"},
    {"(a)", "(ExprParen (() $a))"},
    {"(a,)", "(ExprTuple (() $a ,))"},
    {"[]", "(ExprArray ([]))"},
    {"[a, b,]", "(ExprArray ([] $a , $b ,))"},
    {"[0; N]", "(ExprRepeat ([] (ExprLit 0) ; $N))"},
    // Struct literals: fields, shorthands, tuple indices, the base, paths of every form.
    {"S { a, b: 1, ..base }",
     "(ExprStruct (Path (PathSegment S)) ({} (FieldValue a) , (FieldValue b : (ExprLit 1)) , "
     "(StructBase . . $base)))"},
    {"S { 0: x, }", "(ExprStruct (Path (PathSegment S)) ({} (FieldValue 0 : $x) ,))"},
    {"S { .. }", "(ExprStruct (Path (PathSegment S)) ({} (StructBase . .)))"},
    {"S::<T> {}", "(ExprStruct (Path (PathSegment S : : (GenericArgs < @T >))) ({}))"},
    {"<S as Tr>::Out { a }",
     "(ExprStruct (QualifiedSelf < @S as (Path (PathSegment Tr)) >) : : (PathSegment Out) ({} "
     "(FieldValue a)))"},
    {"S { #[cfg(x)] a: 1 }",
     "(ExprStruct (Path (PathSegment S)) ({} (FieldValue (Attribute # ([] (AttributeMeta (Path "
     "(PathSegment cfg)) ( x )))) a : (ExprLit 1))))"},
    // Blocks, labels, and the keywords before a block.
    {"{}", "(ExprBlock (Block ({})))"},
    {"'a: { break 'a 1 }",
     "(ExprBlock (Label (Lifetime ' a) :) (Block ({} (StmtExpr (ExprBreak break (Lifetime ' a) "
     "(ExprLit 1))))))"},
    {"unsafe { 1 }", "(ExprBlock unsafe (Block ({} (StmtExpr (ExprLit 1)))))"},
    {"const {}", "(ExprBlock const (Block ({})))"},
    {"async move {}", "(ExprBlock async move (Block ({})))"},
    {"try {}", "(ExprBlock try (Block ({})))"},
    {"{ #![a] }",
     "(ExprBlock (Block ({} (Attribute # ! ([] (AttributeMeta (Path (PathSegment "
     "a))))))))"},
    // Conditionals: a path before the block is no struct literal, unless in a group.
    {"if x {} else if y {} else {}",
     "(ExprIf if $x (Block ({})) else (ExprIf if $y (Block ({})) else (Block ({}))))"},
    {"if x == S {}", "(ExprIf if (ExprBinary $x = = $S) (Block ({})))"},
    {"if (S {}) {}",
     "(ExprIf if (ExprParen (() (ExprStruct (Path (PathSegment S)) ({})))) "
     "(Block ({})))"},
    {"if f(S {}) {}",
     "(ExprIf if (ExprCall $f (() (ExprStruct (Path (PathSegment S)) ({})))) "
     "(Block ({})))"},
    {"if let Some(x) = y && x > 0 {}",
     "(ExprIf if (ExprBinary (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (() %x)) = "
     "$y) & & (ExprBinary $x > (ExprLit 0))) (Block ({})))"},
    {"while let Some(x) = it.next() {}",
     "(ExprWhile while (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (() %x)) = "
     "(ExprMethodCall $it . next (()))) (Block ({})))"},
    {"match x { #![a] A | B if g => 1, _ => {} C => m! {} D => 2 }",
     "(ExprMatch match $x ({} (Attribute # ! ([] (AttributeMeta (Path (PathSegment a))))) "
     "(MatchArm (PatOr %A | %B) if $g = > (ExprLit 1) ,) (MatchArm (PatWild _) = > (ExprBlock "
     "(Block ({})))) (MatchArm %C = > (ExprMacro (MacroCall (Path (PathSegment m)) ! { }))) "
     "(MatchArm %D = > (ExprLit 2))))"},
    {"match S {}", "(ExprMatch match $S ({}))"},
    // Loops and jumps; labels and targets are lifetimes.
    {"'l: for x in 0.. { continue 'l; }",
     "(ExprFor (Label (Lifetime ' l) :) for %x in (ExprRange (ExprLit 0) . .) (Block ({} "
     "(StmtExpr (ExprContinue continue (Lifetime ' l)) ;))))"},
    {"'l: loop { break 'l; }",
     "(ExprLoop (Label (Lifetime ' l) :) loop (Block ({} (StmtExpr "
     "(ExprBreak break (Lifetime ' l)) ;))))"},
    {"while x {}", "(ExprWhile while $x (Block ({})))"},
    {"for i in v {}", "(ExprFor for %i in $v (Block ({})))"},
    {"return", "(ExprReturn return)"},
    {"(return, break, continue)",
     "(ExprTuple (() (ExprReturn return) , (ExprBreak break) , (ExprContinue continue)))"},
    {"yield x", "(ExprYield yield $x)"},
    // Closures.
    {"|a: u8, b| -> u8 { a }",
     "(ExprClosure | (ClosureParam %a : @u8) , (ClosureParam %b) | (ReturnType - > @u8) "
     "(ExprBlock (Block ({} (StmtExpr $a)))))"},
    {"move || x", "(ExprClosure move | | $x)"},
    {"| | x", "(ExprClosure | | $x)"},
    {"async move |x| x", "(ExprClosure async move | (ClosureParam %x) | $x)"},
    {"static || 1", "(ExprClosure static | | (ExprLit 1))"},
    {"|&x, (a, b): (u8, u8)| a",
     "(ExprClosure | (ClosureParam (PatReference & %x)) , (ClosureParam (PatTuple (() %a , %b)) "
     ": (TypeTuple (() @u8 , @u8))) | $a)"},
    {"for<'a> |x: &'a u8| x",
     "(ExprClosure (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) | (ClosureParam %x : "
     "(TypeReference & (Lifetime ' a) @u8)) | $x)"},
    {"|x| |y| x", "(ExprClosure | (ClosureParam %x) | (ExprClosure | (ClosureParam %y) | $x))"},
    // Macros keep their bodies as tokens.
    {"m!(a b)", "(ExprMacro (MacroCall (Path (PathSegment m)) ! ( a b )))"},
    {"a::m![x]", "(ExprMacro (MacroCall (Path (PathSegment a) : : (PathSegment m)) ! [ x ]))"},
    // Attributes go on the expression they precede.
    {"#[a] f()", "(ExprCall (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) $f (()))"},
    {"#[a] x + y",
     "(ExprBinary (ExprPath (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) (Path "
     "(PathSegment x))) + $y)"},
};

class ParseExprForm : public ::testing::TestWithParam<Case> {};

TEST_P(ParseExprForm, Dumps) {
  EXPECT_EQ(parse_dump(parse_expr, GetParam().source), expand(GetParam().expected));
}

TEST_P(ParseExprForm, RoundTripKeepsTokensSpansAndSpacing) {
  // An empty string stands for no problem, so a failure prints what the helper found.
  EXPECT_EQ(round_trip_problem(parse_expr, GetParam().source), "");
}

INSTANTIATE_TEST_SUITE_P(, ParseExprForm, ::testing::ValuesIn(kForms), tables::RowName());

// What a macro_rules substitution of `$e:expr` hands over: an invisible group, one operand.
TEST(ParseExpr, InvisibleGroupIsOneOperand) {
  // E is replaced by a group that holds a + b. As loose tokens the input would read a + b * 2 and
  // multiply only b; the group keeps the sum whole as the left operand.
  tokens::TokenStream tokens = testing::substitute_invisible("E * 2", {{"E", "a + b"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_expr, tokens),
            expand("(ExprBinary (ExprGroup (<> (ExprBinary $a + $b))) * (ExprLit 2))"));
  tokens = testing::substitute_invisible("E.f()", {{"E", "x"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_expr, tokens),
            expand("(ExprMethodCall (ExprGroup (<> $x)) . f (()))"));
}

// A `$lt:lifetime` substitution arrives as one invisible group, as a label and as a target.
TEST(ParseExpr, LabelsFromMacroSubstitutions) {
  // L is replaced in all three places, so the label, the break target and the continue target each
  // have to be recognized through their group. The break must still take the 1 as its value.
  tokens::TokenStream tokens =
      testing::substitute_invisible("L: loop { break L 1; continue L }", {{"L", "'a"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_expr, tokens, /*collapse_expressions=*/false),
            "(ExprLoop (Label (Lifetime (<> ' a)) :) loop (Block ({} (StmtExpr (ExprBreak break "
            "(Lifetime (<> ' a)) (ExprLit 1)) ;) (StmtExpr (ExprContinue continue (Lifetime (<> "
            "' a)))))))");
}

// The derive rewrites lifetimes and type paths inside expressions (array lengths, const
// arguments): every label and jump target must be a Lifetime node, every type inside an
// expression a TypePath where it is a path, and no expression path a TypePath.
class Collect : public Visit {
 public:
  std::vector<std::string> seen;
  void visit_lifetime(const Node& node) override {
    // In a lifetime from plain source the quote and the name are two tokens, so the last child is
    // the name and the quote is put back by hand.
    seen.push_back("'" + node.children.back().token.text);
    walk(node);
  }
  void visit_type_path(const Node& node) override {
    seen.push_back(tokens::to_canonical_text(to_tokens(node)));
    // Without the walk, paths nested in this one would be missed: Vec<T> has to give Vec < T >
    // first and T after it.
    walk(node);
  }
};

std::string lifetimes_and_type_paths(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  Parsed parsed = parse_expr(lexed.tokens);
  // An error is returned as text, so a source that does not parse cannot pass for one with an
  // empty list.
  if (parsed.error) return "error: " + parsed.error->message;
  Collect collect;
  collect.visit(parsed.node);
  std::string out;
  for (const std::string& s : collect.seen) out += (out.empty() ? "" : ", ") + s;
  return out;
}

TEST(ParseExpr, LifetimesAndTypePathsInsideExpressions) {
  // An empty expectation says that nothing was visited as a lifetime or a type path. T::C is an
  // expression path, A::B in a match arm is a pattern, and a macro body stays loose tokens. In <T
  // as Tr<'a>>::C the trait Tr is not listed either, only T and the 'a in its arguments. A for<'a>
  // binder counts as well, so that closure gives 'a twice.
  const Case cases[] = {
      {"N + 1", ""},
      {"T::C", ""},
      {"'a: loop { break 'a; continue 'a }", "'a, 'a, 'a"},
      {"'b: { break 'b 1 }", "'b, 'b"},
      {"size_of::<T>() * N", "T"},
      {"<T as Tr<'a>>::C", "T, 'a"},
      {"x as &'a T", "'a, T"},
      {"|x: &'a T| -> U { x }", "'a, T, U"},
      {"{ let v: Vec<T> = Vec::new(); v.len() }", "Vec < T >, T"},
      {"S::<T> { a: 1 }", "T"},
      {"match x { A::B => 0, C { d } => 1 }", ""},
      {"m!(&'a T)", ""},
      {"x.f::<&'a T>()", "'a, T"},
      {"[0u8; size_of::<T>()]", "T"},
      {"for<'a> |x: &'a u8| x", "'a, 'a, u8"},
      {"{ fn f<'x>() {} 1 }", ""},  // items are their own scope: kept as tokens
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lifetimes_and_type_paths(c.source), c.expected) << c.source;
  }
}

// The two numbers are line and column, both from 1: in a == b == c the second == starts at column
// 8. Running out of input leaves no token to point at and is reported as 0:0, while running out of
// a group points at its opening delimiter, as in match x { A }, where the brace is at column 9.
const Case kFailures[] = {
    {"a == b == c", "error 1:8: comparison operators cannot be chained; use parentheses"},
    {"a < b > c", "error 1:7: comparison operators cannot be chained; use parentheses"},
    {"a as u8 < b",
     "error 1:9: `<` after a cast type starts generic arguments, not a comparison or shift; put "
     "the cast in parentheses"},
    {"a as u8 << b",
     "error 1:9: `<` after a cast type starts generic arguments, not a comparison or shift; put "
     "the cast in parentheses"},
    {"a..b..c", "error 1:5: unexpected `.`"},
    {"a...b", "error 1:2: unexpected `...`: an inclusive range is written `..=`"},
    {"..=", "error 0:0: expected expression after `..=`, found end of input"},
    {"1 +", "error 0:0: expected expression, found end of input"},
    {"a<-b", "error 1:2: unexpected `<`"},
    {"f(a b)", "error 1:5: expected `,` or `)`, found identifier `b`"},
    {"[a b]", "error 1:4: expected `,`, `;` or `]`, found identifier `b`"},
    {"x.", "error 0:0: expected field or method name after `.`, found end of input"},
    {"x.f::<T>", "error 0:0: expected `(`, found end of input"},
    {"S { a: 1, ..b, }", "error 1:14: unexpected `,`"},
    {"S { a b }", "error 1:7: expected `,` or `}`, found identifier `b`"},
    {"if x y", "error 1:6: expected `{`, found identifier `y`"},
    {"if x {} else y", "error 1:14: expected `{` or `if` after `else`, found identifier `y`"},
    {"match x { A => 1 B => 2 }",
     "error 1:18: expected `,` or `}` after the match arm, found identifier `B`"},
    {"match x { A }", "error 1:9: expected `=>`, found end of group"},
    {"'a: x",
     "error 1:5: expected `loop`, `while`, `for` or a block after the label, found "
     "identifier `x`"},
    {"'a", "error 1:1: expected expression, found lifetime `'a`"},
    {"|x| -> u8 x", "error 1:11: expected `{` after the return type, found identifier `x`"},
    {"|x y| x", "error 1:4: expected `,` or `|`, found identifier `y`"},
    {"for x y {}", "error 1:7: expected `in`, found identifier `y`"},
    {"#[a]", "error 0:0: expected expression, found end of input"},
    {"x.0.1.", "error 0:0: expected field or method name after `.`, found end of input"},
    {"unsafe", "error 1:1: expected expression, found keyword `unsafe`"},
};

class ParseExprFailure : public ::testing::TestWithParam<Case> {};

TEST_P(ParseExprFailure, NamesWhatWasExpectedAndWhere) {
  // parse_dump yields the error text in place of a dump when the parse fails, so position and
  // message are compared as one string.
  EXPECT_EQ(parse_dump(parse_expr, GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, ParseExprFailure, ::testing::ValuesIn(kFailures), tables::RowName());

TEST(ParseExpr, RoundTripKeepsTokensSpansAndSpacing) {
  // With few spaces, punctuation runs together and the parser has to divide it. a&&&b is &&
  // followed by a reference, the >>> in f::<Vec<Vec<u8>>>() closes three argument lists, and in x
  // as u8>=y the cast type ends before the comparison. The rebuilt tokens must still carry the
  // spacing of the source.
  const char* sources[] = {
      "a<<=b>>=c",
      "a&&&b",
      "a||-b",
      "-!*&&mut x",
      "x.0.1.2",
      "f::<Vec<Vec<u8>>>()",
      "<<T as A>::B as C>::D",
      "|| -> u8 {1}",
      "'a:loop{break 'a 1}",
      "x as u8>=y",
      "S{a,..b}",
      "async move||{x.await?}",
      "#[a]#[b]x",
      "[0;{N*2}]",
      "a..=b",
      "..",
      "if let A|B=x&&y{}else if z{}else{}",
      "match x{|A=>{}B if c=>d,}",
  };
  for (const char* source : sources) {
    EXPECT_EQ(round_trip_problem(parse_expr, source), "") << source;
  }
}

// An empty s gives an empty string whatever n is, so a shape with only an opening or only a
// closing part goes through the same expression as the others.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `depth` groups with this delimiter around `inner`, built by hand: the lexer stops at a lower
// depth than the parser must refuse.
tokens::TokenStream nest(tokens::Delimiter d, int depth, tokens::TokenStream inner) {
  for (int i = 0; i < depth; ++i) {
    tokens::TokenStream outer;
    // inner is moved from here and assigned again on the next line, before the next round reads
    // it. Each round adds one level on the outside; a depth of 0 returns inner as it came.
    outer.push_back(tokens::TokenTree::group(d, std::move(inner)));
    inner = std::move(outer);
  }
  return inner;
}

// Takes nested groups apart one level at a time: destroying them whole would recurse as deep as
// they nest.
void unnest(tokens::TokenStream& stream) {
  // Only the first tree of each level is followed, which suits the output of nest, where each
  // level is a single group. The innermost token is no group and ends the loop.
  while (!stream.empty() && stream[0].is_group()) {
    // The contents must be taken into a local first: they live inside stream, and the assignment
    // below throws that outer level away.
    tokens::TokenStream inner = stream[0].stream;
    stream = std::move(inner);
  }
}

// Only the message is returned, without a position, so one expected text fits every shape; ok
// stands for success.
std::string parse_error(const tokens::TokenStream& tokens) {
  Parsed parsed = parse_expr(tokens);
  return parsed.error ? parsed.error->message : "ok";
}

// Deep input is refused with an error instead of overflowing the stack, whether it nests
// through groups, prefix operators, operator chains (each operator makes the tree one level
// deeper) or keywords; moderately deep input parses.
TEST(ParseExpr, DeepNestingIsRefused) {
  // The whole message is compared, limit included, so changing the parser's limit of 1024 means
  // changing this text too.
  const std::string too_deep = "nesting too deep: more than 1024 levels";
  const int depth = 10000;
  const tokens::Delimiter delimiters[] = {tokens::Delimiter::Parenthesis,
                                          tokens::Delimiter::Bracket, tokens::Delimiter::Brace,
                                          tokens::Delimiter::None};
  for (tokens::Delimiter d : delimiters) {
    tokens::TokenStream stream = nest(d, depth, tokens::lex("1").tokens);
    // EXPECT and not ASSERT: an ASSERT would leave the test on failure, skip unnest and destroy
    // the deep stream whole. The cast prints the delimiter as a number.
    EXPECT_EQ(parse_error(stream), too_deep) << static_cast<int>(d);
    unnest(stream);
  }
  struct Shape {
    const char* open;
    const char* close;
  };
  const Shape shapes[] = {
      {"-", ""},
      {"&", ""},
      {"!", ""},
      {"1 + ", ""},
      {"a = ", ""},
      {"|| ", ""},
      {"return ", ""},
      {".. ", ""},
      {"", ".f()"},
      {"", "?"},
      {"", "[0]"},
      {"x as ", ""},
      {"if a {} else ", ""},
  };
  for (const Shape& s : shapes) {
    std::string text = repeat(s.open, depth) + "x" + repeat(s.close, depth);
    // Plain repetition would give x as x as x, with a new operand each time. The chain wanted is x
    // as u8 as u8, so the text is replaced. Wrapping the row in a string_view compares characters,
    // not pointers.
    if (std::string_view(s.open) == "x as ") text = "x" + repeat(" as u8", depth);
    // An else takes only a block or another if, so this chain cannot end in x and gets an empty
    // block.
    if (std::string_view(s.open) == "if a {} else ") text = repeat("if a {} else ", depth) + "{}";
    tokens::Lexed lexed = tokens::lex(text);
    // None of these texts nests one group in another, so the lexer's own depth limit does not come
    // into play and the refusal has to come from the parser.
    ASSERT_FALSE(lexed.error) << s.open << s.close;
    EXPECT_EQ(parse_error(lexed.tokens), too_deep) << s.open << s.close;
    // The counterpart under the limit: the same shape 200 times must parse, or a parser that
    // refused too early would go unnoticed. The two special shapes need the same replacement as
    // above.
    std::string fine = repeat(s.open, 200) + "x" + repeat(s.close, 200);
    if (std::string_view(s.open) == "x as ") fine = "x" + repeat(" as u8", 200);
    if (std::string_view(s.open) == "if a {} else ") fine = repeat("if a {} else ", 200) + "{}";
    EXPECT_EQ(parse_error(tokens::lex(fine).tokens), "ok") << s.open << s.close;
  }
}

}  // namespace
}  // namespace shadecast::syntax
