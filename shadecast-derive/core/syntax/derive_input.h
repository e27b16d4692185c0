// Reading a DeriveInput tree: the views the derive uses, so that it never walks children by
// hand. Every function takes a node of the kind its comment names and reads it by the shape
// node_kinds.def gives that kind, checking the children it reads: a node of another kind or
// shape is a bug of the code that made it, and throws std::logic_error.
#pragma once

#include <vector>

#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::syntax {

enum class DataKind { Struct, Enum, Union };
enum class FieldsKind { Named, Unnamed, Unit };

// The attributes written on a DeriveInput, Field, Variant or generic parameter, in order.
std::vector<const Node*> attributes(const Node& node);

// The name of a DeriveInput, Variant, named Field, TypeParam or ConstParam.
const tokens::TokenTree& name_of(const Node& node);

DataKind data_kind(const Node& derive_input);
// The Generics node of a DeriveInput, or null when no `<...>` is written.
const Node* generics_of(const Node& derive_input);
// The parameters of a Generics node in order (LifetimeParam, TypeParam, ConstParam nodes).
std::vector<const Node*> generic_params(const Node& generics);
// The Variant nodes of an enum, in order.
std::vector<const Node*> variants_of(const Node& derive_input);
// Of a struct or union DeriveInput, or of a Variant.
FieldsKind fields_kind(const Node& struct_or_variant);
std::vector<const Node*> fields_of(const Node& struct_or_variant);

// A Field's name (null for a tuple field) and declared type.
const tokens::TokenTree* field_name(const Node& field);
const Node& field_type(const Node& field);

// An Attribute's path, and its argument group when the attribute has the list form
// `#[path(...)]` / `[...]` / `{...}` (null for `#[path]` and `#[path = value]`).
const Node& attribute_path(const Node& attribute);
const tokens::TokenTree* attribute_list(const Node& attribute);
// Whether one of the node's attributes is `#[name]` or `#[name(...)]`/`#[name = ...]`, its path
// the single identifier `name`.
bool has_attribute_named(const Node& node, std::string_view name);

// A TypeParam's bounds (TraitBound, LifetimeBound, PreciseCapture nodes) in order.
std::vector<const Node*> bounds_of(const Node& type_param);
// A copy of a TypeParam without its default (`= Type`).
Node without_default(const Node& type_param);

// The TypePath node of the one identifier `name` (`T`), as the parser reads it in type position.
Node type_path_of(const tokens::TokenTree& name);
// The TypeParam node of the one identifier `name`, without bounds or default.
Node type_param_of(const tokens::TokenTree& name);

// The identifier of a Lifetime node (`a` of `'a`), also when it came in an invisible group.
const tokens::TokenTree& lifetime_ident(const Node& lifetime);

// The single identifier of a Path that has no leading `::`, exactly one segment and no generic
// arguments of either form; null for any other path. For a TypePath, the same test on its path,
// and null when it has a qualified self.
const tokens::TokenTree* bare_identifier(const Node& path_or_type_path);

}  // namespace shadecast::syntax
