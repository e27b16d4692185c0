// The derive `ShadeCast`: the entry the compiler's bridge and the expansion tool call.
#pragma once

#include <optional>
#include <string>

#include "tokens/token.h"

namespace shadecast::derive {

// What one use of the derive produces: the tokens that replace it, or an abort (the derive
// panics with this message, and the compiler reports it at the derive).
struct Expansion {
  tokens::TokenStream tokens;
  std::optional<std::string> abort_message;
};

// Expands `#[derive(ShadeCast)]` on the item whose tokens are `input`. Input spans are kept on
// every token taken from the input; generated tokens carry the call-site span.
Expansion sc_derive(const tokens::TokenStream& input);

}  // namespace shadecast::derive
