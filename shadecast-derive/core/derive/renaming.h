// One renaming of the names a type or predicate holds, for the term it is written in.
//
// The impl writes what the type declares (field types, bounds, where-clause predicates) in up
// to four terms: as declared, `Self` written out; as the result type holds it, the type's
// lifetime `'sc`; as the source type holds it, `'sc_inner` and each borrowing parameter
// replaced; and for every lifetime, `'sc_any` under a binder of the predicate's own. A type
// that merges several lifetimes (`merge_lifetimes`) has them all `'sc` in the result, and each
// its own in the source (`'sc_inner_src` for `'src`) and for every lifetime (`'sc_any_src`).
// One walk does all four, told by `RenamingTerms` what to rename, over a copy of its input; it
// says whether it renamed anything.
//
// What is never renamed: `'static` ("`'static` stays": rewritten, a converted type would be
// shorter-lived than the field it is assigned to), and lifetimes that a `for<...>` binder inside
// the renamed node declares, with their uses (renamed, they would declare the impl's own
// lifetime again). Tokens inside macro invocations pass through.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "derive/ident_map.h"
#include "derive/visitor.h"
#include "syntax/node.h"

namespace shadecast::derive {

// What the lifetimes become in one term: every one the same lifetime (`'sc`, `'sc_inner`), or
// each of the type's lifetimes one of its own, `'<prefix><name>` (`'sc_inner_src` for `'src`),
// and any other the first of those.
class LifetimeMap {
 public:
  explicit LifetimeMap(syntax::Node every) : first_(std::move(every)) {}
  LifetimeMap(std::string_view prefix, const std::vector<const tokens::TokenTree*>& names);

  // What the lifetime of this name becomes.
  const syntax::Node& of(const tokens::TokenText& name) const {
    return names_.empty() ? first_ : of_name(name);
  }
  // The one lifetime, or the first name's.
  const syntax::Node& first() const { return first_; }
  // Each name's lifetime, in the names' order; none when every lifetime becomes the same.
  const std::vector<syntax::Node>& each() const { return each_; }

 private:
  const syntax::Node& of_name(const tokens::TokenText& name) const;

  syntax::Node first_;
  IdentMap names_;
  std::vector<syntax::Node> each_;
};

struct RenamingTerms {
  // What lifetimes become; null: lifetimes stay.
  const LifetimeMap* lifetimes = nullptr;
  // Each type parameter's entry; those with a replacement name become a path of it. Null: type
  // parameters stay.
  const IdentMap* replacements = nullptr;
  // What a bare `Self` type path stands for (the type with its own parameters), renamed in turn;
  // null: `Self` stays.
  const syntax::Node* self_type = nullptr;
  // A field type's projection `<Self as Tr>::Id` keeps its `Self`: it projects from the type as
  // the source holds it, and is no use of the type to rewrite.
  bool projections_keep_self = false;
};

class Renaming {
 public:
  explicit Renaming(RenamingTerms terms) : terms_(terms) {}

  // `node` renamed, and whether anything in it was renamed. The copy a caller passes is renamed
  // where it stands: only the nodes that change are built anew.
  syntax::Node rename(syntax::Node node, bool* changed = nullptr);
  // Appends the tokens of `node` renamed to `out`, building no node: the same tokens as those of
  // `rename(node)`.
  void append_renamed(const syntax::Node& node, tokens::TokenStream& out);

 private:
  void rename_in_place(syntax::Node& node);
  // Whether the lifetime is renamed; the name a bare type path of a type parameter becomes, or
  // null.
  bool renames(const syntax::Node& lifetime) const;
  const tokens::TokenTree* replacement_of(const syntax::Node& type_path) const;

  RenamingTerms terms_;
  BinderScope binders_;
  bool changed_ = false;
};

// ---- The renamings by their old names, for a lifetime and map given outright ----

// A Lifetime node with this text (apostrophe included) and the call-site span.
syntax::Node custom_lt(std::string_view text);
// A copy of `type` with every lifetime replaced by `lifetime`, but `'static` and those of
// binders.
syntax::Node replace_lifetime(const syntax::Node& type, syntax::Node lifetime);
// As `replace_lifetime`, and every bare-identifier type path naming a borrowing type parameter
// replaced by a path of its replacement name (`may_borrow` is the may-borrow map).
syntax::Node replace_lifetime_and_type(const syntax::Node& type, syntax::Node lifetime,
                                       const IdentMap& may_borrow);

}  // namespace shadecast::derive
