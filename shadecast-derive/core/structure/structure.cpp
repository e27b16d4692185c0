/*
 * Turns a parsed derive input into a list of variants, then writes match patterns, match arms and
 * variant expressions over that list as tokens. The structure points into the input tree for
 * names, fields and declarations, and owns only the binding identifiers. Each identifier is made
 * once, with its variant; a pattern copies it and a constructor hands the same binding to its
 * callback, so both sides agree on the name. The builder keeps no state between calls.
 */
#include "structure/structure.h"

#include <string>

namespace shadecast::structure {

using syntax::FieldsKind;
using syntax::Node;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

TokenTree binding_ident(std::size_t position, tokens::Span span) {
  return TokenTree::ident("__binding_" + std::to_string(position), span);
}

static VariantInfo make_variant(const TokenTree* prefix, const Node& fields_owner) {
  VariantInfo variant{
      prefix, &syntax::name_of(fields_owner), syntax::fields_kind(fields_owner), {}, &fields_owner};
  std::vector<const Node*> fields = syntax::fields_of(fields_owner);
  variant.bindings.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Numbering restarts in each variant without clashes, because every match arm has its own
    // scope. The second field gets `__binding_1` whether or not it has a name.
    tokens::Span span = tokens::Span::call_site_located_at(fields[i]->span());
    variant.bindings.push_back(Binding{fields[i], i, binding_ident(i, span)});
  }
  return variant;
}

StructureResult make_structure(const Node& derive_input) {
  StructureResult result;
  switch (syntax::data_kind(derive_input)) {
    case syntax::DataKind::Struct:
      result.structure.variants.push_back(make_variant(nullptr, derive_input));
      break;
    case syntax::DataKind::Enum: {
      // All variants share this one pointer to the enum's name. An enum without variants gives an
      // empty list and no error.
      const TokenTree* prefix = &syntax::name_of(derive_input);
      for (const Node* v : syntax::variants_of(derive_input)) {
        result.structure.variants.push_back(make_variant(prefix, *v));
      }
      break;
    }
    case syntax::DataKind::Union:
      // The variant list stays empty here, just as for an empty enum, so only `error` tells the
      // two apart.
      result.error = "unexpected unsupported untagged union";
      break;
  }
  return result;
}

// `E::V` or `S`: the path that starts both a variant's pattern and its expression.
static TokenStream variant_path(const VariantInfo& variant) {
  TokenStream out;
  if (variant.prefix) {
    out.push_back(*variant.prefix);
    // The first colon is joint so that the pair reads as the one operator `::`.
    out.push_back(TokenTree::punct(':', Spacing::Joint));
    out.push_back(TokenTree::punct(':', Spacing::Alone));
  }
  out.push_back(*variant.name);
  return out;
}

TokenStream Builder::pattern(const VariantInfo& variant) {
  TokenStream out = variant_path(variant);
  // The kind decides, not the field count: a braced variant with no fields still gets its empty
  // group.
  if (variant.fields_kind == FieldsKind::Unit) return out;
  // `{ a: ref __binding_0, }` or `( ref __binding_0, )`.
  bool named = variant.fields_kind == FieldsKind::Named;
  TokenStream fields;
  // A named field takes five trees (name, `:`, `ref`, binding, `,`) and a positional one three, so
  // two named fields reserve 10.
  fields.reserve((named ? 5 : 3) * variant.bindings.size());
  for (const Binding& b : variant.bindings) {
    if (named) {
      fields.push_back(*syntax::field_name(*b.field));
      fields.push_punct(':', Spacing::Alone, tokens::Span::call_site());
    }
    fields.push_ident("ref", tokens::Span::call_site());
    fields.push_back(b.ident);
    fields.push_punct(',', Spacing::Alone, tokens::Span::call_site());
  }
  out.push_group(named ? Delimiter::Brace : Delimiter::Parenthesis, std::move(fields),
                 tokens::Span::call_site());
  return out;
}

TokenStream Builder::construct(const VariantInfo& variant, FieldExpression& field_expression) {
  TokenStream out = variant_path(variant);
  if (variant.fields_kind == FieldsKind::Unit) return out;
  // `{ a: <expr>, }` or `( <expr>, )`, each expression written straight into the group.
  bool named = variant.fields_kind == FieldsKind::Named;
  TokenStream fields;
  // Room for a field's name and a call of some thirty trees, so that the group rarely grows.
  fields.reserve(32 * variant.bindings.size());
  for (const Binding& b : variant.bindings) {
    if (named) {
      fields.push_back(*syntax::field_name(*b.field));
      fields.push_punct(':', Spacing::Alone, tokens::Span::call_site());
    }
    // The callback must append one whole expression without a trailing comma, since the comma is
    // added next.
    field_expression.expression(b, fields);
    fields.push_punct(',', Spacing::Alone, tokens::Span::call_site());
  }
  out.push_group(named ? Delimiter::Brace : Delimiter::Parenthesis, std::move(fields),
                 tokens::Span::call_site());
  return out;
}

TokenStream Builder::each_variant_arm(const Structure& structure, ArmBody& body) {
  TokenStream arms;
  for (const VariantInfo& variant : structure.variants) {
    arms.append(pattern(variant));
    arms.push_punct('=', Spacing::Joint, tokens::Span::call_site());
    arms.push_punct('>', Spacing::Alone, tokens::Span::call_site());
    // A braced body ends its arm in Rust, so no comma is needed before the next pattern.
    arms.push_group(Delimiter::Brace, body.body(variant), tokens::Span::call_site());
  }
  return arms;
}

}  // namespace shadecast::structure
