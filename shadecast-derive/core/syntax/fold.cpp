#include "syntax/fold.h"

namespace shadecast::syntax {

// Dispatched by a switch over the kinds, as a visit is (node.cpp).
Node Fold::fold(const Node& node) {
  switch (node.kind) {
#define SHADECAST_NODE(Kind, snake_name) \
  case NodeKind::Kind:                   \
    return fold_##snake_name(node);
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
  }
  return walk(node);
}

Node Fold::walk(const Node& node) {
  // A leaf comes back as it is; only a Delimited node of the others has a token of its own.
  if (node.kind == NodeKind::Token) return node;
  Node out;
  out.kind = node.kind;
  if (node.kind == NodeKind::Delimited) out.token = node.token;
  out.children.reserve(node.children.size());
  for (const Node& c : node.children) out.children.push_back(fold(c));
  return out;
}

}  // namespace shadecast::syntax
