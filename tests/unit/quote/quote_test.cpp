/*
 * Checks how a template text and a set of named splices become a token stream. Template tokens get
 * their spacing and the call-site span from the expansion, while spliced tokens keep the spans
 * they came with. Most expectations are compared as canonical text, and spacing and spans are read
 * from single tokens by index where the text would not show them. A one-off `quote` and a prepared
 * `Template` must agree, and misuse must throw.
 */
#include "quote/quote.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::quote {
namespace {

using tokens::Spacing;
using tokens::TokenStream;

TokenStream lexed(std::string_view text) { return tokens::lex(text).tokens; }
std::string text_of(const TokenStream& s) { return tokens::to_canonical_text(s); }

// A separator written before the `*` goes between items only, while one inside the parentheses
// follows each item. Two args thus give `A , B < u8 >` from `#(#args),*` but `A : Copy , B < u8 >
// : Copy ,` from `#(#args: Copy,)*`.
TEST(Quote, SplicesAndRepetitions) {
  std::vector<TokenStream> args = {lexed("A"), lexed("B<u8>")};
  TokenStream out =
      quote("impl<'sc, #(#args),*> X for #name<#(#args),*>> where #(#args: Copy,)* {}",
            {Splice::list("args", args), Splice::tokens("name", lexed("S"))});
  EXPECT_EQ(text_of(out),
            "impl < 'sc , A , B < u8 > > X for S < A , B < u8 > >> where A : Copy , B < u8 > : "
            "Copy , { }");
  // An empty list leaves neither items nor a separator behind.
  EXPECT_EQ(text_of(quote("f(#(#xs)+*)", {Splice::list("xs", {})})), "f ( )");
}

TEST(Quote, TemplateTokensTakeTheCompilersSpacingAndTheCallSite) {
  TokenStream out = quote(">> ::x -> &'sc", {});
  // Ten tokens: two each for `>>`, `::` and `->`, then `x`, `&`, and the apostrophe and name of
  // the lifetime.
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[0].spacing, Spacing::Joint);  // >>
  EXPECT_EQ(out[1].spacing, Spacing::Alone);
  EXPECT_EQ(out[2].spacing, Spacing::Joint);  // ::
  EXPECT_EQ(out[5].spacing, Spacing::Joint);  // ->
  EXPECT_EQ(out[7].spacing, Spacing::Alone);  // & before a lifetime
  EXPECT_EQ(out[8].spacing, Spacing::Joint);  // '
  for (const tokens::TokenTree& t : out) EXPECT_EQ(t.span, tokens::Span::call_site());
}

TEST(Quote, PunctuationBeforeASpliceIsAlone) {
  // `<#ty` in the template text would lex joint; the `<` is no part of an operator with `&`.
  TokenStream out = quote("<#ty as X>", {Splice::tokens("ty", lexed("&u8"))});
  EXPECT_EQ(out[0].spacing, Spacing::Alone);
  EXPECT_EQ(text_of(out), "< & u8 as X >");
}

TEST(Quote, SplicedTokensKeepTheirSpans) {
  tokens::Lexed input = tokens::lex("Vec<u8>");
  TokenStream out = quote("x: #ty", {Splice::tokens("ty", input.tokens)});
  // The template puts `x` and `:` in front, so input token i lands at i + 2.
  EXPECT_EQ(out[2].span, input.tokens[0].span);
  EXPECT_EQ(out[5].span, input.tokens[3].span);
}

TEST(Quote, SpliceEndingJointBeforeAnIdentifierBecomesAlone) {
  // `Vec<u8>,` lexes the `>` joint with the comma that followed it in the source.
  TokenStream written = lexed("Vec<u8>,");
  TokenStream ty;
  // Copies all but the final comma, leaving `>` as the last token with the spacing the comma gave
  // it.
  for (std::size_t i = 0; i + 1 < written.size(); ++i) ty.push_back(written[i]);
  // Without a joint ending the checks below would prove nothing, so this stops the test.
  ASSERT_EQ(ty.back().spacing, Spacing::Joint);
  TokenStream before_ident = quote("<#ty as X>", {Splice::tokens("ty", ty)});
  EXPECT_EQ(before_ident[4].spacing, Spacing::Alone);
  // Before punctuation the joint spacing is kept; only the identifier `as` above forces Alone.
  TokenStream before_punct = quote("#ty>", {Splice::tokens("ty", ty)});
  EXPECT_EQ(before_punct[3].spacing, Spacing::Joint);
  EXPECT_TRUE(tokens::same_tokens(lexed(text_of(before_ident)), before_ident));
}

TEST(Quote, TemplatesOutsidePlainTextExpandAlike) {
  // Literals, raw identifiers and comments are read by the full lexer; a long one-off template
  // is read into heap storage. A `Template` and a one-off `quote` give the same tokens.
  std::vector<TokenStream> xs = {lexed("a"), lexed("b")};
  TokenStream ty = lexed("Vec<u8>");
  // A `#` followed by a string or a bracket is an ordinary token, and `r#x` is a raw identifier
  // rather than a splice of `x`.
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {"f(\"lit\", #ty, 1u8) { #(#xs),* }", "f ( \"lit\" , Vec < u8 > , 1u8 ) { a , b }"},
      {"r#type::#ty /* gone */ #(r#x #xs);*", "r#type :: Vec < u8 > r#x a ; r#x b"},
      {"#\"s\" #[x] #ty", "# \"s\" # [ x ] Vec < u8 >"},
      {"[#(#xs)*]" + std::string(600, ' ') + "#ty", "[ a b ] Vec < u8 >"},
  };
  for (const Case& c : cases) {
    TokenStream one_off = quote(c.text, {Splice::list("xs", xs), Splice::tokens("ty", ty)});
    EXPECT_EQ(text_of(one_off), c.expected) << c.text;
    TokenStream made = Template(c.text).expand({Splice::list("xs", xs), Splice::tokens("ty", ty)});
    EXPECT_TRUE(tokens::same_tokens(one_off, made, true)) << c.text;
  }
}

// In order: a name with no splice, a list used outside a repetition, lists of lengths 1 and 0 in
// one repetition, a repetition without its closing `*`, and text that cannot be lexed, which
// already throws when the Template is constructed.
TEST(Quote, MisuseIsALogicError) {
  EXPECT_THROW(quote("#missing", {}), std::logic_error);
  EXPECT_THROW(quote("#xs", {Splice::list("xs", {lexed("a")})}), std::logic_error);
  EXPECT_THROW(quote("#(#a #b)*", {Splice::list("a", {lexed("x")}), Splice::list("b", {})}),
               std::logic_error);
  EXPECT_THROW(quote("#(#a)", {Splice::list("a", {})}), std::logic_error);
  EXPECT_THROW(Template("\"unterminated"), std::logic_error);
}

}  // namespace
}  // namespace shadecast::quote
