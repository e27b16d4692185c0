// One of the two translation units of a build that runs two compilers at once: the tokens
// layer's canonical text and wire form, and the layers above the syntax layer.
#include "bridge/all.cpp"
#include "derive/all.cpp"
#include "quote/all.cpp"
#include "structure/all.cpp"
#include "tokens/canonical.cpp"
#include "tokens/wire.cpp"
