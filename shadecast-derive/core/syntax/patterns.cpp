// Patterns: what `let`, closure parameters, `match` arms, `if let`, `while let` and `for` bind.
//
// As with expressions, each form is decided from the next token trees: an identifier followed
// by `(`, `{`, `::`, `!` or a range operator starts a path-based pattern, any other identifier
// binds; a literal or path followed by a range operator is the start of a range. Every nested
// pattern holds a `Nesting` guard.
#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {

namespace {
// The helpers of this file; a named namespace, because the layer is compiled as one unit.
namespace patterns {

using tokens::Delimiter;
using tokens::LiteralKind;
using tokens::TokenTree;

bool parse_no_top_alt(Parser& p, Node& parent);
bool parse_without_range(Parser& p, Node& parent);

// A `|` between alternatives (not `||` or `|=`).
bool peek_or_bar(const Parser& p) {
  return p.peek_punct('|') && !p.peek_op("||") && !p.peek_op("|=");
}

// The range operator at the cursor: "..=", "..." or "..".
std::string_view range_op(const Parser& p) {
  if (p.peek_op("..=")) return "..=";
  if (p.peek_op("...")) return "...";
  return "..";
}

// Whether a range bound starts `ahead` trees on: a literal, `-` and a literal, a path, or an
// invisible group.
bool starts_range_bound(const Parser& p, std::size_t ahead) {
  const TokenTree* t = p.peek(ahead);
  if (!t) return false;
  if (t->is_literal() || t->is_ident("true") || t->is_ident("false")) return true;
  if (t->is_punct('-')) {
    const TokenTree* next = p.peek(ahead + 1);
    return next && next->is_literal();
  }
  return is_segment_token(t) || p.peek_op("::", ahead) || t->is_punct('<') ||
         t->is_group(Delimiter::None);
}

bool is_range_bound(const Node& pattern) {
  return pattern.is(NodeKind::PatLit) || pattern.is(NodeKind::PatPath) ||
         pattern.is(NodeKind::PatGroup);
}

// LiteralPattern: ["-"] literal | "true" | "false"
bool parse_literal(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatLit);
  if (p.peek_punct('-')) p.bump(node);
  const TokenTree* t = p.peek();
  if (!t || !(t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    return p.fail_expected("literal");
  }
  p.bump(node);
  parent.children.push_back(std::move(node));
  return true;
}

// GroupPattern: invisible group [ Pattern ]
bool parse_group(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatGroup);
  Node* inner = p.enter_group(Delimiter::None, node, "pattern");
  if (!inner || !parse_pattern(p, *inner, true) || !p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// RangeBound: LiteralPattern | PathPattern | GroupPattern
bool parse_range_bound(Parser& p, Node& parent) {
  if (!starts_range_bound(p, 0)) return p.fail_expected("end of the range pattern");
  if (p.peek_group(Delimiter::None)) return parse_group(p, parent);
  const TokenTree* t = p.peek();
  if (t->is_literal() || t->is_punct('-') || t->is_ident("true") || t->is_ident("false")) {
    return parse_literal(p, parent);
  }
  Node node = Node::of_kind(NodeKind::PatPath);
  if (!parse_expr_path_parts(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// Patterns separated by "," with an optional trailing ",", up to the end of the group;
// `expected` names the comma and the group's closing delimiter.
bool parse_pattern_list(Parser& p, Node& list, std::string_view expected) {
  while (!p.at_end()) {
    if (!parse_pattern(p, list, true)) return false;
    if (p.at_end()) break;
    if (!p.peek_punct(',')) return p.fail_expected(expected);
    p.bump(list);
  }
  return true;
}

bool push_rest(Parser& p, Node& parent) {
  Node rest = Node::of_kind(NodeKind::PatRest);
  p.bump_op("..", rest);
  parent.children.push_back(std::move(rest));
  return true;
}

// StructPatternFields: "{" [PatField ("," PatField)* [","]] [PatRest] "}"
// PatField: OuterAttribute* (ident | integer) ":" Pattern | OuterAttribute* PatternNoTopAlt
bool parse_struct_fields(Parser& p, Node& node) {
  Node* body = p.enter_group(Delimiter::Brace, node, "`{`");
  if (!body) return false;
  while (!p.at_end()) {
    if (p.peek_op("..") && !p.peek_op("..=") && !p.peek_op("...")) {
      push_rest(p, *body);
      break;
    }
    Node field = Node::of_kind(NodeKind::PatField);
    if (!parse_outer_attributes(p, field)) return false;
    const TokenTree* name = p.peek();
    bool named = is_name_token(name) ||
                 (name && name->is_literal() && name->literal_kind == LiteralKind::Integer);
    if (named && p.peek_single_punct(':', 1)) {
      p.bump(field);
      p.bump(field);
      if (!parse_pattern(p, field, true)) return false;
    } else if (!parse_no_top_alt(p, field)) {
      return false;
    }
    body->children.push_back(std::move(field));
    if (p.at_end()) break;
    if (!p.peek_punct(',')) return p.fail_expected("`,` or `}`");
    p.bump(*body);
  }
  return p.leave_group();
}

// PathPattern: ExprPathParts
// TupleStructPattern: ExprPathParts "(" [Pattern ("," Pattern)* [","]] ")"
// StructPattern: ExprPathParts StructPatternFields
// MacroPattern: MacroCall
bool parse_path_based(Parser& p, Node& parent) {
  if (peek_macro_call(p)) {
    Node node = Node::of_kind(NodeKind::PatMacro);
    if (!parse_macro_call(p, node, PathStyle::Module)) return false;
    parent.children.push_back(std::move(node));
    return true;
  }
  Node node = Node::of_kind(NodeKind::PatPath);
  if (!parse_expr_path_parts(p, node)) return false;
  if (p.peek_group(Delimiter::Parenthesis)) {
    node.kind = NodeKind::PatTupleStruct;
    Node* inner = p.enter_group(Delimiter::Parenthesis, node, "`(`");
    if (!inner || !parse_pattern_list(p, *inner, "`,` or `)`") || !p.leave_group()) return false;
  } else if (p.peek_group(Delimiter::Brace)) {
    node.kind = NodeKind::PatStruct;
    if (!parse_struct_fields(p, node)) return false;
  }
  parent.children.push_back(std::move(node));
  return true;
}

// IdentPattern: ["ref"] ["mut"] ident ["@" PatternNoTopAlt]
bool parse_ident(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatIdent);
  if (p.peek_keyword("ref")) p.bump(node);
  if (p.peek_keyword("mut")) p.bump(node);
  if (!is_name_token(p.peek())) return p.fail_expected("identifier");
  p.bump(node);
  if (p.peek_punct('@')) {
    p.bump(node);
    if (!parse_no_top_alt(p, node)) return false;
  }
  parent.children.push_back(std::move(node));
  return true;
}

// TuplePattern: "(" [Pattern ("," Pattern)* [","]] ")"   ParenPattern: "(" Pattern ")"
// `(..)` is a tuple.
bool parse_paren(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatTuple);
  Node* inner = p.enter_group(Delimiter::Parenthesis, node, "`(`");
  if (!inner) return false;
  if (!p.at_end()) {
    if (!parse_pattern(p, *inner, true)) return false;
    if (p.at_end()) {
      if (!inner->children.back().is(NodeKind::PatRest)) node.kind = NodeKind::PatParen;
    } else {
      if (!p.peek_punct(',')) return p.fail_expected("`,` or `)`");
      p.bump(*inner);
      if (!parse_pattern_list(p, *inner, "`,` or `)`")) return false;
    }
  }
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// SlicePattern: "[" [Pattern ("," Pattern)* [","]] "]"
bool parse_slice(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatSlice);
  Node* inner = p.enter_group(Delimiter::Bracket, node, "`[`");
  if (!inner || !parse_pattern_list(p, *inner, "`,` or `]`") || !p.leave_group()) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// A pattern of one keyword and a pattern after it: ReferencePattern "&" ["mut"]
// PatternWithoutRange (`&&p` is two references), BoxPattern "box" PatternWithoutRange.
bool parse_prefixed(Parser& p, Node& parent, NodeKind kind) {
  Node node = Node::of_kind(kind);
  p.bump(node);
  if (kind == NodeKind::PatReference && p.peek_keyword("mut")) p.bump(node);
  if (!parse_without_range(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// ConstPattern: "const" Block
bool parse_const(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatConst);
  Node block = Node::of_kind(NodeKind::ExprBlock);
  p.bump(block);
  if (!parse_block(p, block)) return false;
  node.children.push_back(std::move(block));
  parent.children.push_back(std::move(node));
  return true;
}

// Whether the identifier at the cursor starts a path-based pattern rather than binding a name:
// it is followed by `(`, `{`, `::`, `!` or a range operator.
bool ident_starts_path(const Parser& p) {
  return p.peek_group(Delimiter::Parenthesis, 1) || p.peek_group(Delimiter::Brace, 1) ||
         p.peek_op("::", 1) || p.peek_op("..", 1) || (p.peek_punct('!', 1) && !p.peek_op("!=", 1));
}

// PatternWithoutRange: LiteralPattern | IdentPattern | "_" | ReferencePattern | TuplePattern
//                    | ParenPattern | SlicePattern | GroupPattern | PathPattern
//                    | TupleStructPattern | StructPattern | MacroPattern | BoxPattern
//                    | ConstPattern
bool parse_without_range(Parser& p, Node& parent) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  const TokenTree* t = p.peek();
  if (!t) return p.fail_expected("pattern");
  if (is_underscore_token(t)) {
    Node node = Node::of_kind(NodeKind::PatWild);
    p.bump(node);
    parent.children.push_back(std::move(node));
    return true;
  }
  switch (t->kind) {
    case TokenTree::Kind::Literal:
      return parse_literal(p, parent);
    case TokenTree::Kind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return parse_paren(p, parent);
        case Delimiter::Bracket:
          return parse_slice(p, parent);
        case Delimiter::None:
          return parse_group(p, parent);
        case Delimiter::Brace:
          break;
      }
      break;
    case TokenTree::Kind::Punct:
      if (t->is_punct('&')) return parse_prefixed(p, parent, NodeKind::PatReference);
      if (t->is_punct('-')) return parse_literal(p, parent);
      if (t->is_punct('<') || p.peek_op("::")) return parse_path_based(p, parent);
      break;
    case TokenTree::Kind::Ident:
      if (tokens::is_name(*t)) {
        return ident_starts_path(p) ? parse_path_based(p, parent) : parse_ident(p, parent);
      }
      if (t->text == "true" || t->text == "false") return parse_literal(p, parent);
      if (t->text == "ref" || t->text == "mut") return parse_ident(p, parent);
      if (t->text == "box") return parse_prefixed(p, parent, NodeKind::PatBox);
      if (t->text == "const" && p.peek_group(Delimiter::Brace, 1)) return parse_const(p, parent);
      if (is_segment_token(t)) return parse_path_based(p, parent);
      break;
  }
  return p.fail_expected("pattern");
}

// A pattern that starts with a range operator: ("..=" | "...") RangeBound | ".." RangeBound,
// or the rest pattern "..".
bool parse_prefix_range_or_rest(Parser& p, Node& parent) {
  std::string_view op = range_op(p);
  if (op == ".." && !starts_range_bound(p, 2)) return push_rest(p, parent);
  Node node = Node::of_kind(NodeKind::PatRange);
  p.bump_op(op, node);
  if (!parse_range_bound(p, node)) return false;
  parent.children.push_back(std::move(node));
  return true;
}

// The rest of a range whose start is `parent.children.back()`: the operator and the end,
// which `..` may go without.
bool parse_range_rest(Parser& p, Node& parent) {
  Node node = Node::of_kind(NodeKind::PatRange);
  node.children.push_back(std::move(parent.children.back()));
  std::string_view op = range_op(p);
  p.bump_op(op, node);
  if ((op != ".." || starts_range_bound(p, 0)) && !parse_range_bound(p, node)) return false;
  parent.children.back() = std::move(node);
  return true;
}

// PatternNoTopAlt: PatternWithoutRange | RangePattern | RestPattern
// RangePattern: RangeBound ("..=" | "..." | "..") [RangeBound] | ("..=" | "...") RangeBound
//             | ".." RangeBound
// RestPattern: ".."
bool parse_no_top_alt(Parser& p, Node& parent) {
  if (p.peek_op("..")) return parse_prefix_range_or_rest(p, parent);
  if (!parse_without_range(p, parent)) return false;
  if (!p.peek_op("..") || !is_range_bound(parent.children.back())) return true;
  return parse_range_rest(p, parent);
}

}  // namespace patterns
}  // namespace

// Pattern: ["|"] PatternNoTopAlt ("|" PatternNoTopAlt)*
bool parse_pattern(Parser& p, Node& parent, bool allow_or) {
  if (!allow_or) return patterns::parse_no_top_alt(p, parent);
  Node node = Node::of_kind(NodeKind::PatOr);
  if (patterns::peek_or_bar(p)) p.bump(node);
  if (!patterns::parse_no_top_alt(p, node)) return false;
  while (patterns::peek_or_bar(p)) {
    p.bump(node);
    if (!patterns::parse_no_top_alt(p, node)) return false;
  }
  if (node.children.size() == 1) {
    parent.children.push_back(std::move(node.children.front()));
  } else {
    parent.children.push_back(std::move(node));
  }
  return true;
}

}  // namespace shadecast::syntax
