// The views over a DeriveInput tree, read by the shapes node_kinds.def gives each kind.
#include "syntax/derive_input.h"

#include <stdexcept>
#include <string>

namespace shadecast::syntax {

namespace {

using tokens::TokenTree;

// A node of another shape than node_kinds.def gives its kind is a fault of the code that built
// it (the parser, a fold), never of the input: it throws std::logic_error, which the derive's
// entry reports.
[[noreturn]] void shape_fault(const Node& node, const char* what, std::string_view kind = {}) {
  std::string message = "a ";
  message += node_kind_name(node.kind);
  message += " node not shaped as node_kinds.def gives it: ";
  message += what;
  message += kind;
  throw std::logic_error(message);
}

// The views take nodes of the kinds their comments name.
void require(const Node& node, NodeKind kind) {
  if (!node.is(kind)) shape_fault(node, "expected a ", node_kind_name(kind));
}

// What leads the children of a kind: `Attribute*` (generic parameters), or `Attribute*,
// [Visibility]` (DeriveInput, Variant, Field).
enum class Lead { Attributes, AttributesVisibility };

// The position of the first child after the lead.
std::size_t after(const Node& node, Lead lead) {
  std::size_t i = 0;
  while (i < node.children.size() && node.children[i].is(NodeKind::Attribute)) ++i;
  if (lead == Lead::AttributesVisibility && i < node.children.size() &&
      node.children[i].is(NodeKind::Visibility)) {
    ++i;
  }
  return i;
}

// The child at position `i`, where the node's shape has one of kind `kind` (a Token leaf, the
// Delimited group of FieldsNamed, FieldsUnnamed, EnumVariants and Attribute).
const Node& child_at(const Node& node, std::size_t i, NodeKind kind) {
  if (i >= node.children.size() || !node.children[i].is(kind)) {
    shape_fault(node, "no child where it has a ", node_kind_name(kind));
  }
  return node.children[i];
}

// The FieldsNamed or FieldsUnnamed node of a struct, union or variant, or null.
const Node* fields_node(const Node& node) {
  if (!node.is(NodeKind::DeriveInput) && !node.is(NodeKind::Variant)) {
    require(node, NodeKind::Variant);
  }
  if (const Node* named = node.child(NodeKind::FieldsNamed)) return named;
  return node.child(NodeKind::FieldsUnnamed);
}

// The innermost AttributeMeta of an Attribute, looking through `unsafe(...)` and invisible
// groups. Attribute: "#", ["!"], Delimited(bracket)[ AttributeMeta ].
const Node& attribute_meta(const Node& attribute) {
  require(attribute, NodeKind::Attribute);
  const Node* holder = &child_at(attribute, attribute.children.size() - 1, NodeKind::Delimited);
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
  std::size_t count = after(node, Lead::Attributes);
  std::vector<const Node*> out;
  if (count == 0) return out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(&node.children[i]);
  return out;
}

bool has_attribute_named(const Node& node, std::string_view name) {
  for (std::size_t i = 0, count = after(node, Lead::Attributes); i < count; ++i) {
    const TokenTree* path = bare_identifier(attribute_path(node.children[i]));
    if (path && path->is_ident(name)) return true;
  }
  return false;
}

const TokenTree& name_of(const Node& node) {
  switch (node.kind) {
    case NodeKind::DeriveInput:
      // `struct`, `enum` or `union`, then the name.
      return child_at(node, after(node, Lead::AttributesVisibility) + 1, NodeKind::Token).token;
    case NodeKind::Variant:
    case NodeKind::Field:
      return child_at(node, after(node, Lead::AttributesVisibility), NodeKind::Token).token;
    case NodeKind::TypeParam:
      return child_at(node, after(node, Lead::Attributes), NodeKind::Token).token;
    case NodeKind::ConstParam:
      // `const`, then the name.
      return child_at(node, after(node, Lead::Attributes) + 1, NodeKind::Token).token;
    default:
      shape_fault(node, "name_of takes no such node");
  }
}

DataKind data_kind(const Node& derive_input) {
  require(derive_input, NodeKind::DeriveInput);
  const TokenTree& keyword =
      child_at(derive_input, after(derive_input, Lead::AttributesVisibility), NodeKind::Token)
          .token;
  if (keyword.is_ident("enum")) return DataKind::Enum;
  if (keyword.is_ident("union")) return DataKind::Union;
  return DataKind::Struct;
}

const Node* generics_of(const Node& derive_input) {
  require(derive_input, NodeKind::DeriveInput);
  // After the keyword and the name.
  std::size_t at = after(derive_input, Lead::AttributesVisibility) + 2;
  const std::vector<Node>& children = derive_input.children;
  return at < children.size() && children[at].is(NodeKind::Generics) ? &children[at] : nullptr;
}

std::vector<const Node*> generic_params(const Node& generics) {
  require(generics, NodeKind::Generics);
  std::vector<const Node*> out;
  // Parameters and the commas between them are most of the children.
  out.reserve(generics.children.size() / 2);
  for (const Node& c : generics.children) {
    if (c.is(NodeKind::LifetimeParam) || c.is(NodeKind::TypeParam) || c.is(NodeKind::ConstParam)) {
      out.push_back(&c);
    } else if (!c.is_token()) {
      shape_fault(generics, "a child that is no parameter");
    }
  }
  return out;
}

std::vector<const Node*> variants_of(const Node& derive_input) {
  require(derive_input, NodeKind::DeriveInput);
  const Node* variants = derive_input.child(NodeKind::EnumVariants);
  if (!variants) return {};
  return child_at(*variants, 0, NodeKind::Delimited).children_of(NodeKind::Variant);
}

FieldsKind fields_kind(const Node& struct_or_variant) {
  const Node* fields = fields_node(struct_or_variant);
  if (!fields) return FieldsKind::Unit;
  return fields->is(NodeKind::FieldsNamed) ? FieldsKind::Named : FieldsKind::Unnamed;
}

std::vector<const Node*> fields_of(const Node& struct_or_variant) {
  const Node* fields = fields_node(struct_or_variant);
  if (!fields) return {};
  return child_at(*fields, 0, NodeKind::Delimited).children_of(NodeKind::Field);
}

const TokenTree* field_name(const Node& field) {
  require(field, NodeKind::Field);
  std::size_t at = after(field, Lead::AttributesVisibility);
  if (at == field.children.size() || !field.children[at].is_token()) return nullptr;
  return &field.children[at].token;
}

const Node& field_type(const Node& field) {
  require(field, NodeKind::Field);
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
  require(type_param, NodeKind::TypeParam);
  std::vector<const Node*> out;
  for (const Node& c : type_param.children) {
    if (c.is_punct('=')) break;
    if (c.is(NodeKind::TraitBound) || c.is(NodeKind::LifetimeBound) ||
        c.is(NodeKind::PreciseCapture)) {
      out.push_back(&c);
    }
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
  require(lifetime, NodeKind::Lifetime);
  // "'", ident; or Delimited(none)[ "'", ident ].
  const Node* holder = &lifetime;
  if (holder->children.size() == 1) holder = &child_at(lifetime, 0, NodeKind::Delimited);
  return child_at(*holder, 1, NodeKind::Token).token;
}

}  // namespace shadecast::syntax
