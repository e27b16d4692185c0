// One of the three translation units of a build that runs three or more compilers at once: the
// syntax layer, and the derive's messages and name map.
#include "derive/ident_map.cpp"
#include "derive/messages.cpp"
#include "syntax/all.cpp"
