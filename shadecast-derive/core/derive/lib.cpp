// Placeholder entry until the generator lands: expands to nothing.
#include "derive/lib.h"

namespace shadecast::derive {

Expansion sc_derive(const tokens::TokenStream&) { return Expansion{}; }

}  // namespace shadecast::derive
