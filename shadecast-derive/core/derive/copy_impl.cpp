#include <utility>

#include "derive/impls.h"
#include "derive/renaming.h"
#include "quote/quote.h"
#include "syntax/derive_input.h"

namespace shadecast::derive {

using quote::Splice;
using syntax::Node;
using syntax::NodeKind;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// `::core::marker::Copy`, `::core::clone::Clone`: by their full paths, so that a user's own item
// of the same name in scope, or a crate without the prelude, changes nothing.
TokenStream std_trait_path(bool clone) {
  static const quote::Template kCopy("::core::marker::Copy");
  static const quote::Template kClone("::core::clone::Clone");
  return (clone ? kClone : kCopy).expand({});
}

}  // namespace

TokenStream copy_impl(const Model& model, ImplTrace* trace) {
  bool clone = model.shape == ImplRule::CloneImpl;
  std::vector<Node> params;
  params.reserve(model.params.size());
  WhereClause where;
  if (!model.params.empty()) {
    std::vector<Node> bounds;
    bounds.push_back(trait_bound(std_trait_path(clone), {}));
    where.add(type_predicate(syntax::type_path_of(TokenTree::ident("Self")), std::move(bounds)),
              {ImplRule::SelfBound});
  }
  for (const GenericParam& param : model.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    params.push_back(declared_param(param));
    // The `bound` option's predicates stand in place of the generated bounds.
    if (!param.is(NodeKind::TypeParam) || model.options.has_bound) continue;
    std::vector<Node> bounds;
    bounds.push_back(lifetime_bound(custom_lt("'static")));
    where.add(type_predicate(syntax::type_path_of(*param.name), std::move(bounds)),
              {ImplRule::StaticParameter});
  }
  for (const Node& predicate : model.options.bound) where.add(predicate, {ImplRule::BoundOption});
  for (const Node& predicate : model.carried) where.add(predicate, {ImplRule::CarriedPredicate});

  TokenStream krate = trait_crate_path(model);
  // The body: cloned; or copied through `CopiedWhole` at the type's name, where a type that is
  // not `Copy` is told how to make it so; or, as for a copied field, `*this` when the `crate`
  // option may name only a re-export of the trait.
  static const quote::Template kClone("::core::clone::Clone::clone(this)");
  static const quote::Template kCopy(
      "<#self_type as #krate::__private::CopiedWhole> ::copied(this)");
  static const quote::Template kMove("*this");
  TokenTree self_type =
      TokenTree::ident("Self", tokens::Span::call_site_located_at(model.name->span));
  TokenStream body =
      (clone                              ? kClone
       : model.options.crate_path.empty() ? kCopy
                                          : kMove)
          .expand({Splice::tree("self_type", self_type), Splice::tokens("krate", krate)});
  static const quote::Template kImpl(
      "#[automatically_derived]"
      "impl<'sc, #(#params),*> #krate::ShadeCast<'sc, #name<#(#args),*>> for #name<#(#args),*>"
      "where #(#predicates),* {"
      "    fn shade_cast(this: &'sc Self) -> Self { #body }"
      "}");
  TokenStream out =
      kImpl.expand({Splice::nodes("params", params), Splice::tokens("krate", krate),
                    Splice::tree("name", *model.name), Splice::trees("args", model.arguments),
                    Splice::nodes("predicates", where.predicates()), Splice::tokens("body", body)});
  if (trace) trace->where = std::move(where);
  return out;
}

}  // namespace shadecast::derive
