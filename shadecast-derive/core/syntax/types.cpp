// Types, paths, generic arguments, bounds and lifetimes.
//
// Every production decides what it is looking at from the next one or two token trees; where a
// form is only known after its first part (a parenthesized type or a tuple, a type argument or an
// associated-type binding, a path type or a bare trait object), the first part is parsed once
// and the node's kind is settled afterwards, so nothing is parsed twice.
#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {

namespace {

using tokens::Delimiter;
using tokens::LiteralKind;
using tokens::TokenTree;

// The tokens that can only start a const argument, never a type: a literal, `-`, a block,
// `true`, `false`.
bool starts_const_arg(const TokenTree* t) {
  if (!t) return false;
  return t->is_literal() || t->is_punct('-') || t->is_group(Delimiter::Brace) ||
         t->is_ident("true") || t->is_ident("false");
}

bool starts_fn_ptr(const Parser& p) {
  return p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern");
}

bool peek_bound_start(const Parser& p, std::size_t ahead = 0) {
  const TokenTree* t = p.peek(ahead);
  if (!t) return false;
  if (p.peek_lifetime(ahead)) return true;
  if (t->is_punct('?') || t->is_punct('~')) return true;
  if (p.peek_op("::", ahead)) return true;
  if (t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::None)) return true;
  if (!t->is_ident()) return false;
  return is_segment_token(t) || t->is_ident("for") || t->is_ident("const") || t->is_ident("use");
}

// Whether the `dyn` at the cursor starts a trait object: a bound follows it, other than a path
// with a leading `::`. In edition 2015 code it is a name elsewhere (`Box<dyn>`, `dyn::T`).
bool dyn_starts_trait_object(const Parser& p) {
  return !p.peek_op("::", 1) && peek_bound_start(p, 1);
}

bool parse_type_impl(Parser& p, Node& parent, bool allow_plus);
bool parse_trait_bound(Parser& p, Node& parent);

// One bound: a lifetime, a precise capture list or a trait bound.
bool parse_bound(Parser& p, Node& parent) {
  if (p.peek_lifetime()) {
    Node bound = Node::of_kind(NodeKind::LifetimeBound);
    if (!parse_lifetime(p, bound)) return false;
    parent.children.push_back(std::move(bound));
    return true;
  }
  if (p.peek_keyword("use") && p.peek_punct('<', 1)) {
    // PreciseCapture: "use" "<" (Lifetime | ident) separated by "," [","] ">"
    Node capture = Node::of_kind(NodeKind::PreciseCapture);
    p.bump(capture);
    p.bump(capture);
    while (!p.peek_punct('>')) {
      if (p.peek_lifetime()) {
        if (!parse_lifetime(p, capture)) return false;
      } else if (is_segment_token(p.peek())) {
        p.bump(capture);
      } else {
        return p.fail_expected("lifetime or type parameter");
      }
      if (!p.peek_punct(',')) break;
      p.bump(capture);
    }
    if (!p.expect_punct('>', capture)) return false;
    parent.children.push_back(std::move(capture));
    return true;
  }
  return parse_trait_bound(p, parent);
}

// The rest of a trait bound after any `for<...>`: ["?" | "~" "const" | "const" | "async"] Path.
bool parse_trait_bound_rest(Parser& p, Node& bound) {
  if (p.peek_punct('?')) {
    p.bump(bound);
  } else if (p.peek_punct('~')) {
    p.bump(bound);
    if (!p.expect_keyword("const", bound)) return false;
  } else if (p.peek_keyword("const") || (p.peek_keyword("async") && is_segment_token(p.peek(1)))) {
    // (In edition 2015 code `async` may also name the trait itself: `T: async`.)
    p.bump(bound);
  }
  return parse_path(p, bound, PathStyle::Type);
}

// TraitBound: [BoundLifetimes] ["?" | "~" "const" | "const" | "async"] Path
//           | "(" TraitBound ")" | invisible group [ TraitBound ]
bool parse_trait_bound(Parser& p, Node& parent) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node bound = Node::of_kind(NodeKind::TraitBound);
  if (p.peek_group(Delimiter::Parenthesis) || p.peek_group(Delimiter::None)) {
    Delimiter d = p.peek()->delimiter;
    Node* inner = p.enter_group(d, bound, "trait bound");
    if (!inner || !parse_trait_bound(p, *inner) || !p.leave_group()) return false;
  } else {
    if (p.peek_keyword("for") && !parse_bound_lifetimes(p, bound)) return false;
    if (!peek_bound_start(p)) return p.fail_expected("trait bound");
    if (!parse_trait_bound_rest(p, bound)) return false;
  }
  parent.children.push_back(std::move(bound));
  return true;
}

// The `+ bound + bound` continuation of a bound list whose first bound is already in `node`.
bool parse_more_bounds(Parser& p, Node& node) {
  while (p.peek_punct('+')) {
    p.bump(node);
    if (!peek_bound_start(p)) break;
    if (!parse_bound(p, node)) return false;
  }
  return true;
}

// A TraitBound of one node: the path of `Trait + Send`, the parenthesized path of
// `(Trait) + Send`.
Node trait_bound_of(Node inner) {
  Node bound = Node::of_kind(NodeKind::TraitBound);
  bound.children.push_back(std::move(inner));
  return bound;
}

// A bare trait object of the old editions whose first bound, a TraitBound, is read:
// `Trait + Send`, `(Trait) + Send`, `for<'a> Trait<'a> + Send`; more bounds with `+` when
// allowed.
bool parse_bare_trait_object(Parser& p, Node& parent, Node first_bound, bool allow_plus) {
  Node object = Node::of_kind(NodeKind::TypeTraitObject);
  object.children.push_back(std::move(first_bound));
  if (allow_plus && !parse_more_bounds(p, object)) return false;
  parent.children.push_back(std::move(object));
  return true;
}

// `impl Bounds` / `dyn Bounds`: the keyword, then at least one bound, more with `+` when allowed.
bool parse_keyword_bounds_type(Parser& p, Node& parent, NodeKind kind, bool allow_plus) {
  Node type = Node::of_kind(kind);
  p.bump(type);
  if (!peek_bound_start(p)) return p.fail_expected("trait bound");
  if (!parse_bound(p, type)) return false;
  if (allow_plus && !parse_more_bounds(p, type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// Abi: "extern" [string literal]
bool parse_abi(Parser& p, Node& parent) {
  Node abi = Node::of_kind(NodeKind::Abi);
  p.bump(abi);
  const TokenTree* t = p.peek();
  if (t && t->is_literal() &&
      (t->literal_kind == LiteralKind::Str || t->literal_kind == LiteralKind::RawStr)) {
    p.bump(abi);
  }
  parent.children.push_back(std::move(abi));
  return true;
}

// FnPtrParam: Attribute* [(ident | "_") ":"] Type
// FnPtrVariadic: Attribute* [(ident | "_") ":"] "..."
bool parse_fn_ptr_param(Parser& p, Node& parent) {
  Node param = Node::of_kind(NodeKind::FnPtrParam);
  if (!parse_outer_attributes(p, param)) return false;
  if ((p.peek_plain_ident() || is_underscore_token(p.peek())) && p.peek_punct(':', 1) &&
      !p.peek_op("::", 1)) {
    p.bump(param);
    p.bump(param);
  }
  if (p.peek_op("...")) {
    param.kind = NodeKind::FnPtrVariadic;
    p.bump_op("...", param);
  } else if (!parse_type(p, param)) {
    return false;
  }
  parent.children.push_back(std::move(param));
  return true;
}

// TypeFnPtr: [BoundLifetimes] ["unsafe"] [Abi] "fn" "(" FnPtrParam,* [FnPtrVariadic] ")"
//            [ReturnType]
// `type` already holds the binder when one was written.
bool parse_fn_ptr_rest(Parser& p, Node& parent, Node type) {
  if (p.peek_keyword("unsafe")) p.bump(type);
  if (p.peek_keyword("extern") && !parse_abi(p, type)) return false;
  if (!p.expect_keyword("fn", type)) return false;
  Node* params = p.enter_group(Delimiter::Parenthesis, type, "`(`");
  if (!params) return false;
  while (!p.at_end()) {
    if (!parse_fn_ptr_param(p, *params)) return false;
    if (!p.peek_punct(',')) break;
    p.bump(*params);
  }
  if (!p.leave_group()) return false;
  if (!parse_return_type(p, type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// `for<'a> fn(&'a u8)` or the old-edition bare trait object `for<'a> Trait<'a> + Send`.
bool parse_for_type(Parser& p, Node& parent, bool allow_plus) {
  Node binder_holder;
  if (!parse_bound_lifetimes(p, binder_holder)) return false;
  if (starts_fn_ptr(p)) {
    Node type = Node::of_kind(NodeKind::TypeFnPtr);
    type.children.push_back(std::move(binder_holder.children.back()));
    return parse_fn_ptr_rest(p, parent, std::move(type));
  }
  Node bound = Node::of_kind(NodeKind::TraitBound);
  bound.children.push_back(std::move(binder_holder.children.back()));
  if (!peek_bound_start(p)) return p.fail_expected("`fn` or trait bound");
  if (!parse_trait_bound_rest(p, bound)) return false;
  return parse_bare_trait_object(p, parent, std::move(bound), allow_plus);
}

// A type that starts with a path: TypePath, TypeMacro (`m!(...)`), or, followed by `+` where
// bounds are allowed, a bare trait object of the old editions (`Error + Send`).
bool parse_path_type(Parser& p, Node& parent, bool allow_plus) {
  // Read as the TypePath that nearly every such type is; the path moves out of it otherwise.
  Node type = Node::of_kind(NodeKind::TypePath);
  if (!parse_path(p, type, PathStyle::Type)) return false;
  const TokenTree* after = p.peek(1);
  if (p.peek_punct('!') && after && after->is_group() && !after->is_group(Delimiter::None)) {
    Node path = std::move(type.children.back());
    Node call = Node::of_kind(NodeKind::MacroCall);
    call.children.push_back(std::move(path));
    p.bump(call);
    p.bump(call);
    Node macro = Node::of_kind(NodeKind::TypeMacro);
    macro.children.push_back(std::move(call));
    parent.children.push_back(std::move(macro));
    return true;
  }
  if (allow_plus && p.peek_punct('+')) {
    return parse_bare_trait_object(p, parent, trait_bound_of(std::move(type.children.back())),
                                   allow_plus);
  }
  parent.children.push_back(std::move(type));
  return true;
}

// TypeParen: "(" Type ")"   TypeTuple: "(" [Type ("," Type)* [","]] ")"
// Followed by `+` where bounds are allowed, `(Trait) + Send` is a bare trait object.
bool parse_paren_type(Parser& p, Node& parent, bool allow_plus) {
  Node type = Node::of_kind(NodeKind::TypeTuple);
  Node* inner = p.enter_group(Delimiter::Parenthesis, type, "type");
  if (!inner) return false;
  bool paren = false;
  if (!p.at_end()) {
    if (!parse_type(p, *inner)) return false;
    if (p.at_end()) {
      paren = true;
    } else {
      while (p.peek_punct(',')) {
        p.bump(*inner);
        if (p.at_end()) break;
        if (!parse_type(p, *inner)) return false;
      }
    }
  }
  if (!p.at_end()) return p.fail_expected("`,` or `)`");
  if (!p.leave_group()) return false;
  if (paren) {
    type.kind = NodeKind::TypeParen;
    Node& only = type.children.front().children.front();
    if (allow_plus && p.peek_punct('+') && only.is(NodeKind::TypePath) &&
        only.children.front().is(NodeKind::Path)) {
      // `(Trait) + Send`: the parenthesized path is a parenthesized trait bound.
      only.kind = NodeKind::TraitBound;
      return parse_bare_trait_object(p, parent, trait_bound_of(std::move(type.children.front())),
                                     allow_plus);
    }
  }
  parent.children.push_back(std::move(type));
  return true;
}

// TypeSlice: "[" Type "]"   TypeArray: "[" Type ";" Expression "]"
bool parse_bracket_type(Parser& p, Node& parent) {
  Node type = Node::of_kind(NodeKind::TypeSlice);
  Node* inner = p.enter_group(Delimiter::Bracket, type, "type");
  if (!inner || !parse_type(p, *inner)) return false;
  if (p.peek_punct(';')) {
    type.kind = NodeKind::TypeArray;
    p.bump(*inner);
    if (!p.expressions().expression(p, *inner)) return false;
  } else if (!p.at_end()) {
    return p.fail_expected("`;` or `]`");
  }
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// TypeGroup: invisible group [ Type ]
bool parse_type_group(Parser& p, Node& parent) {
  Node type = Node::of_kind(NodeKind::TypeGroup);
  Node* inner = p.enter_group(Delimiter::None, type, "type");
  if (!inner || !parse_type(p, *inner) || !p.leave_group()) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// TypeReference: "&" [Lifetime] ["mut"] TypeNoBounds
bool parse_reference_type(Parser& p, Node& parent) {
  Node type = Node::of_kind(NodeKind::TypeReference);
  p.bump(type);
  if (p.peek_lifetime() && !parse_lifetime(p, type)) return false;
  if (p.peek_keyword("mut")) p.bump(type);
  if (!parse_type_no_bounds(p, type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// TypePtr: "*" ("const" | "mut") TypeNoBounds
bool parse_ptr_type(Parser& p, Node& parent) {
  Node type = Node::of_kind(NodeKind::TypePtr);
  p.bump(type);
  if (!p.peek_keyword("const") && !p.peek_keyword("mut")) {
    return p.fail_expected("`const` or `mut`");
  }
  p.bump(type);
  if (!parse_type_no_bounds(p, type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// A type that is one token: TypeNever `!`, TypeInfer `_`.
bool parse_token_type(Parser& p, Node& parent, NodeKind kind) {
  Node type = Node::of_kind(kind);
  p.bump(type);
  parent.children.push_back(std::move(type));
  return true;
}

// TypePath with a qualified self: QualifiedSelf "::" PathSegment ("::" PathSegment)*
bool parse_qualified_path_type(Parser& p, Node& parent) {
  Node type = Node::of_kind(NodeKind::TypePath);
  if (!parse_qualified_self(p, type)) return false;
  if (!p.expect_op("::", type)) return false;
  if (!parse_path_segments(p, type, PathStyle::Type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// What can start a type, each start named by the form it begins.
enum class TypeStart : std::uint8_t {
  None,           // no type starts here
  Paren,          // `(`: a parenthesized type, a tuple, `(Trait) + Send`
  Bracket,        // `[`: a slice or an array
  Group,          // an invisible group: a `$t:ty` substitution
  Reference,      // `&`
  Pointer,        // `*`
  Never,          // `!`
  Infer,          // `_`
  QualifiedPath,  // `<`: `<T as Trait>::Out`
  Path,           // `::`, a path segment or a raw identifier
  Dyn,            // `dyn` and a bound (not the 2015 edition's name `dyn`)
  Impl,           // `impl`
  For,            // `for<`: a function pointer or a trait object under a binder
  FnPtr,          // `fn`, `unsafe`, `extern`
};

// Type: what starts it settles its form, one of the set that `TypeStart` lists (the first
// switch), and the form's production reads it (the second).
bool parse_type_impl(Parser& p, Node& parent, bool allow_plus) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  TypeStart start = TypeStart::None;
  if (const TokenTree* t = p.peek()) {
    switch (t->kind) {
      case TokenTree::Kind::Group:
        switch (t->delimiter) {
          case Delimiter::Parenthesis:
            start = TypeStart::Paren;
            break;
          case Delimiter::Bracket:
            start = TypeStart::Bracket;
            break;
          case Delimiter::None:
            start = TypeStart::Group;
            break;
          case Delimiter::Brace:
            break;
        }
        break;
      case TokenTree::Kind::Punct:
        switch (t->ch) {
          case '&':
            start = TypeStart::Reference;
            break;
          case '*':
            start = TypeStart::Pointer;
            break;
          case '!':
            start = TypeStart::Never;
            break;
          case '<':
            start = TypeStart::QualifiedPath;
            break;
          case ':':
            if (p.peek_op("::")) start = TypeStart::Path;
            break;
          default:
            break;
        }
        break;
      case TokenTree::Kind::Ident:
        if (t->raw) {
          start = TypeStart::Path;
        } else if (is_underscore_token(t)) {
          start = TypeStart::Infer;
        } else if (t->text == "dyn" && dyn_starts_trait_object(p)) {
          start = TypeStart::Dyn;
        } else if (t->text == "impl") {
          start = TypeStart::Impl;
        } else if (t->text == "for" && p.peek_punct('<', 1)) {
          start = TypeStart::For;
        } else if (starts_fn_ptr(p)) {
          start = TypeStart::FnPtr;
        } else if (is_segment_token(t)) {
          start = TypeStart::Path;
        }
        break;
      case TokenTree::Kind::Literal:
        break;
    }
  }
  switch (start) {
    case TypeStart::None:
      break;
    case TypeStart::Paren:
      return parse_paren_type(p, parent, allow_plus);
    case TypeStart::Bracket:
      return parse_bracket_type(p, parent);
    case TypeStart::Group:
      return parse_type_group(p, parent);
    case TypeStart::Reference:
      return parse_reference_type(p, parent);
    case TypeStart::Pointer:
      return parse_ptr_type(p, parent);
    case TypeStart::Never:
      return parse_token_type(p, parent, NodeKind::TypeNever);
    case TypeStart::Infer:
      return parse_token_type(p, parent, NodeKind::TypeInfer);
    case TypeStart::QualifiedPath:
      return parse_qualified_path_type(p, parent);
    case TypeStart::Path:
      return parse_path_type(p, parent, allow_plus);
    case TypeStart::Dyn:
      return parse_keyword_bounds_type(p, parent, NodeKind::TypeTraitObject, allow_plus);
    case TypeStart::Impl:
      return parse_keyword_bounds_type(p, parent, NodeKind::TypeImplTrait, allow_plus);
    case TypeStart::For:
      return parse_for_type(p, parent, allow_plus);
    case TypeStart::FnPtr:
      return parse_fn_ptr_rest(p, parent, Node::of_kind(NodeKind::TypeFnPtr));
  }
  return p.fail_expected("type");
}

// A generic argument that was parsed as a type and is followed by `=` or `:` is the name of an
// associated item when it is a one-segment path without leading `::` or parenthesized
// arguments: `Item`, `Item<'a>`. Returns that segment, or null.
Node* assoc_name_segment(Node& type) {
  if (!type.is(NodeKind::TypePath) || type.children.size() != 1) return nullptr;
  Node& path = type.children.front();
  if (!path.is(NodeKind::Path) || path.children.size() != 1) return nullptr;
  Node& segment = path.children.front();
  if (!segment.is(NodeKind::PathSegment) || segment.child(NodeKind::ParenthesizedArgs)) {
    return nullptr;
  }
  return &segment;
}

// One generic argument: Lifetime | ConstArg | AssocType | AssocConst | AssocConstraint | Type
bool parse_generic_arg(Parser& p, Node& parent) {
  if (p.peek_lifetime()) return parse_lifetime(p, parent);
  const TokenTree* t = p.peek();
  if (starts_const_arg(t)) {
    Node arg = Node::of_kind(NodeKind::ConstArg);
    if (!p.expressions().const_arg(p, arg)) return false;
    parent.children.push_back(std::move(arg));
    return true;
  }
  if (t && t->is_group(Delimiter::None) && !t->stream.empty() && starts_const_arg(&t->stream[0])) {
    // An expression handed over by a macro substitution.
    Node arg = Node::of_kind(NodeKind::ConstArg);
    if (!p.expressions().substituted_const_arg(p, arg)) return false;
    parent.children.push_back(std::move(arg));
    return true;
  }
  // Read as the type that nearly every argument is; an associated item's name comes back out.
  if (!parse_type(p, parent)) return false;
  bool eq = p.peek_single_punct('=');
  Node* segment =
      (eq || p.peek_single_punct(':')) ? assoc_name_segment(parent.children.back()) : nullptr;
  if (!segment) return true;
  Node assoc;
  assoc.children = std::move(segment->children);
  parent.children.pop_back();
  p.bump(assoc);
  if (!eq) {
    assoc.kind = NodeKind::AssocConstraint;
    if (!parse_bounds(p, assoc)) return false;
  } else if (starts_const_arg(p.peek())) {
    assoc.kind = NodeKind::AssocConst;
    if (!p.expressions().const_arg(p, assoc)) return false;
  } else {
    assoc.kind = NodeKind::AssocType;
    if (!parse_type(p, assoc)) return false;
  }
  parent.children.push_back(std::move(assoc));
  return true;
}

// One path segment: (ident | "self" | "super" | "crate" | "Self") followed, by style, by
// generic arguments `<...>` / `::<...>` or parenthesized arguments `(A, B) -> C`.
bool parse_path_segment(Parser& p, Node& parent, PathStyle style) {
  if (!is_segment_token(p.peek())) return p.fail_expected("identifier");
  Node segment = Node::of_kind(NodeKind::PathSegment);
  p.bump(segment);
  if (style != PathStyle::Module) {
    if (p.peek_op("::") && p.peek_punct('<', 2)) {
      p.bump_op("::", segment);
      if (!parse_generic_args(p, segment)) return false;
    } else if (style == PathStyle::Type && p.peek_punct('<') && !p.peek_op("<=")) {
      // `<=` never opens generic arguments: `x as u8 <= y` compares.
      if (!parse_generic_args(p, segment)) return false;
    } else if (style == PathStyle::Type && p.peek_group(Delimiter::Parenthesis)) {
      // ParenthesizedArgs: "(" Type,* [","] ")" [ReturnType]
      Node args = Node::of_kind(NodeKind::ParenthesizedArgs);
      Node* inner = p.enter_group(Delimiter::Parenthesis, args, "`(`");
      if (!inner) return false;
      while (!p.at_end()) {
        if (!parse_type(p, *inner)) return false;
        if (!p.peek_punct(',')) break;
        p.bump(*inner);
      }
      if (!p.leave_group() || !parse_return_type(p, args)) return false;
      segment.children.push_back(std::move(args));
    }
  }
  parent.children.push_back(std::move(segment));
  return true;
}

}  // namespace

bool parse_type(Parser& p, Node& parent) { return parse_type_impl(p, parent, true); }

bool parse_type_no_bounds(Parser& p, Node& parent) { return parse_type_impl(p, parent, false); }

// Path: ["::"] PathSegment ("::" PathSegment)*
bool parse_path(Parser& p, Node& parent, PathStyle style) {
  Node path = Node::of_kind(NodeKind::Path);
  if (p.peek_op("::")) p.bump_op("::", path);
  if (!parse_path_segments(p, path, style)) return false;
  parent.children.push_back(std::move(path));
  return true;
}

// PathSegment ("::" PathSegment)*, appended to `parent` as they are.
bool parse_path_segments(Parser& p, Node& parent, PathStyle style) {
  for (;;) {
    if (!parse_path_segment(p, parent, style)) return false;
    if (!p.peek_op("::") || !is_segment_token(p.peek(2))) return true;
    p.bump_op("::", parent);
  }
}

// TypePath: Path | QualifiedSelf "::" PathSegment ("::" PathSegment)*
bool parse_type_path(Parser& p, Node& parent) {
  if (p.peek_punct('<')) return parse_qualified_path_type(p, parent);
  Node type = Node::of_kind(NodeKind::TypePath);
  if (!parse_path(p, type, PathStyle::Type)) return false;
  parent.children.push_back(std::move(type));
  return true;
}

// QualifiedSelf: "<" Type ["as" Path] ">"
bool parse_qualified_self(Parser& p, Node& parent) {
  Node qself = Node::of_kind(NodeKind::QualifiedSelf);
  if (!p.expect_punct('<', qself) || !parse_type(p, qself)) return false;
  if (p.peek_keyword("as")) {
    p.bump(qself);
    if (!parse_path(p, qself, PathStyle::Type)) return false;
  }
  if (!p.peek_punct('>')) return p.fail_expected(qself.children.size() > 2 ? "`>`" : "`as` or `>`");
  p.bump(qself);
  parent.children.push_back(std::move(qself));
  return true;
}

bool is_underscore_token(const tokens::TokenTree* t) { return t && t->is_ident("_"); }

// ExprPathParts: Path | QualifiedSelf "::" PathSegment ("::" PathSegment)*
bool parse_expr_path_parts(Parser& p, Node& parent) {
  if (!p.peek_punct('<')) return parse_path(p, parent, PathStyle::Expression);
  return parse_qualified_self(p, parent) && p.expect_op("::", parent) &&
         parse_path_segments(p, parent, PathStyle::Expression);
}

// GenericArgs: "<" [GenericArg ("," GenericArg)* [","]] ">"
bool parse_generic_args(Parser& p, Node& parent) {
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node args = Node::of_kind(NodeKind::GenericArgs);
  if (!p.expect_punct('<', args)) return false;
  while (!p.peek_punct('>')) {
    if (!parse_generic_arg(p, args)) return false;
    if (!p.peek_punct(',')) {
      if (!p.peek_punct('>')) return p.fail_expected("`,` or `>`");
      break;
    }
    p.bump(args);
  }
  p.bump(args);
  parent.children.push_back(std::move(args));
  return true;
}

// Bounds: [Bound ("+" Bound)* ["+"]], each a TraitBound, LifetimeBound or PreciseCapture;
// appended to `parent` with their `+` tokens. An empty list is allowed (`T:`).
bool parse_bounds(Parser& p, Node& parent) {
  while (peek_bound_start(p)) {
    if (!parse_bound(p, parent)) return false;
    if (!p.peek_punct('+')) break;
    p.bump(parent);
  }
  return true;
}

// BoundLifetimes: "for" "<" [LifetimeParam ("," LifetimeParam)* [","]] ">"
bool parse_bound_lifetimes(Parser& p, Node& parent) {
  Node binder = Node::of_kind(NodeKind::BoundLifetimes);
  if (!p.expect_keyword("for", binder) || !p.expect_punct('<', binder)) return false;
  while (!p.peek_punct('>')) {
    Node param = Node::of_kind(NodeKind::LifetimeParam);
    if (!parse_outer_attributes(p, param) || !parse_lifetime(p, param)) return false;
    if (p.peek_single_punct(':')) {
      p.bump(param);
      if (!parse_lifetime_bounds(p, param)) return false;
    }
    binder.children.push_back(std::move(param));
    if (!p.peek_punct(',')) {
      if (!p.peek_punct('>')) return p.fail_expected("`,` or `>`");
      break;
    }
    p.bump(binder);
  }
  p.bump(binder);
  parent.children.push_back(std::move(binder));
  return true;
}

// Lifetime: "'" (joint) ident, or an invisible group holding them.
bool parse_lifetime(Parser& p, Node& parent) {
  if (!p.peek_lifetime()) return p.fail_expected("lifetime");
  Node lifetime = Node::of_kind(NodeKind::Lifetime);
  if (p.peek_group(Delimiter::None)) {
    Node* group = p.enter_group(Delimiter::None, lifetime, "lifetime");
    p.bump(*group);
    p.bump(*group);
    if (!p.leave_group()) return false;
  } else {
    p.bump(lifetime);
    p.bump(lifetime);
  }
  parent.children.push_back(std::move(lifetime));
  return true;
}

// ReturnType: "->" TypeNoBounds. Appends nothing when no `->` follows.
bool parse_return_type(Parser& p, Node& parent) {
  if (!p.peek_op("->")) return true;
  Node ret = Node::of_kind(NodeKind::ReturnType);
  p.bump_op("->", ret);
  if (!parse_type_no_bounds(p, ret)) return false;
  parent.children.push_back(std::move(ret));
  return true;
}

// MacroCall: Path "!" group, the group's tokens left unparsed.
bool parse_macro_call(Parser& p, Node& parent, PathStyle style) {
  Node call = Node::of_kind(NodeKind::MacroCall);
  if (!parse_path(p, call, style) || !p.expect_punct('!', call)) return false;
  const TokenTree* body = p.peek();
  if (!body || !body->is_group() || body->is_group(Delimiter::None)) {
    return p.fail_expected("`(`, `[` or `{`");
  }
  p.bump(call);
  parent.children.push_back(std::move(call));
  return true;
}

// LifetimeBounds: [Lifetime ("+" Lifetime)* ["+"]], appended to `parent` with their `+` tokens.
bool parse_lifetime_bounds(Parser& p, Node& parent) {
  while (p.peek_lifetime()) {
    if (!parse_lifetime(p, parent)) return false;
    if (!p.peek_punct('+')) break;
    p.bump(parent);
  }
  return true;
}

}  // namespace shadecast::syntax
