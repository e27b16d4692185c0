// The derive input and its parts: attributes, visibility, generics, where clauses, fields and
// variants.
#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {

namespace {

using tokens::Delimiter;
using tokens::TokenStream;
using tokens::TokenTree;



// Whether the content of the group after `pub` is a visibility restriction: `crate`, `self` or
// `super` alone, or anything starting with `in`. Otherwise the group is a tuple field's type.
bool is_restriction(const TokenStream& content) {
  // An empty group counts as a type, so in a tuple field `pub ()` the `()` is left for the type
  // parser. This test must also come before any use of `content[0]`.
  if (content.empty() || !content[0].is_ident()) return false;
  if (content[0].is_ident("in")) return true;
  // The size test tells `pub (crate)` from a parenthesized type such as `pub (crate::A)`, which
  // begins with the same identifier but has more tokens after it.
  return content.size() == 1 && (content[0].is_ident("crate") || content[0].is_ident("self") ||
                                 content[0].is_ident("super"));
}

// The path of an attribute: ["::"] ident ("::" ident)*, where any identifier counts, keywords
// included (`#[crate::a]`, `#[r#type]`).
bool parse_attribute_path(Parser& p, Node& parent) {
  Node path = Node::of_kind(NodeKind::Path);
  if (p.peek_op("::")) p.bump_op("::", path);
  for (;;) {
    const TokenTree* t = p.peek();
    // Each pass needs an identifier, so both an empty path and one that ends in `::`, such as
    // `a::`, fail here.
    if (!t || !t->is_ident()) return p.fail_expected("attribute path");
    Node segment = Node::of_kind(NodeKind::PathSegment);
    p.bump(segment);
    path.children.push_back(std::move(segment));
    if (!p.peek_op("::")) break;
    p.bump_op("::", path);
  }
  // The path is attached once it is complete; a failure above leaves `parent` as it was. The other
  // node-building functions here follow the same pattern.
  parent.children.push_back(std::move(path));
  return true;
}

// AttributeMeta: Path [group | "=" tokens...]
//              | "unsafe" "(" AttributeMeta ")"
//              | invisible group [ AttributeMeta ]     (a `$m:meta` substitution)
bool parse_attribute_meta(Parser& p, Node& parent) {
  // Every `unsafe(...)` or invisible group makes this function call itself, so input decides the
  // recursion depth. The guard is tested before any token is consumed.
  Parser::Nesting nesting(p);
  if (!nesting) return false;
  Node meta = Node::of_kind(NodeKind::AttributeMeta);
  // `unsafe` is a wrapper only with a parenthesis group right after it. Otherwise it is read below
  // as an ordinary path identifier, as in `#[unsafe]`.
  bool is_unsafe = p.peek_keyword("unsafe") && p.peek_group(Delimiter::Parenthesis, 1);
  // An invisible group is unwrapped only when it is the last token left; with anything after it,
  // control goes on to the path parser.
  if (is_unsafe || (p.peek_group(Delimiter::None) && !p.peek(1))) {
    if (is_unsafe) p.bump(meta);
    // `peek()` can be dereferenced here: either `unsafe` was just consumed and its group is next,
    // or the invisible group was seen by the condition above.
    Delimiter d = p.peek()->delimiter;
    Node* inner = p.enter_group(d, meta, "`(`");
    if (!inner || !parse_attribute_meta(p, *inner) || !p.leave_group()) return false;
    parent.children.push_back(std::move(meta));
    return true;
  }
  if (!parse_attribute_path(p, meta)) return false;
  // The arguments are kept as one unparsed group token, and after `=` all remaining tokens are
  // taken as they stand. An invisible group is excluded here and so ends up in the leftover check
  // below.
  if (p.peek() && p.peek()->is_group() && !p.peek_group(Delimiter::None)) {
    p.bump(meta);
  } else if (p.peek_punct('=')) {
    while (!p.at_end()) p.bump(meta);
  }
  // Catches tokens that fit no form: for `#[a b]`, the path takes `a` and `b` is still there.
  if (!p.at_end()) return p.fail_expected("`(`, `[`, `{`, `=` or `]`");
  parent.children.push_back(std::move(meta));
  return true;
}

// Attribute: "#" ["!"] "[" AttributeMeta "]"
bool parse_attribute(Parser& p, Node& parent) {
  Node attribute = Node::of_kind(NodeKind::Attribute);
  // Consumes the `#` without testing it. Callers must already have looked ahead, as the two
  // attribute loops below do.
  p.bump(attribute);
  if (p.peek_punct('!')) p.bump(attribute);
  Node* inner = p.enter_group(Delimiter::Bracket, attribute, "`[`");
  if (!inner || !parse_attribute_meta(p, *inner) || !p.leave_group()) return false;
  parent.children.push_back(std::move(attribute));
  return true;
}

// TypeParam: Attribute* ident [":" Bounds] ["=" Type]
// ConstParam: Attribute* "const" ident ":" Type ["=" ConstArgExpression]
// LifetimeParam: Attribute* Lifetime [":" LifetimeBounds]
// `param` already holds the attributes.
bool parse_generic_param_rest(Parser& p, Node& parent, Node param) {
  // The first token after the attributes settles the kind, which is why `param` arrives without
  // one and gets it in each branch.
  if (p.peek_lifetime()) {
    param.kind = NodeKind::LifetimeParam;
    if (!parse_lifetime(p, param)) return false;
    if (p.peek_single_punct(':')) {
      p.bump(param);
      if (!parse_lifetime_bounds(p, param)) return false;
    }
  } else if (p.peek_keyword("const")) {
    param.kind = NodeKind::ConstParam;
    p.bump(param);
    // Here the `:` and the type are required, while the bounds of a lifetime or type parameter may
    // be left out.
    if (!p.expect_plain_ident(param) || !p.expect_punct(':', param) || !parse_type(p, param)) {
      return false;
    }
    if (p.peek_single_punct('=')) {
      p.bump(param);
      // Expressions are read through the parser's `expressions()` object, so this code does not
      // depend on which expression parser is built in.
      if (!p.expressions().const_arg(p, param)) return false;
    }
  } else if (p.peek_plain_ident()) {
    param.kind = NodeKind::TypeParam;
    p.bump(param);
    if (p.peek_single_punct(':')) {
      p.bump(param);
      if (!parse_bounds(p, param)) return false;
    }
    if (p.peek_single_punct('=')) {
      p.bump(param);
      if (!parse_type(p, param)) return false;
    }
  } else {
    return p.fail_expected("generic parameter");
  }
  parent.children.push_back(std::move(param));
  return true;
}

// Field: Attribute* [Visibility] ident ":" Type     (named)
//      | Attribute* [Visibility] Type               (tuple)
bool parse_field(Parser& p, Node& parent, bool named) {
  Node field = Node::of_kind(NodeKind::Field);
  if (!parse_outer_attributes(p, field) || !parse_visibility(p, field)) return false;
  // A tuple field skips both expectations, so its children are just the attributes, the visibility
  // and the type.
  if (named && (!p.expect_plain_ident(field) || !p.expect_punct(':', field))) return false;
  if (!parse_type(p, field)) return false;
  parent.children.push_back(std::move(field));
  return true;
}

// FieldsNamed: "{" [Field ("," Field)* [","]] "}"
// FieldsUnnamed: "(" [Field ("," Field)* [","]] ")"
bool parse_fields(Parser& p, Node& parent, bool named) {
  Node fields = Node::of_kind(named ? NodeKind::FieldsNamed : NodeKind::FieldsUnnamed);
  Node* inner = p.enter_group(named ? Delimiter::Brace : Delimiter::Parenthesis, fields,
                              named ? "`{`" : "`(`");
  if (!inner) return false;
  // The end is tested again after each comma, which allows an empty list and a trailing comma.
  // `(u8, u8,)` gives field, comma, field, comma, and then the loop stops.
  while (!p.at_end()) {
    if (!parse_field(p, *inner, named)) return false;
    if (!p.peek_punct(',')) break;
    p.bump(*inner);
  }
  // The loop also stops when no comma follows a field. In `{ a: u8 b: u8 }` it breaks at `b`, and
  // this reports the missing comma while still inside the group.
  if (!p.at_end()) return p.fail_expected("`,`");
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(fields));
  return true;
}

// Variant: Attribute* [Visibility] ident [FieldsNamed | FieldsUnnamed] ["=" Expression]
bool parse_variant(Parser& p, Node& parent) {
  Node variant = Node::of_kind(NodeKind::Variant);
  if (!parse_outer_attributes(p, variant) || !parse_visibility(p, variant) ||
      !p.expect_plain_ident(variant)) {
    return false;
  }
  // With neither group next this is a unit variant and no fields node is added. A discriminant is
  // accepted after any of the three forms, as in `A(u8) = 3`.
  if (p.peek_group(Delimiter::Brace)) {
    if (!parse_fields(p, variant, true)) return false;
  } else if (p.peek_group(Delimiter::Parenthesis)) {
    if (!parse_fields(p, variant, false)) return false;
  }
  if (p.peek_single_punct('=')) {
    p.bump(variant);
    if (!p.expressions().expression(p, variant)) return false;
  }
  parent.children.push_back(std::move(variant));
  return true;
}

// EnumVariants: "{" [Variant ("," Variant)* [","]] "}"
bool parse_enum_variants(Parser& p, Node& parent) {
  Node variants = Node::of_kind(NodeKind::EnumVariants);
  Node* inner = p.enter_group(Delimiter::Brace, variants, "`{`");
  if (!inner) return false;
  while (!p.at_end()) {
    if (!parse_variant(p, *inner)) return false;
    if (!p.peek_punct(',')) break;
    p.bump(*inner);
  }
  if (!p.at_end()) return p.fail_expected("`,`");
  if (!p.leave_group()) return false;
  parent.children.push_back(std::move(variants));
  return true;
}

// True also when there is no clause, in which case nothing is appended; false means that a clause
// was begun and failed to parse.
bool parse_optional_where(Parser& p, Node& parent) {
  return !p.peek_keyword("where") || parse_where_clause(p, parent);
}

// The body of a struct after its generics:
//   [WhereClause] FieldsNamed | FieldsUnnamed [WhereClause] ";" | [WhereClause] ";"
bool parse_struct_data(Parser& p, Node& item) {
  // Must be tested before the where clause, because a tuple struct has its clause after the
  // fields: `struct A<T>(T) where T: Copy;`. That form needs the closing `;`, while a braced body
  // does not.
  if (p.peek_group(Delimiter::Parenthesis)) {
    if (!parse_fields(p, item, false) || !parse_optional_where(p, item)) return false;
    return p.expect_punct(';', item);
  }
  if (!parse_optional_where(p, item)) return false;
  if (p.peek_group(Delimiter::Brace)) return parse_fields(p, item, true);
  if (p.peek_punct(';')) {
    p.bump(item);
    return true;
  }
  // Once a clause has been read, neither a second `where` nor a tuple body can follow, so the
  // message offers fewer choices.
  return p.fail_expected(item.child(NodeKind::WhereClause) ? "`{` or `;`"
                                                           : "`where`, `{`, `(` or `;`");
}

}  // namespace

// DeriveInput: Attribute* [Visibility] ("struct" | "enum" | "union") ident [Generics] body
bool parse_derive_input(Parser& p, Node& parent) {
  Node item = Node::of_kind(NodeKind::DeriveInput);
  if (!parse_outer_attributes(p, item) || !parse_visibility(p, item)) return false;
  bool is_struct = p.peek_keyword("struct");
  bool is_enum = p.peek_keyword("enum");
  // `union` is also usable as a plain identifier in Rust, so it counts as the item keyword only
  // when a name follows it.
  bool is_union = p.peek_keyword("union") && p.peek_plain_ident(1);
  if (!is_struct && !is_enum && !is_union) return p.fail_expected("`struct`, `enum` or `union`");
  p.bump(item);
  if (!p.expect_plain_ident(item) || !parse_generics(p, item)) return false;
  // Enums and unions take the where clause before the body, and a union body is read as named
  // fields. Tokens after the item are not checked here.
  bool ok = is_struct  ? parse_struct_data(p, item)
            : is_enum  ? parse_optional_where(p, item) && parse_enum_variants(p, item)
                       : parse_optional_where(p, item) && parse_fields(p, item, true);
  if (!ok) return false;
  parent.children.push_back(std::move(item));
  return true;
}

// Attribute*, outer only: `#[...]`.
bool parse_outer_attributes(Parser& p, Node& parent) {
  // Looks at two tokens before consuming any, so an inner `#![...]` stops the loop and stays in
  // the input.
  while (p.peek_punct('#') && p.peek_group(Delimiter::Bracket, 1)) {
    if (!parse_attribute(p, parent)) return false;
  }
  return true;
}

// Attribute*, inner only: `#![...]`.
bool parse_inner_attributes(Parser& p, Node& parent) {
  while (p.peek_punct('#') && p.peek_punct('!', 1) && p.peek_group(Delimiter::Bracket, 2)) {
    if (!parse_attribute(p, parent)) return false;
  }
  return true;
}

// Visibility: "pub" ["(" ("crate" | "self" | "super" | "in" Path) ")"]
//           | invisible group [ ["pub" [restriction]] ]     (a `$v:vis` substitution)
// Appends nothing when no visibility follows.
bool parse_visibility(Parser& p, Node& parent) {
  const TokenTree* next = p.peek();
  // An invisible group holding something else may be a substituted field type, so it is left
  // unconsumed for the type parser.
  if (next && next->is_group(Delimiter::None) &&
      (next->stream.empty() || next->stream[0].is_ident("pub"))) {
    Node visibility = Node::of_kind(NodeKind::Visibility);
    Node* inner = p.enter_group(Delimiter::None, visibility, "visibility");
    if (!inner) return false;
    if (!p.at_end()) {
      // The nested call builds its own Visibility node in `holder`, and that node's children are
      // moved into the group so that one Visibility does not sit inside another. `front()` relies
      // on the group starting with `pub`, as tested above. For the same reason the recursion goes
      // one level deep.
      Node holder;
      if (!parse_visibility(p, holder)) return false;
      inner->children = std::move(holder.children.front().children);
    }
    if (!p.leave_group()) return false;
    parent.children.push_back(std::move(visibility));
    return true;
  }
  if (!p.peek_keyword("pub")) return true;
  Node visibility = Node::of_kind(NodeKind::Visibility);
  p.bump(visibility);
  const TokenTree* group = p.peek();
  // In the tuple field `pub (u8, u8)` the group is the type and must stay in the input; in `pub
  // (crate) u8` it belongs to the visibility.
  if (group && group->is_group(Delimiter::Parenthesis) && is_restriction(group->stream)) {
    p.bump(visibility);
  }
  parent.children.push_back(std::move(visibility));
  return true;
}

// Generics: "<" [GenericParam ("," GenericParam)* [","]] ">". Appends nothing when no `<`
// follows.
bool parse_generics(Parser& p, Node& parent) {
  if (!p.peek_punct('<')) return true;
  Node generics = Node::of_kind(NodeKind::Generics);
  p.bump(generics);
  // Handles `<>` and a trailing comma as in `<T,>`. If the input ends before `>`, parsing the next
  // parameter fails, so the loop cannot run on.
  while (!p.peek_punct('>')) {
    if (!parse_generic_param(p, generics)) return false;
    if (!p.peek_punct(',')) {
      if (!p.peek_punct('>')) return p.fail_expected("`,` or `>`");
      break;
    }
    p.bump(generics);
  }
  // Both ways out of the loop leave `>` as the next token, so it is consumed without a test.
  p.bump(generics);
  parent.children.push_back(std::move(generics));
  return true;
}

// GenericParam: LifetimeParam | TypeParam | ConstParam, each with its attributes.
bool parse_generic_param(Parser& p, Node& parent) {
  Node param;
  if (!parse_outer_attributes(p, param)) return false;
  return parse_generic_param_rest(p, parent, std::move(param));
}

// WhereClause: "where" [WherePredicate ("," WherePredicate)* [","]]
// The clause ends before a `{` group, a `;` or the end of the input.
bool parse_where_clause(Parser& p, Node& parent) {
  Node clause = Node::of_kind(NodeKind::WhereClause);
  if (!p.expect_keyword("where", clause)) return false;
  // Testing for the end after each comma allows `where T: Copy, {` and also a bare `where {`.
  while (!p.at_end() && !p.peek_group(Delimiter::Brace) && !p.peek_punct(';')) {
    if (!parse_where_predicate(p, clause)) return false;
    // Without a comma the clause is finished, and whatever comes next is for the caller to accept
    // or reject.
    if (!p.peek_punct(',')) break;
    p.bump(clause);
  }
  parent.children.push_back(std::move(clause));
  return true;
}

// WherePredicate: LifetimePredicate: Lifetime ":" LifetimeBounds
//               | TypePredicate: [BoundLifetimes] Type ":" Bounds
bool parse_where_predicate(Parser& p, Node& parent) {
  if (p.peek_lifetime()) {
    Node predicate = Node::of_kind(NodeKind::LifetimePredicate);
    if (!parse_lifetime(p, predicate)) return false;
    if (!p.peek_single_punct(':')) return p.fail_expected("`:`");
    p.bump(predicate);
    if (!parse_lifetime_bounds(p, predicate)) return false;
    parent.children.push_back(std::move(predicate));
    return true;
  }
  Node predicate = Node::of_kind(NodeKind::TypePredicate);
  // A leading `for<...>` is taken as the predicate's own, ahead of the type: in `for<'a> F: Fn(&'a
  // u8)` the type parser starts at `F`.
  if (p.peek_keyword("for") && p.peek_punct('<', 1) && !parse_bound_lifetimes(p, predicate)) {
    return false;
  }
  if (!parse_type(p, predicate)) return false;
  // The colon is mandatory in a predicate, unlike in a generic parameter, where `T` may stand
  // alone.
  if (!p.peek_single_punct(':')) return p.fail_expected("`:`");
  p.bump(predicate);
  if (!parse_bounds(p, predicate)) return false;
  parent.children.push_back(std::move(predicate));
  return true;
}

}  // namespace shadecast::syntax
