// One of the two translation units of a build that runs two compilers at once.
#include "bridge/all.cpp"
#include "derive/all.cpp"
#include "quote/all.cpp"
#include "structure/all.cpp"
