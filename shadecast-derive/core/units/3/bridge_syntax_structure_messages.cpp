// One of the three translation units of a build that runs three or more compilers at once: the
// bridge, the syntax layer, the variant structure, and the derive's messages, name map and where
// clause.
#include "bridge/all.cpp"
#include "derive/ident_map.cpp"
#include "derive/messages.cpp"
#include "derive/predicates.cpp"
#include "structure/all.cpp"
#include "syntax/all.cpp"
