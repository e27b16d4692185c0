// The views over a DeriveInput tree, read by the shapes node_kinds.def gives each kind.
#include "syntax/derive_input.h"

namespace shadecast::syntax {

namespace {

using tokens::Spacing;
using tokens::TokenTree;

bool is_generic_param(const Node& n) {
  return n.is(NodeKind::LifetimeParam) || n.is(NodeKind::TypeParam) || n.is(NodeKind::ConstParam);
}

bool is_bound(const Node& n) {
  return n.is(NodeKind::TraitBound) || n.is(NodeKind::LifetimeBound) ||
         n.is(NodeKind::PreciseCapture);
}

// The first direct Token child of `node`, or null.
const Node* first_token_child(const Node& node) {
  for (const Node& c : node.children) {
    if (c.is_token()) return &c;
  }
  return nullptr;
}

// The FieldsNamed or FieldsUnnamed node of a struct, union or variant, or null.
const Node* fields_node(const Node& node) {
  if (const Node* named = node.child(NodeKind::FieldsNamed)) return named;
  return node.child(NodeKind::FieldsUnnamed);
}

// The innermost AttributeMeta of an Attribute, looking through `unsafe(...)`.
const Node& attribute_meta(const Node& attribute) {
  const Node* meta = attribute.child(NodeKind::Delimited)->child(NodeKind::AttributeMeta);
  while (const Node* group = meta->child(NodeKind::Delimited)) {
    meta = group->child(NodeKind::AttributeMeta);
  }
  return *meta;
}

}  // namespace

std::vector<const Node*> attributes(const Node& node) { return node.children_of(NodeKind::Attribute); }

const TokenTree& name_of(const Node& node) {
  switch (node.kind) {
    case NodeKind::DeriveInput: {
      // The identifier right after `struct`, `enum` or `union`.
      bool after_keyword = false;
      for (const Node& c : node.children) {
        if (!c.is_token()) continue;
        if (after_keyword) return c.token;
        after_keyword = true;
      }
      break;
    }
    case NodeKind::ConstParam: {
      // `const` then the name.
      bool after_const = false;
      for (const Node& c : node.children) {
        if (!c.is_token()) continue;
        if (after_const) return c.token;
        after_const = true;
      }
      break;
    }
    default:
      break;
  }
  return first_token_child(node)->token;
}

DataKind data_kind(const Node& derive_input) {
  const Node* keyword = first_token_child(derive_input);
  if (keyword->is_ident("enum")) return DataKind::Enum;
  if (keyword->is_ident("union")) return DataKind::Union;
  return DataKind::Struct;
}

const Node* generics_of(const Node& derive_input) { return derive_input.child(NodeKind::Generics); }

std::vector<const Node*> generic_params(const Node& generics) {
  std::vector<const Node*> out;
  // Parameters and the commas between them are most of the children.
  out.reserve(generics.children.size() / 2);
  for (const Node& c : generics.children) {
    if (is_generic_param(c)) out.push_back(&c);
  }
  return out;
}

std::vector<const Node*> variants_of(const Node& derive_input) {
  const Node* variants = derive_input.child(NodeKind::EnumVariants);
  if (!variants) return {};
  return variants->child(NodeKind::Delimited)->children_of(NodeKind::Variant);
}

FieldsKind fields_kind(const Node& struct_or_variant) {
  if (struct_or_variant.child(NodeKind::FieldsNamed)) return FieldsKind::Named;
  if (struct_or_variant.child(NodeKind::FieldsUnnamed)) return FieldsKind::Unnamed;
  return FieldsKind::Unit;
}

std::vector<const Node*> fields_of(const Node& struct_or_variant) {
  const Node* fields = fields_node(struct_or_variant);
  if (!fields) return {};
  return fields->child(NodeKind::Delimited)->children_of(NodeKind::Field);
}

const TokenTree* field_name(const Node& field) {
  const Node* name = first_token_child(field);
  return name ? &name->token : nullptr;
}

const Node& field_type(const Node& field) { return field.children.back(); }

const Node& attribute_path(const Node& attribute) {
  return *attribute_meta(attribute).child(NodeKind::Path);
}

const TokenTree* attribute_list(const Node& attribute) {
  const Node& meta = attribute_meta(attribute);
  for (const Node& c : meta.children) {
    if (c.is_token() && c.token.is_group()) return &c.token;
    if (c.is_punct('=')) return nullptr;
  }
  return nullptr;
}

std::vector<const Node*> bounds_of(const Node& type_param) {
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
  const Node& last = lifetime.children.back();
  return last.is(NodeKind::Delimited) ? last.children.back().token : last.token;
}

}  // namespace shadecast::syntax
