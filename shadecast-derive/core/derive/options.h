// The helper attribute `#[shadecast(...)]`: its options (options.def) and the one reader that
// reads them off a field, a type parameter or the type.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "derive/ident_map.h"
#include "derive/messages.h"
#include "derive/table.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

enum class OptionId : std::uint8_t {
#define SHADECAST_OPTION(Name, spelling, Place, Form, Attributes, takes) Name,
#include "derive/options.def"
#undef SHADECAST_OPTION
};

enum class OptionPlace : std::uint8_t { Field, TypeParam, Type };
enum class OptionForm : std::uint8_t { Bare, Flag, List, String };
enum class OptionAttributes : std::uint8_t { AnyName, Shadecast };

struct OptionInfo {
  OptionId id;
  std::string_view spelling;
  OptionPlace place;
  OptionForm form;
  OptionAttributes attributes;
  std::string_view takes;
};

Table<OptionInfo> all_options();
const OptionInfo& option_info(OptionId id);

// The options read off one node. Which of them can be set depends on the node's place.
struct Options {
  // Bare options given (`clone`, `may_borrow`, `merge_lifetimes`).
  bool has(OptionId id) const { return (bare_ & bit(id)) != 0; }
  void set(OptionId id) { bare_ |= bit(id); }
  // Given where the option is written, for a message about it; `at` tells it again.
  void set(OptionId id, tokens::Span at) {
    set(id);
    written_at_.push_back({id, at});
  }
  // Where the option is written; the call site when that is not known.
  tokens::Span at(OptionId id) const {
    for (const auto& [option, span] : written_at_) {
      if (option == id) return span;
    }
    return tokens::Span::call_site();
  }

  // Type: the names `may_borrow(A, B)` lists, all such attributes together.
  IdentMap may_borrow_list;
  // Type: whether `bound` is given, and the where-clause predicates it lists (possibly none).
  bool has_bound = false;
  std::vector<syntax::Node> bound;
  // Type: the path `crate` gives; empty without it, when the impl names the trait through
  // `shadecast`.
  tokens::TokenStream crate_path;

 private:
  static std::uint32_t bit(OptionId id) { return 1u << static_cast<unsigned>(id); }
  std::uint32_t bare_ = 0;
  std::vector<std::pair<OptionId, tokens::Span>> written_at_;
};

// Reads every helper attribute of `node` (a Field, a TypeParam or the DeriveInput) once. A
// malformed option is reported to `diagnostics` (the first one in the order the attributes
// stand, a malformed `may_borrow(...)` list before the rest); options of other shapes are not
// the derive's and are left alone.
Options read_options(const syntax::Node& node, OptionPlace place, Diagnostics& diagnostics);

// Whether `attribute` is `#[shadecast ...]`, raw or not, which only the deriving item may carry:
// the impl never prints one.
bool is_helper_attribute(const syntax::Node& attribute);

// ---- The two queries behind the options that count in an attribute of any name ----

// Whether one of `attributes` has the list form with exactly the one identifier `name` as its
// arguments, whatever the attribute's own path: `#[shadecast(clone)]`, `#[x[clone]]`.
bool has_attr(const std::vector<const syntax::Node*>& attributes, std::string_view name);

struct MayBorrowSet {
  IdentMap names;
  // Set when a `may_borrow(...)` list is malformed: the span of that attribute's `#`.
  std::optional<tokens::Span> error_span;
};

// The names listed by `may_borrow(A, B)` in the type's attributes, all such attributes together.
MayBorrowSet get_may_borrow_attr(const std::vector<const syntax::Node*>& attributes);

}  // namespace shadecast::derive
