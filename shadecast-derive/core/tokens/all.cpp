// The tokens layer as one translation unit.
#include "tokens/token.cpp"
