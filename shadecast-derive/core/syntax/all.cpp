// The syntax layer as one translation unit.
#include "syntax/node.cpp"
#include "syntax/parser.cpp"
