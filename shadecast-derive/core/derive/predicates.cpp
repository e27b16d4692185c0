/*
 * Takes bounds and predicates apart and builds new ones, as syntax nodes throughout. The reading
 * functions return pointers into the node they are given, so that node must outlive the result and
 * stay unchanged. `stated_bounds` picks from such pointers and copies; from there on the nodes are
 * owned values, moved into what `type_predicate` or `append_bounds` builds. `for_every_lifetime`
 * works on a finished predicate, so it comes last.
 */
#include "derive/predicates.h"

#include <utility>

#include "syntax/derive_input.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

// The first child that is not a `for<...>` binder settles the answer: in `for<'a> T: Tr<'a>` the
// binder is passed over and `T` returned. Later children are not tried, so a name among the bounds
// is not taken for the subject.
const TokenTree* predicate_subject(const Node& predicate) {
  for (const Node& child : predicate.children) {
    if (!child.is(NodeKind::BoundLifetimes)) {
      return child.is(NodeKind::TypePath) ? syntax::bare_identifier(child) : nullptr;
    }
  }
  return nullptr;
}

std::vector<const Node*> predicate_bounds(const Node& predicate) {
  std::vector<const Node*> bounds;
  bool after_colon = false;
  for (const Node& child : predicate.children) {
    if (after_colon && !child.is_token()) bounds.push_back(&child);
    if (child.is_punct(':')) after_colon = true;
  }
  return bounds;
}

bool is_maybe_sized(const Node& bound) {
  const Node* trait_bound = &bound;
  // Each round goes one pair of parentheses deeper, so `((?Sized))` ends at `?Sized`. A group with
  // more or fewer children than one is no parenthesized bound and ends the search.
  while (trait_bound->is(NodeKind::TraitBound) && !trait_bound->children.empty() &&
         trait_bound->children.front().is(NodeKind::Delimited)) {
    const Node& inner = trait_bound->children.front();
    if (inner.children.size() != 1) return false;
    trait_bound = &inner.children.front();
  }
  if (!trait_bound->is(NodeKind::TraitBound)) return false;
  bool maybe = false;
  for (const Node& c : trait_bound->children) {
    if (c.is_punct('?')) maybe = true;
    if (c.is(NodeKind::Path)) {
      const TokenTree* name = syntax::bare_identifier(c);
      return maybe && name && name->is_ident("Sized");
    }
  }
  return false;
}

std::vector<Node> stated_bounds(const std::vector<const Node*>& written, StatedBounds which,
                                bool keep_maybe_sized) {
  std::vector<Node> bounds;
  bounds.reserve(written.size());
  switch (which) {
    case StatedBounds::AsWritten:
      for (const Node* bound : written) bounds.push_back(*bound);
      break;
    case StatedBounds::OfBorrowingParameter:
      // `Clone + ?Sized + 'a` comes out as `'a`, `Clone`: lifetime bounds stay here, as
      // `is_maybe_sized` is false for them.
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (!is_maybe_sized(**it)) bounds.push_back(**it);
      }
      break;
    case StatedBounds::TraitBoundsOnly:
      for (const Node* bound : written) {
        // From `'a + Clone + ?Sized` this keeps `Clone`, and `?Sized` after it only with
        // `keep_maybe_sized`, which the other two cases ignore.
        if (bound->is(NodeKind::TraitBound) && (keep_maybe_sized || !is_maybe_sized(*bound))) {
          bounds.push_back(*bound);
        }
      }
      break;
  }
  return bounds;
}

void append_bounds(Node& out, std::vector<Node> bounds) {
  out.children.reserve(out.children.size() + 2 * bounds.size());
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    // `A` and `B` add four children, `:` `A` `+` `B`. The colon goes with the first bound, so
    // `out` must not hold one of its own yet.
    out.children.push_back(Node::leaf(TokenTree::punct(i == 0 ? ':' : '+', Spacing::Alone)));
    out.children.push_back(std::move(bounds[i]));
  }
}

Node type_predicate(Node subject, std::vector<Node> bounds) {
  Node predicate = Node::of_kind(NodeKind::TypePredicate);
  // Has to be read before `subject` is moved from below. `for<'a> fn(&'a u8)` bounded by `Copy`
  // becomes `(for<'a> fn(&'a u8)): Copy`.
  const TokenTree* first = subject.first_token();
  if (first && first->is_ident("for")) {
    Node parenthesized = Node::of_kind(NodeKind::TypeParen);
    Node group = Node::delimited(Delimiter::Parenthesis, Span::call_site());
    group.children.push_back(std::move(subject));
    parenthesized.children.push_back(std::move(group));
    predicate.children.push_back(std::move(parenthesized));
  } else {
    predicate.children.push_back(std::move(subject));
  }
  append_bounds(predicate, std::move(bounds));
  return predicate;
}

Node trait_bound(const TokenStream& path, std::vector<Node> arguments) {
  Node path_node = Node::of_kind(NodeKind::Path);
  path_node.children.reserve(path.size());
  for (const TokenTree& token : path) {
    if (token.is_punct()) {
      path_node.children.push_back(Node::leaf(token));
      continue;
    }
    Node segment = Node::of_kind(NodeKind::PathSegment);
    segment.children.push_back(Node::leaf(token));
    path_node.children.push_back(std::move(segment));
  }
  if (!arguments.empty()) {
    Node args = Node::of_kind(NodeKind::GenericArgs);
    args.children.reserve(2 * arguments.size() + 1);
    args.children.push_back(Node::leaf(TokenTree::punct('<', Spacing::Alone)));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (i > 0) args.children.push_back(Node::leaf(TokenTree::punct(',', Spacing::Alone)));
      args.children.push_back(std::move(arguments[i]));
    }
    args.children.push_back(Node::leaf(TokenTree::punct('>', Spacing::Alone)));
    // The arguments go inside the last child, so `path` must not be empty and has to end in an
    // identifier. Two arguments make five children, `<` `A` `,` `B` `>`, the count reserved above.
    path_node.children.back().children.push_back(std::move(args));
  }
  Node bound = Node::of_kind(NodeKind::TraitBound);
  bound.children.push_back(std::move(path_node));
  return bound;
}

Node lifetime_bound(Node lifetime) {
  Node bound = Node::of_kind(NodeKind::LifetimeBound);
  bound.children.push_back(std::move(lifetime));
  return bound;
}

Node for_every_lifetime(Node predicate, std::vector<Node> any_lifetimes) {
  // `'sc_any, 'sc_any_b` of the binder.
  std::vector<Node> params;
  params.reserve(2 * any_lifetimes.size());
  for (Node& lifetime : any_lifetimes) {
    if (!params.empty()) params.push_back(Node::leaf(TokenTree::punct(',', Spacing::Alone)));
    Node any = Node::of_kind(NodeKind::LifetimeParam);
    any.children.push_back(std::move(lifetime));
    params.push_back(std::move(any));
  }
  if (!predicate.children.empty() && predicate.children.front().is(NodeKind::BoundLifetimes)) {
    // `for<'x> ...` becomes `for<'sc_any, 'x> ...`: after `for` and `<`.
    std::vector<Node>& binder = predicate.children.front().children;
    // An empty `for<>` has three children, so more than three means parameters of its own, and a
    // comma has to part them from the new ones.
    bool others = binder.size() > 3;
    // An empty binder's `<` was joint with its `>`.
    binder[1].token.spacing = Spacing::Alone;
    if (others) params.push_back(Node::leaf(TokenTree::punct(',', Spacing::Alone)));
    // `for`, `<`, the new parameters, then the binder's own.
    std::vector<Node> joined;
    joined.reserve(binder.size() + params.size());
    for (std::size_t i = 0; i < binder.size(); ++i) {
      // Index 2 is the binder's first own parameter, or its `>` when it has none; the new ones go
      // in before either. `for<'x>` with one new lifetime grows from four children to six.
      if (i == 2) {
        for (Node& param : params) joined.push_back(std::move(param));
      }
      joined.push_back(std::move(binder[i]));
    }
    binder = std::move(joined);
    return predicate;
  }
  Node binder = Node::of_kind(NodeKind::BoundLifetimes);
  binder.children.reserve(params.size() + 3);
  binder.children.push_back(Node::leaf(TokenTree::ident("for")));
  binder.children.push_back(Node::leaf(TokenTree::punct('<', Spacing::Alone)));
  for (Node& param : params) binder.children.push_back(std::move(param));
  binder.children.push_back(Node::leaf(TokenTree::punct('>', Spacing::Alone)));
  // The binder has to be the first child, since that is where the check above looks for one to
  // join.
  predicate.children.insert(predicate.children.begin(), std::move(binder));
  return predicate;
}

}  // namespace shadecast::derive
