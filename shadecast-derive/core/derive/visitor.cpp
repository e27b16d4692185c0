/*
 * Walks a type once and notes what it mentions: borrows, type parameters, `Self`, the deriving
 * type, trait objects. `TypeVisitor` gathers this in `result` and, if given a map, the parameters
 * it meets there; the two functions at the end each run a fresh visitor and return one of the two.
 * `BinderScope` tells lifetimes declared by a `for<...>` from the others, which works only if a
 * binder is declared before the lifetimes under it are visited and dropped when its scope ends.
 */
#include "derive/visitor.h"

#include "syntax/derive_input.h"
#include "syntax/visit.h"

namespace shadecast::derive {

using syntax::Node;
using syntax::NodeKind;

void BinderScope::declare(const Node& bound_lifetimes) {
  for (const Node& param : bound_lifetimes.children) {
    if (param.is(NodeKind::LifetimeParam)) {
      // Keeps a pointer to the declared lifetime's node, so the binder's tree must stay alive and
      // in place until the name is dropped.
      names_.push_back(param.child(NodeKind::Lifetime));
    }
  }
}

bool BinderScope::binds(const Node& lifetime) const {
  const tokens::TokenText& name = syntax::lifetime_ident(lifetime).text;
  for (const Node* declared : names_) {
    if (syntax::lifetime_ident(*declared).text == name) return true;
  }
  return false;
}

namespace {

// `prefix` and one of `names`.
bool is_made_of(std::string_view text, std::string_view prefix,
                const std::vector<const tokens::TokenTree*>& names) {
  // `substr` stops at the end of a short `text` instead of failing, so the loop below is reached
  // only when the whole prefix is there. `sc_any_src` with the prefix `sc_any_` leaves `src`.
  if (text.substr(0, prefix.size()) != prefix) return false;
  for (const tokens::TokenTree* name : names) {
    if (text.substr(prefix.size()) == name->text.view()) return true;
  }
  return false;
}

}  // namespace

bool is_generated_lifetime_name(const Node& lifetime,
                                const std::vector<const tokens::TokenTree*>* merged_lifetimes) {
  const tokens::TokenTree& name = syntax::lifetime_ident(lifetime);
  if (name.is_ident("sc") || name.is_ident("sc_inner") || name.is_ident("sc_any")) return true;
  // Without a list just the three fixed names count. With only `'src` merged, `'sc_inner_src`
  // counts and `'sc_inner_other` does not.
  return merged_lifetimes && !name.raw &&
         (is_made_of(name.text.view(), "sc_inner_", *merged_lifetimes) ||
          is_made_of(name.text.view(), "sc_any_", *merged_lifetimes));
}

bool names_lifetime(const Node& node, const tokens::TokenText& name) {
  // Binders are not considered: for the name `a`, `for<'a> fn(&'a u8)` gives true as well.
  if (node.is(NodeKind::Lifetime)) return syntax::lifetime_ident(node).text == name;
  for (const Node& child : node.children) {
    if (names_lifetime(child, name)) return true;
  }
  return false;
}

namespace {

// Looks at lifetimes, type paths, binders and trait objects; every other node is walked
// through.
class TypeVisitor : public syntax::Visit {
 public:
  TypeVisitor(const IdentMap& may_borrow, const tokens::TokenTree* type_name, IdentMap* named,
              const std::vector<const tokens::TokenTree*>* merged_lifetimes = nullptr)
      : may_borrow_(may_borrow),
        type_name_(type_name),
        named_(named),
        merged_lifetimes_(merged_lifetimes) {}

  void visit_lifetime(const Node& lifetime) override {
    // Counted before any test, so binder lifetimes and `'static` are included: `for<'a> fn(&'a u8,
    // &'static u8)` gives 3, with no borrow noted.
    ++result.lifetimes_and_trait_objects;
    if (binders_.binds(lifetime)) {
      // Binder lifetimes stay as written: no borrow of the source.
      if (!result.binder_named_like_ours &&
          is_generated_lifetime_name(lifetime, merged_lifetimes_)) {
        // Points into the visited type, so it is good only while that type lives. The first match
        // is kept.
        result.binder_named_like_ours = &lifetime;
      }
    } else if (!syntax::lifetime_ident(lifetime).is_ident("static")) {
      // Only `'static` is no borrow; `'_` and named lifetimes are.
      result.mentions_borrow = true;
    }
    walk(lifetime);
  }

  void visit_type_path(const Node& type_path) override {
    if (const tokens::TokenTree* name = syntax::bare_identifier(type_path)) {
      if (const IdentMap::Entry* entry = may_borrow_.find(name->text)) {
        result.mentions_type_param = true;
        // An entry with a value is a borrowing parameter, and naming one counts as a borrow even
        // with no lifetime written; an entry without a value sets `mentions_type_param` alone.
        if (entry->value) result.mentions_borrow = result.mentions_borrowing_param = true;
        if (named_) named_->insert(entry->key, entry->value);
      } else if (name->is_ident("Self")) {
        result.names_self = true;
      }
    }
    if (type_name_ && names_type(type_path, *type_name_)) result.names_the_type = true;
    walk(type_path);
  }

  // `<Self as Tr>::Id` projects from the type as the source holds it: that `Self` is no use of
  // the type to rewrite.
  void visit_qualified_self(const Node& qualified_self) override {
    for (const Node& child : qualified_self.children) {
      const tokens::TokenTree* name = syntax::bare_identifier(child);
      if (!child.is(NodeKind::TypePath) || !name || !name->is_ident("Self")) visit(child);
    }
  }

  void visit_type_trait_object(const Node& trait_object) override {
    // `dyn Tr + 'a` adds 2, one here and one for its lifetime during the walk.
    ++result.lifetimes_and_trait_objects;
    walk(trait_object);
  }

  void visit_bound_lifetimes(const Node& binder) override {
    binders_.declare(binder);
    walk(binder);
  }
  void visit_type_fn_ptr(const Node& node) override { walk_in_binder_scope(node); }
  void visit_trait_bound(const Node& node) override { walk_in_binder_scope(node); }
  void visit_type_predicate(const Node& node) override { walk_in_binder_scope(node); }
  void visit_expr_closure(const Node& node) override { walk_in_binder_scope(node); }

  TypeParameterUse result;

 private:
  void walk_in_binder_scope(const Node& node) {
    // Taken before the walk, so that `leave` drops just the names added under this node. In
    // `(for<'a> fn(&'a u8), &'a u8)` the last `'a` is a borrow again.
    std::size_t depth = binders_.depth();
    walk(node);
    binders_.leave(depth);
  }

  // A path of one segment, `Name` or `Name<...>`, with no qualified self and no leading `::`.
  static bool names_type(const Node& type_path, const tokens::TokenTree& type_name) {
    const Node& path = type_path.children.front();
    // A qualified self is a further child of the type path, and a leading `::` adds to the
    // children of the path, so the two size tests rule them out.
    if (type_path.children.size() != 1 || !path.is(NodeKind::Path) || path.children.size() != 1) {
      return false;
    }
    const Node& segment = path.children.front();
    return segment.is(NodeKind::PathSegment) && segment.children.front().is_token() &&
           segment.children.front().token.is_ident() &&
           segment.children.front().token.text == type_name.text;
  }

  const IdentMap& may_borrow_;
  const tokens::TokenTree* type_name_;
  IdentMap* named_;
  const std::vector<const tokens::TokenTree*>* merged_lifetimes_;
  BinderScope binders_;
};

}  // namespace

TypeParameterUse check_type_for_parameters(
    const Node& type, const IdentMap& may_borrow, const tokens::TokenTree* type_name,
    const std::vector<const tokens::TokenTree*>* merged_lifetimes) {
  TypeVisitor visitor(may_borrow, type_name, nullptr, merged_lifetimes);
  visitor.visit(type);
  return visitor.result;
}

IdentMap type_parameters_named(const Node& type, const IdentMap& may_borrow) {
  IdentMap named;
  // The null turns off the check for the type's own name; the answer is collected in `named`, and
  // `result` is not read.
  TypeVisitor visitor(may_borrow, nullptr, &named);
  visitor.visit(type);
  return named;
}

}  // namespace shadecast::derive
