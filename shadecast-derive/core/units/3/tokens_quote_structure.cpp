// One of the three translation units of a build that runs three or more compilers at once.
#include "quote/all.cpp"
#include "structure/all.cpp"
#include "tokens/all.cpp"
