// The variant structure of a derive input: its variants, and one binding per field.
//
// A struct is one variant (no prefix, the struct's name and fields); an enum is one variant per
// enum variant, in order, prefixed by the enum's name; a union has no variant structure. Every
// field is bound by reference as `__binding_<position>`, the position counted from 0 within its
// variant. The arm and constructor builders produce the match arms and variant expressions that
// derives write over such a structure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "syntax/derive_input.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::structure {

struct Binding {
  const syntax::Node* field;  // the Field declaration (attributes, name, declared type)
  std::size_t position;       // within the variant, from 0
  // `__binding_<position>`: resolves at the call site, points at the field.
  tokens::TokenTree ident;
};

struct VariantInfo {
  const tokens::TokenTree* prefix;  // the enum's name; null for a struct
  const tokens::TokenTree* name;    // the variant's (or struct's) name
  syntax::FieldsKind fields_kind;
  std::vector<Binding> bindings;
  const syntax::Node* declaration;  // the Variant node, or the struct's DeriveInput
};

struct Structure {
  std::vector<VariantInfo> variants;
};

struct StructureResult {
  Structure structure;
  std::optional<std::string> error;  // why no structure could be made (a union)
};

// The structure of a DeriveInput node, which must outlive it.
StructureResult make_structure(const syntax::Node& derive_input);

// The binding identifier of the field at `position`, with the given span.
tokens::TokenTree binding_ident(std::size_t position, tokens::Span span);

// What a derive puts in each arm: the body for one variant.
class ArmBody {
 public:
  virtual ~ArmBody() = default;
  virtual tokens::TokenStream body(const VariantInfo& variant) = 0;
};

// What a derive puts in each field position of a variant expression: an expression of the
// binding that the variant's pattern made for that field, appended to `out` (the variant
// expression's own group, which it is written into without a stream of its own).
class FieldExpression {
 public:
  virtual ~FieldExpression() = default;
  virtual void expression(const Binding& binding, tokens::TokenStream& out) = 0;
};

// Builds patterns, arms and variant expressions, token by token.
class Builder {
 public:
  // The pattern of one variant, binding every field by reference:
  // `E::V { a: ref __binding_0, }`, `E::V(ref __binding_0, )`, `E::V`.
  tokens::TokenStream pattern(const VariantInfo& variant);

  // All arms, one per variant in order, with no separator: `<pattern> => { <body> }`. Each
  // variant's pattern is built before its body.
  tokens::TokenStream each_variant_arm(const Structure& structure, ArmBody& body);

  // The variant built from one expression per field: `E::V { a: <expr>, }`, `E::V(<expr>, )`,
  // `E::V`. The expressions are asked for in field order.
  tokens::TokenStream construct(const VariantInfo& variant, FieldExpression& field_expression);
};

}  // namespace shadecast::structure
