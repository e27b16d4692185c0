// The derive layer as one translation unit.
#include "derive/lib.cpp"
