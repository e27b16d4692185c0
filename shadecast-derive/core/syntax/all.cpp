// The syntax layer as one translation unit.
#include "syntax/node.cpp"
#include "syntax/parser.cpp"
#include "syntax/types.cpp"
#include "syntax/items.cpp"
#include "syntax/exprs.cpp"
#include "syntax/patterns.cpp"
#include "syntax/statements.cpp"
#include "syntax/derive_input.cpp"
