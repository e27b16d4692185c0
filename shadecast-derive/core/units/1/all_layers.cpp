// The whole core as one translation unit, for a build that runs one compiler at a time.
#include "bridge/all.cpp"
#include "derive/all.cpp"
#include "quote/all.cpp"
#include "structure/all.cpp"
#include "syntax/all.cpp"
#include "tokens/all.cpp"
