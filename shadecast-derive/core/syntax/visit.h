// The generic read-only traversal of a syntax tree.
//
// `visit(node)` calls the hook of the node's kind; every hook defaults to `walk`, which visits
// the node's children in order. A visitor overrides the hooks of the kinds it cares about and
// calls `walk` from them to go on into the children. `Token` leaves have no children, so the
// tokens of a macro body or of an unparsed item are never looked into.
#pragma once

#include "syntax/node.h"

namespace shadecast::syntax {

class Visit {
 public:
  virtual ~Visit() = default;

  void visit(const Node& node);
  void walk(const Node& node) {
    for (const Node& child : node.children) visit(child);
  }

#define SHADECAST_NODE(Kind, snake_name) \
  virtual void visit_##snake_name(const Node& node) { walk(node); }
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
};

}  // namespace shadecast::syntax
