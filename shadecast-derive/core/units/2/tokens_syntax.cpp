// One of the two translation units of a build that runs two compilers at once.
#include "syntax/all.cpp"
#include "tokens/all.cpp"
