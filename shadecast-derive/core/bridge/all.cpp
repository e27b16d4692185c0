// The bridge layer as one translation unit.
#include "bridge/bridge.cpp"
