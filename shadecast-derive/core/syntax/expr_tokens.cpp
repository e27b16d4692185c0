// The derive's reading of expressions: each one ExprTokens node (node_kinds.def), its tokens as
// written, with the parts a walk over a type looks for read as they are in types.
//
// The derive is handed items the compiler has parsed already, and it only prints their
// expressions again, renamed; so the reading need not know the expression grammar. It has to
// find where a discriminant ends (its first `,` outside any group; the commas of a turbofish or
// of a qualified path's type are read with the type grammar) and to find, in what it reads, what
// a type holds: lifetimes, binders, and names that can be type parameters or `Self`.
#include <string_view>

#include "syntax/derive_input.h"
#include "syntax/parse.h"
#include "syntax/parser.h"

namespace shadecast::syntax {

using tokens::Delimiter;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// What was read last: it decides whether a `<` opens a qualified path or compares, and whether
// a name stands alone.
enum class Last { Operator, Operand, PathSeparator, Dot };

bool read_tokens(Parser& p, Node& run, bool stop_at_comma);

// A group, as Delimited, its content read the same way.
bool read_group(Parser& p, Node& run) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node* inner = p.enter_group(p.peek()->delimiter, run, "group");
  return inner && read_tokens(p, *inner, false) && p.leave_group();
}

// A name that stands alone (`T`, `Self`, not `T::N`, `x.T`, `T(1)`, `S { .. }` nor `m!(..)`)
// reads as a one-segment TypePath, as a type parameter or `Self` would in a type.
bool stands_alone(const Parser& p, Last last) {
  const TokenTree* t = p.peek();
  if (!(tokens::is_name(*t) || t->is_ident("Self"))) return false;
  if (last == Last::PathSeparator || last == Last::Dot) return false;
  const TokenTree* next = p.peek(1);
  return !p.peek_op("::", 1) && !(next && next->is_punct('!')) &&
         !(next && (next->is_group(Delimiter::Parenthesis) || next->is_group(Delimiter::Brace)));
}

bool is_macro_call(const Parser& p) {
  const TokenTree* body = p.peek(2);
  return p.peek_punct('!', 1) && body && body->is_group() && !body->is_group(Delimiter::None);
}

bool read_name(Parser& p, Node& run, Last& last) {
  const TokenTree* t = p.peek();
  if (t->is_ident("as")) {
    p.bump(run);
    last = Last::Operand;
    return parse_type_no_bounds(p, run);
  }
  if (t->is_ident("for") && p.peek_punct('<', 1)) {
    last = Last::Operator;
    return parse_bound_lifetimes(p, run);
  }
  if (is_macro_call(p)) {
    // The name, `!` and the body, which stays one token as a macro's does in a type.
    for (int i = 0; i < 3; ++i) p.bump(run);
    last = Last::Operand;
    return true;
  }
  if (stands_alone(p, last)) {
    p.bump(run);
    run.children.back() = type_path_of(run.children.back().token);
    last = Last::Operand;
    return true;
  }
  bool operand = tokens::is_name(*t) || tokens::is_path_segment(*t) || t->is_ident("true") ||
                 t->is_ident("false");
  p.bump(run);
  last = operand ? Last::Operand : Last::Operator;
  return true;
}

// Whether `t` can be the next character of an operator: an operator character, but not a
// separator (`,` `;`), the `:` of a path or type, nor the `'` of a lifetime (`&'a`).
bool continues_operator(const TokenTree* t) {
  return t && t->is_punct() && tokens::is_operator_char(t->ch) &&
         std::string_view(",;:#$?~@").find(t->ch) == std::string_view::npos;
}

bool read_punct(Parser& p, Node& run, Last& last) {
  if (p.peek_op("::")) {
    p.bump_op("::", run);
    if (!p.peek_punct('<')) {
      last = Last::PathSeparator;
      return true;
    }
    last = Last::Operand;
    return parse_generic_args(p, run);
  }
  if (p.peek_op("->")) {
    p.bump_op("->", run);
    last = Last::Operand;
    return parse_type_no_bounds(p, run);
  }
  const TokenTree* t = p.peek();
  if (t->is_punct('<') && last == Last::Operator) {
    last = Last::Operand;
    return parse_qualified_self(p, run);
  }
  last = t->is_punct('.') ? Last::Dot : t->is_punct('?') ? Last::Operand : Last::Operator;
  // An operator of several characters (`<<`, `<=`, `&&`) is one: its second `<` opens nothing.
  while (p.peek()->spacing == tokens::Spacing::Joint && continues_operator(p.peek(1))) {
    p.bump(run);
  }
  p.bump(run);
  return true;
}

bool read_tokens(Parser& p, Node& run, bool stop_at_comma) {
  Last last = Last::Operator;
  while (const TokenTree* t = p.peek()) {
    if (stop_at_comma && t->is_punct(',')) break;
    bool read = true;
    if (p.peek_lifetime()) {
      read = parse_lifetime(p, run);
      last = Last::Operator;
    } else if (t->is_group()) {
      read = read_group(p, run);
      last = Last::Operand;
    } else if (t->is_literal()) {
      p.bump(run);
      last = Last::Operand;
    } else if (t->is_ident()) {
      read = read_name(p, run, last);
    } else {
      read = read_punct(p, run, last);
    }
    if (!read) return false;
  }
  return true;
}

// An array's length or a discriminant.
bool read_expression(Parser& p, Node& parent) {
  Node run = Node::of_kind(NodeKind::ExprTokens);
  if (!read_tokens(p, run, true)) return false;
  if (run.children.empty()) return p.fail_expected("expression");
  parent.children.push_back(std::move(run));
  return true;
}

// The forms of the full grammar's const argument: a block or a substituted expression, `-` and
// a literal, a literal, `true`, `false`; a path stays an ExprPath, as it is there.
bool read_const_arg(Parser& p, Node& parent) {
  const TokenTree* t = p.peek();
  Node run = Node::of_kind(NodeKind::ExprTokens);
  if (p.peek_group(Delimiter::Brace) || p.peek_group(Delimiter::None)) {
    if (!read_group(p, run)) return false;
  } else if (p.peek_punct('-')) {
    p.bump(run);
    const TokenTree* literal = p.peek();
    if (!literal || !literal->is_literal()) return p.fail_expected("literal after `-`");
    p.bump(run);
  } else if (t && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    p.bump(run);
  } else if ((t && tokens::is_path_segment(*t)) || p.peek_op("::") || p.peek_punct('<')) {
    Node path = Node::of_kind(NodeKind::ExprPath);
    if (!parse_expr_path_parts(p, path)) return false;
    parent.children.push_back(std::move(path));
    return true;
  } else {
    return p.fail_expected("const argument (a literal, `-` and a literal, or a block)");
  }
  parent.children.push_back(std::move(run));
  return true;
}

}  // namespace

const ExpressionReaders kExpressionTokens{read_expression, read_const_arg, read_const_arg};

Parsed parse_derive_input_with_expression_tokens(const TokenStream& tokens) {
  return parse_whole(tokens, parse_derive_input, kExpressionTokens);
}

Parsed parse_where_clause_with_expression_tokens(const TokenStream& tokens) {
  return parse_whole(tokens, parse_where_clause, kExpressionTokens);
}

}  // namespace shadecast::syntax
