// One of the three translation units of a build that runs three or more compilers at once: the
// tokens layer, quasi-quoting, and the derive's renaming, type visitor and impl rules.
#include "derive/impl_rules.cpp"
#include "derive/renaming.cpp"
#include "derive/visitor.cpp"
#include "quote/all.cpp"
#include "tokens/all.cpp"
