/*
 * Parses the derive's input, reads it into a model, and writes the borrowing impl when the model
 * borrows, else the copy impl. One Diagnostics follows the model through the stages, and a stage
 * that ended the derive has its output replaced by the error or abort.
 */
#include "derive/lib.h"

#include <utility>

#include "derive/impls.h"
#include "derive/model.h"
#include "syntax/parse.h"

namespace shadecast::derive {

namespace {

// What the sink holds once a stage has ended the derive.
Expansion ended(const Diagnostics& diagnostics) {
  Expansion expansion;
  // An abort carries no tokens; otherwise an error must have been reported before this call, since
  // it is dereferenced.
  if (diagnostics.abort_message()) {
    expansion.abort_message = *diagnostics.abort_message();
  } else {
    expansion.tokens = diagnostics.error()->to_compile_error();
  }
  return expansion;
}

}  // namespace

Expansion sc_derive_impl(const syntax::Node& input) {
  Diagnostics diagnostics;
  Model model = read_model(input, diagnostics);
  if (diagnostics.ended()) return ended(diagnostics);
  Expansion expansion;
  if (model.borrows()) {
    expansion.tokens = borrowing_impl(model, diagnostics);
    if (diagnostics.ended()) return ended(diagnostics);
  } else {
    expansion.tokens = copy_impl(model);
  }
  // Warnings are appended after the impl as separate items; a derive that ended has returned above
  // without them.
  for (const Warning& warning : diagnostics.warnings()) warning.append_to(expansion.tokens);
  return expansion;
}

Expansion sc_derive(const tokens::TokenStream& input) {
  syntax::Parsed parsed = syntax::parse_derive_input_with_expression_tokens(input);
  if (parsed.error) {
    Diagnostics diagnostics;
    diagnostics.error_at(parsed.error->span, MessageId::InputDoesNotParse, {parsed.error->message});
    return ended(diagnostics);
  }
  return sc_derive_impl(parsed.node);
}

}  // namespace shadecast::derive
