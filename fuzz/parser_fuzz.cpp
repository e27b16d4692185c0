// Fuzz target: the parser, bytes lexed and parsed as a derive input.
//
// Whatever the tokens, the parser returns a tree or an error whose span is one of the input's;
// a tree prints back exactly the input tokens, spans and spacing included. The other entries
// (type, expression, pattern, block content, where predicate, generic parameter, and the
// derive's entries, which read expressions as tokens) get the same tokens and must hold the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "properties.h"
#include "syntax/parse.h"

using namespace shadecast;

namespace {

void check_parse(syntax::Parsed (*parse)(const tokens::TokenStream&), const tokens::Lexed& lexed,
                 const char* production) {
  syntax::Parsed parsed = parse(lexed.tokens);
  if (parsed.error) {
    fuzz::check(!parsed.error->message.empty(), "parse error without a message", production);
    fuzz::check(parsed.error->span.location_index() < lexed.source_map.size(),
                "parse error at a span the input does not have", production);
    return;
  }
  fuzz::check(tokens::same_tokens(syntax::to_tokens(parsed.node), lexed.tokens, true),
              "parsed tree does not print back the input", production);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tokens::Lexed lexed = tokens::lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  check_parse(syntax::parse_derive_input, lexed, "derive input");
  check_parse(syntax::parse_type, lexed, "type");
  check_parse(syntax::parse_expr, lexed, "expression");
  check_parse(syntax::parse_pattern, lexed, "pattern");
  check_parse(syntax::parse_block_content, lexed, "block content");
  check_parse(syntax::parse_where_predicate, lexed, "where predicate");
  check_parse(syntax::parse_generic_param, lexed, "generic parameter");
  check_parse(syntax::parse_derive_input_with_expression_tokens, lexed,
              "derive input, expressions as tokens");
  check_parse(syntax::parse_where_clause_with_expression_tokens, lexed,
              "where clause, expressions as tokens");
  return 0;
}
