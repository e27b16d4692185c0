// The entries of parse.h: the full grammar, expressions parsed into expression nodes.
#include "syntax/parse.h"

#include "syntax/parser.h"

namespace shadecast::syntax {

using tokens::TokenStream;

namespace {

// A Production takes exactly two parameters, and a default argument is not part of a function
// pointer's type, so parse_expr with its ExprContext needs this two-parameter form.
bool parse_expr_default(Parser& p, Node& parent) { return parse_expr(p, parent); }

bool parse_pattern_with_or(Parser& p, Node& parent) { return parse_pattern(p, parent, true); }

// The statements go into one Block node, so that the result prints back the tokens however many
// statements there are.
bool parse_block_content_node(Parser& p, Node& parent) {
  // Built apart from `parent` and moved in only on success, so a failed parse appends no partial
  // Block.
  Node block = Node::of_kind(NodeKind::Block);
  if (!parse_block_content(p, block)) return false;
  parent.children.push_back(std::move(block));
  return true;
}

Parsed parse_all(const TokenStream& tokens, Production production) {
  return parse_whole(tokens, production, kParsedExpressions);
}

}  // namespace

// Initialized in the order of the struct's fields: expression, const_arg, substituted_const_arg.
const ExpressionReaders kParsedExpressions{parse_expr_default, parse_const_arg_expr,
                                           parse_expr_default};

Parsed parse_derive_input(const TokenStream& tokens) {
  // The name is overloaded here. The Production parameter of parse_all selects the (Parser&,
  // Node&) overload, so this does not call itself; the entries below that pass their own name work
  // the same way.
  return parse_all(tokens, parse_derive_input);
}
Parsed parse_type(const TokenStream& tokens) { return parse_all(tokens, parse_type); }
Parsed parse_expr(const TokenStream& tokens) { return parse_all(tokens, parse_expr_default); }
Parsed parse_pattern(const TokenStream& tokens) {
  return parse_all(tokens, parse_pattern_with_or);
}
Parsed parse_where_predicate(const TokenStream& tokens) {
  return parse_all(tokens, parse_where_predicate);
}
Parsed parse_where_clause(const TokenStream& tokens) {
  return parse_all(tokens, parse_where_clause);
}
Parsed parse_generic_param(const TokenStream& tokens) {
  return parse_all(tokens, parse_generic_param);
}
Parsed parse_type_path(const TokenStream& tokens) { return parse_all(tokens, parse_type_path); }
Parsed parse_block_content(const TokenStream& tokens) {
  // Goes through the Block wrapper because parse_whole expects one node, while a block's content
  // may be none or several.
  return parse_all(tokens, parse_block_content_node);
}

}  // namespace shadecast::syntax
