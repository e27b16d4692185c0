#include "syntax/node.h"

#include <cstddef>

#include "syntax/visit.h"

namespace shadecast::syntax {

std::string_view node_kind_name(NodeKind kind) {
  static constexpr std::string_view kNames[] = {
#define SHADECAST_NODE(Kind, snake_name) #Kind,
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
  };
  return kNames[static_cast<std::size_t>(kind)];
}

Node Node::leaf(tokens::TokenTree tree) {
  Node node;
  node.kind = NodeKind::Token;
  node.token = std::move(tree);
  return node;
}

Node Node::delimited(tokens::Delimiter delimiter, tokens::Span span) {
  Node node;
  node.kind = NodeKind::Delimited;
  node.token = tokens::TokenTree::group(delimiter, {}, span);
  node.children.reserve(4);
  return node;
}

Node Node::of_kind(NodeKind kind) {
  Node node;
  node.kind = kind;
  // Most nodes get a few children; room for them spares the first reallocations.
  node.children.reserve(4);
  return node;
}

const Node* Node::child(NodeKind k) const {
  for (const Node& c : children) {
    if (c.kind == k) return &c;
  }
  return nullptr;
}

Node* Node::child(NodeKind k) {
  for (Node& c : children) {
    if (c.kind == k) return &c;
  }
  return nullptr;
}

std::vector<const Node*> Node::children_of(NodeKind k) const {
  // Counted first: one allocation of the exact size, none when nothing matches.
  std::size_t count = 0;
  for (const Node& c : children) count += c.kind == k ? 1 : 0;
  std::vector<const Node*> out;
  out.reserve(count);
  for (const Node& c : children) {
    if (c.kind == k) out.push_back(&c);
  }
  return out;
}

const tokens::TokenTree* Node::first_token() const {
  if (kind == NodeKind::Token || kind == NodeKind::Delimited) return &token;
  for (const Node& c : children) {
    if (const tokens::TokenTree* t = c.first_token()) return t;
  }
  return nullptr;
}

const tokens::TokenTree* Node::last_token() const {
  if (kind == NodeKind::Token || kind == NodeKind::Delimited) return &token;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (const tokens::TokenTree* t = it->last_token()) return t;
  }
  return nullptr;
}

tokens::Span Node::span() const {
  const tokens::TokenTree* t = first_token();
  return t ? t->span : tokens::Span::call_site();
}

void append_tokens(const Node& node, tokens::TokenStream& out) {
  switch (node.kind) {
    case NodeKind::Token:
      out.push_back(node.token);
      return;
    case NodeKind::Delimited: {
      tokens::TokenStream inner;
      for (const Node& c : node.children) append_tokens(c, inner);
      out.push_back(
          tokens::TokenTree::group(node.token.delimiter, std::move(inner), node.token.span));
      return;
    }
    default:
      for (const Node& c : node.children) append_tokens(c, out);
      return;
  }
}

tokens::TokenStream to_tokens(const Node& node) {
  tokens::TokenStream out;
  append_tokens(node, out);
  return out;
}

// A visit dispatches by a switch over the kinds, which calls the hook directly: a table of
// pointers to the virtual hooks compiles smaller but costs a call through the member pointer on
// every node, about 1% of a derive of deeply nested types.
void Visit::visit(const Node& node) {
  switch (node.kind) {
#define SHADECAST_NODE(Kind, snake_name) \
  case NodeKind::Kind:                   \
    visit_##snake_name(node);            \
    return;
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
  }
}

}  // namespace shadecast::syntax
