#include "derive/model.h"

#include <string>
#include <utility>

#include "derive/predicates.h"
#include "derive/visitor.h"
#include "syntax/derive_input.h"
#include "tokens/lexer.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;
using tokens::Spacing;
using tokens::TokenTree;

namespace {

// Whether one of `bounds` is a trait bound that names the type's lifetime (`Lookup<'a>`).
// Outlives bounds (`T: 'a`) do not count.
bool names_type_lifetime(const std::vector<const Node*>& bounds, const TokenTree& lifetime) {
  for (const Node* bound : bounds) {
    if (bound->is(NodeKind::TraitBound) && names_lifetime(*bound, lifetime.text)) return true;
  }
  return false;
}

// The rule by which a type parameter borrows, or `PlainParameter`.
ImplRule role_of(const GenericParam& param, const Model& model,
                 const std::vector<const Node*>& where_predicates, Diagnostics& diagnostics) {
  Options options = read_options(*param.node, OptionPlace::TypeParam, diagnostics);
  if (options.has(OptionId::MayBorrow)) return ImplRule::MayBorrowOption;
  if (model.options.may_borrow_list.contains(param.name->text)) return ImplRule::MayBorrowListed;
  // "The type's lifetime" is each of them when they are merged.
  for (const TokenTree* lifetime : model.lifetimes) {
    if (names_type_lifetime(syntax::bounds_of(*param.node), *lifetime)) {
      return ImplRule::BoundByTypeLifetime;
    }
    for (const Node* predicate : where_predicates) {
      const TokenTree* subject = predicate_subject(*predicate);
      if (subject && subject->text == param.name->text &&
          names_type_lifetime(predicate_bounds(*predicate), *lifetime)) {
        return ImplRule::BoundByTypeLifetime;
      }
    }
  }
  return ImplRule::PlainParameter;
}

void read_generics(const Node& input, Model& model, Diagnostics& diagnostics) {
  std::vector<const Node*> where_predicates;
  const Node* clause = input.child(NodeKind::WhereClause);
  if (clause) where_predicates = clause->children_of(NodeKind::TypePredicate);
  const Node* list = syntax::generics_of(input);
  if (!list) return;
  std::vector<const Node*> params = syntax::generic_params(*list);
  model.params.reserve(params.size());
  model.arguments.reserve(params.size());
  for (const Node* param : params) {
    if (param->is(NodeKind::LifetimeParam)) {
      model.lifetimes.push_back(&syntax::lifetime_ident(*param->child(NodeKind::Lifetime)));
      model.params.push_back({param, model.lifetimes.back(), std::nullopt, std::nullopt});
    } else {
      model.params.push_back({param, &syntax::name_of(*param), std::nullopt, std::nullopt});
      model.arguments.push_back(*model.params.back().name);
    }
  }
  if (model.lifetimes.size() > 1 && !model.options.has(OptionId::MergeLifetimes)) {
    diagnostics.error_at(list->span(), MessageId::MultipleLifetimes);
    return;
  }
  if (model.merges_lifetimes() && clause) {
    model.lifetime_predicates = clause->children_of(NodeKind::LifetimePredicate);
  }
  model.source_arguments = model.arguments;
  std::size_t argument = 0;
  for (GenericParam& param : model.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    if (param.is(NodeKind::TypeParam)) {
      param.role = role_of(param, model, where_predicates, diagnostics);
      if (*param.role != ImplRule::PlainParameter) {
        param.replacement = TokenTree::ident("SCParamC" + param.name->text, param.name->span);
        model.source_arguments[argument] = *param.replacement;
      }
      model.may_borrow.insert(*param.name, param.replacement);
    }
    ++argument;
  }
  // "The where clause is carried": a predicate on a type with its trait bounds only, printed
  // from its parts; nothing when it has no trait bound. The types that compiled without the
  // where clause keep their output.
  for (const Node* predicate : where_predicates) {
    const TokenTree* subject = predicate_subject(*predicate);
    const IdentMap::Entry* entry = subject ? model.may_borrow.find(subject->text) : nullptr;
    bool borrowing = entry && entry->value;
    std::vector<Node> bounds =
        stated_bounds(predicate_bounds(*predicate), StatedBounds::TraitBoundsOnly, !borrowing);
    if (bounds.empty()) continue;
    Node carried = Node::of_kind(NodeKind::TypePredicate);
    for (const Node& child : predicate->children) {
      if (child.is_punct(':')) break;
      carried.children.push_back(child);
    }
    append_bounds(carried, std::move(bounds));
    model.carried.push_back(std::move(carried));
  }
}

// The impl declares names of its own beside the type's: the lifetimes `'sc` and `'sc_inner`
// (with `merge_lifetimes`, `'sc_inner_<name>` and `'sc_any_<name>` for each of the type's
// lifetimes) and a replacement parameter for each borrowing parameter. A name of the user's that
// the output would hold beside one of them is refused here, at that name, since the compiler would
// report the clash at the derive: a parameter named like a replacement (`SCParamCT` beside a
// borrowing `T`), or a `for<'sc>` binder in a bound or where-clause predicate that the impl prints.
// (Field types are checked by their rules.)
void refuse_generated_names(const Model& model, Diagnostics& diagnostics) {
  for (const GenericParam& borrowing : model.params) {
    if (!borrowing.replacement) continue;
    for (const GenericParam& param : model.params) {
      if (!param.is(NodeKind::LifetimeParam) && param.name->text == borrowing.replacement->text) {
        diagnostics.error_at(param.name->span, MessageId::GeneratedParameterName,
                             {param.name->text.view(), written_name(*borrowing.name)});
        return;
      }
    }
  }
  IdentMap none;
  auto refuse_binder = [&](const Node& node) {
    const Node* lifetime = check_type_for_parameters(node, none, nullptr, model.merged_lifetimes())
                               .binder_named_like_ours;
    if (lifetime) {
      diagnostics.error_over(*lifetime, MessageId::GeneratedLifetimeInBinder,
                             {syntax::lifetime_ident(*lifetime).text.view()});
    }
    return lifetime != nullptr;
  };
  any_stated_bound(model, refuse_binder);
}

// A type of the user's that a replacement parameter would hide: the impl declares `SCParamCT`
// for a borrowing `T`, and inside the impl a bare `SCParamCT` then names the parameter, not the
// type (the compiler reports it at the derive, E0574 or E0109). Refused at that name: the type
// deriving under such a name, or a bare path of it in a bound, the where clause or a field.
void refuse_types_named_like_replacements(const Model& model, Diagnostics& diagnostics) {
  auto replaced = [&](const TokenTree& name) -> const GenericParam* {
    for (const GenericParam& param : model.params) {
      if (param.replacement && param.replacement->text == name.text) return &param;
    }
    return nullptr;
  };
  if (const GenericParam* param = replaced(*model.name)) {
    diagnostics.error_at(model.name->span, MessageId::GeneratedNameIsTheType,
                         {model.name->text.view(), written_name(*param->name)});
    return;
  }
  auto refuse_in = [&](auto& self, const Node& node) -> bool {
    if (node.is(NodeKind::TypePath)) {
      const TokenTree* name = syntax::bare_identifier(node);
      if (const GenericParam* param = name ? replaced(*name) : nullptr) {
        diagnostics.error_over(node, MessageId::GeneratedNameInUse,
                               {name->text.view(), written_name(*param->name)});
        return true;
      }
    }
    for (const Node& child : node.children) {
      if (self(self, child)) return true;
    }
    return false;
  };
  if (any_stated_bound(model, [&](const Node& bound) { return refuse_in(refuse_in, bound); })) {
    return;
  }
  for (const structure::VariantInfo& variant : model.structure.variants) {
    for (const structure::Binding& binding : variant.bindings) {
      if (refuse_in(refuse_in, syntax::field_type(*binding.field))) return;
    }
  }
}

// A deprecated type or variant: the borrowing impl's arms name its constructor in patterns and
// results, which the compiler reports as uses of a deprecated item in the user's crate.
bool names_deprecated_item(const Node& input, const structure::Structure& structure) {
  if (syntax::has_attribute_named(input, "deprecated")) return true;
  for (const structure::VariantInfo& variant : structure.variants) {
    if (syntax::has_attribute_named(*variant.declaration, "deprecated")) return true;
  }
  return false;
}

std::string debug_string(std::string_view message) {
  return tokens::string_literal(message).text.str();
}

}  // namespace

std::string field_label(const FieldModel& field) {
  const TokenTree* name = syntax::field_name(*field.binding->field);
  std::string label = name ? name->text.str() : std::to_string(field.binding->position);
  if (!field.variant->prefix) return label;
  return field.variant->name->text.str() + "::" + label;
}

const Node& Model::the_type() const {
  if (the_type_) return *the_type_;
  Node args = Node::of_kind(NodeKind::GenericArgs);
  args.children.reserve(2 * params.size() + 1);
  args.children.push_back(Node::leaf(TokenTree::punct('<', Spacing::Alone)));
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) args.children.push_back(Node::leaf(TokenTree::punct(',', Spacing::Alone)));
    const GenericParam& param = params[i];
    args.children.push_back(param.is(NodeKind::LifetimeParam)
                                ? *param.node->child(NodeKind::Lifetime)
                                : syntax::type_path_of(*param.name));
  }
  args.children.push_back(Node::leaf(TokenTree::punct('>', Spacing::Alone)));
  Node segment = Node::of_kind(NodeKind::PathSegment);
  segment.children.push_back(Node::leaf(*name));
  segment.children.push_back(std::move(args));
  Node path = Node::of_kind(NodeKind::Path);
  path.children.push_back(std::move(segment));
  Node type = Node::of_kind(NodeKind::TypePath);
  type.children.push_back(std::move(path));
  the_type_ = std::move(type);
  return *the_type_;
}

Model read_model(const Node& input, Diagnostics& diagnostics) {
  Model model;
  model.input = &input;
  model.name = &syntax::name_of(input);
  structure::StructureResult structure = structure::make_structure(input);
  if (structure.error) {
    diagnostics.abort(MessageId::NoVariantStructure, {debug_string(*structure.error)});
    return model;
  }
  model.structure = std::move(structure.structure);
  model.options = read_options(input, OptionPlace::Type, diagnostics);
  if (diagnostics.ended()) return model;
  read_generics(input, model, diagnostics);
  if (diagnostics.ended()) return model;
  refuse_generated_names(model, diagnostics);
  if (diagnostics.ended()) return model;
  refuse_types_named_like_replacements(model, diagnostics);
  if (diagnostics.ended()) return model;

  bool borrowing = !model.lifetimes.empty() || model.may_borrow.any_value();
  model.fields.reserve(model.structure.variants.size());
  bool any_clone = false;
  for (const structure::VariantInfo& variant : model.structure.variants) {
    std::vector<FieldModel>& fields = model.fields.emplace_back();
    fields.reserve(variant.bindings.size());
    for (const structure::Binding& binding : variant.bindings) {
      bool clone =
          read_options(*binding.field, OptionPlace::Field, diagnostics).has(OptionId::Clone);
      any_clone = any_clone || clone;
      fields.push_back({&binding, &syntax::field_type(*binding.field), clone, &variant});
    }
  }
  any_clone = any_clone || model.options.has(OptionId::CloneWhole);
  if (borrowing && model.options.has(OptionId::CloneWhole)) {
    diagnostics.warn_at(model.options.at(OptionId::CloneWhole),
                        MessageId::CloneWholeOfABorrowingType);
  }
  model.shape = model.merges_lifetimes() ? ImplRule::MergeLifetimes
                : borrowing              ? ImplRule::BorrowingImpl
                : any_clone              ? ImplRule::CloneImpl
                                         : ImplRule::CopyImpl;
  model.deprecated = borrowing && names_deprecated_item(input, model.structure);
  return model;
}

}  // namespace shadecast::derive
