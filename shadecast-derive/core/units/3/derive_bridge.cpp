// One of the three translation units of a build that runs three or more compilers at once.
#include "bridge/all.cpp"
#include "derive/all.cpp"
