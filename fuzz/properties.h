// What the fuzz targets check on every input, beyond "no crash, no sanitizer report": the
// properties the compiler's side relies on when it rebuilds our output. A broken property
// prints what broke and aborts, which libFuzzer records as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/token.h"
#include "tokens/wire.h"

namespace shadecast::fuzz {

[[noreturn]] inline void broken(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) broken(what, detail);
}

// Visits every tree of `stream` and of the groups in it, with an explicit stack.
template <typename F>
void for_each_tree(const tokens::TokenStream& stream, F&& f) {
  std::vector<const tokens::TokenStream*> pending{&stream};
  while (!pending.empty()) {
    const tokens::TokenStream* s = pending.back();
    pending.pop_back();
    for (std::size_t i = 0; i < s->size(); ++i) {
      const tokens::TokenTree& t = (*s)[i];
      f(*s, i);
      if (t.is_group()) pending.push_back(&t.stream);
    }
  }
}

// What the compiler's token constructors accept (they panic on anything else): identifiers
// that are Rust identifiers (`Ident::new`, `_` included; `Ident::new_raw` refuses the path
// keywords and `_`), literals that are exactly one literal token, punctuation from the fixed
// set, and an apostrophe only as the joint first half of a lifetime. With `compiler_forms`, also
// what only the compiler makes: `$crate` and numeric literals with a leading `-`. Says what is
// refused first; empty when all is accepted.
inline std::string compiler_refuses(const tokens::TokenStream& stream, bool compiler_forms) {
  std::string problem;
  auto refuse = [&](std::string what) {
    if (problem.empty()) problem = std::move(what);
  };
  for_each_tree(stream, [&](const tokens::TokenStream& s, std::size_t i) {
    const tokens::TokenTree& t = s[i];
    switch (t.kind) {
      case tokens::TokenTree::Kind::Ident:
        if (t.raw) {
          if (!tokens::is_identifier_text(t.text) || !tokens::can_be_raw(t.text)) {
            refuse("raw identifier the compiler refuses: " + t.text);
          }
        } else if (!tokens::is_identifier_text(t.text) && t.text != "_" &&
                   !(compiler_forms && t.text == "$crate")) {
          refuse("identifier the compiler refuses: " + t.text);
        }
        break;
      case tokens::TokenTree::Kind::Literal: {
        std::string_view text = t.text;
        if (compiler_forms && text.size() > 1 && text[0] == '-') text.remove_prefix(1);
        if (tokens::classify_literal(text) != t.literal_kind) {
          refuse("literal that is not one literal token of its kind: " + t.text);
        }
        break;
      }
      case tokens::TokenTree::Kind::Punct:
        if (std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(t.ch) == std::string_view::npos) {
          refuse(std::string("punctuation character the compiler refuses: ") + t.ch);
        } else if (t.ch == '\'' && !(t.spacing == tokens::Spacing::Joint && i + 1 < s.size() &&
                                     s[i + 1].is_ident())) {
          refuse("apostrophe that does not start a lifetime");
        }
        break;
      case tokens::TokenTree::Kind::Group:
        break;
    }
  });
  return problem;
}

inline void check_compiler_accepts(const tokens::TokenStream& stream, bool compiler_forms) {
  std::string problem = compiler_refuses(stream, compiler_forms);
  check(problem.empty(), problem, tokens::to_canonical_text(stream));
}

// Every span names the call site or an entry of a table of `span_count` spans (the bridge's
// table holds one span per input token, and refuses the output otherwise).
inline void check_spans(const tokens::TokenStream& stream, std::size_t span_count) {
  for_each_tree(stream, [&](const tokens::TokenStream& s, std::size_t i) {
    check(s[i].span.location_index() < span_count, "span outside the span table",
          std::to_string(s[i].span.index));
  });
}

// The canonical text of `stream` lexes back into the same trees.
inline void check_canonical_round_trip(const tokens::TokenStream& stream) {
  // A blank first, so that a text starting with `#!` is not taken for a shebang line.
  std::string text = " " + tokens::to_canonical_text(stream);
  tokens::Lexed again = tokens::lex(text);
  check(!again.error, "canonical text does not lex",
        text + "\n" + (again.error ? again.error->message : ""));
  check(tokens::same_tokens(stream, again.tokens), "canonical text lexes into other tokens", text);
}

// The wire form of `stream` decodes back into the same trees, spans included.
inline void check_wire_round_trip(const tokens::TokenStream& stream) {
  tokens::WireDecodeResult decoded = tokens::decode_wire(tokens::encode_wire(stream));
  check(!decoded.error, "wire form of tokens is refused", decoded.error ? *decoded.error : "");
  check(tokens::same_tokens(stream, decoded.tokens, true), "wire form decodes into other tokens",
        tokens::to_canonical_text(stream));
}

}  // namespace shadecast::fuzz
