// Parsing token streams into syntax trees.
//
// Each entry parses a whole token stream as one production and fails unless it consumes every
// token. A failure is a value: a message naming what was expected and the span where the input
// went wrong (the span of the offending token, or of the enclosing group's close when the input
// ended early).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::syntax {

struct ParseError {
  std::string message;
  tokens::Span span;
};

struct Parsed {
  Node node;                        // meaningful only without error
  std::optional<ParseError> error;
};

// How deep types, expressions, patterns and blocks may nest before the parser refuses the input
// with an error instead of risking the stack. Deeper than the compiler's own default recursion
// limit lets real code go.
inline constexpr std::uint32_t kMaxNestingDepth = 1024;

// A struct, enum or union with its attributes: the input of a derive. Node kind DeriveInput.
Parsed parse_derive_input(const tokens::TokenStream& tokens);
// One type.
Parsed parse_type(const tokens::TokenStream& tokens);
// One expression.
Parsed parse_expr(const tokens::TokenStream& tokens);
// One pattern (with top-level `|` alternatives).
Parsed parse_pattern(const tokens::TokenStream& tokens);
// One where-clause predicate, without the `where` and without a trailing comma.
Parsed parse_where_predicate(const tokens::TokenStream& tokens);
// A where clause, `where` and any trailing comma included. Node kind WhereClause.
Parsed parse_where_clause(const tokens::TokenStream& tokens);
// One generic parameter (lifetime, type or const parameter). Node kind LifetimeParam,
// TypeParam or ConstParam.
Parsed parse_generic_param(const tokens::TokenStream& tokens);
// One path in type position (node kind TypePath).
Parsed parse_type_path(const tokens::TokenStream& tokens);
// A block's statements (the content of a brace group): a Block node whose children are the inner
// attributes and statements themselves, without the Delimited of the braces.
Parsed parse_block_content(const tokens::TokenStream& tokens);

// The derive's grammar: as parse_derive_input and parse_where_clause, with each expression they
// hold (an array's length, a discriminant, a const argument or default) one ExprTokens node, in
// which lifetimes and type parameters are found as in types. The derive so builds without the
// expression, pattern and statement parsers, which the entries above need.
Parsed parse_derive_input_with_expression_tokens(const tokens::TokenStream& tokens);
Parsed parse_where_clause_with_expression_tokens(const tokens::TokenStream& tokens);

}  // namespace shadecast::syntax
