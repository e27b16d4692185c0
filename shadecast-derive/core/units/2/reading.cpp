// One of the two translation units of a build that runs two compilers at once: the token model,
// the lexer and the parser (the tokens layer but for its wire form, and the syntax layer),
// quasi-quoting, and the derive's messages, name map and table of impl rules.
#include "derive/ident_map.cpp"
#include "derive/impl_rules.cpp"
#include "derive/messages.cpp"
#include "quote/all.cpp"
#include "syntax/all.cpp"
#include "tokens/canonical.cpp"
#include "tokens/keywords.cpp"
#include "tokens/lexer.cpp"
#include "tokens/token.cpp"
#include "tokens/unicode.cpp"
