// The tokens layer as one translation unit.
#include "tokens/canonical.cpp"
#include "tokens/keywords.cpp"
#include "tokens/lexer.cpp"
#include "tokens/token.cpp"
#include "tokens/unicode.cpp"
#include "tokens/wire.cpp"
