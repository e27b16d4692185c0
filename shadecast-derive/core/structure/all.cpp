// The variant-structure layer as one translation unit.
#include "structure/structure.cpp"
