// Blocks and the statements in them: `let`, items, macro invocations, expressions, `;`.
//
// An item inside a block cannot name the generic parameters or lifetimes of the code around it,
// so it is kept as its tokens (StmtItem). What matters is where it ends: an item with a body
// (`fn`, `struct`, `enum`, `union`, `impl`, `trait`, `mod`, `extern` blocks, `macro_rules!`)
// ends with the first brace group that is not inside generic angle brackets, or with a `;`
// (`struct S(u8);`, `fn f();`, `mod m;`); the others (`use`, `const`, `static`, `type`,
// `extern crate`) end with the first `;`, braces in their initializers notwithstanding
// (`const X: u8 = { 1 };`). Groups arrive whole, so only the angle brackets need counting.
#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {

namespace {
// The helpers of this file; a named namespace, because the layer is compiled as one unit.
namespace statements {

using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenTree;

// How an item statement ends, or kNone when no item starts at the cursor.
enum class ItemEnd { kNone, kBodyOrSemi, kSemi };

// Item keywords after any qualifiers (`pub(crate) const unsafe extern "C"`): what kind of item
// starts `ahead` trees on.
ItemEnd item_keyword_end(const Parser& p, std::size_t i, bool after_extern) {
  const TokenTree* t = p.peek(i);
  if (!t) return ItemEnd::kNone;
  if (after_extern && t->is_group(Delimiter::Brace)) return ItemEnd::kBodyOrSemi;  // extern "C" {}
  if (!t->is_ident() || t->raw) return ItemEnd::kNone;
  std::string_view w = t->text;
  if (w == "fn" || w == "struct" || w == "enum" || w == "impl" || w == "trait" || w == "mod") {
    return ItemEnd::kBodyOrSemi;
  }
  if (w == "static" && (p.peek_punct('|', i + 1) || p.peek_keyword("move", i + 1))) {
    return ItemEnd::kNone;  // a closure: `static || {}`
  }
  if (w == "use" || w == "static" || w == "type") return ItemEnd::kSemi;
  if (w == "crate" && after_extern) return ItemEnd::kSemi;  // extern crate a;
  if (w == "const" && (is_name_token(p.peek(i + 1)) || is_underscore_token(p.peek(i + 1)))) {
    return ItemEnd::kSemi;
  }
  if ((w == "union" || w == "macro") && is_name_token(p.peek(i + 1))) return ItemEnd::kBodyOrSemi;
  if (w == "auto" && p.peek_keyword("trait", i + 1)) return ItemEnd::kBodyOrSemi;
  if (w == "macro_rules" && p.peek_punct('!', i + 1) && is_name_token(p.peek(i + 2))) {
    return ItemEnd::kBodyOrSemi;
  }
  return ItemEnd::kNone;
}

// Whether an item starts at the cursor, and how it ends. Looks over the visibility and the
// qualifiers `const`, `async`, `unsafe`, `safe`, `default` and `extern ["abi"]` first; `unsafe {`,
// `const {`, `async move {`, `static ||` and the like are expressions.
ItemEnd peek_item(const Parser& p) {
  std::size_t i = 0;
  bool visibility = false;
  if (p.peek_keyword("pub")) {
    visibility = true;
    i = p.peek_group(Delimiter::Parenthesis, 1) ? 2 : 1;
  }
  bool after_extern = false;
  for (;;) {
    const TokenTree* t = p.peek(i);
    if (!t || !t->is_ident() || t->raw) break;
    bool qualifier =
        t->text == "async" || t->text == "unsafe" || t->text == "safe" || t->text == "default" ||
        (t->text == "const" && !is_name_token(p.peek(i + 1)) &&
         !is_underscore_token(p.peek(i + 1)) && !p.peek_group(Delimiter::Brace, i + 1));
    if (t->text == "extern") {
      after_extern = true;
      ++i;
      const TokenTree* abi = p.peek(i);
      if (abi && abi->is_literal()) ++i;
      continue;
    }
    if (!qualifier) break;
    ++i;
  }
  ItemEnd end = item_keyword_end(p, i, after_extern);
  if (end == ItemEnd::kNone && visibility) return ItemEnd::kBodyOrSemi;  // let the scan report
  return end;
}

// The tokens of an item, up to and including the tree that ends it.
bool parse_item_tokens(Parser& p, Node& stmt, ItemEnd end) {
  std::size_t angle = 0;
  bool after_joint_minus = false;  // a `>` right after a joint `-` is the arrow `->`
  while (const TokenTree* t = p.peek()) {
    bool last = t->is_punct(';') ||
                (end == ItemEnd::kBodyOrSemi && angle == 0 && t->is_group(Delimiter::Brace));
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && !after_joint_minus && angle > 0) {
      --angle;
    }
    after_joint_minus = t->is_punct('-') && t->spacing == Spacing::Joint;
    p.bump(stmt);
    if (last) return true;
  }
  return p.fail_expected(end == ItemEnd::kSemi ? "`;` at the end of the item"
                                               : "`;` or a body `{ ... }` at the end of the item");
}

// LetStatement: OuterAttribute* "let" Pattern [":" Type] ["=" Expr ["else" Block]] ";"
// `stmt` holds the attributes; it is moved into `parent` once complete.
bool parse_let(Parser& p, Node& parent, Node& stmt) {
  stmt.kind = NodeKind::StmtLet;
  p.bump(stmt);
  if (!parse_pattern(p, stmt, true)) return false;
  if (p.peek_single_punct(':')) {
    p.bump(stmt);
    if (!parse_type(p, stmt)) return false;
  }
  if (p.peek_single_punct('=')) {
    p.bump(stmt);
    if (!parse_expr(p, stmt)) return false;
    if (p.peek_keyword("else")) {
      p.bump(stmt);
      if (!parse_block(p, stmt)) return false;
    }
  }
  if (!p.expect_punct(';', stmt)) return false;
  parent.children.push_back(std::move(stmt));
  return true;
}

// The end of an expression statement whose expression is `stmt.children.back()`: a `;`, or
// nothing after a block-like expression or at the end of the block.
bool finish_expr_statement(Parser& p, Node& parent, Node& stmt) {
  if (p.peek_punct(';')) {
    p.bump(stmt);
  } else if (!p.at_end() && !expr_is_block_like(stmt.children.back())) {
    return p.fail_expected("`;` or `}`");
  }
  parent.children.push_back(std::move(stmt));
  return true;
}

// MacroStatement: MacroCall ";" | MacroCall with braces | MacroCall ending the block.
// Followed by anything else (`.`, `?`, an operator; for a parenthesized or bracketed call any
// token but `;`), the call starts an expression statement: `m!(x).len() + 1;`.
bool parse_macro_statement(Parser& p, Node& parent, Node& stmt) {
  Node holder;
  if (!parse_macro_call(p, holder, PathStyle::Module)) return false;
  Node& call = holder.children.back();
  const TokenTree* body = call.last_token();
  bool braces = body && body->is_group(Delimiter::Brace);
  bool continues = (p.peek_punct('.') && !p.peek_op("..")) || p.peek_punct('?');
  if (p.at_end() || p.peek_punct(';') || (braces && !continues)) {
    stmt.kind = NodeKind::StmtMacro;
    stmt.children.push_back(std::move(call));
    if (p.peek_punct(';')) p.bump(stmt);
    parent.children.push_back(std::move(stmt));
    return true;
  }
  Node expr = Node::of_kind(NodeKind::ExprMacro);
  expr.children.push_back(std::move(call));
  stmt.children.push_back(std::move(expr));
  if (!parse_expr_rest(p, stmt, ExprContext{.statement = true})) return false;
  return finish_expr_statement(p, parent, stmt);
}

// Statement: ";" | LetStatement | ItemStatement | MacroStatement | ExpressionStatement
// ItemStatement: OuterAttribute* item tokens
// ExpressionStatement: OuterAttribute* Expr ";" | OuterAttribute* BlockLikeExpr [";"]
//                    | OuterAttribute* Expr (the last statement, the block's value)
bool parse_statement(Parser& p, Node& parent) {
  Node stmt = Node::of_kind(NodeKind::StmtExpr);
  if (p.peek_punct(';')) {
    stmt.kind = NodeKind::StmtEmpty;
    p.bump(stmt);
    parent.children.push_back(std::move(stmt));
    return true;
  }
  if (!parse_outer_attributes(p, stmt)) return false;
  if (p.peek_keyword("let")) return parse_let(p, parent, stmt);
  if (ItemEnd end = peek_item(p); end != ItemEnd::kNone) {
    stmt.kind = NodeKind::StmtItem;
    if (!parse_item_tokens(p, stmt, end)) return false;
    parent.children.push_back(std::move(stmt));
    return true;
  }
  if (peek_macro_call(p)) return parse_macro_statement(p, parent, stmt);
  if (!parse_expr(p, stmt, ExprContext{.statement = true})) return false;
  return finish_expr_statement(p, parent, stmt);
}

}  // namespace statements
}  // namespace

// Block: "{" BlockContent "}"
// Every statement that nests (an expression, a pattern, a type) holds a nesting level of its own.
bool parse_block(Parser& p, Node& parent) {
  Node block = Node::of_kind(NodeKind::Block);
  Node* inner = p.enter_group(tokens::Delimiter::Brace, block, "`{`");
  if (!inner || !parse_block_content(p, *inner) || !p.leave_group()) return false;
  parent.children.push_back(std::move(block));
  return true;
}

// BlockContent: InnerAttribute* Statement*
bool parse_block_content(Parser& p, Node& parent) {
  if (!parse_inner_attributes(p, parent)) return false;
  while (!p.at_end()) {
    if (!statements::parse_statement(p, parent)) return false;
  }
  return true;
}

}  // namespace shadecast::syntax
