/*
 * Walks nested token streams with a stack of frames, one for each group entered, and copies the
 * tokens taken into tree nodes. Lookahead reads only the innermost frame; the expect functions
 * check the next token, then bump it or record a failure. Entering a group pushes a frame and
 * leaving pops it, so the two must be paired on success. The first failure stays until a reset
 * clears it, and parse_whole turns the final state into a Parsed.
 */
#include "syntax/parser.h"

#include "tokens/lexer.h"

namespace shadecast::syntax {

using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

Parser::Parser(const TokenStream& tokens, const ExpressionReaders& expressions)
    : expressions_(expressions) {
  // Room for the groups a derive input usually nests (a field's type in a struct's braces, its
  // generic arguments, a tuple), so that entering them does not grow the vector step by step.
  frames_.reserve(8);
  // The frame keeps a pointer to the caller's stream, so the tokens must outlive the parser.
  frames_.push_back(Frame{&tokens, 0, tokens::Span::call_site()});
}

const TokenTree* Parser::peek(std::size_t ahead) const {
  const Frame& frame = frames_.back();
  std::size_t i = frame.position + ahead;
  return i < frame.stream->size() ? &(*frame.stream)[i] : nullptr;
}

bool Parser::peek_punct(char c, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_punct(c);
}

bool Parser::peek_op(std::string_view op, std::size_t ahead) const {
  // For `..=`, both dots must be Joint, while the spacing of `=` is left unchecked.
  for (std::size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(ahead + i);
    if (!t || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing != Spacing::Joint) return false;
  }
  return true;
}

bool Parser::peek_single_punct(char c, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  if (!t || !t->is_punct(c)) return false;
  if (t->spacing != Spacing::Joint) return true;
  const TokenTree* next = peek(ahead + 1);
  // A joint mark followed by something other than punctuation cannot be part of a longer operator.
  if (!next || !next->is_punct()) return true;
  switch (c) {
    case ':':
      // In `a:'b` the colon may be joint to the quote, yet it still stands alone; only a second
      // `:` makes it `::`.
      return next->ch != ':';
    case '=':
      return next->ch != '=' && next->ch != '>';
    default:
      return true;
  }
}

bool Parser::peek_keyword(std::string_view word, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_ident(word);
}

bool Parser::peek_lifetime(std::size_t ahead) const {
  const TokenTree* quote = peek(ahead);
  if (quote && quote->is_group(Delimiter::None)) {
    // A `$lt:lifetime` substitution arrives in an invisible group.
    const TokenStream& inner = quote->stream;
    // Exactly two trees are required, so a group holding a lifetime and anything more does not
    // count.
    return inner.size() == 2 && inner[0].is_punct('\'') && inner[0].spacing == Spacing::Joint &&
           inner[1].is_ident();
  }
  const TokenTree* name = peek(ahead + 1);
  return quote && quote->is_punct('\'') && quote->spacing == Spacing::Joint && name &&
         name->is_ident();
}

bool Parser::peek_group(Delimiter delimiter, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && t->is_group(delimiter);
}

bool Parser::peek_plain_ident(std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t && tokens::is_name(*t);
}

// The leaf is made in place: this runs for every token the parser takes.
void Parser::bump(Node& parent) {
  // There is no bounds check: callers must have peeked a token first. A new Node has kind Token by
  // default, so only its token is set.
  Frame& frame = frames_.back();
  parent.children.emplace_back().token = (*frame.stream)[frame.position];
  ++frame.position;
}

void Parser::bump_op(std::string_view op, Node& parent) {
  for (std::size_t i = 0; i < op.size(); ++i) bump(parent);
}

bool Parser::expect_punct(char c, Node& parent) {
  if (!peek_punct(c)) return fail_expected(std::string("`") + c + "`");
  bump(parent);
  return true;
}

bool Parser::expect_op(std::string_view op, Node& parent) {
  if (!peek_op(op)) return fail_expected("`" + std::string(op) + "`");
  bump_op(op, parent);
  return true;
}

bool Parser::expect_keyword(std::string_view word, Node& parent) {
  if (!peek_keyword(word)) return fail_expected("`" + std::string(word) + "`");
  bump(parent);
  return true;
}

bool Parser::expect_plain_ident(Node& parent) {
  if (!peek_plain_ident()) return fail_expected("identifier");
  bump(parent);
  return true;
}

Node* Parser::enter_group(Delimiter delimiter, Node& parent, std::string_view what) {
  const TokenTree* t = peek();
  if (!t || !t->is_group(delimiter)) {
    fail_expected(what);
    return nullptr;
  }
  // Step past the group in the outer frame before pushing the inner one, so that leaving resumes
  // at the token after the group.
  ++frames_.back().position;
  parent.children.push_back(Node::delimited(delimiter, t->span));
  frames_.push_back(Frame{&t->stream, 0, t->span});
  // The pointer refers into `parent.children`, so it holds only until another child is appended to
  // `parent`.
  return &parent.children.back();
}

bool Parser::leave_group() {
  // On failure the frame stays, so the error is placed inside the group.
  if (!at_end()) return fail("unexpected " + describe_next());
  frames_.pop_back();
  return true;
}

Parser::Mark Parser::mark() const { return Mark{frames_.size(), frames_.back().position}; }

// Only the cursor and the error are restored. Nodes appended since the mark stay in the tree, so a
// caller that retries must drop them itself.
void Parser::reset(Mark mark) {
  // A mark is reset to from within the groups entered since: frames only go.
  while (frames_.size() > mark.frame_count) frames_.pop_back();
  frames_.back().position = mark.position;
  error_.reset();
}

bool Parser::fail(std::string_view message) {
  if (!error_) {
    const TokenTree* t = peek();
    // At the end of a group there is no next token, so the span kept in its frame is used.
    error_ = ParseError{std::string(message), t ? t->span : frames_.back().end_span};
  }
  return false;
}

bool Parser::fail_expected(std::string_view what) {
  return fail("expected " + std::string(what) + ", found " + describe_next());
}

std::string Parser::describe_next() const {
  const TokenTree* t = peek();
  // The bottom frame is the whole input; any frame above it belongs to a group.
  if (!t) return frames_.size() > 1 ? "end of group" : "end of input";
  switch (t->kind) {
    case TokenTree::Kind::Ident:
      // Tested before is_name, which rejects `_` and would have it reported as a keyword.
      if (!t->raw && t->text == "_") return "`_`";
      return tokens::is_name(*t) ? "identifier `" + t->text + "`" : "keyword `" + t->text + "`";
    case TokenTree::Kind::Punct:
      // peek_lifetime has confirmed an identifier after the quote, so peek(1) is not null here.
      if (t->ch == '\'' && peek_lifetime()) return "lifetime `'" + peek(1)->text + "`";
      return std::string("`") + t->ch + "`";
    case TokenTree::Kind::Literal:
      return "literal `" + t->text + "`";
    case TokenTree::Kind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return "`(`";
        case Delimiter::Brace:
          return "`{`";
        case Delimiter::Bracket:
          return "`[`";
        case Delimiter::None:
          return "invisible group";
      }
  }
  return "token";
}

// The depth is tested before it is raised: with 1024 guards alive, the next one fails.
Parser::Nesting::Nesting(Parser& parser) : parser_(parser), ok_(parser.depth_ < kMaxNestingDepth) {
  // Raised even when the bound is hit, because the destructor lowers it in either case.
  ++parser_.depth_;
  if (!ok_)
    parser_.fail("nesting too deep: more than " + std::to_string(kMaxNestingDepth) + " levels");
}

Parser::Nesting::~Nesting() { --parser_.depth_; }

Parsed parse_whole(const TokenStream& tokens, Production production,
                   const ExpressionReaders& expressions) {
  Parser p(tokens, expressions);
  Node holder;
  Parsed out;
  // Leftover tokens are reported only if the production succeeded; `a b` parsed as one type fails
  // at `b`.
  if (production(p, holder) && !p.at_end()) p.fail("unexpected " + p.describe_next());
  if (p.failed()) {
    out.error = p.error();
  } else if (holder.children.size() == 1) {
    out.node = std::move(holder.children.front());
  } else {
    // Reached with no children or several. The holder still has kind Token, for which
    // append_tokens prints the token and not the children, so a production passed here should
    // append exactly one node.
    out.node = std::move(holder);
  }
  return out;
}

}  // namespace shadecast::syntax
