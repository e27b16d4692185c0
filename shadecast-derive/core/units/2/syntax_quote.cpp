// One of the two translation units of a build that runs two compilers at once.
#include "quote/all.cpp"
#include "syntax/all.cpp"
