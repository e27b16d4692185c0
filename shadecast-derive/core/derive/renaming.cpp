#include "derive/renaming.h"

#include <cstddef>
#include <string>
#include <utility>

#include "syntax/derive_input.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;
using tokens::Spacing;
using tokens::TokenTree;

namespace {

bool is_bare_self(const Node& type) {
  const TokenTree* name = type.is(NodeKind::TypePath) ? syntax::bare_identifier(type) : nullptr;
  return name && name->is_ident("Self");
}

}  // namespace

LifetimeMap::LifetimeMap(std::string_view prefix, const std::vector<const TokenTree*>& names) {
  each_.reserve(names.size());
  std::string text;
  for (const TokenTree* name : names) {
    names_.insert(*name);
    text.assign("'").append(prefix).append(name->text.view());
    each_.push_back(custom_lt(text));
  }
  if (!each_.empty()) first_ = each_.front();
}

const Node& LifetimeMap::of_name(const tokens::TokenText& name) const {
  const IdentMap::Entry* entry = names_.find(name.view());
  return entry ? each_[static_cast<std::size_t>(entry - names_.entries().data())] : first_;
}

Node Renaming::rename(const Node& node, bool* changed) {
  changed_ = false;
  Node out = fold(node);
  if (changed) *changed = changed_;
  return out;
}

Node Renaming::fold_lifetime(const Node& lifetime) {
  const TokenTree& name = syntax::lifetime_ident(lifetime);
  if (!terms_.lifetimes || binders_.binds(lifetime) || name.is_ident("static")) {
    return walk(lifetime);
  }
  changed_ = true;
  return terms_.lifetimes->of(name.text);
}

Node Renaming::fold_type_path(const Node& type_path) {
  if (terms_.self_type && is_bare_self(type_path)) {
    changed_ = true;
    return fold(*terms_.self_type);
  }
  if (terms_.replacements) {
    const TokenTree* name = syntax::bare_identifier(type_path);
    const IdentMap::Entry* entry = name ? terms_.replacements->find(name->text) : nullptr;
    if (entry && entry->value) {
      changed_ = true;
      return syntax::type_path_of(*entry->value);
    }
  }
  return walk(type_path);
}

Node Renaming::fold_qualified_self(const Node& qualified_self) {
  if (!terms_.projections_keep_self) return walk(qualified_self);
  Node out = Node::of_kind(NodeKind::QualifiedSelf);
  out.children.reserve(qualified_self.children.size());
  for (const Node& child : qualified_self.children) {
    out.children.push_back(is_bare_self(child) ? child : fold(child));
  }
  return out;
}

Node Renaming::fold_bound_lifetimes(const Node& binder) {
  binders_.declare(binder);
  return walk(binder);
}

Node Renaming::fold_type_fn_ptr(const Node& node) { return walk_in_binder_scope(node); }
Node Renaming::fold_trait_bound(const Node& node) { return walk_in_binder_scope(node); }
Node Renaming::fold_type_predicate(const Node& node) { return walk_in_binder_scope(node); }
Node Renaming::fold_expr_closure(const Node& node) { return walk_in_binder_scope(node); }

// The binder of a function pointer, a trait bound, a predicate or a closure covers the rest of
// that node.
Node Renaming::walk_in_binder_scope(const Node& node) {
  std::size_t depth = binders_.depth();
  Node out = walk(node);
  binders_.leave(depth);
  return out;
}

Node custom_lt(std::string_view text) {
  Node lifetime = Node::of_kind(NodeKind::Lifetime);
  lifetime.children.push_back(Node::leaf(TokenTree::punct('\'', Spacing::Joint)));
  lifetime.children.push_back(Node::leaf(TokenTree::ident(text.substr(1))));
  return lifetime;
}

Node replace_lifetime(const Node& type, Node lifetime) {
  LifetimeMap every(std::move(lifetime));
  return Renaming(RenamingTerms{&every, nullptr, nullptr, false}).rename(type);
}

Node replace_lifetime_and_type(const Node& type, Node lifetime, const IdentMap& may_borrow) {
  LifetimeMap every(std::move(lifetime));
  return Renaming(RenamingTerms{&every, &may_borrow, nullptr, false}).rename(type);
}

}  // namespace shadecast::derive
