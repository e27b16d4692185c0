// The quasi-quoting layer as one translation unit.
#include "quote/quote.cpp"
