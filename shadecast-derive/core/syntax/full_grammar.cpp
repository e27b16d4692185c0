// The rest of the syntax layer, as one translation unit: expressions, patterns and statements,
// the entries of parse.h that parse expressions with them, and the rebuilding fold. The tools,
// the tests and the fuzzers build it beside the core's units; the derive reads expressions as
// tokens and renames by editing a copy of a tree, and is built without it.
#include "syntax/exprs.cpp"
#include "syntax/patterns.cpp"
#include "syntax/statements.cpp"
#include "syntax/parse.cpp"
#include "syntax/fold.cpp"
