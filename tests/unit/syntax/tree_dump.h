// Test helpers for the syntax layer: a compact S-expression dump of a tree, and one-call
// "lex, parse, dump" helpers for tables of cases.
//
// A node prints as `(Kind child child ...)`. A Token leaf prints as its text: an identifier as
// written (`r#type` for a raw one), a punctuation as its character (spacing is not shown; round
// trips check it), a literal as written, and a group the parser did not look into as its
// canonical text (`( a , b )`; an invisible group shows its content alone). A Delimited node
// prints as
// `(() child ...)`, `([] child ...)`, `({} child ...)` or `(<> child ...)` for an invisible
// group. For example `&'a str` dumps as
//   (TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment str))))
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "syntax/node.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace shadecast::syntax::testing {

// A row of a table of cases: source text, and what it must give (a dump, an error).
struct Case {
  const char* source;
  const char* expected;
};

// A row prints as its source text where a failure reports it.
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.source; }

inline const char* delimiter_pair(tokens::Delimiter d) {
  switch (d) {
    case tokens::Delimiter::Parenthesis:
      return "()";
    case tokens::Delimiter::Bracket:
      return "[]";
    case tokens::Delimiter::Brace:
      return "{}";
    case tokens::Delimiter::None:
      return "<>";
  }
  return "??";
}

inline void dump_token(const tokens::TokenTree& t, std::string& out) {
  switch (t.kind) {
    case tokens::TokenTree::Kind::Ident:
      if (t.raw) out += "r#";
      out += t.text;
      return;
    case tokens::TokenTree::Kind::Punct:
      out += t.ch;
      return;
    case tokens::TokenTree::Kind::Literal:
      out += t.text;
      return;
    case tokens::TokenTree::Kind::Group: {
      tokens::TokenStream alone;
      alone.push_back(t);
      out += tokens::to_canonical_text(alone);
      return;
    }
  }
}

// Expression, pattern and statement kinds come after the macro call in node_kinds.def.
inline bool is_expression_kind(NodeKind kind) { return kind > NodeKind::MacroCall; }

// With `collapse_expressions`, an expression (or pattern, or statement) prints as its canonical
// text in backticks, so that tables of types and items do not depend on the shape of
// expression trees: `[u8; N + 1]` dumps as `(TypeArray ([] (TypePath ...) ; `N + 1`))`.
inline void dump_into(const Node& node, std::string& out, bool collapse_expressions = false) {
  if (collapse_expressions && is_expression_kind(node.kind)) {
    out += '`';
    out += tokens::to_canonical_text(to_tokens(node));
    out += '`';
    return;
  }
  if (node.kind == NodeKind::Token) {
    dump_token(node.token, out);
    return;
  }
  out += '(';
  if (node.kind == NodeKind::Delimited) {
    out += delimiter_pair(node.token.delimiter);
  } else {
    out += node_kind_name(node.kind);
  }
  for (const Node& c : node.children) {
    out += ' ';
    dump_into(c, out, collapse_expressions);
  }
  out += ')';
}

inline std::string dump(const Node& node, bool collapse_expressions = false) {
  std::string out;
  dump_into(node, out, collapse_expressions);
  return out;
}

// "line:column" of a span made by the lexer's source map.
inline std::string position_text(const tokens::SourceMap& map, tokens::Span span) {
  tokens::Position pos = map.position(span);
  return std::to_string(pos.line) + ":" + std::to_string(pos.column);
}

using Entry = Parsed (*)(const tokens::TokenStream&);

// Lexes `source`, parses it with `entry` and returns the dump of the tree, or
// "error L:C: message" for a parse failure ("lex error: ..." when the text does not lex).
// The position of a failure at the very end of the input is 0:0 (the call site).
inline std::string parse_dump(Entry entry, std::string_view source,
                              bool collapse_expressions = false) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Parsed parsed = entry(lexed.tokens);
  if (parsed.error) {
    return "error " + position_text(lexed.source_map, parsed.error->span) + ": " +
           parsed.error->message;
  }
  return dump(parsed.node, collapse_expressions);
}

// Lexes and parses `source`; empty when print(parse(source)) gives back exactly the lexed tokens
// with their spans and spacing, otherwise a description of what went wrong.
inline std::string round_trip_problem(Entry entry, std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Parsed parsed = entry(lexed.tokens);
  if (parsed.error) {
    return "error " + position_text(lexed.source_map, parsed.error->span) + ": " +
           parsed.error->message;
  }
  tokens::TokenStream printed = to_tokens(parsed.node);
  if (!tokens::same_tokens(printed, lexed.tokens, /*compare_spans=*/true)) {
    return "printed `" + tokens::to_canonical_text(printed) + "` differs from `" +
           tokens::to_canonical_text(lexed.tokens) + "`";
  }
  return {};
}

struct Substitution {
  std::string_view name;         // an identifier of the template
  std::string_view replacement;  // lexed and put in an invisible group in its place
};

// Lexes `source` and replaces every identifier named in `subs` (inside groups too) by an
// invisible group holding the lexed replacement, as a macro_rules substitution of `$t:ty`,
// `$v:vis` or `$e:expr` hands it over. The group keeps the identifier's span.
inline tokens::TokenStream substitute_invisible(const tokens::TokenStream& in,
                                                std::initializer_list<Substitution> subs) {
  tokens::TokenStream out;
  for (const tokens::TokenTree& t : in) {
    const Substitution* hit = nullptr;
    for (const Substitution& s : subs) {
      if (t.is_ident(s.name)) hit = &s;
    }
    if (hit) {
      out.push_back(tokens::TokenTree::group(tokens::Delimiter::None,
                                             tokens::lex(hit->replacement).tokens, t.span));
    } else if (t.is_group()) {
      out.push_back(
          tokens::TokenTree::group(t.delimiter, substitute_invisible(t.stream, subs), t.span));
    } else {
      out.push_back(t);
    }
  }
  return out;
}

inline tokens::TokenStream substitute_invisible(std::string_view source,
                                                std::initializer_list<Substitution> subs) {
  return substitute_invisible(tokens::lex(source).tokens, subs);
}

// Parses `tokens` with `entry`: the dump, or "error: message".
inline std::string parse_tokens_dump(Entry entry, const tokens::TokenStream& tokens,
                                     bool collapse_expressions = false) {
  Parsed parsed = entry(tokens);
  if (parsed.error) return "error: " + parsed.error->message;
  if (!tokens::same_tokens(to_tokens(parsed.node), tokens, /*compare_spans=*/true)) {
    return "printed tokens differ";
  }
  return dump(parsed.node, collapse_expressions);
}

}  // namespace shadecast::syntax::testing
