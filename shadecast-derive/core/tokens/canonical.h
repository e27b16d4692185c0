// Canonical token text: how token streams are shown in tests and by the expansion tool.
//
// Tokens are separated by one blank, except that no blank follows a joint punctuation; a group
// prints as its opening delimiter, a blank, its content, a blank, its closing delimiter (an
// empty group as `( )`); an invisible group prints as its content alone; identifiers (with any
// `r#`) and literals print as written.
#pragma once

#include <string>

#include "tokens/token.h"

namespace shadecast::tokens {

std::string to_canonical_text(const TokenStream& stream);

}  // namespace shadecast::tokens
