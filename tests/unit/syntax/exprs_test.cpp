// Expressions: precedence and associativity, the tree of every form, what types, paths and
// lifetimes inside an expression become, the errors, round trips, and the nesting bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"
#include "syntax/visit.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

using testing::parse_dump;
using testing::round_trip_problem;

struct Case {
  const char* source;
  const char* expected;
};

// The operator structure of an expression, fully parenthesized: operator nodes (binary,
// assignment, cast, range, unary, reference, postfix) print as `(` their parts `)`, a run of
// joint punctuation as one operator (`<<=`), anything else as its canonical text.
bool shows_structure(NodeKind kind) {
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
    if (out.size() > 1 && !(glue && punct)) out += ' ';
    glue = punct && c.token.spacing == tokens::Spacing::Joint;
    out += c.is_token() ? tokens::to_canonical_text(to_tokens(c)) : structure(c);
  }
  return out + ")";
}

std::string parse_structure(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Parsed parsed = parse_expr(lexed.tokens);
  if (parsed.error) return "error: " + parsed.error->message;
  return structure(parsed.node);
}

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

TEST(ExprPrecedence, ParenthesizesLikeTheCompiler) {
  for (const Case& c : kPrecedence) {
    EXPECT_EQ(parse_structure(c.source), c.expected) << c.source;
  }
}

}  // namespace
}  // namespace shadecast::syntax
