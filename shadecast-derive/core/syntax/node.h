// The syntax tree: a concrete tree over token trees.
//
// Every node has a kind and its children in source order. A child is either another node or a
// leaf of kind `Token` that holds one token tree exactly as it was parsed (an identifier, a
// punctuation with its spacing, a literal, or a group the parser did not look into, such as the
// body of a macro invocation). A group whose content was parsed is a node of kind `Delimited`
// holding the group's delimiter and span, with the parsed content as its children.
//
// So a tree holds every token it was parsed from, with its span and spacing, and printing it
// (`append_tokens`) gives them back in order; a visit or fold walks the children generically,
// and only what an override asks for is looked at. Nodes own their children by value: copying a
// node copies the whole subtree, and a fold builds a new tree without touching its input.
//
// The structure of each kind (which children, in what order) is documented in node_kinds.def;
// `derive_input.h` reads it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens/token.h"

namespace shadecast::syntax {

enum class NodeKind : std::uint16_t {
#define SHADECAST_NODE(Kind, snake_name) Kind,
#include "syntax/node_kinds.def"
#undef SHADECAST_NODE
};

// "TypePath" for NodeKind::TypePath.
std::string_view node_kind_name(NodeKind kind);

struct Node {
  NodeKind kind = NodeKind::Token;
  // Token: the token tree itself. Delimited: the group's delimiter and span (its stream stays
  // empty; the content lives in `children`). Other kinds: unused.
  tokens::TokenTree token;
  std::vector<Node> children;

  static Node leaf(tokens::TokenTree tree);
  static Node delimited(tokens::Delimiter delimiter, tokens::Span span);
  static Node of_kind(NodeKind kind);

  bool is(NodeKind k) const { return kind == k; }
  bool is_token() const { return kind == NodeKind::Token; }
  // A Token leaf holding the punctuation `c` / the identifier `name` (not raw).
  bool is_punct(char c) const { return kind == NodeKind::Token && token.is_punct(c); }
  bool is_ident(std::string_view name) const {
    return kind == NodeKind::Token && token.is_ident(name);
  }

  // The first direct child of that kind, or null.
  const Node* child(NodeKind k) const;
  Node* child(NodeKind k);
  // All direct children of that kind, in order.
  std::vector<const Node*> children_of(NodeKind k) const;
  // The first / last token tree the node prints (the group itself for a `Delimited`), or null
  // for a node that prints nothing.
  const tokens::TokenTree* first_token() const;
  const tokens::TokenTree* last_token() const;
  // The span of the first token; the call site for a node that prints nothing.
  tokens::Span span() const;
};

// Appends the tokens of `node` to `out`: the tokens it was parsed from, in order.
void append_tokens(const Node& node, tokens::TokenStream& out);
tokens::TokenStream to_tokens(const Node& node);

}  // namespace shadecast::syntax
