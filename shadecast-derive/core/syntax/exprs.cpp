// Expressions: binary operators by precedence climbing, prefix and postfix operators, and every
// primary form (literals, paths, struct literals, groups, blocks, control flow, closures, macro
// invocations).
//
// Each form is decided from the next few token trees, never by trying one form and backing out:
// a path is parsed once and becomes a struct literal when a brace group follows, a macro
// invocation is recognised by looking over `a::b ! (`, and an operator is wrapped around its
// left operand once that operand is parsed.
//
// Every step that makes the tree one level deeper (an operand, a postfix operator, a left-hand
// side wrapped by a binary operator, an `else if`) holds a `Nesting` guard, so the depth of an
// expression tree stays within kMaxNestingDepth however the input is written, and what walks the
// tree later (printing, visits, folds) cannot run out of stack either.
#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {

namespace {
// The helpers of this file; a named namespace, because the layer is compiled as one unit.
namespace exprs {

using tokens::Delimiter;
using tokens::LiteralKind;
using tokens::TokenTree;

// Binding strength of the binary operators, loosest first.
enum class Prec : std::uint8_t {
  Lowest,
  Assign,   // = += -= *= /= %= ^= &= |= <<= >>=   (right-associative)
  Range,    // .. ..=                               (no chaining)
  Or,       // ||
  And,      // &&
  Compare,  // == != < > <= >=                      (no chaining)
  BitOr,    // |
  BitXor,   // ^
  BitAnd,   // &
  Shift,    // << >>
  Sum,      // + -
  Product,  // * / %
  Cast,     // as
};

Prec tighter(Prec prec) { return static_cast<Prec>(static_cast<std::uint8_t>(prec) + 1); }

struct BinaryOp {
  std::string_view text;  // the operator's characters; "as" for a cast; empty for none
  Prec prec = Prec::Lowest;
};

// Longest first, so that `<<=` is not read as `<<` and `=`.
constexpr BinaryOp kBinaryOps[] = {
    {"<<=", Prec::Assign}, {">>=", Prec::Assign}, {"...", Prec::Range},  {"..=", Prec::Range},
    {"==", Prec::Compare}, {"!=", Prec::Compare}, {"<=", Prec::Compare}, {">=", Prec::Compare},
    {"&&", Prec::And},     {"||", Prec::Or},      {"<<", Prec::Shift},   {">>", Prec::Shift},
    {"+=", Prec::Assign},  {"-=", Prec::Assign},  {"*=", Prec::Assign},  {"/=", Prec::Assign},
    {"%=", Prec::Assign},  {"^=", Prec::Assign},  {"&=", Prec::Assign},  {"|=", Prec::Assign},
    {"..", Prec::Range},   {"<", Prec::Compare},  {">", Prec::Compare},  {"=", Prec::Assign},
    {"|", Prec::BitOr},    {"^", Prec::BitXor},   {"&", Prec::BitAnd},   {"+", Prec::Sum},
    {"-", Prec::Sum},      {"*", Prec::Product},  {"/", Prec::Product},  {"%", Prec::Product},
};

// The binary operator at the cursor. `=>` (a match arm), `->` and `<-` are none.
BinaryOp peek_binary_op(const Parser& p) {
  const TokenTree* t = p.peek();
  if (!t) return {};
  if (t->is_ident("as")) return {"as", Prec::Cast};
  if (!t->is_punct()) return {};
  if (p.peek_op("=>") || p.peek_op("->") || p.peek_op("<-")) return {};
  for (const BinaryOp& op : kBinaryOps) {
    if (p.peek_op(op.text)) return op;
  }
  return {};
}

bool is_literal_of(const TokenTree* t, LiteralKind a, LiteralKind b) {
  return t && t->is_literal() && (t->literal_kind == a || t->literal_kind == b);
}

bool keyword_starts_expr(std::string_view word) {
  const tokens::Keyword* keyword = tokens::find_keyword(word);
  return keyword != nullptr && keyword->starts_expr();
}

// Whether an expression can start at the cursor: where an operand is optional (`break`,
// `return`, the ends of a range), this decides whether one is there.
bool can_begin_expr(const Parser& p, ExprContext ctx) {
  const TokenTree* t = p.peek();
  if (!t) return false;
  switch (t->kind) {
    case TokenTree::Kind::Literal:
      return true;
    case TokenTree::Kind::Group:
      return !(ctx.no_struct && t->is_group(Delimiter::Brace));
    case TokenTree::Kind::Ident:
      return is_name_token(t) || is_underscore_token(t) || keyword_starts_expr(t->text);
    case TokenTree::Kind::Punct:
      switch (t->ch) {
        case '!':
        case '-':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
          return true;
        case '.':
          return p.peek_op("..");
        case ':':
          return p.peek_op("::");
        case '\'':
          return p.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

// Whether `expr` is an ExprBinary whose operator (the tokens between its two operands) is a
// comparison.
bool is_comparison(const Node& expr) {
  if (!expr.is(NodeKind::ExprBinary) || expr.children.size() < 3) return false;
  const Node& first = expr.children[1];
  const Node& second = expr.children[2];
  if (first.is_punct('=') || first.is_punct('!')) return true;  // `==`, `!=`
  if (!first.is_punct('<') && !first.is_punct('>')) return false;
  return !second.is_token() || second.is_punct('=');  // not `<<` or `>>`
}

// Outer attributes before an expression go to the front of the expression they precede.
void prepend_children(Node& node, Node& front) {
  for (Node& c : node.children) front.children.push_back(std::move(c));
  node.children = std::move(front.children);
}

bool parse_assoc(Parser& p, Node& parent, ExprContext ctx, Prec min);
bool parse_prefix(Parser& p, Node& parent, ExprContext ctx);
bool parse_postfix_rest(Parser& p, Node& parent, ExprContext ctx);
bool parse_binary_rest(Parser& p, Node& parent, ExprContext ctx, Prec min);

// The context of an operand: it keeps the struct-literal restriction of the expression it is
// part of, but it is never the start of a statement.
ExprContext operand_context(ExprContext ctx) { return ExprContext{ctx.no_struct, false}; }

bool fail_dot_dot_dot(Parser& p) {
  return p.fail("unexpected `...`: an inclusive range is written `..=`");
}

// Expressions separated by "," with an optional trailing ",", up to the end of the group;
// `expected` names the comma and the group's closing delimiter.
bool parse_expr_list(Parser& p, Node& list, std::string_view expected) {
  while (!p.at_end()) {
    if (!parse_expr(p, list)) return false;
    if (p.at_end()) break;
    if (!p.peek_punct(',')) return p.fail_expected(expected);
    p.bump(list);
  }
  return true;
}

// CallArgs: "(" [Expr ("," Expr)* [","]] ")"
bool parse_call_args(Parser& p, Node& node) {
  Node* args = p.enter_group(Delimiter::Parenthesis, node, "`(`");
  return args && parse_expr_list(p, *args, "`,` or `)`") && p.leave_group();
}

// RangeExpr without a left operand: ".." [Expr] | "..=" Expr, the right operand binding
// tighter than `..`. Nothing binds after it: `..a + b` is `..(a + b)`.
bool parse_prefix_range(Parser& p, Node& parent, ExprContext ctx) {
  if (p.peek_op("...")) return fail_dot_dot_dot(p);
  Node node = Node::of_kind(NodeKind::ExprRange);
  bool inclusive = p.peek_op("..=");
  p.bump_op(inclusive ? "..=" : "..", node);
  ExprContext operand = operand_context(ctx);
  if (can_begin_expr(p, operand)) {
    if (!parse_assoc(p, node, operand, tighter(Prec::Range))) return false;
  } else if (inclusive) {
    return p.fail_expected("expression after `..=`");
  }
  parent.children.push_back(std::move(node));
  return true;
}

// The rest of a cast after "as": the target type. A `<` right after it would be read as the
// type's generic arguments (the compiler does the same and refuses the comparison), so it is
// reported as such rather than taken for less-than.
bool parse_cast_type(Parser& p, Node& node) {
  Parser::Mark before = p.mark();
  if (parse_type_no_bounds(p, node)) {
    if (p.peek_punct('<') && !p.peek_op("<=")) {
      return p.fail(
          "`<` after a cast type starts generic arguments, not a comparison or shift; "
          "put the cast in parentheses");
    }
    return true;
  }
  // The type did not parse. If it is a plain path followed by `<`, say why; otherwise parse it
  // again to report the type's own error.
  p.reset(before);
  std::size_t i = p.peek_op("::") ? 2 : 0;
  while (is_segment_token(p.peek(i))) {
    ++i;
    if (!p.peek_op("::", i) || !is_segment_token(p.peek(i + 2))) break;
    i += 2;
  }
  if (i > 0 && p.peek_punct('<', i) && !p.peek_op("<=", i)) {
    Node skipped;  // the path, taken only so that the error points at the `<`
    for (std::size_t k = 0; k < i; ++k) p.bump(skipped);
    return p.fail(
        "`<` after a cast type starts generic arguments, not a comparison or shift; "
        "put the cast in parentheses");
  }
  return parse_type_no_bounds(p, node);
}

// Binary operators, casts and ranges after the left operand in `parent.children.back()`,
// while they bind at least as tightly as `min`. Each operator taken wraps the left operand, so
// each holds a nesting level.
bool parse_binary_rest(Parser& p, Node& parent, ExprContext ctx, Prec min) {
  Node& lhs = parent.children.back();
  if (ctx.statement && expr_is_block_like(lhs)) return true;
  BinaryOp op = peek_binary_op(p);
  if (op.text.empty() || op.prec < min) return true;
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  if (op.prec == Prec::Compare && is_comparison(lhs)) {
    return p.fail("comparison operators cannot be chained; use parentheses");
  }
  ExprContext operand = operand_context(ctx);
  Node node;
  node.children.push_back(std::move(lhs));
  switch (op.prec) {
    case Prec::Cast:
      node.kind = NodeKind::ExprCast;
      p.bump(node);
      if (!parse_cast_type(p, node)) return false;
      break;
    case Prec::Range:
      // RangeExpr: Expr (".." | "..=") [Expr]; a range takes no further operator, so
      // `a..b..c` and `a..b = c` stop after `a..b`.
      if (op.text == "...") return fail_dot_dot_dot(p);
      node.kind = NodeKind::ExprRange;
      p.bump_op(op.text, node);
      if (can_begin_expr(p, operand)) {
        if (!parse_assoc(p, node, operand, tighter(Prec::Range))) return false;
      } else if (op.text == "..=") {
        return p.fail_expected("expression after `..=`");
      }
      parent.children.back() = std::move(node);
      return true;
    case Prec::Assign:
      node.kind = NodeKind::ExprAssign;
      p.bump_op(op.text, node);
      if (!parse_assoc(p, node, operand, Prec::Assign)) return false;
      break;
    default:
      node.kind = NodeKind::ExprBinary;
      p.bump_op(op.text, node);
      if (!parse_assoc(p, node, operand, tighter(op.prec))) return false;
      break;
  }
  parent.children.back() = std::move(node);
  return parse_binary_rest(p, parent, ctx, min);
}

// Expr at binding strength `min`: a prefix range, or a prefix expression followed by binary
// operators (precedence climbing).
bool parse_assoc(Parser& p, Node& parent, ExprContext ctx, Prec min) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  if (p.peek_op("..")) return parse_prefix_range(p, parent, ctx);
  return parse_prefix(p, parent, ctx) && parse_binary_rest(p, parent, ctx, min);
}

// StructLiteral: "{" [FieldValue ("," FieldValue)* [","]] [StructBase] "}"
// FieldValue: OuterAttribute* (ident | integer) [":" Expr]
// StructBase: ".." [Expr]
bool parse_struct_body(Parser& p, Node& node) {
  Node* body = p.enter_group(Delimiter::Brace, node, "`{`");
  if (!body) return false;
  while (!p.at_end()) {
    if (p.peek_op("..")) {
      Node base = Node::of_kind(NodeKind::StructBase);
      p.bump_op("..", base);
      if (!p.at_end() && !parse_expr(p, base)) return false;
      body->children.push_back(std::move(base));
      break;
    }
    Node field = Node::of_kind(NodeKind::FieldValue);
    if (!parse_outer_attributes(p, field)) return false;
    if (!is_name_token(p.peek()) &&
        !is_literal_of(p.peek(), LiteralKind::Integer, LiteralKind::Integer)) {
      return p.fail_expected("field name");
    }
    p.bump(field);
    if (p.peek_single_punct(':')) {
      p.bump(field);
      if (!parse_expr(p, field)) return false;
    }
    body->children.push_back(std::move(field));
    if (p.at_end()) break;
    if (!p.peek_punct(',')) return p.fail_expected("`,` or `}`");
    p.bump(*body);
  }
  return p.leave_group();
}

// PathExpr: MacroCall | ExprPathParts [StructLiteral]
bool parse_path_expr(Parser& p, Node& parent, ExprContext ctx) {
  if (peek_macro_call(p)) {
    Node node = Node::of_kind(NodeKind::ExprMacro);
    if (!parse_macro_call(p, node, PathStyle::Module)) return false;
    parent.children.push_back(std::move(node));
    return true;
  }
  Node node = Node::of_kind(NodeKind::ExprPath);
  if (!parse_expr_path_parts(p, node)) return false;
  if (!ctx.no_struct && p.peek_group(Delimiter::Brace)) {
    node.kind = NodeKind::ExprStruct;
    if (!parse_struct_body(p, node)) return false;
  }
  parent.children.push_back(std::move(node));
  return true;
}

// ParenExpr: "(" Expr ")"   TupleExpr: "(" [Expr ("," Expr)* [","]] ")"
bool parse_paren_expr(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::ExprTuple);
  Node* inner = p.enter_group(Delimiter::Parenthesis, node, "`(`");
  if (!inner) return false;
  if (!p.at_end()) {
    if (!parse_expr(p, *inner)) return false;
    if (p.at_end()) {
      node.kind = NodeKind::ExprParen;
    } else {
      if (!p.peek_punct(',')) return p.fail_expected("`,` or `)`");
      p.bump(*inner);
      if (!parse_expr_list(p, *inner, "`,` or `)`")) return false;
    }
  }
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// ArrayExpr: "[" [Expr ("," Expr)* [","]] "]"   RepeatExpr: "[" Expr ";" Expr "]"
bool parse_array_expr(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::ExprArray);
  Node* inner = p.enter_group(Delimiter::Bracket, node, "`[`");
  if (!inner) return false;
  if (!p.at_end()) {
    if (!parse_expr(p, *inner)) return false;
    if (p.peek_punct(';')) {
      node.kind = NodeKind::ExprRepeat;
      p.bump(*inner);
      if (!parse_expr(p, *inner)) return false;
    } else if (!p.at_end()) {
      if (!p.peek_punct(',')) return p.fail_expected("`,`, `;` or `]`");
      p.bump(*inner);
      if (!parse_expr_list(p, *inner, "`,` or `]`")) return false;
    }
  }
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// GroupExpr: invisible group [ Expr ]
bool parse_group_expr(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::ExprGroup);
  Node* inner = p.enter_group(Delimiter::None, node, "expression");
  if (!inner || !parse_expr(p, *inner) || !p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// BlockExpr: [Label] ["unsafe" | "const" | "try" | "async" ["move"]] Block
// Takes the `keywords` trees before the block as they are; a label is taken by
// parse_labelled.
bool parse_block_expr(Parser& p, Node& parent, std::size_t keywords) {
  Node node = Node::of_kind(NodeKind::ExprBlock);
  for (std::size_t i = 0; i < keywords; ++i) p.bump(node);
  if (!parse_block(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// IfExpr: "if" Condition Block ["else" (Block | IfExpr)]
bool parse_if(Parser& p, Node& parent) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node node = Node::of_kind(NodeKind::ExprIf);
  p.bump(node);
  if (!parse_expr(p, node, ExprContext{.no_struct = true}) || !parse_block(p, node)) return false;
  if (p.peek_keyword("else")) {
    p.bump(node);
    if (p.peek_keyword("if")) {
      if (!parse_if(p, node)) return false;
    } else if (!p.peek_group(Delimiter::Brace)) {
      return p.fail_expected("`{` or `if` after `else`");
    } else if (!parse_block(p, node)) {
      return false;
    }
  }
  parent.children.push_back(std::move(node));
  return true;
}

// MatchArm: OuterAttribute* Pattern ["if" Expr] "=>" Expr [","]
// The comma may go after a block-like body and after the last arm.
bool parse_match_arm(Parser& p, Node& parent) {
  Node arm = Node::of_kind(NodeKind::MatchArm);
  if (!parse_outer_attributes(p, arm) || !parse_pattern(p, arm, true)) return false;
  if (p.peek_keyword("if")) {
    p.bump(arm);
    if (!parse_expr(p, arm)) return false;
  }
  if (!p.expect_op("=>", arm)) return false;
  if (!parse_expr(p, arm, ExprContext{.statement = true})) return false;
  if (p.peek_punct(',')) {
    p.bump(arm);
  } else if (!p.at_end() && !expr_is_block_like(arm.children.back())) {
    return p.fail_expected("`,` or `}` after the match arm");
  }
  parent.children.push_back(std::move(arm));
  return true;
}

// MatchExpr: "match" Scrutinee "{" InnerAttribute* MatchArm* "}"
bool parse_match(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::ExprMatch);
  p.bump(node);
  if (!parse_expr(p, node, ExprContext{.no_struct = true})) return false;
  Node* arms = p.enter_group(Delimiter::Brace, node, "`{`");
  if (!arms || !parse_inner_attributes(p, *arms)) return false;
  while (!p.at_end()) {
    if (!parse_match_arm(p, *arms)) return false;
  }
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// LoopExpr: [Label] "loop" Block
// WhileExpr: [Label] "while" Condition Block
// ForExpr: [Label] "for" Pattern "in" Expr Block
// `node` holds the label, if any, and is moved into `parent` once complete.
bool parse_loop(Parser& p, Node& parent, Node& node) {
  if (p.peek_keyword("loop")) {
    node.kind = NodeKind::ExprLoop;
    p.bump(node);
  } else if (p.peek_keyword("while")) {
    node.kind = NodeKind::ExprWhile;
    p.bump(node);
    if (!parse_expr(p, node, ExprContext{.no_struct = true})) return false;
  } else {
    node.kind = NodeKind::ExprFor;
    p.bump(node);
    if (!parse_pattern(p, node, true) || !p.expect_keyword("in", node) ||
        !parse_expr(p, node, ExprContext{.no_struct = true})) {
      return false;
    }
  }
  if (!parse_block(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// LabelledExpr: Label (LoopExpr | WhileExpr | ForExpr | BlockExpr)
// Label: Lifetime ":"
bool parse_labelled(Parser& p, Node& parent) {
  Node node;
  node.children.push_back(Node::of_kind(NodeKind::Label));
  if (!parse_lifetime(p, node.children.back())) return false;
  p.bump(node.children.back());  // ":"
  if (p.peek_keyword("loop") || p.peek_keyword("while") || p.peek_keyword("for")) {
    return parse_loop(p, parent, node);
  }
  if (!p.peek_group(Delimiter::Brace)) {
    return p.fail_expected("`loop`, `while`, `for` or a block after the label");
  }
  node.kind = NodeKind::ExprBlock;
  if (!parse_block(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

bool parse_unlabelled_loop(Parser& p, Node& parent) {
  Node node;
  return parse_loop(p, parent, node);
}

// BreakExpr: "break" [Lifetime] [Expr]   ContinueExpr: "continue" [Lifetime]
// ReturnExpr: "return" [Expr]   YieldExpr: ("yield" | "become") [Expr]
bool parse_jump(Parser& p, Node& parent, NodeKind kind, ExprContext ctx) {
  Node node = Node::of_kind(kind);
  p.bump(node);
  if ((kind == NodeKind::ExprBreak || kind == NodeKind::ExprContinue) && p.peek_lifetime()) {
    if (!parse_lifetime(p, node)) return false;
  }
  if (kind != NodeKind::ExprContinue && can_begin_expr(p, operand_context(ctx))) {
    if (!parse_expr(p, node, operand_context(ctx))) return false;
  }
  parent.children.push_back(std::move(node));
  return true;
}

// ClosureParam: OuterAttribute* PatternNoTopAlt [":" Type]
bool parse_closure_param(Parser& p, Node& parent) {
  Node param = Node::of_kind(NodeKind::ClosureParam);
  if (!parse_outer_attributes(p, param) || !parse_pattern(p, param, false)) return false;
  if (p.peek_single_punct(':')) {
    p.bump(param);
    if (!parse_type(p, param)) return false;
  }
  parent.children.push_back(std::move(param));
  return true;
}

// ClosureExpr: [BoundLifetimes] ["static"] ["async"] ["move"]
//              ("||" | "|" [ClosureParam ("," ClosureParam)* [","]] "|")
//              (ReturnType BlockExpr | Expr)
bool parse_closure(Parser& p, Node& parent, ExprContext ctx) {
  Node node = Node::of_kind(NodeKind::ExprClosure);
  if (p.peek_keyword("for") && !parse_bound_lifetimes(p, node)) return false;
  for (std::string_view word : {"static", "async", "move"}) {
    if (p.peek_keyword(word)) p.bump(node);
  }
  if (p.peek_op("||")) {
    p.bump_op("||", node);
  } else {
    if (!p.expect_punct('|', node)) return false;
    while (!p.peek_punct('|')) {
      if (!parse_closure_param(p, node)) return false;
      if (!p.peek_punct(',')) break;
      p.bump(node);
    }
    if (!p.peek_punct('|')) return p.fail_expected("`,` or `|`");
    p.bump(node);
  }
  if (p.peek_op("->")) {
    // With a return type the body must be a block.
    if (!parse_return_type(p, node)) return false;
    if (!p.peek_group(Delimiter::Brace)) return p.fail_expected("`{` after the return type");
    if (!parse_block_expr(p, node, 0)) return false;
  } else if (!parse_expr(p, node, operand_context(ctx))) {
    return false;
  }
  parent.children.push_back(std::move(node));
  return true;
}

// LetExpr: "let" Pattern "=" Expr, the expression binding tighter than `&&` and `||` so that
// `let Some(x) = y && x > 0` is a let chain.
bool parse_let_expr(Parser& p, Node& parent, ExprContext ctx) {
  Node node = Node::of_kind(NodeKind::ExprLet);
  p.bump(node);
  if (!parse_pattern(p, node, true) || !p.expect_punct('=', node)) return false;
  if (!parse_assoc(p, node, operand_context(ctx), Prec::Compare)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

bool push_token_node(Parser& p, Node& parent, NodeKind kind) {
  Node node = Node::of_kind(kind);
  p.bump(node);
  parent.children.push_back(std::move(node));
  return true;
}

// What can follow `async`, `static` or `move` in a closure: `|`, `||`, `move`.
bool closure_follows(const Parser& p, std::size_t ahead) {
  return p.peek_punct('|', ahead) || p.peek_keyword("move", ahead) ||
         p.peek_keyword("async", ahead);
}

// Whether `t`, at the cursor, is `async` or `try` starting its block or closure: `async {`,
// `async move {`, `async |x|`, `try {`. In edition 2015 code both are names, and then a path.
bool keyword_expr_follows(const Parser& p, const TokenTree& t) {
  if (t.raw) return false;
  if (t.text == "try") return p.peek_group(Delimiter::Brace, 1);
  if (t.text != "async") return false;
  std::size_t keywords = p.peek_keyword("move", 1) ? 2 : 1;
  return p.peek_group(Delimiter::Brace, keywords) || closure_follows(p, 1);
}

// The keywords that start expressions.
enum class Keyword : std::uint8_t {
  kOther,
  kLiteral,
  kIf,
  kMatch,
  kLoop,
  kFor,
  kLet,
  kBreak,
  kContinue,
  kReturn,
  kYield,
  kMove,
  kStatic,
  kBlock,
  kAsync,
};

Keyword keyword_of(std::string_view word) {
  struct Entry {
    std::string_view text;
    Keyword keyword;
  };
  static constexpr Entry kKeywords[] = {
      {"true", Keyword::kLiteral},      {"false", Keyword::kLiteral}, {"if", Keyword::kIf},
      {"match", Keyword::kMatch},       {"loop", Keyword::kLoop},     {"while", Keyword::kLoop},
      {"for", Keyword::kFor},           {"let", Keyword::kLet},       {"break", Keyword::kBreak},
      {"continue", Keyword::kContinue}, {"return", Keyword::kReturn}, {"yield", Keyword::kYield},
      {"become", Keyword::kYield},      {"move", Keyword::kMove},     {"static", Keyword::kStatic},
      {"unsafe", Keyword::kBlock},      {"const", Keyword::kBlock},   {"try", Keyword::kBlock},
      {"async", Keyword::kAsync},
  };
  for (const Entry& e : kKeywords) {
    if (e.text == word) return e.keyword;
  }
  return Keyword::kOther;
}

// An expression that starts with a keyword. (A plain switch: it is on the path of nesting
// levels, so its frame stays small.)
bool parse_keyword_expr(Parser& p, Node& parent, ExprContext ctx, Keyword keyword) {
  switch (keyword) {
    case Keyword::kLiteral:
      return push_token_node(p, parent, NodeKind::ExprLit);
    case Keyword::kIf:
      return parse_if(p, parent);
    case Keyword::kMatch:
      return parse_match(p, parent);
    case Keyword::kLoop:
      return parse_unlabelled_loop(p, parent);
    case Keyword::kFor:
      if (p.peek_punct('<', 1)) return parse_closure(p, parent, ctx);
      return parse_unlabelled_loop(p, parent);
    case Keyword::kLet:
      return parse_let_expr(p, parent, ctx);
    case Keyword::kBreak:
      return parse_jump(p, parent, NodeKind::ExprBreak, ctx);
    case Keyword::kContinue:
      return parse_jump(p, parent, NodeKind::ExprContinue, ctx);
    case Keyword::kReturn:
      return parse_jump(p, parent, NodeKind::ExprReturn, ctx);
    case Keyword::kYield:
      return parse_jump(p, parent, NodeKind::ExprYield, ctx);
    case Keyword::kMove:
      return parse_closure(p, parent, ctx);
    case Keyword::kStatic:
      if (closure_follows(p, 1)) return parse_closure(p, parent, ctx);
      break;
    case Keyword::kBlock:
      if (p.peek_group(Delimiter::Brace, 1)) return parse_block_expr(p, parent, 1);
      break;
    case Keyword::kAsync: {
      std::size_t keywords = p.peek_keyword("move", 1) ? 2 : 1;
      if (p.peek_group(Delimiter::Brace, keywords)) return parse_block_expr(p, parent, keywords);
      if (closure_follows(p, 1)) return parse_closure(p, parent, ctx);
      break;
    }
    case Keyword::kOther:
      break;
  }
  return p.fail_expected("expression");
}

// PrimaryExpr: literal | PathExpr | "_" | ParenExpr | TupleExpr | ArrayExpr | RepeatExpr
//            | GroupExpr | BlockExpr | LabelledExpr | IfExpr | MatchExpr | LoopExpr | WhileExpr
//            | ForExpr | LetExpr | BreakExpr | ContinueExpr | ReturnExpr | YieldExpr
//            | ClosureExpr
bool parse_primary(Parser& p, Node& parent, ExprContext ctx) {
  const TokenTree* t = p.peek();
  if (!t) return p.fail_expected("expression");
  if (p.peek_lifetime()) {
    // A label; a `$lt:lifetime` substitution is one invisible group, `'a` two tokens.
    std::size_t width = t->is_group() ? 1 : 2;
    if (p.peek_single_punct(':', width)) return parse_labelled(p, parent);
    return p.fail_expected("expression");
  }
  switch (t->kind) {
    case TokenTree::Kind::Literal:
      return push_token_node(p, parent, NodeKind::ExprLit);
    case TokenTree::Kind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return parse_paren_expr(p, parent);
        case Delimiter::Bracket:
          return parse_array_expr(p, parent);
        case Delimiter::Brace:
          return parse_block_expr(p, parent, 0);
        case Delimiter::None:
          return parse_group_expr(p, parent);
      }
      break;
    case TokenTree::Kind::Punct:
      if (t->is_punct('<') || p.peek_op("::")) return parse_path_expr(p, parent, ctx);
      if (t->is_punct('|')) return parse_closure(p, parent, ctx);
      break;
    case TokenTree::Kind::Ident: {
      if (is_underscore_token(t)) return push_token_node(p, parent, NodeKind::ExprInfer);
      if (!t->raw && !is_segment_token(t)) {
        return parse_keyword_expr(p, parent, ctx, keyword_of(t->text));
      }
      if (keyword_expr_follows(p, *t)) {
        return parse_keyword_expr(p, parent, ctx, keyword_of(t->text));
      }
      return parse_path_expr(p, parent, ctx);
    }
  }
  return p.fail_expected("expression");
}

// The expression after outer attributes, which go to its front.
bool parse_attributed(Parser& p, Node& parent, ExprContext ctx) {
  Node attributes;
  if (!parse_outer_attributes(p, attributes)) return false;
  if (attributes.children.empty()) return p.fail_expected("expression");
  if (!parse_prefix(p, parent, ctx)) return false;
  prepend_children(parent.children.back(), attributes);
  return true;
}

bool parse_unary(Parser& p, Node& parent, ExprContext ctx, bool unary) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node node = Node::of_kind(unary ? NodeKind::ExprUnary : NodeKind::ExprReference);
  p.bump(node);
  if (!unary) {
    if (p.peek_keyword("mut")) {
      p.bump(node);
    } else if (p.peek_keyword("raw") && (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
      p.bump(node);
      p.bump(node);
    }
  }
  if (!parse_prefix(p, node, operand_context(ctx))) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// PrefixExpr: OuterAttribute* ("-" | "!" | "*") PrefixExpr
//           | OuterAttribute* "&" ["mut" | "raw" ("const" | "mut")] PrefixExpr
//           | OuterAttribute* PrimaryExpr PostfixOp*
// (Kept to dispatching: it is on the path of every nesting level, so its frame stays small.)
bool parse_prefix(Parser& p, Node& parent, ExprContext ctx) {
  if (p.peek_punct('#')) return parse_attributed(p, parent, ctx);
  bool unary = p.peek_punct('-') || p.peek_punct('!') || p.peek_punct('*');
  if (unary || p.peek_punct('&')) return parse_unary(p, parent, ctx, unary);
  return parse_primary(p, parent, ctx) && parse_postfix_rest(p, parent, ctx);
}

// PostfixOp: "?" | "." "await" | "." ident ["::" GenericArgs] CallArgs
//          | "." (ident | integer | float) | CallArgs | "[" Expr "]"
// applied to the expression in `parent.children.back()`, as many as follow.
bool parse_postfix_rest(Parser& p, Node& parent, ExprContext ctx) {
  Node& lhs = parent.children.back();
  bool dot = p.peek_punct('.') && !p.peek_op("..");
  bool question = p.peek_punct('?');
  bool call = p.peek_group(Delimiter::Parenthesis);
  bool index = p.peek_group(Delimiter::Bracket);
  if (!dot && !question && !call && !index) return true;
  if (ctx.statement && !dot && !question && expr_is_block_like(lhs)) return true;
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node node;
  node.children.push_back(std::move(lhs));
  if (question) {
    node.kind = NodeKind::ExprTry;
    p.bump(node);
  } else if (call) {
    node.kind = NodeKind::ExprCall;
    if (!parse_call_args(p, node)) return false;
  } else if (index) {
    node.kind = NodeKind::ExprIndex;
    Node* inner = p.enter_group(Delimiter::Bracket, node, "`[`");
    if (!inner || !parse_expr(p, *inner) || !p.leave_group()) return false;
  } else {
    p.bump(node);  // "."
    const TokenTree* name = p.peek();
    if (p.peek_keyword("await")) {
      node.kind = NodeKind::ExprAwait;
      p.bump(node);
    } else if (is_literal_of(name, LiteralKind::Integer, LiteralKind::Float)) {
      node.kind = NodeKind::ExprField;
      p.bump(node);
    } else if (is_name_token(name)) {
      node.kind = NodeKind::ExprField;
      p.bump(node);
      if (p.peek_op("::")) {
        node.kind = NodeKind::ExprMethodCall;
        p.bump_op("::", node);
        if (!parse_generic_args(p, node)) return false;
        if (!p.peek_group(Delimiter::Parenthesis)) return p.fail_expected("`(`");
      }
      if (p.peek_group(Delimiter::Parenthesis)) {
        node.kind = NodeKind::ExprMethodCall;
        if (!parse_call_args(p, node)) return false;
      }
    } else {
      return p.fail_expected("field or method name after `.`");
    }
  }
  parent.children.back() = std::move(node);
  return parse_postfix_rest(p, parent, ctx);
}

}  // namespace exprs
}  // namespace

// Expr: the loosest binding strength; see exprs::Prec for the levels.
bool parse_expr(Parser& p, Node& parent, ExprContext context) {
  return exprs::parse_assoc(p, parent, context, exprs::Prec::Lowest);
}

bool parse_expr_rest(Parser& p, Node& parent, ExprContext context) {
  return exprs::parse_postfix_rest(p, parent, context) &&
         exprs::parse_binary_rest(p, parent, context, exprs::Prec::Lowest);
}

// ConstArgExpr: BlockExpr | ["-"] literal | "true" | "false" | ExprPath | GroupExpr
bool parse_const_arg_expr(Parser& p, Node& parent) {
  using tokens::Delimiter;
  const tokens::TokenTree* t = p.peek();
  if (p.peek_group(Delimiter::Brace)) return exprs::parse_block_expr(p, parent, 0);
  if (p.peek_group(Delimiter::None)) return exprs::parse_group_expr(p, parent);
  if (p.peek_punct('-')) {
    Node node = Node::of_kind(NodeKind::ExprUnary);
    p.bump(node);
    const tokens::TokenTree* literal = p.peek();
    if (!literal || !literal->is_literal()) return p.fail_expected("literal after `-`");
    exprs::push_token_node(p, node, NodeKind::ExprLit);
    parent.children.push_back(std::move(node));
    return true;
  }
  if (t && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    return exprs::push_token_node(p, parent, NodeKind::ExprLit);
  }
  if (is_segment_token(t) || p.peek_op("::") || p.peek_punct('<')) {
    Node node = Node::of_kind(NodeKind::ExprPath);
    if (!parse_expr_path_parts(p, node)) return false;
    parent.children.push_back(std::move(node));
    return true;
  }
  return p.fail_expected("const argument (a literal, `-` and a literal, or a block)");
}



bool peek_macro_call(const Parser& p) {
  std::size_t i = p.peek_op("::") ? 2 : 0;
  while (is_segment_token(p.peek(i))) {
    ++i;
    if (!p.peek_op("::", i)) break;
    i += 2;
  }
  const tokens::TokenTree* body = p.peek(i + 1);
  return i > 0 && p.peek_punct('!', i) && body && body->is_group() &&
         !body->is_group(tokens::Delimiter::None);
}

bool expr_is_block_like(const Node& expr) {
  switch (expr.kind) {
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprLoop:
    case NodeKind::ExprWhile:
    case NodeKind::ExprFor:
      return true;
    case NodeKind::ExprBlock:
      for (const Node& c : expr.children) {
        if (c.is_ident("async")) return false;
      }
      return true;
    case NodeKind::ExprMacro: {
      const tokens::TokenTree* body = expr.last_token();
      return body && body->is_group(tokens::Delimiter::Brace);
    }
    case NodeKind::ExprGroup: {
      // A substituted `$e:expr` is the expression it holds.
      const Node& group = expr.children.back();
      return !group.children.empty() && expr_is_block_like(group.children.back());
    }
    default:
      return false;
  }
}

}  // namespace shadecast::syntax
