// What the golden files (golden_test.cpp) cannot show, since they hold source text and canonical
// text: input tokens that no source text lexes to, and where the output's tokens point.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand_helpers.h"
#include "syntax/parse.h"
#include "tokens/wire.h"

namespace shadecast::derive {
namespace {

using testing::expand;

// `$lt:lifetime` substitutions reach the derive as invisible groups: every `@` of `source`
// becomes one holding `'a`.
std::string expand_with_grouped_lifetimes(std::string_view source) {
  tokens::TokenStream written = tokens::lex(source).tokens;
  tokens::TokenStream input;
  for (const tokens::TokenTree& t : written) {
    if (t.is_group()) {
      tokens::TokenStream inner;
      for (const tokens::TokenTree& u : t.stream) {
        inner.push_back(u.is_punct('@') ? tokens::TokenTree::group(tokens::Delimiter::None,
                                                                   tokens::lex("'a").tokens)
                                        : u);
      }
      input.push_back(tokens::TokenTree::group(t.delimiter, inner, t.span));
    } else if (t.is_punct('@')) {
      input.push_back(tokens::TokenTree::group(tokens::Delimiter::None, tokens::lex("'a").tokens));
    } else {
      input.push_back(t);
    }
  }
  return tokens::to_canonical_text(sc_derive(input).tokens);
}

TEST(BorrowingImpl, LifetimesInInvisibleGroups) {
  EXPECT_EQ(
      expand_with_grouped_lifetimes("struct A< @ , T: @ > ( & @ str , T ) where @ : 'static ;"),
      expand("struct A<'a, T: 'a>(&'a str, T) where 'a: 'static;"));
  EXPECT_EQ(expand_with_grouped_lifetimes("struct A<'a>(Cow< @ , str>, &'static str);"),
            expand("struct A<'a>(Cow<'a, str>, &'static str);"));
}

TEST(ErrorValue, OverANodeSpansFromItsFirstToItsLastToken) {
  tokens::Lexed lexed = tokens::lex("Vec < u8 >");
  syntax::Parsed type = syntax::parse_type(lexed.tokens);
  ASSERT_FALSE(type.error);
  Error error = Error::over(type.node, "m");
  EXPECT_EQ(lexed.source_map.position(error.start).column, 1u);
  EXPECT_EQ(lexed.source_map.position(error.end).column, 10u);
  // Located there, and resolving at the call site, so that `::core` resolves in every edition.
  tokens::TokenStream out = error.to_compile_error();
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(out[i].span, tokens::Span::call_site_located_at(error.start));
  }
  EXPECT_EQ(out[7].span, tokens::Span::call_site_located_at(error.end));
  EXPECT_EQ(out[7].stream[0].span, tokens::Span::call_site_located_at(error.end));
}

TEST(ErrorValue, MessageIsEscapedAsAStringLiteral) {
  Error error = Error::at(tokens::Span::call_site(), "a \"quoted\" \\ path");
  EXPECT_EQ(tokens::to_canonical_text(error.to_compile_error()),
            ":: core :: compile_error ! { \"a \\\"quoted\\\" \\\\ path\" }");
}

// The tokens of `stream`, groups opened, in order.
void flatten(const tokens::TokenStream& stream, std::vector<const tokens::TokenTree*>& out) {
  for (const tokens::TokenTree& t : stream) {
    out.push_back(&t);
    if (t.is_group()) flatten(t.stream, out);
  }
}

TEST(ErrorsAtTheField, CopyAndCloneFormsPointAtTheFieldType) {
  tokens::Lexed lexed = tokens::lex(
      "struct S<'a> {\n  a: &'a str,\n  b: Vec<u8>,\n  #[shadecast(clone)] c: String,\n"
      "  d: &'a [&'a str],\n}");
  Expansion e = sc_derive(lexed.tokens);
  std::vector<const tokens::TokenTree*> out;
  flatten(e.tokens, out);
  // `* __binding_3`, `< Vec < u8 > as ...` and `:: core :: clone :: Clone :: clone ( __binding_2 )`
  // in the arm's
  // expression (the group opened: `clone`, the group, then `__binding_2`).
  std::size_t copy = 0, copied = 0, clone = 0;
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    if (out[i]->is_punct('*') && out[i + 1]->is_ident("__binding_3")) copy = i;
    if (out[i]->is_punct('<') && out[i + 1]->is_ident("Vec")) copied = i + 1;
    if (out[i]->is_ident("clone") && out[i + 1]->is_group() &&
        out[i + 2]->is_ident("__binding_2")) {
      clone = i - 11;  // the path's first `:`
    }
  }
  ASSERT_TRUE(copy && copied && clone) << tokens::to_canonical_text(e.tokens);
  auto at = [&](const tokens::TokenTree* t) {
    EXPECT_TRUE(t->span.resolves_at_call_site()) << t->text.str();
    tokens::Position p = lexed.source_map.position(t->span);
    return std::pair{p.line, p.column};
  };
  // The binding at the type's first token, what surrounds it at its last: the compiler
  // underlines the whole type.
  EXPECT_EQ(at(out[copy]), (std::pair{5u, 10u}));     // `*`: the `[...]` of `&'a [&'a str]`
  EXPECT_EQ(at(out[copy + 1]), (std::pair{5u, 6u}));  // `&`
  // `<Vec<u8> as shadecast::__private::Copied>::copied(..)`: the type as written, at its own
  // place, where the compiler reports a type that is not `Copy`.
  EXPECT_EQ(lexed.source_map.position(out[copied]->span).line, 3u);
  EXPECT_EQ(lexed.source_map.position(out[copied]->span).column, 6u);
  for (std::size_t i = clone; i < clone + 13; ++i) EXPECT_EQ(at(out[i]), (std::pair{4u, 26u}));
  EXPECT_EQ(at(out[clone + 13]), (std::pair{4u, 26u}));  // the binding: `String` is one token
}

// "On a type with one lifetime or none the option changes nothing": the same tokens, spans and
// spacing as without it (the option's own tokens are given ahead of the input's, which keep their
// spans).
TEST(MergeLifetimes, OnOneLifetimeOrNoneTheOutputIsTheSameToTheToken) {
  const char* inputs[] = {
      "struct S<'a, T> { a: &'a str, b: u32, c: T }",
      "struct S<'a>(Cow<'a, str>, &'static str);",
      "struct Entry<'a, T: Clone + 'a> where &'a T: Debug, Self: Sized { v: &'a T, n: Box<Self> }",
      "struct Ctx<'a, L: Lookup<'a>>(L, &'a str);",
      "enum E<'a, #[shadecast(may_borrow)] T: ?Sized> { A(&'a str), B(Box<T>), C }",
      "struct W<#[shadecast(may_borrow)] T>(Box<T>);",
      "struct P<T>(T, u32);",
      "#[derive(Clone)] #[shadecast(clone)] enum Kind { Text, Binary }",
  };
  tokens::TokenStream option = tokens::lex("#[shadecast(merge_lifetimes)]").tokens;
  for (const char* input : inputs) {
    tokens::TokenStream plain = tokens::lex(input).tokens;
    tokens::TokenStream merged = option;
    merged.append(plain);
    Expansion without = sc_derive(plain);
    Expansion with = sc_derive(merged);
    EXPECT_EQ(tokens::encode_wire(with.tokens), tokens::encode_wire(without.tokens)) << input;
    EXPECT_EQ(tokens::to_canonical_text(with.tokens), tokens::to_canonical_text(without.tokens));
  }
}

}  // namespace
}  // namespace shadecast::derive
