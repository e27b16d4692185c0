/*
 * Renames lifetimes, type parameters and `Self` throughout a syntax tree, either editing a node or
 * writing tokens straight to a stream. Both walks ask `renames` and `replacement_of` what to do
 * and share `binders_`, which gains names when a `for<...>` is met and loses them at the end of
 * its scope, so nodes must be visited in written order. A node kind handled in one walk needs the
 * same treatment in the other, or their tokens would differ.
 */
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
    // `names_` and `each_` are filled in step, because `of_name` uses an entry's position in the
    // one as the index into the other.
    names_.insert(*name);
    text.assign("'").append(prefix).append(name->text.view());
    each_.push_back(custom_lt(text));
  }
  if (!each_.empty()) first_ = each_.front();
}

const Node& LifetimeMap::of_name(const tokens::TokenText& name) const {
  // The second name's entry lies one past the start of the entries, which gives `each_[1]`. A name
  // that is not in the map gets `first_`.
  const IdentMap::Entry* entry = names_.find(name.view());
  return entry ? each_[static_cast<std::size_t>(entry - names_.entries().data())] : first_;
}

Node Renaming::rename(Node node, bool* changed) {
  // Reset on entry, so that a second call on the same object does not report the first one's
  // changes.
  changed_ = false;
  rename_in_place(node);
  if (changed) *changed = changed_;
  return node;
}

bool Renaming::renames(const Node& lifetime) const {
  return terms_.lifetimes && !binders_.binds(lifetime) &&
         !syntax::lifetime_ident(lifetime).is_ident("static");
}

const TokenTree* Renaming::replacement_of(const Node& type_path) const {
  if (!terms_.replacements) return nullptr;
  const TokenTree* name = syntax::bare_identifier(type_path);
  const IdentMap::Entry* entry = name ? terms_.replacements->find(name->text) : nullptr;
  // An entry without a value is a known parameter with no replacement, and stays just as an
  // unknown name does.
  return entry && entry->value ? &*entry->value : nullptr;
}

// The two walks below rename alike: one edits a copy of the node, the other prints it. The
// lifetimes a binder declares stay declared to the end of the scope it is in.
void Renaming::rename_in_place(Node& node) {
  switch (node.kind) {
    case NodeKind::Token:
      return;
    case NodeKind::Lifetime:
      if (renames(node)) {
        changed_ = true;
        node = terms_.lifetimes->of(syntax::lifetime_ident(node).text);
        // Returns without walking the new lifetime, which would otherwise be renamed itself.
        return;
      }
      break;
    case NodeKind::TypePath:
      if (terms_.self_type && is_bare_self(node)) {
        changed_ = true;
        node = *terms_.self_type;
        // The copy holds names as declared, so it is renamed in turn. It must hold no bare `Self`
        // that this walk would replace, or the recursion would not end.
        rename_in_place(node);
        return;
      }
      if (const TokenTree* replacement = replacement_of(node)) {
        changed_ = true;
        node = syntax::type_path_of(*replacement);
        return;
      }
      break;
    case NodeKind::QualifiedSelf:
      if (terms_.projections_keep_self) {
        for (Node& child : node.children) {
          // Only a `Self` directly in the projection is kept: in `<Vec<Self> as Tr>::Id` the child
          // is `Vec<Self>`, whose inner `Self` is still replaced.
          if (!is_bare_self(child)) rename_in_place(child);
        }
        return;
      }
      break;
    case NodeKind::BoundLifetimes:
      // Comes before the children are walked, so the declaring lifetime is itself already bound
      // and keeps its name.
      binders_.declare(node);
      break;
    default:
      break;
  }
  std::size_t depth = binders_.depth();
  for (Node& child : node.children) rename_in_place(child);
  if (BinderScope::is_scope(node.kind)) binders_.leave(depth);
}

void Renaming::append_renamed(const Node& node, tokens::TokenStream& out) {
  switch (node.kind) {
    case NodeKind::Token:
      out.push_back(node.token);
      return;
    case NodeKind::Delimited: {
      tokens::TokenStream inner;
      for (const Node& child : node.children) append_renamed(child, inner);
      out.push_group(node.token.delimiter, std::move(inner), node.token.span);
      return;
    }
    case NodeKind::Lifetime:
      if (renames(node)) {
        syntax::append_tokens(terms_.lifetimes->of(syntax::lifetime_ident(node).text), out);
        return;
      }
      break;
    case NodeKind::TypePath:
      if (terms_.self_type && is_bare_self(node)) {
        append_renamed(*terms_.self_type, out);
        return;
      }
      if (const TokenTree* replacement = replacement_of(node)) {
        out.push_back(*replacement);
        return;
      }
      break;
    case NodeKind::QualifiedSelf:
      if (terms_.projections_keep_self) {
        for (const Node& child : node.children) {
          if (is_bare_self(child)) {
            syntax::append_tokens(child, out);
          } else {
            append_renamed(child, out);
          }
        }
        return;
      }
      break;
    case NodeKind::BoundLifetimes:
      binders_.declare(node);
      break;
    default:
      break;
  }
  std::size_t depth = binders_.depth();
  for (const Node& child : node.children) append_renamed(child, out);
  if (BinderScope::is_scope(node.kind)) binders_.leave(depth);
}

Node custom_lt(std::string_view text) {
  Node lifetime = Node::of_kind(NodeKind::Lifetime);
  lifetime.children.push_back(Node::leaf(TokenTree::punct('\'', Spacing::Joint)));
  // Drops the apostrophe, so `'sc` gives a joint `'` and the identifier `sc`. An empty `text`
  // makes `substr` throw.
  lifetime.children.push_back(Node::leaf(TokenTree::ident(text.substr(1))));
  return lifetime;
}

Node replace_lifetime(const Node& type, Node lifetime) {
  LifetimeMap every(std::move(lifetime));
  // The terms point at `every`, so the renaming has to finish while it is in scope.
  return Renaming(RenamingTerms{&every, nullptr, nullptr, false}).rename(type);
}

Node replace_lifetime_and_type(const Node& type, Node lifetime, const IdentMap& may_borrow) {
  LifetimeMap every(std::move(lifetime));
  return Renaming(RenamingTerms{&every, &may_borrow, nullptr, false}).rename(type);
}

}  // namespace shadecast::derive
