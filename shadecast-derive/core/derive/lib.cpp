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

// The parts of a message, one after another.
static std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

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

// ---- The type's own options: `bound` and `crate` -----------------------------------------------

namespace {

// Whether `segment` can follow `previous` in a path (`previous` null for the first segment, which
// `leading_colons` may precede): a name anywhere; `crate`, `self` and `super` first, and `super`
// after `self` or `super` (`super::super::shadecast`), as the compiler reads paths.
bool is_segment_at(const TokenTree& segment, const TokenTree* previous, bool leading_colons) {
  if (tokens::is_name(segment)) return true;
  if (!tokens::is_path_segment(segment) || leading_colons || segment.is_ident("Self")) {
    return false;
  }
  if (!previous) return true;
  return segment.is_ident("super") && (previous->is_ident("self") || previous->is_ident("super"));
}

// `a::b`, `::a::b`, `crate::a`: segments joined by `::`, with an optional leading `::`.
bool is_simple_path(const TokenStream& tokens) {
  std::size_t i = 0;
  bool expect_ident = false;
  const TokenTree* previous = nullptr;
  bool leading_colons = !tokens.empty() && tokens[0].is_punct(':');
  while (i < tokens.size()) {
    if (tokens[i].is_punct(':')) {
      // One `::` between names (`a::::b` names nothing).
      if (expect_ident || i + 1 >= tokens.size() || !tokens[i + 1].is_punct(':') ||
          tokens[i].spacing != Spacing::Joint) {
        return false;
      }
      i += 2;
      expect_ident = true;
      continue;
    }
    if (!tokens[i].is_ident() || (!expect_ident && i != 0) ||
        !is_segment_at(tokens[i], previous, leading_colons)) {
      return false;
    }
    previous = &tokens[i];
    expect_ident = false;
    ++i;
  }
  return !tokens.empty() && !expect_ident;
}

}  // namespace

TypeOptions read_type_options(const std::vector<const Node*>& attributes) {
  TypeOptions options;
  for (const Node* attribute : attributes) {
    // Only `#[shadecast(bound = ...)]` and `#[shadecast(crate = ...)]`: other derives read
    // options of these names from attributes of their own.
    const TokenTree* path = syntax::bare_identifier(syntax::attribute_path(*attribute));
    const TokenTree* arguments = syntax::attribute_list(*attribute);
    if (!path || path->text != "shadecast" || !arguments || arguments->stream.size() < 3) continue;
    const TokenStream& list = arguments->stream;
    bool bound = list[0].is_ident("bound");
    if ((!bound && !list[0].is_ident("crate")) || !list[1].is_punct('=') ||
        list[1].spacing != Spacing::Alone) {
      continue;
    }
    std::string_view option = bound ? "`bound`" : "`crate`";
    std::string_view takes = bound ? "where-clause predicates, such as `bound = \"T: Clone\"`"
                                   : "a path, such as `crate = \"::shadecast\"`";
    const TokenTree& value = list[2];
    std::optional<std::string> text;
    Error error{std::string(), value.span, value.span};
    if (bound ? options.has_bound : !options.crate_path.empty()) {
      error = Error::at(attribute->span(), concat({"the ", option, " option is given twice"}));
    } else if (list.size() > 3) {
      error = Error{concat({option,
                            " stands alone in its attribute: write each option in a "
                            "`#[shadecast(...)]` of its own"}),
                    list[3].span, list.back().span};
    } else if (!value.is_literal() || !(text = tokens::string_literal_value(value.text))) {
      error.message = concat({"the ", option, " option takes a string literal of ", takes});
    } else {
      tokens::Lexed lexed = tokens::lex_with_span(*text, value.span);
      syntax::Parsed clause;
      if (bound && !lexed.error) {
        TokenStream where;
        where.push_ident("where", value.span);
        where.append(lexed.tokens);
        clause = syntax::parse_where_clause(where);
      }
      if (lexed.error || clause.error || (!bound && !is_simple_path(lexed.tokens))) {
        std::string_view why = lexed.error    ? std::string_view(lexed.error->message)
                               : clause.error ? std::string_view(clause.error->message)
                                              : std::string_view();
        error.message =
            concat({"the ", option, " option takes ", takes, why.empty() ? "" : ": ", why});
      } else if (bound) {
        options.has_bound = true;
        for (const Node& predicate : clause.node.children) {
          if (!predicate.is_token()) options.bound.push_back(syntax::to_tokens(predicate));
        }
      } else {
        options.crate_path = std::move(lexed.tokens);
      }
    }
    if (!error.message.empty()) {
      options.error = std::move(error);
      return options;
    }
  }
  return options;
}

// ---- Lifetime and type substitution ------------------------------------------------------------

Node custom_lt(std::string_view text) {
  Node lifetime = Node::of_kind(NodeKind::Lifetime);
  lifetime.children.push_back(Node::leaf(TokenTree::punct('\'', Spacing::Joint)));
  lifetime.children.push_back(Node::leaf(TokenTree::ident(text.substr(1))));
  return lifetime;
}

namespace {

// A fold that replaces every lifetime by one target lifetime, except `'static` and those that a
// `for<...>` binder inside the folded type declares: binder lifetimes stay, with their uses,
// since a binder renamed to `'sc` would declare the impl's own lifetime again.
class ReplaceUnboundLifetimes : public syntax::Fold {
 public:
  explicit ReplaceUnboundLifetimes(Node lifetime) : lifetime_(std::move(lifetime)) {}

  // Every lifetime becomes the target, but for those a binder of the type declares and, by the
  // rule "`'static` stays", `'static`: rewritten, a converted type would be shorter-lived than
  // the field it is assigned to (`Vec<(&'sc str, &'sc str)>` for `Vec<(&'a str, &'static str)>`),
  // which can never compile.
  Node fold_lifetime(const Node& lifetime) override {
    bool kept = binders_.binds(lifetime) || syntax::lifetime_ident(lifetime).is_ident("static");
    return kept ? walk(lifetime) : lifetime_;
  }
  Node fold_bound_lifetimes(const Node& binder) override {
    binders_.declare(binder);
    return walk(binder);
  }
  Node fold_type_fn_ptr(const Node& node) override { return walk_in_binder_scope(node); }
  Node fold_trait_bound(const Node& node) override { return walk_in_binder_scope(node); }
  Node fold_type_predicate(const Node& node) override { return walk_in_binder_scope(node); }
  Node fold_expr_closure(const Node& node) override { return walk_in_binder_scope(node); }

 private:
  Node walk_in_binder_scope(const Node& node) {
    std::size_t depth = binders_.depth();
    Node out = walk(node);
    binders_.leave(depth);
    return out;
  }

  Node lifetime_;
  BinderScope binders_;
};

// The type path made of the replacement name, when `type_path` is a bare identifier naming a
// borrowing type parameter.
std::optional<Node> replacement_type_path(const Node& type_path, const IdentMap& may_borrow) {
  const TokenTree* name = syntax::bare_identifier(type_path);
  const IdentMap::Entry* entry = name ? may_borrow.find(name->text) : nullptr;
  if (!entry || !entry->value) return std::nullopt;
  return syntax::type_path_of(*entry->value);
}

}  // namespace

Node replace_lifetime(const Node& type, Node lifetime) {
  class ReplaceLifetime : public ReplaceUnboundLifetimes {
   public:
    using ReplaceUnboundLifetimes::ReplaceUnboundLifetimes;
  };
  return ReplaceLifetime(std::move(lifetime)).fold(type);
}

Node replace_lifetime_and_type(const Node& type, Node lifetime, const IdentMap& may_borrow) {
  class ReplaceLifetimeAndTy : public ReplaceUnboundLifetimes {
   public:
    ReplaceLifetimeAndTy(const IdentMap& may_borrow, Node lifetime)
        : ReplaceUnboundLifetimes(std::move(lifetime)), may_borrow_(may_borrow) {}
    Node fold_type_path(const Node& type_path) override {
      std::optional<Node> replaced = replacement_type_path(type_path, may_borrow_);
      return replaced ? std::move(*replaced) : walk(type_path);
    }

   private:
    const IdentMap& may_borrow_;
  };
  return ReplaceLifetimeAndTy(may_borrow, std::move(lifetime)).fold(type);
}

namespace {

bool is_bare_self(const Node& type) {
  const TokenTree* name = type.is(NodeKind::TypePath) ? syntax::bare_identifier(type) : nullptr;
  return name && name->is_ident("Self");
}

}  // namespace

Node self_as_the_type(const Node& type, const Node& the_type) {
  class SelfAsTheType : public syntax::Fold {
   public:
    explicit SelfAsTheType(const Node& the_type) : the_type_(the_type) {}
    Node fold_type_path(const Node& type_path) override {
      return is_bare_self(type_path) ? the_type_ : walk(type_path);
    }
    // `<Self as Tr>::Id` stays: the field is a projection, not a use of the type.
    Node fold_qualified_self(const Node& qualified_self) override {
      Node out = Node::of_kind(NodeKind::QualifiedSelf);
      out.children.reserve(qualified_self.children.size());
      for (const Node& child : qualified_self.children) {
        out.children.push_back(is_bare_self(child) ? child : fold(child));
      }
      return out;
    }

   private:
    const Node& the_type_;
  };
  return SelfAsTheType(the_type).fold(type);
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
  // The predicates on types of the type's where clause (`T: Debug`, `for<'x> &'x T: Tr`).
  std::vector<const Node*> where_predicates;
  // The names of the type and const parameters, in order: the type's arguments, lifetimes left
  // out.
  std::vector<TokenTree> arguments;
};

// No helper attribute printed: the compiler accepts `#[shadecast(...)]`, raw or not, only
// inside the deriving item.
bool is_helper_attribute(const Node& attribute) {
  const TokenTree* name = syntax::bare_identifier(syntax::attribute_path(attribute));
  return name && name->text == "shadecast";
}

// Whether the lifetime `name` is written anywhere in `node`.
bool names_lifetime(const Node& node, const tokens::TokenText& name) {
  if (node.is(NodeKind::Lifetime)) return syntax::lifetime_ident(node).text == name;
  for (const Node& child : node.children) {
    if (names_lifetime(child, name)) return true;
  }
  return false;
}

// `T` of the predicate `T: Debug`; null when the predicate bounds another type.
const TokenTree* predicate_subject(const Node& predicate) {
  for (const Node& child : predicate.children) {
    if (!child.is(NodeKind::BoundLifetimes)) {
      return child.is(NodeKind::TypePath) ? syntax::bare_identifier(child) : nullptr;
    }
  }
  return nullptr;
}

// The bounds after the predicate's `:`.
std::vector<const Node*> predicate_bounds(const Node& predicate) {
  std::vector<const Node*> bounds;
  bool after_colon = false;
  for (const Node& child : predicate.children) {
    if (after_colon && !child.is_token()) bounds.push_back(&child);
    if (child.is_punct(':')) after_colon = true;
  }
  return bounds;
}

// A type parameter is borrowing when it carries the bare option `may_borrow`, when the type's
// `may_borrow(...)` lists it, or when "a parameter bounded by a trait of the type's lifetime
// borrows": a trait bound of its own or of a where-clause predicate on it names the type's
// lifetime (`L: Lookup<'a>`). The impl could not hold `L: Lookup<'sc>` and `L: Lookup<'sc_inner>`
// on one parameter, so the source type gets a parameter of its own. Outlives bounds (`T: 'a`)
// do not count.
bool is_borrowing(const GenericParam& param, const Generics& generics, const IdentMap& listed) {
  if (has_attr(syntax::attributes(*param.node), "may_borrow") ||
      listed.contains(param.name->text)) {
    return true;
  }
  if (!generics.lifetime) return false;
  auto names_type_lifetime = [&](const std::vector<const Node*>& bounds) {
    for (const Node* bound : bounds) {
      if (bound->is(NodeKind::TraitBound) && names_lifetime(*bound, generics.lifetime->text)) {
        return true;
      }
    }
    return false;
  };
  if (names_type_lifetime(syntax::bounds_of(*param.node))) return true;
  for (const Node* predicate : generics.where_predicates) {
    const TokenTree* subject = predicate_subject(*predicate);
    if (subject && subject->text == param.name->text &&
        names_type_lifetime(predicate_bounds(*predicate))) {
      return true;
    }
  }
  return false;
}

Generics read_generics(const Node& input, const IdentMap& listed) {
  Generics generics;
  if (const Node* clause = input.child(NodeKind::WhereClause)) {
    generics.where_predicates = clause->children_of(NodeKind::TypePredicate);
  }
  const Node* list = syntax::generics_of(input);
  if (!list) return generics;
  generics.open_span = list->span();
  std::vector<const Node*> params = syntax::generic_params(*list);
  generics.params.reserve(params.size());
  generics.arguments.reserve(params.size());
  for (const Node* param : params) {
    if (param->is(NodeKind::LifetimeParam)) {
      ++generics.lifetime_count;
      generics.lifetime = &syntax::lifetime_ident(*param->child(NodeKind::Lifetime));
      generics.params.push_back({param, generics.lifetime, std::nullopt});
    } else {
      generics.params.push_back({param, &syntax::name_of(*param), std::nullopt});
      generics.arguments.push_back(*generics.params.back().name);
    }
  }
  if (generics.lifetime_count != 1) generics.lifetime = nullptr;
  for (GenericParam& param : generics.params) {
    if (param.is(NodeKind::TypeParam) && is_borrowing(param, generics, listed)) {
      param.replacement = TokenTree::ident("SCParamC" + param.name->text, param.name->span);
    }
  }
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

// The type's arguments in the source type, lifetimes left out: each borrowing parameter's
// replacement in its place.
std::vector<TokenTree> source_arguments(const Generics& generics) {
  std::vector<TokenTree> args = generics.arguments;
  std::size_t i = 0;
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::LifetimeParam)) continue;
    if (param.replacement) args[i] = *param.replacement;
    ++i;
  }
  return args;
}

// The splice `#krate`: the path through which the impl names the trait, `shadecast` unless the
// `crate` option gives another. (`shadecast` names the trait crate wherever the derive's user
// depends on it under its own name.)
class TraitCrate {
 public:
  explicit TraitCrate(const TypeOptions& options)
      : path_(options.crate_path), name_(TokenTree::ident("shadecast")) {}
  Splice splice() const {
    return path_.empty() ? Splice::tree("krate", name_) : Splice::tokens("krate", path_);
  }

 private:
  const TokenStream& path_;
  TokenTree name_;
};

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

// Appends `: A + B` to a parameter or predicate printed from its parts; nothing for no bounds.
void append_bounds(Node& out, std::vector<Node> bounds) {
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    out.children.push_back(Node::leaf(TokenTree::punct(i == 0 ? ':' : '+', Spacing::Alone)));
    out.children.push_back(std::move(bounds[i]));
  }
}

// A type or const parameter as the impl declares it, printed from its parts: its attributes
// but the helper attribute, its name, and `:` with its bounds joined by `+` when it has any
// (`T: Clone +` prints `T: Clone`, `U:` prints `U`); never its default. A borrowing parameter
// keeps all its bounds but `?Sized`, taken from the end, so their order ends up reversed.
Node declared_param(const GenericParam& param) {
  Node declared = Node::of_kind(param.node->kind);
  declared.children.reserve(param.node->children.size());
  bool type_param = param.is(NodeKind::TypeParam);
  for (const Node& c : param.node->children) {
    if (c.is_punct('=') || (type_param && c.is_punct(':'))) break;
    if (!c.is(NodeKind::Attribute) || !is_helper_attribute(c)) declared.children.push_back(c);
  }
  if (!type_param) return declared;
  std::vector<const Node*> written = syntax::bounds_of(*param.node);
  std::vector<Node> bounds;
  bounds.reserve(written.size());
  if (param.replacement) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      if (!is_maybe_sized(**it)) bounds.push_back(**it);
    }
  } else {
    for (const Node* bound : written) bounds.push_back(*bound);
  }
  append_bounds(declared, std::move(bounds));
  return declared;
}

// "The where clause is carried": a predicate on a type with its trait bounds only, printed from
// its parts; nothing when it has no trait bound. The compiler implies outlives bounds (`T: 'a`)
// from the impl's own types, so the types that compiled without the where clause keep their
// output. A predicate on a borrowing parameter loses `?Sized`, as its bounds do.
std::optional<Node> carried_predicate(const Node& predicate, const IdentMap& may_borrow) {
  const TokenTree* subject = predicate_subject(predicate);
  const IdentMap::Entry* entry = subject ? may_borrow.find(subject->text) : nullptr;
  bool borrowing = entry && entry->value;
  std::vector<Node> bounds;
  for (const Node* bound : predicate_bounds(predicate)) {
    if (bound->is(NodeKind::TraitBound) && !(borrowing && is_maybe_sized(*bound))) {
      bounds.push_back(*bound);
    }
  }
  if (bounds.empty()) return std::nullopt;
  Node carried = Node::of_kind(NodeKind::TypePredicate);
  for (const Node& child : predicate.children) {
    if (child.is_punct(':')) break;
    carried.children.push_back(child);
  }
  append_bounds(carried, std::move(bounds));
  return carried;
}

// Rewrites the generic names in bounds and predicates: the type's lifetime becomes `lifetime`,
// and, when `renamed` is given, borrowing parameters become their replacement names. Other
// lifetimes stay, those of binders among them. "`Self` stands for the type" here too, when
// `self_type` (the type with its own parameters) is given: `where Self: Debug` bounds the
// source type as well as the result.
class RenameGenerics : public syntax::Fold {
 public:
  RenameGenerics(const TokenTree* type_lifetime, std::string_view lifetime, const IdentMap* renamed,
                 const Node* self_type)
      : type_lifetime_(type_lifetime),
        lifetime_text_(lifetime),
        renamed_(renamed),
        self_type_(self_type) {}

  Node fold_lifetime(const Node& lifetime) override {
    if (type_lifetime_ && syntax::lifetime_ident(lifetime).text == type_lifetime_->text) {
      changed_ = true;
      if (!lifetime_) lifetime_ = custom_lt(lifetime_text_);
      return *lifetime_;
    }
    return walk(lifetime);
  }
  Node fold_type_path(const Node& type_path) override {
    if (self_type_ && is_bare_self(type_path)) {
      changed_ = true;
      return fold(*self_type_);
    }
    std::optional<Node> replaced =
        renamed_ ? replacement_type_path(type_path, *renamed_) : std::nullopt;
    if (!replaced) return walk(type_path);
    changed_ = true;
    return std::move(*replaced);
  }

  // Whether the folds since the last call changed anything.
  bool take_changed() { return std::exchange(changed_, false); }

 private:
  const TokenTree* type_lifetime_;
  std::string_view lifetime_text_;
  // Made when the first lifetime is renamed: most folds rename none.
  std::optional<Node> lifetime_;
  const IdentMap* renamed_;
  const Node* self_type_;
  bool changed_ = false;
};

// ---- Names the impl introduces --------------------------------------------------------------

// A binder lifetime named like one of the impl's own.
Error generated_lifetime_error(const Node& lifetime) {
  return Error::over(lifetime, concat({"`'", syntax::lifetime_ident(lifetime).text,
                                       "` is a lifetime of the impl that derive(ShadeCast) "
                                       "writes, and a binder of this name would shadow it "
                                       "there: rename this lifetime"}));
}

// The impl declares names of its own beside the type's: the lifetimes `'sc` and `'sc_inner`
// and a replacement parameter for each borrowing parameter. A name of the user's that the
// output would hold beside one of them is refused here, at that name, since the compiler
// would report the clash at the derive: a parameter named like a replacement (`SCParamCT`
// beside a borrowing `T`), or a `for<'sc>` binder in a bound or where-clause predicate that
// the impl prints. (Field types are checked where they are printed.)
std::optional<Error> generated_name_collision(const Generics& generics,
                                              const std::vector<Node>& carried) {
  for (const GenericParam& borrowing : generics.params) {
    if (!borrowing.replacement) continue;
    for (const GenericParam& param : generics.params) {
      if (!param.is(NodeKind::LifetimeParam) && param.name->text == borrowing.replacement->text) {
        std::string_view raw = borrowing.name->raw ? "r#" : "";
        std::string_view name = borrowing.name->text;
        return Error::at(param.name->span,
                         concat({"`", param.name->text,
                                 "` is the name derive(ShadeCast) gives the parameter that "
                                 "stands for `",
                                 raw, name, "` in the source type, since `", raw, name,
                                 "` borrows: rename this parameter"}));
      }
    }
  }
  IdentMap none;
  for (const GenericParam& param : generics.params) {
    if (!param.is(NodeKind::TypeParam)) continue;
    for (const Node* bound : syntax::bounds_of(*param.node)) {
      if (const Node* lifetime = check_type_for_parameters(*bound, none).binder_named_like_ours) {
        return generated_lifetime_error(*lifetime);
      }
    }
  }
  for (const Node& predicate : carried) {
    if (const Node* lifetime = check_type_for_parameters(predicate, none).binder_named_like_ours) {
      return generated_lifetime_error(*lifetime);
    }
  }
  return std::nullopt;
}

// ---- The copy/clone impl ------------------------------------------------------------------------

// The copy/clone impl: the source is the type itself, copied whole, or cloned when any field
// carries `clone`.
TokenStream copy_clone_impl(const Node& input, const Generics& generics,
                            const structure::Structure& structure, const TypeOptions& options,
                            const std::vector<Node>& carried) {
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
    if (!param.is(NodeKind::TypeParam) || options.has_bound) continue;
    bounds.push_back(
        bound.expand({Splice::tree("param", *param.name), Splice::tree("flavour", flavour)}));
  }
  // The `bound` option's predicates stand in place of the generated bounds; the where clause
  // follows either.
  for (const TokenStream& predicate : options.bound) bounds.push_back(predicate);
  for (const Node& predicate : carried) bounds.push_back(syntax::to_tokens(predicate));
  TokenStream body = clone ? quote::quote("this.clone()", {}) : quote::quote("*this", {});
  return quote::quote(
      "impl<'sc, #(#params),*> #krate::ShadeCast<'sc, #name<#(#args),*>> for #name<#(#args),*>"
      "where #(#bounds),* {"
      "    fn shade_cast(this: &'sc Self) -> Self { #body }"
      "}",
      {Splice::nodes("params", params), TraitCrate(options).splice(),
       Splice::tree("name", syntax::name_of(input)), Splice::trees("args", generics.arguments),
       Splice::list("bounds", bounds), Splice::tokens("body", body)});
}

// ---- The borrowing impl -------------------------------------------------------------------------

// The type inside parentheses and invisible groups: `fn()` of `(fn())`.
const Node& without_parentheses(const Node& type) {
  const Node* inner = &type;
  while ((inner->is(NodeKind::TypeParen) || inner->is(NodeKind::TypeGroup)) &&
         inner->children.size() == 1 && inner->children.front().children.size() == 1) {
    inner = &inner->children.front().children.front();
  }
  return *inner;
}

// "A shared reference to data holding a lifetime is copied": `&'a [&'a str]`, `&'a Expr<'a>`,
// `&'a dyn Display`, `&'a &'static str`. The trait's impl for references needs the same data
// type on both sides, which `&'sc [&'sc str]` from `&'sc_inner [&'sc_inner str]` does not have,
// while a shared reference is `Copy` and the compiler shortens the lifetimes inside it. One that
// names a borrowing type parameter is converted, as is `&'a str` or `&'a T`.
bool is_copied_reference(const Node& declared, const TypeParameterUse& use) {
  const Node& reference = without_parentheses(declared);
  if (!reference.is(NodeKind::TypeReference) || use.mentions_borrowing_param) return false;
  std::size_t own_lifetime = 0;
  for (const Node& child : reference.children) {
    if (child.is_ident("mut")) return false;
    if (child.is(NodeKind::Lifetime)) own_lifetime = 1;
  }
  // Beside the reference's own lifetime.
  return use.lifetimes_and_trait_objects > own_lifetime;
}

// "A function pointer is copied" (`for<'b> fn(&'b str) -> &'b str`): it is `Copy`, and a
// predicate on it would read its binder as the predicate's own. One that names a borrowing type
// parameter is converted.
bool is_copied_fn_pointer(const Node& declared, const TypeParameterUse& use) {
  return without_parentheses(declared).is(NodeKind::TypeFnPtr) && !use.mentions_borrowing_param;
}

// "Errors at the field": the copy and clone forms resolve at the call site but point at the
// field's declared type, so that a field that cannot be copied is reported there, once per
// field, as the compiler's own derives report it. The binding points at the type's first token
// and the form's other tokens at its last: the compiler underlines the whole type, and a change
// it suggests starts from the binding (`Vec.clone()`, where the last token would give `>.clone()`).
struct AtTheField {
  explicit AtTheField(const Node& type)
      : first(Span::call_site_located_at(type.first_token()->span)),
        last(Span::call_site_located_at(type.last_token()->span)) {}
  Span first;
  Span last;
};

// `*__binding_0`.
TokenStream copy_form(const TokenTree& binding, const Node& declared) {
  AtTheField at(declared);
  TokenStream out;
  out.push_punct('*', Spacing::Alone, at.last);
  out.push_ident(binding.text, at.first);
  return out;
}

// `__binding_0.clone()`.
TokenStream clone_form(const TokenTree& binding, const Node& declared) {
  AtTheField at(declared);
  TokenStream out;
  out.push_ident(binding.text, at.first);
  out.push_punct('.', Spacing::Alone, at.last);
  out.push_ident("clone", at.last);
  out.push_group(Delimiter::Parenthesis, TokenStream(), at.last);
  return out;
}

// `Expr<'a, T>`: the type with its own parameters, for which a field's `Self` stands.
Node the_type_itself(const TokenTree& name, const Generics& generics) {
  std::vector<TokenStream> args;
  for (const GenericParam& param : generics.params) {
    if (param.is(NodeKind::LifetimeParam)) {
      args.push_back(syntax::to_tokens(*param.node->child(NodeKind::Lifetime)));
    } else {
      args.push_back(TokenStream());
      args.back().push_back(*param.name);
    }
  }
  return syntax::parse_type(quote::quote("#name<#(#args),*>",
                                         {Splice::tree("name", name), Splice::list("args", args)}))
      .node;
}

// Whether a type parameter's bound or a carried predicate names `Self`.
bool bounds_name_self(const Generics& generics, const std::vector<Node>& carried) {
  IdentMap none;
  for (const Node& predicate : carried) {
    if (check_type_for_parameters(predicate, none).names_self) return true;
  }
  for (const GenericParam& param : generics.params) {
    if (!param.is(NodeKind::TypeParam)) continue;
    for (const Node* bound : syntax::bounds_of(*param.node)) {
      if (check_type_for_parameters(*bound, none).names_self) return true;
    }
  }
  return false;
}

// What the field conversions of one derive share.
struct Conversions {
  const Generics& generics;
  const IdentMap& may_borrow;
  const TokenTree& type_name;
  const TypeOptions& options;
  const TraitCrate& krate;
};

// Converts the fields of the borrowing impl, collecting the where-clause predicates the
// conversions need.
class FieldConversion : public structure::ArmBody, public structure::FieldExpression {
 public:
  FieldConversion(const Conversions& derive, structure::Builder& builder,
                  std::vector<TokenStream>& predicates)
      : derive_(derive), krate_(derive.krate), builder_(builder), predicates_(predicates) {}

  // The variant callback: the variant rebuilt from its converted fields.
  TokenStream body(const structure::VariantInfo& variant) override {
    return builder_.construct(variant, *this);
  }

  // The field conversion: clone, copy, or a call of the field type's own impl.
  TokenStream expression(const structure::Binding& binding) override {
    const Node* declared = &syntax::field_type(*binding.field);
    if (has_attr(syntax::attributes(*binding.field), "clone")) {
      return clone_form(binding.ident, *declared);
    }
    TypeParameterUse use =
        check_type_for_parameters(*declared, derive_.may_borrow, &derive_.type_name);
    // "`Self` stands for the type": before anything is decided or rewritten, so that it is
    // rewritten on each side like the type written out.
    std::optional<Node> written_out;
    if (use.names_self) {
      if (!the_type_) the_type_ = the_type_itself(derive_.type_name, derive_.generics);
      written_out = self_as_the_type(*declared, *the_type_);
      declared = &*written_out;
      use = check_type_for_parameters(*declared, derive_.may_borrow, &derive_.type_name);
    }
    if ((!use.mentions_type_param && !use.mentions_borrow) || is_copied_reference(*declared, use) ||
        is_copied_fn_pointer(*declared, use)) {
      return copy_form(binding.ident, syntax::field_type(*binding.field));
    }
    if (use.binder_named_like_ours && !error) {
      error = generated_lifetime_error(*use.binder_named_like_ours);
    }
    Node result_type = replace_lifetime(*declared, custom_lt("'sc"));
    Node source_type =
        replace_lifetime_and_type(*declared, custom_lt("'sc_inner"), derive_.may_borrow);
    // The `bound` option's predicates stand in place of all that the fields would add.
    if (use.mentions_type_param && !derive_.options.has_bound) {
      if (use.names_the_type) {
        append_parameter_predicates(*declared);
      } else {
        append_predicate(result_type, use.mentions_borrow ? source_type : result_type);
      }
    }
    // `>>` closes the trait's arguments and the qualified path; `::` after it is an operator of
    // its own, hence the blank.
    return quote::lexed_once(call_form_,
                             "<#result as #krate::ShadeCast<'sc, #source>> ::shade_cast(#binding)")
        .expand({Splice::node("result", result_type), krate_.splice(),
                 Splice::node("source", source_type), Splice::tree("binding", binding.ident)});
  }

  // A field type that names a lifetime of the impl in a binder of its own.
  std::optional<Error> error;

 private:
  // `Cow<'sc, T>: shadecast::ShadeCast<'sc, Cow<'sc_inner, T>>`. A predicate whose type would
  // begin with `for<` reads that binder as the predicate's own: such a type is written in
  // parentheses.
  void append_predicate(const Node& result_type, const Node& source_type) {
    const quote::Template& predicate =
        quote::lexed_once(predicate_, "#result: #krate::ShadeCast<'sc, #source>");
    const TokenTree* first = result_type.first_token();
    TokenStream parenthesized;
    if (first && first->is_ident("for")) {
      parenthesized.push_group(Delimiter::Parenthesis, syntax::to_tokens(result_type),
                               Span::call_site());
    }
    predicates_.push_back(
        predicate.expand({parenthesized.empty() ? Splice::node("result", result_type)
                                                : Splice::tokens("result", parenthesized),
                          krate_.splice(), Splice::node("source", source_type)}));
  }

  // "A field naming the type itself" (`Box<Expr<'a, T>>` in `Expr`) bounds each type parameter
  // it names, in order, by the trait from itself or from its replacement: its own predicate
  // would ask the compiler to prove the impl from itself, which never ends.
  void append_parameter_predicates(const Node& declared) {
    const quote::Template& predicate =
        quote::lexed_once(predicate_, "#result: #krate::ShadeCast<'sc, #source>");
    IdentMap named = type_parameters_named(declared, derive_.may_borrow);
    for (const IdentMap::Entry& param : named.entries()) {
      predicates_.push_back(
          predicate.expand({Splice::tree("result", param.key), krate_.splice(),
                            Splice::tree("source", param.value ? *param.value : param.key)}));
    }
  }

  const Conversions& derive_;
  const TraitCrate& krate_;
  structure::Builder& builder_;
  std::vector<TokenStream>& predicates_;
  std::optional<Node> the_type_;
  // Each lexed when a field first needs it.
  std::optional<quote::Template> call_form_;
  std::optional<quote::Template> predicate_;
};

// Whether `predicate` names a borrowing type parameter, also through `Self`.
bool names_borrowing_param(const Node& predicate, const IdentMap& may_borrow) {
  TypeParameterUse use = check_type_for_parameters(predicate, may_borrow);
  return use.mentions_borrowing_param || (use.names_self && may_borrow.any_value());
}

// "A predicate that differs only in the type's lifetime is stated for every lifetime": stated
// once with `'sc` and once with `'sc_inner` (`&'sc T: Debug, &'sc_inner T: Debug`), it would
// give the compiler two where clauses that it cannot tell apart (E0283). Written with the
// lifetime `'sc_any` in place of the type's, it is bound by a binder of its own, or joins the
// binder the predicate has: `for<'sc_any> &'sc_any T: Debug`.
TokenStream for_every_lifetime(const Node& predicate) {
  TokenStream written = syntax::to_tokens(predicate);
  TokenStream out = quote::quote("for<'sc_any", {});
  std::size_t rest = 0;
  if (written.size() > 2 && written[0].is_ident("for") && written[1].is_punct('<')) {
    rest = 2;
    if (!written[2].is_punct('>')) out.push_punct(',', Spacing::Alone, Span::call_site());
  } else {
    out.push_punct('>', Spacing::Alone, Span::call_site());
  }
  for (std::size_t i = rest; i < written.size(); ++i) out.push_back(written[i]);
  return out;
}

// The borrowing impl: from `&'sc Type<'sc_inner, replacement parameters>` to `Type<'sc, ...>`.
// The bounds that the type's definition states, for each of the two types the borrowing impl
// names: each carried predicate in terms of the result, then of the source where that differs;
// then, for a parameter that does not borrow but whose bounds name one that does, those bounds
// in terms of the source (`A: AsRef<SCParamCB>`).
std::vector<TokenStream> definition_predicates(const Generics& generics, const IdentMap& may_borrow,
                                               const std::vector<Node>& carried,
                                               RenameGenerics& to_result, RenameGenerics& to_source,
                                               RenameGenerics& to_any) {
  std::vector<TokenStream> predicates;
  for (const Node& predicate : carried) {
    Node result = to_result.fold(predicate);
    bool names_type_lifetime = generics.lifetime && to_result.take_changed();
    if (names_type_lifetime && !names_borrowing_param(predicate, may_borrow)) {
      predicates.push_back(for_every_lifetime(to_any.fold(predicate)));
      to_any.take_changed();
      continue;
    }
    predicates.push_back(syntax::to_tokens(result));
    Node source = to_source.fold(predicate);
    if (to_source.take_changed()) predicates.push_back(syntax::to_tokens(source));
  }
  for (const GenericParam& param : generics.params) {
    if (!param.is(NodeKind::TypeParam) || param.replacement) continue;
    std::vector<Node> bounds;
    for (const Node* bound : syntax::bounds_of(*param.node)) {
      if (bound->is(NodeKind::TraitBound) && !is_maybe_sized(*bound)) {
        bounds.push_back(to_source.fold(*bound));
      }
    }
    if (!to_source.take_changed()) continue;
    Node predicate = Node::of_kind(NodeKind::TypePredicate);
    predicate.children.push_back(syntax::type_path_of(*param.name));
    append_bounds(predicate, std::move(bounds));
    predicates.push_back(syntax::to_tokens(predicate));
  }
  return predicates;
}

// A deprecated type or variant: the borrowing impl's arms name its constructor in patterns and
// results, which the compiler reports as uses of a deprecated item in the user's crate (and as
// errors under `deny(warnings)`), so the impl allows the lint, as the builtin derives do. The copy
// and clone forms name no constructor.
bool names_deprecated_item(const Node& input, const structure::Structure& structure) {
  if (syntax::has_attribute_named(input, "deprecated")) return true;
  for (const structure::VariantInfo& variant : structure.variants) {
    if (syntax::has_attribute_named(*variant.declaration, "deprecated")) return true;
  }
  return false;
}

// The borrowing impl: from `&'sc Type<'sc_inner, replacement parameters>` to `Type<'sc, ...>`.
TokenStream borrowing_impl(const Node& input, const Generics& generics,
                           const structure::Structure& structure, const IdentMap& may_borrow,
                           const TypeOptions& options, const std::vector<Node>& carried) {
  const TokenTree& name = syntax::name_of(input);
  std::optional<Node> the_type;
  if (bounds_name_self(generics, carried)) the_type = the_type_itself(name, generics);
  const Node* self_type = the_type ? &*the_type : nullptr;
  RenameGenerics to_result(generics.lifetime, "'sc", nullptr, self_type);
  RenameGenerics to_source(generics.lifetime, "'sc_inner", &may_borrow, self_type);
  RenameGenerics to_any(generics.lifetime, "'sc_any", nullptr, self_type);
  std::vector<TokenStream> predicates =
      definition_predicates(generics, may_borrow, carried, to_result, to_source, to_any);

  TraitCrate krate(options);
  Conversions derive{generics, may_borrow, name, options, krate};
  structure::Builder builder;
  FieldConversion conversion(derive, builder, predicates);
  TokenStream arms = builder.each_variant_arm(structure, conversion);
  if (conversion.error) return conversion.error->to_compile_error();
  for (const TokenStream& predicate : options.bound) predicates.push_back(predicate);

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
    params.push_back(to_result.fold(declared));
    if (!param.replacement) continue;
    const quote::Template& bound =
        quote::lexed_once(replacement_bound, "#replacement: #krate::ShadeCast<'sc_inner, #param>");
    predicates.push_back(bound.expand({Splice::tree("replacement", *param.replacement),
                                       krate.splice(), Splice::tree("param", *param.name)}));
    std::vector<Node> bounds;
    for (const Node* declared_bound : syntax::bounds_of(declared)) {
      bounds.push_back(to_source.fold(*declared_bound));
    }
    Node replacement = syntax::type_param_of(*param.replacement);
    append_bounds(replacement, std::move(bounds));
    replacement_params.push_back(std::move(replacement));
  }
  for (Node& replacement : replacement_params) params.push_back(std::move(replacement));

  std::vector<TokenTree> source_args = source_arguments(generics);
  TokenStream allow_deprecated;
  if (names_deprecated_item(input, structure)) {
    allow_deprecated = quote::quote("#[allow(deprecated)]", {});
  }
  return quote::quote(
      "#allow_deprecated "
      "impl<'sc, 'sc_inner, #(#params),*>"
      "    #krate::ShadeCast<'sc, #name<#source_lifetime #(#source_args),*>>"
      "    for #name<#result_lifetime #(#args),*>"
      "where #(#predicates,)* {"
      "    fn shade_cast(this: &'sc #name<#source_lifetime #(#source_args),*>) -> Self {"
      "        match *this { #arms }"
      "    }"
      "}",
      {Splice::tokens("allow_deprecated", allow_deprecated), Splice::nodes("params", params),
       krate.splice(), Splice::tree("name", name),
       Splice::tokens("source_lifetime", source_lifetime),
       Splice::trees("source_args", source_args),
       Splice::tokens("result_lifetime", result_lifetime),
       Splice::trees("args", generics.arguments), Splice::list("predicates", predicates),
       Splice::tokens("arms", arms)});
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
  TypeOptions options = read_type_options(syntax::attributes(input));
  if (options.error) {
    expansion.tokens = options.error->to_compile_error();
    return expansion;
  }
  Generics generics = read_generics(input, listed.names);
  if (generics.lifetime_count > 1) {
    expansion.tokens =
        Error::at(generics.open_span, std::string(kMultipleLifetimesMessage)).to_compile_error();
    return expansion;
  }
  IdentMap may_borrow = make_may_borrow_map(generics);
  std::vector<Node> carried;
  for (const Node* predicate : generics.where_predicates) {
    if (std::optional<Node> kept = carried_predicate(*predicate, may_borrow)) {
      carried.push_back(std::move(*kept));
    }
  }
  if (std::optional<Error> collision = generated_name_collision(generics, carried)) {
    expansion.tokens = collision->to_compile_error();
  } else if (generics.lifetime_count == 0 && !may_borrow.any_value()) {
    expansion.tokens = copy_clone_impl(input, generics, structure.structure, options, carried);
  } else {
    expansion.tokens =
        borrowing_impl(input, generics, structure.structure, may_borrow, options, carried);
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
