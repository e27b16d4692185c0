// The rules behind one expansion, in their own words: for `shadecast-expand --explain`, which
// answers "why is my field copied / cloned / converted" and "where does this bound come from".
#pragma once

#include <string>

#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::expand {

// For the DeriveInput `input`: the rule that chose the impl, each type parameter's role, each
// field's form and the rule that chose it, and the origin of each predicate of the where
// clause, each rule in the sentence of its table; or the message that refuses the type. Lines
// of text, each ending in a newline.
std::string explain(const syntax::Node& input);
// The same for the derive's input tokens; a parse error is reported as the derive reports it.
std::string explain(const tokens::TokenStream& input);

}  // namespace shadecast::expand
