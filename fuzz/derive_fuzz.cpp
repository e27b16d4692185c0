// Fuzz target: the whole derive, bytes lexed and expanded, directly and through the C ABI.
//
// On every input that lexes, the expansion is either an abort for a union or one of:
// - exactly one compile-error invocation `::core::compile_error! { "<message>" }`;
// - one `impl` item (with `#[allow(deprecated)]` for a deprecated type or variant) whose body is
// `fn shade_cast(this: &'sc <type>) -> Self { <block> }`, the
//   type and the block parsing as such when the input parses as Rust (the block as editions
//   after 2015 read it, unless the input holds a word that only edition 2015 reads as a name);
// and its tokens are ones the compiler's constructors accept, with spans from the input's span
// table, whose canonical text lexes back into the same tokens. Expanding again, through the C
// ABI, gives the same output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "derive/lib.h"
#include "properties.h"
#include "syntax/parse.h"
#include "tokens/keywords.h"

using namespace shadecast;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

bool is_compile_error(const TokenStream& out) {
  return out.size() == 8 && out[0].is_punct(':') && out[0].spacing == Spacing::Joint &&
         out[1].is_punct(':') && out[1].spacing == Spacing::Alone && out[2].is_ident("core") &&
         out[3].is_punct(':') && out[3].spacing == Spacing::Joint && out[4].is_punct(':') &&
         out[4].spacing == Spacing::Alone && out[5].is_ident("compile_error") &&
         out[6].is_punct('!') && out[7].is_group(Delimiter::Brace) && out[7].stream.size() == 1 &&
         out[7].stream[0].is_literal() && out[7].stream[0].literal_kind == tokens::LiteralKind::Str;
}

// Whether the input holds a word that names something only in edition 2015 (`async`, `try`,
// `dyn`, ...). The derive takes such a word as the name it is in the code that hands it over,
// and the compiler reads it so by the edition of its span; the parser below reads the impl's
// body as later editions do, where `async {` starts a block.
bool holds_a_word_later_editions_reserved(const TokenStream& input) {
  tokens::TreeWalk walk(input);
  const TokenTree* closed = nullptr;
  for (const TokenTree* tree = walk.next(closed); tree || closed; tree = walk.next(closed)) {
    if (!tree || !tree->is_ident() || tree->raw) continue;
    const tokens::Keyword* keyword = tokens::find_keyword(tree->text);
    if (keyword && keyword->since != tokens::Edition::k2015) return true;
  }
  return false;
}

// The warning the derive emits beside the impl for an ignored option, whose seven tokens end at
// `end`: `const _ : ( ) = { #[deprecated(note = "...")] const IGNORED_OPTION : ( ) = ( ) ; let _ =
// IGNORED_OPTION ; } ;`.
bool is_warning_before(const TokenStream& out, std::size_t end) {
  if (end < 7) return false;
  std::size_t at = end - 7;
  if (!out[at].is_ident("const") || !out[at + 1].is_ident("_") || !out[at + 2].is_punct(':') ||
      !out[at + 3].is_group(Delimiter::Parenthesis) || !out[at + 4].is_punct('=') ||
      !out[at + 5].is_group(Delimiter::Brace) || !out[at + 6].is_punct(';')) {
    return false;
  }
  std::string block = tokens::to_canonical_text(out[at + 5].stream);
  return block.starts_with("# [ deprecated ( note = \"") &&
         block.ends_with("const IGNORED_OPTION : ( ) = ( ) ; let _ = IGNORED_OPTION ;");
}

void check_impl(const TokenStream& out, bool input_is_rust, bool body_parses_as_later_editions) {
  std::string text = tokens::to_canonical_text(out);
  // After the impl, a warning for each ignored option.
  std::size_t end = out.size();
  while (is_warning_before(out, end)) end -= 7;
  // Before it, `#[automatically_derived]`, and `#[allow(deprecated)]` for a deprecated type or
  // variant.
  std::size_t first = 0;
  while (first + 2 < end && out[first].is_punct('#') &&
         out[first + 1].is_group(Delimiter::Bracket)) {
    std::string attribute = tokens::to_canonical_text(out[first + 1].stream);
    fuzz::check(attribute == "allow ( deprecated )" || attribute == "automatically_derived",
                "the impl has an attribute other than `#[automatically_derived]` and "
                "`#[allow(deprecated)]`",
                text);
    first += 2;
  }
  fuzz::check(end > first && out[first].is_ident("impl") && out[end - 1].is_group(Delimiter::Brace),
              "expansion is neither one compile error nor one impl", text);
  const TokenStream& items = out[end - 1].stream;
  fuzz::check(items.size() == 7 && items[0].is_ident("fn") && items[1].is_ident("shade_cast") &&
                  items[2].is_group(Delimiter::Parenthesis) && items[3].is_punct('-') &&
                  items[3].spacing == Spacing::Joint && items[4].is_punct('>') &&
                  items[5].is_ident("Self") && items[6].is_group(Delimiter::Brace),
              "impl body is not one `fn shade_cast`", text);
  const TokenStream& params = items[2].stream;
  fuzz::check(params.size() >= 3 && params[0].is_ident("this") && params[1].is_punct(':'),
              "`shade_cast` does not take `this: <type>`", text);
  // The derive carries the expressions of its input over as their tokens: only from an input
  // that is Rust, as every input the compiler hands it is, must the impl's type and body parse.
  if (!input_is_rust) return;
  TokenStream param_type;
  for (std::size_t i = 2; i < params.size(); ++i) param_type.push_back(params[i]);
  syntax::Parsed type = syntax::parse_type(param_type);
  fuzz::check(!type.error, "the type of `this` does not parse",
              text + "\n" + (type.error ? type.error->message : ""));
  if (!body_parses_as_later_editions) return;
  syntax::Parsed body = syntax::parse_block_content(items[6].stream);
  fuzz::check(!body.error, "the body of `shade_cast` does not parse",
              text + "\n" + (body.error ? body.error->message : ""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tokens::Lexed lexed = tokens::lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  derive::Expansion expansion = derive::sc_derive(lexed.tokens);

  // The C ABI runs the derive a second time, on the same tokens brought over the wire: its
  // output must be the same, spans included.
  tokens::WireTokens wire = tokens::encode_wire(lexed.tokens);
  ShadecastOutput output{};
  std::int32_t status = shadecast_derive(bridge::view(wire), &output);
  std::string_view reply = bridge::text_of(output.tokens);
  if (expansion.abort_message) {
    fuzz::check(status == bridge::kStatusAbort && reply == *expansion.abort_message,
                "the C ABI does not abort as the derive does", *expansion.abort_message);
    fuzz::check(expansion.abort_message->starts_with("failed to create the variant structure"),
                "the derive aborts on something that is not a union", *expansion.abort_message);
    shadecast_free(output);
    return 0;
  }
  fuzz::check(status == bridge::kStatusTokens, "the C ABI aborts where the derive does not",
              std::string(reply));
  tokens::WireDecodeResult through_abi = bridge::decode(output.tokens);
  shadecast_free(output);
  fuzz::check(!through_abi.error, "the C ABI's output does not decode",
              through_abi.error ? *through_abi.error : "");
  fuzz::check(tokens::same_tokens(expansion.tokens, through_abi.tokens, true),
              "a second expansion, through the C ABI, differs from the first");

  const TokenStream& out = expansion.tokens;
  if (!is_compile_error(out)) {
    check_impl(out, !syntax::parse_derive_input(lexed.tokens).error,
               !holds_a_word_later_editions_reserved(lexed.tokens));
  }
  fuzz::check_compiler_accepts(out, false);
  fuzz::check_spans(out, lexed.source_map.size());
  fuzz::check_canonical_round_trip(out);
  return 0;
}
