#include "derive/impls.h"

#include <utility>

#include "derive/renaming.h"
#include "quote/quote.h"
#include "syntax/derive_input.h"

namespace shadecast::derive {

using quote::Splice;
using syntax::Node;
using syntax::NodeKind;
using tokens::TokenStream;
using tokens::TokenTree;

TokenStream copy_impl(const Model& model, ImplTrace* trace) {
  bool clone = model.shape == ImplRule::CloneImpl;
  TokenStream flavour;
  flavour.push_ident(clone ? "Clone" : "Copy", tokens::Span::call_site());
  std::vector<Node> params;
  params.reserve(model.params.size());
  WhereClause where;
  for (const GenericParam& param : model.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    params.push_back(declared_param(param));
    // The `bound` option's predicates stand in place of the generated bounds.
    if (!param.is(NodeKind::TypeParam) || model.options.has_bound) continue;
    std::vector<Node> bounds;
    bounds.push_back(trait_bound(flavour, {}));
    bounds.push_back(lifetime_bound(custom_lt("'static")));
    where.add(type_predicate(syntax::type_path_of(*param.name), std::move(bounds)),
              {ImplRule::CopyBound});
  }
  for (const Node& predicate : model.options.bound) where.add(predicate, {ImplRule::BoundOption});
  for (const Node& predicate : model.carried) where.add(predicate, {ImplRule::CarriedPredicate});

  static const quote::Template kCopy(
      "impl<'sc, #(#params),*> #krate::ShadeCast<'sc, #name<#(#args),*>> for #name<#(#args),*>"
      "where #(#predicates),* {"
      "    fn shade_cast(this: &'sc Self) -> Self { *this }"
      "}");
  static const quote::Template kClone(
      "impl<'sc, #(#params),*> #krate::ShadeCast<'sc, #name<#(#args),*>> for #name<#(#args),*>"
      "where #(#predicates),* {"
      "    fn shade_cast(this: &'sc Self) -> Self { this.clone() }"
      "}");
  TokenStream krate = trait_crate_path(model);
  TokenStream out = (clone ? kClone : kCopy)
                        .expand({Splice::nodes("params", params), Splice::tokens("krate", krate),
                                 Splice::tree("name", *model.name),
                                 Splice::trees("args", model.arguments),
                                 Splice::nodes("predicates", where.predicates())});
  if (trace) trace->where = std::move(where);
  return out;
}

}  // namespace shadecast::derive
