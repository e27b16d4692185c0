// Inside the parser: the cursor over token trees, the tree builder, and the productions.
//
// A `Parser` walks a token stream one group at a time: groups arrive pre-matched, and a
// production that wants a group's content enters it (appending a `Delimited` node), parses the
// content, and leaves it, which fails unless every token inside was consumed. Productions are
// free functions `parse_<production>(Parser&, Node& parent, ...)` that append what they parse
// to `parent` and return false on failure; the first failure is kept in the parser and every
// caller returns false after it, so nothing is reported twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "syntax/parse.h"
#include "tokens/keywords.h"
#include "tokens/token.h"

namespace shadecast::syntax {

class Parser;

// A production: parses one rule of the grammar into `parent`.
using Production = bool (*)(Parser&, Node& parent);

// How a parse reads the expressions that types and items hold: an array's length, an enum
// discriminant, a const argument or a const parameter's default. The full grammar parses them
// into expression nodes (exprs.cpp); the derive's reads each as its tokens (expr_tokens.cpp), so
// that the derive builds without the expression, pattern and statement parsers.
struct ExpressionReaders {
  // An array's length or a discriminant: ends at the end of the group or at a `,` outside any
  // group.
  Production expression;
  // A const argument or default: a block, a literal, `-` and a literal, `true`, `false`, a path.
  Production const_arg;
  // A generic argument that a macro substitution handed over in an invisible group.
  Production substituted_const_arg;
};

class Parser {
 public:
  Parser(const tokens::TokenStream& tokens, const ExpressionReaders& expressions);

  const ExpressionReaders& expressions() const { return expressions_; }

  // ---- Looking ahead in the current group ----
  const tokens::TokenTree* peek(std::size_t ahead = 0) const;
  bool at_end() const { return peek() == nullptr; }
  bool peek_punct(char c, std::size_t ahead = 0) const;
  // The operator `op` ("::", "->", "..=", ...) starts `ahead` trees on: its characters in a row,
  // all but the last joint to the next. Says nothing about the spacing of the last character.
  bool peek_op(std::string_view op, std::size_t ahead = 0) const;
  // `:` or `=` standing as an operator of its own: not the start of `::`, `==` or `=>`.
  bool peek_single_punct(char c, std::size_t ahead = 0) const;
  // An identifier with this text, not raw.
  bool peek_keyword(std::string_view word, std::size_t ahead = 0) const;
  // A joint "'" followed by an identifier.
  bool peek_lifetime(std::size_t ahead = 0) const;
  bool peek_group(tokens::Delimiter delimiter, std::size_t ahead = 0) const;
  // An identifier that is not a keyword nor `_`, which lexes as an identifier but names nothing
  // (raw identifiers always are identifiers).
  bool peek_plain_ident(std::size_t ahead = 0) const;

  // ---- Taking tokens into the tree ----
  // Moves the next token tree into `parent` as a Token leaf.
  void bump(Node& parent);
  // Moves the `op.size()` trees of an operator into `parent`.
  void bump_op(std::string_view op, Node& parent);
  bool expect_punct(char c, Node& parent);
  bool expect_op(std::string_view op, Node& parent);
  bool expect_keyword(std::string_view word, Node& parent);
  // An identifier that is not a keyword nor `_`.
  bool expect_plain_ident(Node& parent);

  // ---- Groups ----
  // Enters the next tree, which must be a group with this delimiter: appends a Delimited node to
  // `parent` and makes its content the current input. Returns the Delimited node to fill, or
  // null after reporting `expected <what>`.
  Node* enter_group(tokens::Delimiter delimiter, Node& parent, std::string_view what);
  // Leaves the current group; fails ("unexpected token") unless its content was all consumed.
  bool leave_group();

  // ---- Speculation ----
  struct Mark {
    std::size_t frame_count;
    std::size_t position;
  };
  Mark mark() const;
  // Goes back to a mark taken in the same group, forgetting any failure since.
  void reset(Mark mark);

  // ---- Failure ----
  // Records a failure at the next token (or at the end of the current group) unless one is
  // already recorded, and returns false.
  bool fail(std::string_view message);
  // "expected <what>, found <the next token>".
  bool fail_expected(std::string_view what);
  bool failed() const { return error_.has_value(); }
  const std::optional<ParseError>& error() const { return error_; }

  // ---- Nesting bound ----
  // Held by each recursive production (types, expressions, patterns, blocks, groups): past
  // kMaxNestingDepth the parse fails instead of recursing on.
  class Nesting {
   public:
    explicit Nesting(Parser& parser);
    ~Nesting();
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    // False when the bound was hit; the failure is then recorded.
    explicit operator bool() const { return ok_; }

   private:
    Parser& parser_;
    bool ok_;
  };

  // How the next token reads in a message: "`;`", "identifier `a`", "end of input".
  std::string describe_next() const;

 private:
  struct Frame {
    const tokens::TokenStream* stream;
    std::size_t position;
    tokens::Span end_span;  // where "the input ended" is reported: the group's span
  };

  std::vector<Frame> frames_;
  const ExpressionReaders& expressions_;
  std::optional<ParseError> error_;
  std::uint32_t depth_ = 0;
};

// Parses the whole of `tokens` with `production` and wraps the single node it appends.
Parsed parse_whole(const tokens::TokenStream& tokens, Production production,
                   const ExpressionReaders& expressions);

// ---- Productions (one per grammar rule; grammar comments at their definitions) ----

// items.cpp: the derive input, attributes, visibility, generics, where clauses, fields.
bool parse_derive_input(Parser& p, Node& parent);
bool parse_outer_attributes(Parser& p, Node& parent);
bool parse_inner_attributes(Parser& p, Node& parent);
bool parse_visibility(Parser& p, Node& parent);
bool parse_generics(Parser& p, Node& parent);
bool parse_generic_param(Parser& p, Node& parent);
bool parse_where_clause(Parser& p, Node& parent);
bool parse_where_predicate(Parser& p, Node& parent);

// types.cpp: types, paths, generic arguments, bounds, lifetimes.
// Where a path appears decides how generic arguments are written in it.
enum class PathStyle {
  Type,        // `a::B<T>` and `a::B::<T>`, `Fn(A) -> B`
  Expression,  // `a::b::<T>` only (a bare `<` is less-than)
  Module,      // `a::b` without arguments (attribute paths, visibility paths)
};
bool parse_type(Parser& p, Node& parent);
// A type without a trailing `+ Bound` list where one would be ambiguous (the type of a
// reference, `as` casts): `&dyn A + B` is not allowed.
bool parse_type_no_bounds(Parser& p, Node& parent);
bool parse_path(Parser& p, Node& parent, PathStyle style);
// PathSegment separated by "::" (two tokens), appended to `parent` directly: the segments after
// `QualifiedSelf "::"` in a qualified path.
bool parse_path_segments(Parser& p, Node& parent, PathStyle style);
// A TypePath node: a path, or a qualified path `<T as Trait>::Out`.
bool parse_type_path(Parser& p, Node& parent);
bool parse_qualified_self(Parser& p, Node& parent);
// The children of an ExprPath, appended to `parent`: a Path in expression style, or
// QualifiedSelf "::" PathSegment ("::" PathSegment)*.
bool parse_expr_path_parts(Parser& p, Node& parent);
bool parse_generic_args(Parser& p, Node& parent);
// Bounds separated by "+" (a trailing "+" and an empty list allowed), appended to `parent`.
bool parse_bounds(Parser& p, Node& parent);
// Lifetime nodes separated by "+" (`'b + 'c`), appended to `parent`; may be empty.
bool parse_lifetime_bounds(Parser& p, Node& parent);
bool parse_bound_lifetimes(Parser& p, Node& parent);
bool parse_lifetime(Parser& p, Node& parent);
// `-> Type` when the next tokens are `->`; appends nothing and succeeds otherwise.
bool parse_return_type(Parser& p, Node& parent);
bool parse_macro_call(Parser& p, Node& parent, PathStyle style);

// expr_tokens.cpp: the derive's expressions, each its tokens (node kind ExprTokens).
extern const ExpressionReaders kExpressionTokens;

// exprs.cpp, patterns.cpp, statements.cpp: expressions, patterns, blocks, statements; and
// parse.cpp, the entries of parse.h, which read expressions with these.
extern const ExpressionReaders kParsedExpressions;
struct ExprContext {
  // In the condition of `if`/`while` and the scrutinee of `match`, `x {` is not a struct literal.
  bool no_struct = false;
  // At the start of a statement or of a match arm's body: a block-like expression (a block,
  // `if`, `match`, a loop, `m! { }`) ends the expression unless `.` or `?` follows, so
  // `if a { } - 1` is two statements.
  bool statement = false;
};
bool parse_expr(Parser& p, Node& parent, ExprContext context = {});
// A const generic argument (literal, `-literal`, block) or a const parameter default.
bool parse_const_arg_expr(Parser& p, Node& parent);
bool parse_block(Parser& p, Node& parent);
bool parse_block_content(Parser& p, Node& parent);
// A pattern with top-level `|` alternatives when `allow_or` is set.
bool parse_pattern(Parser& p, Node& parent, bool allow_or = true);

// Shared by the expression, pattern and statement productions.
// `_`, which lexes as an identifier.
bool is_underscore_token(const tokens::TokenTree* t);
// An identifier that can name a binding, a field or a method: not a keyword (unless raw), not `_`.
inline bool is_name_token(const tokens::TokenTree* t) { return t && tokens::is_name(*t); }
// A name, or one of the keywords that are path segments: `self`, `Self`, `super`, `crate`.
inline bool is_segment_token(const tokens::TokenTree* t) {
  return t && tokens::is_path_segment(*t);
}
// Whether a macro invocation starts here: a path of plain segments, `!`, and a delimited group.
bool peek_macro_call(const Parser& p);
// The postfix and binary operators that follow an expression already parsed into
// `parent.children.back()` (a statement's macro call that turns out to start an expression:
// `m!(x).len() + 1;`).
bool parse_expr_rest(Parser& p, Node& parent, ExprContext context);
// Whether an expression statement made of `expr` may go without `;`: a block (not `async`),
// `if`, `match`, `loop`, `while`, `for`, a macro invocation with braces, or an invisible group
// holding one of these.
bool expr_is_block_like(const Node& expr);

}  // namespace shadecast::syntax
