// The views over a DeriveInput tree, read by the shapes node_kinds.def gives each kind.
#include "syntax/derive_input.h"

#include <stdexcept>
#include <string>

namespace shadecast::syntax {

namespace {

using tokens::Spacing;
using tokens::TokenTree;

// A node of another shape than node_kinds.def gives its kind is a fault of the code that built
// it (the parser, a fold), never of the input: it throws std::logic_error, which the derive's
// entry reports.
[[noreturn]] void shape_fault(const Node& node, std::string_view what) {
  throw std::logic_error("a " + std::string(node_kind_name(node.kind)) + " node not shaped as " +
                         "node_kinds.def gives it: " + std::string(what));
}

// The views take nodes of the kinds their comments name.
[[noreturn]] void kind_fault(const Node& node, NodeKind expected) {
  shape_fault(node, "expected a " + std::string(node_kind_name(expected)));
}

// The position of the first child after the leading `Attribute*`.
std::size_t after_attributes(const Node& node) {
  std::size_t i = 0;
  while (i < node.children.size() && node.children[i].is(NodeKind::Attribute)) ++i;
  return i;
}

// The position of the first child after the leading `Attribute*, [Visibility]`.
std::size_t after_visibility(const Node& node) {
  std::size_t i = after_attributes(node);
  return i < node.children.size() && node.children[i].is(NodeKind::Visibility) ? i + 1 : i;
}

// The Token leaf at position `i`, where the node's shape has one.
const TokenTree& token_at(const Node& node, std::size_t i) {
  if (i >= node.children.size() || !node.children[i].is_token()) {
    shape_fault(node, "no token at child " + std::to_string(i));
  }
  return node.children[i].token;
}

// The Delimited child at position `i`: the group of a FieldsNamed, FieldsUnnamed, EnumVariants
// or Attribute.
const Node& delimited_child(const Node& node, std::size_t i = 0) {
  if (i >= node.children.size() || !node.children[i].is(NodeKind::Delimited)) {
    shape_fault(node, "no group at child " + std::to_string(i));
  }
  return node.children[i];
}

bool is_generic_param(const Node& n) {
  return n.is(NodeKind::LifetimeParam) || n.is(NodeKind::TypeParam) || n.is(NodeKind::ConstParam);
}

bool is_bound(const Node& n) {
  return n.is(NodeKind::TraitBound) || n.is(NodeKind::LifetimeBound) ||
         n.is(NodeKind::PreciseCapture);
}

// The FieldsNamed or FieldsUnnamed node of a struct, union or variant, or null.
const Node* fields_node(const Node& node) {
  if (!node.is(NodeKind::DeriveInput) && !node.is(NodeKind::Variant)) {
    kind_fault(node, NodeKind::Variant);
  }
  if (const Node* named = node.child(NodeKind::FieldsNamed)) return named;
  return node.child(NodeKind::FieldsUnnamed);
}

// The innermost AttributeMeta of an Attribute, looking through `unsafe(...)` and invisible
// groups. Attribute: "#", ["!"], Delimited(bracket)[ AttributeMeta ].
const Node& attribute_meta(const Node& attribute) {
  if (!attribute.is(NodeKind::Attribute)) kind_fault(attribute, NodeKind::Attribute);
  const Node* holder = &delimited_child(attribute, attribute.children.size() - 1);
  for (;;) {
    if (holder->children.size() != 1 || !holder->children[0].is(NodeKind::AttributeMeta)) {
      shape_fault(*holder, "no AttributeMeta");
    }
    const Node& meta = holder->children[0];
    // `unsafe(meta)` is "unsafe", Delimited(parenthesis)[ AttributeMeta ]; a `$m:meta`
    // substitution is Delimited(none)[ AttributeMeta ]. A list form's group is a Token leaf.
    if (meta.children.empty() || !meta.children.back().is(NodeKind::Delimited)) return meta;
    holder = &meta.children.back();
  }
}

}  // namespace

std::vector<const Node*> attributes(const Node& node) {
  // The leading children of every kind that takes attributes.
  std::size_t count = after_attributes(node);
  std::vector<const Node*> out;
  if (count == 0) return out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(&node.children[i]);
  return out;
}

const TokenTree& name_of(const Node& node) {
  switch (node.kind) {
    case NodeKind::DeriveInput:
      // `struct`, `enum` or `union`, then the name.
      return token_at(node, after_visibility(node) + 1);
    case NodeKind::Variant:
    case NodeKind::Field:
      return token_at(node, after_visibility(node));
    case NodeKind::TypeParam:
      return token_at(node, after_attributes(node));
    case NodeKind::ConstParam:
      // `const`, then the name.
      return token_at(node, after_attributes(node) + 1);
    default:
      shape_fault(node, "name_of takes no such node");
  }
}

DataKind data_kind(const Node& derive_input) {
  if (!derive_input.is(NodeKind::DeriveInput)) kind_fault(derive_input, NodeKind::DeriveInput);
  const TokenTree& keyword = token_at(derive_input, after_visibility(derive_input));
  if (keyword.is_ident("enum")) return DataKind::Enum;
  if (keyword.is_ident("union")) return DataKind::Union;
  return DataKind::Struct;
}

const Node* generics_of(const Node& derive_input) {
  if (!derive_input.is(NodeKind::DeriveInput)) kind_fault(derive_input, NodeKind::DeriveInput);
  // After the keyword and the name.
  std::size_t at = after_visibility(derive_input) + 2;
  const std::vector<Node>& children = derive_input.children;
  return at < children.size() && children[at].is(NodeKind::Generics) ? &children[at] : nullptr;
}

std::vector<const Node*> generic_params(const Node& generics) {
  if (!generics.is(NodeKind::Generics)) kind_fault(generics, NodeKind::Generics);
  std::vector<const Node*> out;
  // Parameters and the commas between them are most of the children.
  out.reserve(generics.children.size() / 2);
  for (const Node& c : generics.children) {
    if (is_generic_param(c)) {
      out.push_back(&c);
    } else if (!c.is_token()) {
      shape_fault(generics, "a child that is no parameter");
    }
  }
  return out;
}

std::vector<const Node*> variants_of(const Node& derive_input) {
  if (!derive_input.is(NodeKind::DeriveInput)) kind_fault(derive_input, NodeKind::DeriveInput);
  const Node* variants = derive_input.child(NodeKind::EnumVariants);
  if (!variants) return {};
  return delimited_child(*variants).children_of(NodeKind::Variant);
}

FieldsKind fields_kind(const Node& struct_or_variant) {
  const Node* fields = fields_node(struct_or_variant);
  if (!fields) return FieldsKind::Unit;
  return fields->is(NodeKind::FieldsNamed) ? FieldsKind::Named : FieldsKind::Unnamed;
}

std::vector<const Node*> fields_of(const Node& struct_or_variant) {
  const Node* fields = fields_node(struct_or_variant);
  if (!fields) return {};
  return delimited_child(*fields).children_of(NodeKind::Field);
}

const TokenTree* field_name(const Node& field) {
  if (!field.is(NodeKind::Field)) kind_fault(field, NodeKind::Field);
  std::size_t at = after_visibility(field);
  if (at == field.children.size() || !field.children[at].is_token()) return nullptr;
  return &field.children[at].token;
}

const Node& field_type(const Node& field) {
  if (!field.is(NodeKind::Field)) kind_fault(field, NodeKind::Field);
  // The type is the last child, and a node of its own.
  std::size_t count = field.children.size();
  if (count == 0) shape_fault(field, "no children");
  const Node& type = field.children[count - 1];
  if (type.is_token() || type.is(NodeKind::Attribute) || type.is(NodeKind::Visibility)) {
    shape_fault(field, "no type at the end");
  }
  return type;
}

const Node& attribute_path(const Node& attribute) {
  const Node& meta = attribute_meta(attribute);
  if (meta.children.empty() || !meta.children[0].is(NodeKind::Path)) {
    shape_fault(meta, "no Path first");
  }
  return meta.children[0];
}

const TokenTree* attribute_list(const Node& attribute) {
  // AttributeMeta: Path, then nothing, the list's group, or "=" and the value.
  const Node& meta = attribute_meta(attribute);
  if (meta.children.size() < 2 || !meta.children[1].is_token()) return nullptr;
  const TokenTree& next = meta.children[1].token;
  return next.is_group() ? &next : nullptr;
}

std::vector<const Node*> bounds_of(const Node& type_param) {
  if (!type_param.is(NodeKind::TypeParam)) kind_fault(type_param, NodeKind::TypeParam);
  std::vector<const Node*> out;
  for (const Node& c : type_param.children) {
    if (c.is_punct('=')) break;
    if (is_bound(c)) out.push_back(&c);
  }
  return out;
}

Node without_default(const Node& type_param) {
  Node out;
  out.kind = type_param.kind;
  out.children.reserve(type_param.children.size());
  for (const Node& c : type_param.children) {
    if (c.is_punct('=')) break;
    out.children.push_back(c);
  }
  return out;
}

Node with_bounds(const Node& type_param, std::vector<Node> bounds) {
  Node out;
  out.kind = type_param.kind;
  std::size_t i = 0;
  const std::vector<Node>& in = type_param.children;
  // Attributes and the name stay.
  while (i < in.size() && !in[i].is_token()) out.children.push_back(in[i++]);
  if (i < in.size()) out.children.push_back(in[i++]);
  // The old `: bounds` go.
  while (i < in.size() && !in[i].is_punct('=')) ++i;
  if (!bounds.empty()) {
    out.children.push_back(Node::leaf(TokenTree::punct(':', Spacing::Alone)));
    for (std::size_t b = 0; b < bounds.size(); ++b) {
      if (b > 0) out.children.push_back(Node::leaf(TokenTree::punct('+', Spacing::Alone)));
      out.children.push_back(std::move(bounds[b]));
    }
  }
  // The default stays.
  while (i < in.size()) out.children.push_back(in[i++]);
  return out;
}

Node type_path_of(const TokenTree& name) {
  Node segment = Node::of_kind(NodeKind::PathSegment);
  segment.children.push_back(Node::leaf(name));
  Node path = Node::of_kind(NodeKind::Path);
  path.children.push_back(std::move(segment));
  Node type = Node::of_kind(NodeKind::TypePath);
  type.children.push_back(std::move(path));
  return type;
}

Node type_param_of(const TokenTree& name) {
  Node param = Node::of_kind(NodeKind::TypeParam);
  param.children.push_back(Node::leaf(name));
  return param;
}

const TokenTree* bare_identifier(const Node& path_or_type_path) {
  const Node* path = &path_or_type_path;
  if (path->is(NodeKind::TypePath)) {
    if (path->children.size() != 1 || !path->children.front().is(NodeKind::Path)) return nullptr;
    path = &path->children.front();
  }
  if (!path->is(NodeKind::Path) || path->children.size() != 1) return nullptr;
  const Node& segment = path->children.front();
  if (!segment.is(NodeKind::PathSegment) || segment.children.size() != 1) return nullptr;
  return &segment.children.front().token;
}

const TokenTree& lifetime_ident(const Node& lifetime) {
  if (!lifetime.is(NodeKind::Lifetime)) kind_fault(lifetime, NodeKind::Lifetime);
  // "'", ident; or Delimited(none)[ "'", ident ].
  const Node* holder = &lifetime;
  if (holder->children.size() == 1) holder = &delimited_child(lifetime);
  return token_at(*holder, 1);
}

}  // namespace shadecast::syntax
