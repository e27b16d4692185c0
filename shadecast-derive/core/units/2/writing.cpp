// One of the two translation units of a build that runs two compilers at once: the derive, the
// variant structure, the bridge, and the tokens layer's canonical text and wire form.
#include "bridge/all.cpp"
#include "derive/all.cpp"
#include "structure/all.cpp"
#include "tokens/canonical.cpp"
#include "tokens/wire.cpp"
