// The derive layer as one translation unit.
#include "derive/ident_map.cpp"
#include "derive/lib.cpp"
#include "derive/visitor.cpp"
