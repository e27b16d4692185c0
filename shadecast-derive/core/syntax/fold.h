// The generic rebuilding traversal of a syntax tree.
//
// `fold(node)` calls the hook of the node's kind and returns the node it builds; every hook
// defaults to `walk`, which rebuilds the node from its folded children. A folder overrides the
// hooks of the kinds it rewrites. The input tree is never changed: a fold always returns a new
// tree. `Token` leaves come back as they are, so macro bodies pass through untouched.
#pragma once

#include "syntax/node.h"

namespace shadecast::syntax {

class Fold {
 public:
  virtual ~Fold() = default;

  Node fold(const Node& node);
  Node walk(const Node& node);

#define SHADECAST_NODE(Kind, snake_name) \
  virtual Node fold_##snake_name(const Node& node) { return walk(node); }
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
};

}  // namespace shadecast::syntax
