/*
 * Builds the pieces both impls share: the path that names the trait, through the `crate` option's
 * path or the default, and each parameter's declaration, rebuilt from the input without its
 * default.
 */
#include "derive/impls.h"

#include <utility>

#include "derive/options.h"
#include "syntax/derive_input.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

TokenStream trait_crate_path(const Model& model) {
  if (!model.options.crate_path.empty()) return model.options.crate_path;
  TokenStream path;
  path.push_ident("shadecast", tokens::Span::call_site());
  return path;
}

TokenStream trait_path(const Model& model) {
  TokenStream path = trait_crate_path(model);
  // Joint spacing on the first colon makes the pair read as one `::`.
  path.push_punct(':', Spacing::Joint, tokens::Span::call_site());
  path.push_punct(':', Spacing::Alone, tokens::Span::call_site());
  path.push_ident("ShadeCast", tokens::Span::call_site());
  return path;
}

Node declared_param(const GenericParam& param) {
  Node declared = Node::of_kind(param.node->kind);
  declared.children.reserve(param.node->children.size());
  bool type_param = param.is(NodeKind::TypeParam);
  for (const Node& c : param.node->children) {
    // A type parameter stops at `:` because its bounds are added back below, so `T: Clone = u8`
    // copies just `T` here; a const parameter keeps its `:` and type and stops at `=`.
    if (c.is_punct('=') || (type_param && c.is_punct(':'))) break;
    if (!c.is(NodeKind::Attribute) || !is_helper_attribute(c)) declared.children.push_back(c);
  }
  if (!type_param) return declared;
  append_bounds(declared, stated_bounds(syntax::bounds_of(*param.node),
                                        param.replacement ? StatedBounds::OfBorrowingParameter
                                                          : StatedBounds::AsWritten));
  return declared;
}

}  // namespace shadecast::derive
