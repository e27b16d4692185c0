// Which parameters a field type mentions, and whether it may hold a borrow.
#pragma once

#include "derive/ident_map.h"
#include "syntax/node.h"

namespace shadecast::derive {

struct TypeParameterUse {
  // The type names a type parameter (a key of the map) as a bare-identifier type path.
  bool mentions_type_param = false;
  // The type holds a lifetime other than `'static`, or names a borrowing type parameter (a key
  // whose entry carries a replacement name).
  bool mentions_borrow = false;
};

// Walks the whole of `type` (nothing inside macro invocations) and reports what it mentions;
// `may_borrow` is the may-borrow map. Neither argument changes.
TypeParameterUse check_type_for_parameters(const syntax::Node& type, const IdentMap& may_borrow);

}  // namespace shadecast::derive
