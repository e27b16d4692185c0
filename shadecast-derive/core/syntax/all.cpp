// The syntax layer as the derive builds it, as one translation unit: the tree, the parser with
// the grammar of types and items, and the derive's reading of expressions as tokens. The
// expression, pattern and statement grammar is full_grammar.cpp.
#include "syntax/node.cpp"
#include "syntax/parser.cpp"
#include "syntax/types.cpp"
#include "syntax/items.cpp"
#include "syntax/expr_tokens.cpp"
#include "syntax/derive_input.cpp"
