#include "derive/lib.h"

#include <cstddef>
#include <string>
#include <utility>

#include "derive/visitor.h"
#include "quote/quote.h"
#include "structure/structure.h"
#include "syntax/derive_input.h"
#include "syntax/fold.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace shadecast::derive {

using quote::Splice;
using syntax::Node;
using syntax::NodeKind;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

// ---- Errors ------------------------------------------------------------------------------------

Error Error::at(Span span, std::string message) { return Error{std::move(message), span, span}; }

Error Error::over(const Node& node, std::string message) {
  const TokenTree* first = node.first_token();
  const TokenTree* last = node.last_token();
  if (!first) return at(Span::call_site(), std::move(message));
  return Error{std::move(message), first->span, last->span};
}

// Every token resolves names as the call site does, and is located where the error points. A
// leading `::` names the extern prelude, where `core` is, in code of edition 2018 and later; with
// the user's own spans, in an edition 2015 crate, it would be a path from the crate root, which
// has no `core`. The call site has the derive crate's edition, so `::core` resolves in every
// edition, `no_std` crates included. (The compiler then adds its note that the error comes from
// the derive.) All tokens share the one resolution, so that the compiler still joins `start` and
// `end` into one range.
void Error::append_compile_error(TokenStream& out) const {
  Span head = Span::call_site_located_at(start);
  Span tail = Span::call_site_located_at(end);
  out.push_back(TokenTree::punct(':', Spacing::Joint, head));
  out.push_back(TokenTree::punct(':', Spacing::Alone, head));
  out.push_back(TokenTree::ident("core", head));
  out.push_back(TokenTree::punct(':', Spacing::Joint, head));
  out.push_back(TokenTree::punct(':', Spacing::Alone, head));
  out.push_back(TokenTree::ident("compile_error", head));
  out.push_back(TokenTree::punct('!', Spacing::Alone, head));
  TokenStream message_literal;
  message_literal.push_back(tokens::string_literal(message, tail));
  out.push_back(TokenTree::group(Delimiter::Brace, std::move(message_literal), tail));
}

TokenStream Error::to_compile_error() const {
  TokenStream out;
  append_compile_error(out);
  return out;
}

// ---- The helper attribute ----------------------------------------------------------------------

bool has_attr(const std::vector<const Node*>& attributes, std::string_view name) {
  for (const Node* attribute : attributes) {
    const TokenTree* list = syntax::attribute_list(*attribute);
    if (!list || list->stream.size() != 1) continue;
    const TokenTree& option = list->stream[0];
    if (tokens::is_name(option) && !option.raw && option.text == name) return true;
  }
  return false;
}

// `A, B, C` with an optional trailing comma: adds the names to `names`, or says it is malformed.
static bool read_identifier_list(const TokenStream& list, IdentMap& names) {
  std::size_t i = 0;
  while (i < list.size()) {
    if (!tokens::is_name(list[i])) return false;
    names.insert(list[i]);
    ++i;
    if (i == list.size()) break;
    if (!list[i].is_punct(',')) return false;
    ++i;
  }
  return true;
}

MayBorrowSet get_may_borrow_attr(const std::vector<const Node*>& attributes) {
  MayBorrowSet set;
  for (const Node* attribute : attributes) {
    // Only `#[x(may_borrow(...))]`: the one nested list `may_borrow` followed by its group and
    // nothing else. Every other shape is not ours to judge.
    const TokenTree* arguments = syntax::attribute_list(*attribute);
    if (!arguments || arguments->stream.size() != 2) continue;
    const TokenTree& option = arguments->stream[0];
    const TokenTree& list = arguments->stream[1];
    if (!option.is_ident("may_borrow") || !list.is_group() || list.delimiter == Delimiter::None) {
      continue;
    }
    if (!read_identifier_list(list.stream, set.names)) {
      set.error_span = attribute->span();
      return set;
    }
  }
  return set;
}

// ---- Lifetime and type substitution ------------------------------------------------------------

Node custom_lt(std::string_view text) {
  Node lifetime = Node::of_kind(NodeKind::Lifetime);
  lifetime.children.push_back(Node::leaf(TokenTree::punct('\'', Spacing::Joint)));
  lifetime.children.push_back(Node::leaf(TokenTree::ident(text.substr(1))));
  return lifetime;
}

Node replace_lifetime(const Node& type, Node lifetime) {
  class ReplaceLifetime : public syntax::Fold {
   public:
    explicit ReplaceLifetime(Node lifetime) : lifetime_(std::move(lifetime)) {}
    Node fold_lifetime(const Node&) override { return lifetime_; }

   private:
    Node lifetime_;
  };
  return ReplaceLifetime(std::move(lifetime)).fold(type);
}

// The type path made of the replacement name, when `type_path` is a bare identifier naming a
// borrowing type parameter.
static std::optional<Node> replacement_type_path(const Node& type_path,
                                                 const IdentMap& may_borrow) {
  const TokenTree* name = syntax::bare_identifier(type_path);
  const IdentMap::Entry* entry = name ? may_borrow.find(name->text) : nullptr;
  if (!entry || !entry->value) return std::nullopt;
  return syntax::type_path_of(*entry->value);
}

Node replace_lifetime_and_type(const Node& type, Node lifetime, const IdentMap& may_borrow) {
  class ReplaceLifetimeAndTy : public syntax::Fold {
   public:
    ReplaceLifetimeAndTy(const IdentMap& may_borrow, Node lifetime)
        : may_borrow_(may_borrow), lifetime_(std::move(lifetime)) {}
    Node fold_lifetime(const Node&) override { return lifetime_; }
    Node fold_type_path(const Node& type_path) override {
      std::optional<Node> replaced = replacement_type_path(type_path, may_borrow_);
      return replaced ? std::move(*replaced) : walk(type_path);
    }

   private:
    const IdentMap& may_borrow_;
    Node lifetime_;
  };
  return ReplaceLifetimeAndTy(may_borrow, std::move(lifetime)).fold(type);
}

// ---- The generator -----------------------------------------------------------------------------

namespace {

// One generic parameter of the type, read once: both impl shapes take everything they write
// about the parameters (the may-borrow map, the declared parameters and their bounds, the type
// arguments of source and result) from these records.
struct GenericParam {
  const Node* node;       // the LifetimeParam, TypeParam or ConstParam as written
  const TokenTree* name;  // `a` of `'a`, `T`, `N`
  // For a borrowing type parameter, the parameter that takes its place in the source type:
  // `SCParamC` and its name, with the span of its name.
  std::optional<TokenTree> replacement;

  bool is(NodeKind kind) const { return node->is(kind); }
};

struct Generics {
  // In declaration order.
  std::vector<GenericParam> params;
  // The name of the type's own lifetime parameter, when it declares exactly one.
  const TokenTree* lifetime = nullptr;
  std::size_t lifetime_count = 0;
  // The `<` of the generic parameter list.
  Span open_span;
};

bool is_helper_attribute(const Node& attribute) {
  const TokenTree* name = syntax::bare_identifier(syntax::attribute_path(attribute));
  return name && name->is_ident("shadecast");
}

// A type parameter is borrowing when it carries the bare option `may_borrow`, or when the
// type's `may_borrow(...)` lists it.
bool is_borrowing(const Node& type_param, const IdentMap& listed) {
  return has_attr(syntax::attributes(type_param), "may_borrow") ||
         listed.contains(syntax::name_of(type_param).text);
}

Generics read_generics(const Node& input, const IdentMap& listed) {
  Generics generics;
  const Node* list = syntax::generics_of(input);
  if (!list) return generics;
  generics.open_span = list->span();
  std::vector<const Node*> params = syntax::generic_params(*list);
  generics.params.reserve(params.size());
  for (const Node* param : params) {
    if (param->is(NodeKind::LifetimeParam)) {
      ++generics.lifetime_count;
      generics.lifetime = &syntax::lifetime_ident(*param->child(NodeKind::Lifetime));
      generics.params.push_back({param, generics.lifetime, std::nullopt});
      continue;
    }
    const TokenTree& name = syntax::name_of(*param);
    GenericParam& record = generics.params.emplace_back(GenericParam{param, &name, std::nullopt});
    if (param->is(NodeKind::TypeParam) && is_borrowing(*param, listed)) {
      record.replacement = TokenTree::ident("SCParamC" + name.text, name.span);
    }
  }
  if (generics.lifetime_count != 1) generics.lifetime = nullptr;
  return generics;
}

// The may-borrow map: every type parameter's name, with its replacement name when it borrows.
IdentMap make_may_borrow_map(const Generics& generics) {
  IdentMap map;
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::TypeParam)) map.insert(*param.name, param.replacement);
  }
  return map;
}

// The type's arguments, lifetimes left out: the parameters' names, or in the source type
// (`source`) each borrowing parameter's replacement.
std::vector<TokenTree> type_arguments(const Generics& generics, bool source) {
  std::vector<TokenTree> args;
  args.reserve(generics.params.size());
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    args.push_back(source && param.replacement ? *param.replacement : *param.name);
  }
  return args;
}

// `?Sized`, also written in parentheses.
bool is_maybe_sized(const Node& bound) {
  const Node* trait_bound = &bound;
  while (trait_bound->is(NodeKind::TraitBound) && !trait_bound->children.empty() &&
         trait_bound->children.front().is(NodeKind::Delimited)) {
    const Node& inner = trait_bound->children.front();
    if (inner.children.size() != 1) return false;
    trait_bound = &inner.children.front();
  }
  if (!trait_bound->is(NodeKind::TraitBound)) return false;
  bool maybe = false;
  for (const Node& c : trait_bound->children) {
    if (c.is_punct('?')) maybe = true;
    if (c.is(NodeKind::Path)) {
      const TokenTree* name = syntax::bare_identifier(c);
      return maybe && name && name->is_ident("Sized");
    }
  }
  return false;
}

// The bounds a borrowing parameter keeps: all but `?Sized`, taken from the end, so their order
// ends up reversed.
Node borrowing_param_bounds(const Node& param) {
  std::vector<const Node*> bounds = syntax::bounds_of(param);
  std::vector<Node> kept;
  for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
    if (!is_maybe_sized(**it)) kept.push_back(**it);
  }
  return syntax::with_bounds(param, std::move(kept));
}

// A type or const parameter as the impl declares it: without its default and without the
// helper attribute (which the compiler accepts only inside the deriving item), every other
// attribute kept; a borrowing parameter with the bounds it keeps.
Node declared_param(const GenericParam& param) {
  Node declared = syntax::without_default(*param.node);
  std::erase_if(declared.children,
                [](const Node& c) { return c.is(NodeKind::Attribute) && is_helper_attribute(c); });
  if (param.replacement) declared = borrowing_param_bounds(declared);
  return declared;
}

// Rewrites the generic names in bounds: the type's lifetime becomes `lifetime`, and, when
// `renamed` is given, borrowing parameters become their replacement names.
class RenameGenerics : public syntax::Fold {
 public:
  RenameGenerics(const TokenTree* type_lifetime, Node lifetime, const IdentMap* renamed)
      : type_lifetime_(type_lifetime), lifetime_(std::move(lifetime)), renamed_(renamed) {}

  Node fold_lifetime(const Node& lifetime) override {
    if (type_lifetime_ && syntax::lifetime_ident(lifetime).text == type_lifetime_->text) {
      return lifetime_;
    }
    return walk(lifetime);
  }
  Node fold_type_path(const Node& type_path) override {
    std::optional<Node> replaced =
        renamed_ ? replacement_type_path(type_path, *renamed_) : std::nullopt;
    return replaced ? std::move(*replaced) : walk(type_path);
  }

 private:
  const TokenTree* type_lifetime_;
  Node lifetime_;
  const IdentMap* renamed_;
};

// The copy/clone impl: the source is the type itself, copied whole, or cloned when any field
// carries `clone`.
TokenStream copy_clone_impl(const Node& input, const Generics& generics,
                            const structure::Structure& structure) {
  bool clone = false;
  for (const structure::VariantInfo& variant : structure.variants) {
    for (const structure::Binding& binding : variant.bindings) {
      if (has_attr(syntax::attributes(*binding.field), "clone")) clone = true;
    }
  }
  TokenTree flavour = TokenTree::ident(clone ? "Clone" : "Copy");
  quote::Template bound("#param: #flavour + 'static");
  std::vector<Node> params;
  std::vector<TokenStream> bounds;
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    params.push_back(declared_param(param));
    if (!param.is(NodeKind::TypeParam)) continue;
    bounds.push_back(
        bound.expand({Splice::tree("param", *param.name), Splice::tree("flavour", flavour)}));
  }
  TokenStream body = clone ? quote::quote("this.clone()", {}) : quote::quote("*this", {});
  return quote::quote(
      "impl<'sc, #(#params),*> shadecast::ShadeCast<'sc, #name<#(#args),*>> for #name<#(#args),*>"
      "where #(#bounds),* {"
      "    fn shade_cast(this: &'sc Self) -> Self { #body }"
      "}",
      {Splice::nodes("params", params), Splice::tree("name", syntax::name_of(input)),
       Splice::trees("args", type_arguments(generics, false)), Splice::list("bounds", bounds),
       Splice::tokens("body", body)});
}

// Converts the fields of the borrowing impl, collecting the where-clause predicates the
// conversions need.
class FieldConversion : public structure::ArmBody, public structure::FieldExpression {
 public:
  FieldConversion(const IdentMap& may_borrow, structure::Builder& builder,
                  std::vector<TokenStream>& predicates)
      : may_borrow_(may_borrow), builder_(builder), predicates_(predicates) {}

  // The variant callback: the variant rebuilt from its converted fields.
  TokenStream body(const structure::VariantInfo& variant) override {
    return builder_.construct(variant, *this);
  }

  // The field conversion: clone, copy, or a call of the field type's own impl.
  TokenStream expression(const structure::Binding& field) override {
    const TokenTree& binding = field.ident;
    if (has_attr(syntax::attributes(*field.field), "clone")) {
      return quote::lexed_once(clone_form_, "#binding.clone()")
          .expand({Splice::tree("binding", binding)});
    }
    const Node& declared = syntax::field_type(*field.field);
    TypeParameterUse use = check_type_for_parameters(declared, may_borrow_);
    if (!use.mentions_type_param && !use.mentions_borrow) {
      return quote::lexed_once(copy_form_, "*#binding").expand({Splice::tree("binding", binding)});
    }
    Node result_type = replace_lifetime(declared, custom_lt("'sc"));
    Node source_type = replace_lifetime_and_type(declared, custom_lt("'sc_inner"), may_borrow_);
    if (use.mentions_type_param) {
      predicates_.push_back(
          quote::lexed_once(predicate_, "#result: shadecast::ShadeCast<'sc, #source>")
              .expand({Splice::node("result", result_type),
                       Splice::node("source", use.mentions_borrow ? source_type : result_type)}));
    }
    // `>>` closes the trait's arguments and the qualified path; `::` after it is an operator of
    // its own, hence the blank.
    return quote::lexed_once(
               call_form_, "<#result as shadecast::ShadeCast<'sc, #source>> ::shade_cast(#binding)")
        .expand({Splice::node("result", result_type), Splice::node("source", source_type),
                 Splice::tree("binding", binding)});
  }

 private:
  const IdentMap& may_borrow_;
  structure::Builder& builder_;
  std::vector<TokenStream>& predicates_;
  // Each lexed when a field first needs it.
  std::optional<quote::Template> clone_form_;
  std::optional<quote::Template> copy_form_;
  std::optional<quote::Template> call_form_;
  std::optional<quote::Template> predicate_;
};

// The borrowing impl: from `&'sc Type<'sc_inner, replacement parameters>` to `Type<'sc, ...>`.
TokenStream borrowing_impl(const Node& input, const Generics& generics,
                           const structure::Structure& structure, const IdentMap& may_borrow) {
  std::vector<TokenStream> predicates;
  structure::Builder builder;
  FieldConversion conversion(may_borrow, builder, predicates);
  TokenStream arms = builder.each_variant_arm(structure, conversion);

  TokenStream result_lifetime, source_lifetime;
  if (generics.lifetime_count == 1) {
    result_lifetime = quote::quote("'sc,", {});
    source_lifetime = quote::quote("'sc_inner,", {});
  }

  // The type's own parameters see its lifetime as `'sc`; each replacement parameter follows
  // them with the bounds of the parameter it replaces, in terms of the source type, and adds its
  // predicate after those of the fields.
  std::vector<Node> params;
  params.reserve(generics.params.size());
  std::vector<Node> replacement_params;
  // Lexed only when a parameter borrows.
  std::optional<quote::Template> replacement_bound;
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    Node declared = declared_param(param);
    params.push_back(RenameGenerics(generics.lifetime, custom_lt("'sc"), nullptr).fold(declared));
    if (!param.replacement) continue;
    const quote::Template& bound = quote::lexed_once(
        replacement_bound, "#replacement: shadecast::ShadeCast<'sc_inner, #param>");
    predicates.push_back(bound.expand(
        {Splice::tree("replacement", *param.replacement), Splice::tree("param", *param.name)}));
    std::vector<Node> bounds;
    RenameGenerics to_source(generics.lifetime, custom_lt("'sc_inner"), &may_borrow);
    for (const Node* declared_bound : syntax::bounds_of(declared)) {
      bounds.push_back(to_source.fold(*declared_bound));
    }
    replacement_params.push_back(
        syntax::with_bounds(syntax::type_param_of(*param.replacement), std::move(bounds)));
  }
  for (Node& replacement : replacement_params) params.push_back(std::move(replacement));

  std::vector<TokenTree> source_args = type_arguments(generics, true);
  return quote::quote(
      "impl<'sc, 'sc_inner, #(#params),*>"
      "    shadecast::ShadeCast<'sc, #name<#source_lifetime #(#source_args),*>>"
      "    for #name<#result_lifetime #(#args),*>"
      "where #(#predicates,)* {"
      "    fn shade_cast(this: &'sc #name<#source_lifetime #(#source_args),*>) -> Self {"
      "        match *this { #arms }"
      "    }"
      "}",
      {Splice::nodes("params", params), Splice::tree("name", syntax::name_of(input)),
       Splice::tokens("source_lifetime", source_lifetime),
       Splice::trees("source_args", source_args),
       Splice::tokens("result_lifetime", result_lifetime),
       Splice::trees("args", type_arguments(generics, false)),
       Splice::list("predicates", predicates), Splice::tokens("arms", arms)});
}

std::string debug_string(std::string_view message) {
  return tokens::string_literal(message).text.str();
}

}  // namespace

Expansion sc_derive_impl(const Node& input) {
  Expansion expansion;
  structure::StructureResult structure = structure::make_structure(input);
  if (structure.error) {
    expansion.abort_message =
        "failed to create the variant structure: Error(" + debug_string(*structure.error) + ")";
    return expansion;
  }

  MayBorrowSet listed = get_may_borrow_attr(syntax::attributes(input));
  if (listed.error_span) {
    expansion.tokens =
        Error::at(*listed.error_span, std::string(kMayBorrowMessage)).to_compile_error();
    return expansion;
  }
  Generics generics = read_generics(input, listed.names);
  IdentMap may_borrow = make_may_borrow_map(generics);

  if (generics.lifetime_count == 0 && !may_borrow.any_value()) {
    expansion.tokens = copy_clone_impl(input, generics, structure.structure);
  } else if (generics.lifetime_count > 1) {
    expansion.tokens =
        Error::at(generics.open_span, std::string(kMultipleLifetimesMessage)).to_compile_error();
  } else {
    expansion.tokens = borrowing_impl(input, generics, structure.structure, may_borrow);
  }
  return expansion;
}

Expansion sc_derive(const TokenStream& input) {
  syntax::Parsed parsed = syntax::parse_derive_input(input);
  if (parsed.error) {
    Expansion expansion;
    expansion.tokens = Error::at(parsed.error->span, parsed.error->message).to_compile_error();
    return expansion;
  }
  return sc_derive_impl(parsed.node);
}

}  // namespace shadecast::derive
