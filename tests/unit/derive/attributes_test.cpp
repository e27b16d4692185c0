// The helper attribute's accepted and refused forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derive/lib.h"
#include "derive/options.h"
#include "syntax/derive_input.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace shadecast::derive {
namespace {

// Parses `<attributes> struct S;` and hands back the tree, whose attributes the queries read.
struct Item {
  // Lexes and parses in one step, with `struct S;` appended so that the attributes have an item to
  // sit on; the empty string thus gives an item without attributes.
  explicit Item(const std::string& attributes) : lexed(tokens::lex(attributes + " struct S;")) {
    syntax::Parsed parsed = syntax::parse_derive_input(lexed.tokens);
    // The streamed message is evaluated only when the check fails, so `parsed.error` is not
    // dereferenced after a successful parse.
    EXPECT_FALSE(parsed.error) << attributes << ": " << parsed.error->message;
    node = std::move(parsed.node);
  }
  // The pointers lead into `node`, so the Item must outlive the returned vector.
  std::vector<const syntax::Node*> attributes() const { return syntax::attributes(node); }

  // Kept after parsing because its source map turns an error span back into a line and column.
  tokens::Lexed lexed;
  syntax::Node node;
};

struct OptionCase {
  const char* attributes;
  bool counts;
};

// The option must be the list's whole content: a trailing comma, a second option or an argument
// makes it not count. The delimiter and the attribute's own name are free, so `#[other(clone)]`
// counts.
TEST(HasAttr, AcceptsExactlyTheBareOptionInAList) {
  const OptionCase cases[] = {
      {"#[shadecast(clone)]", true},
      {"#[shadecast[clone]]", true},
      {"#[shadecast{clone}]", true},
      {"#[other(clone)]", true},
      {"#[doc = \"x\"] #[serde(rename = \"y\")] #[shadecast(clone)]", true},
      {"#[shadecast(clone,)]", false},
      {"#[shadecast(clone, may_borrow)]", false},
      {"#[shadecast(clone())]", false},
      {"#[shadecast(clone = true)]", false},
      {"#[shadecast(Clone)]", false},
      {"#[shadecast]", false},
      {"#[shadecast = \"clone\"]", false},
      {"#[shadecast(a::clone)]", false},
      {"#[shadecast(r#clone)]", false},
      {"", false},
  };
  for (const OptionCase& c : cases) {
    Item item(c.attributes);
    EXPECT_EQ(has_attr(item.attributes(), "clone"), c.counts) << c.attributes;
  }
  // The temporary Item lives until the end of the full expression, so the attribute pointers are
  // still valid inside `has_attr`.
  EXPECT_FALSE(has_attr(Item("#[shadecast(clone, may_borrow)]").attributes(), "may_borrow"));
  EXPECT_TRUE(has_attr(Item("#[shadecast(may_borrow)]").attributes(), "may_borrow"));
}

struct ListCase {
  const char* attributes;
  // Not compared when `fails` is set.
  std::vector<const char*> names;  // what the set holds afterwards
  bool fails;
};

// There are three outcomes. A lone `may_borrow` with a delimited list is read, and lists in
// several attributes unite, so (A) and (B, A) give two names. Any other shape is skipped without
// an error. Inside the list, anything but plain names separated by single commas is an error.
TEST(GetMayBorrowAttr, ReadsWellFormedListsAndSkipsOtherShapes) {
  const ListCase cases[] = {
      {"#[shadecast(may_borrow(A, B))]", {"A", "B"}, false},
      {"#[shadecast(may_borrow(A, B,))]", {"A", "B"}, false},
      {"#[shadecast(may_borrow())]", {}, false},
      {"#[shadecast(may_borrow[A])]", {"A"}, false},
      {"#[shadecast[may_borrow{A}]]", {"A"}, false},
      {"#[shadecast(may_borrow(A))] #[shadecast(may_borrow(B, A))]", {"A", "B"}, false},
      {"#[other(may_borrow(A))]", {"A"}, false},
      {"#[shadecast(may_borrow(N))]", {"N"}, false},
      {"#[shadecast(may_borrow)]", {}, false},
      {"#[shadecast(may_borrow = A)]", {}, false},
      {"#[shadecast(maybe_borrow(A))]", {}, false},
      {"#[shadecast(a::may_borrow(A))]", {}, false},
      {"#[shadecast(may_borrow(A), clone)]", {}, false},
      {"#[shadecast(clone)]", {}, false},
      {"#[shadecast(may_borrow(A B))]", {}, true},
      {"#[shadecast(may_borrow(A: Clone))]", {}, true},
      {"#[shadecast(may_borrow('a))]", {}, true},
      {"#[shadecast(may_borrow(a::B))]", {}, true},
      {"#[shadecast(may_borrow(,A))]", {}, true},
      {"#[shadecast(may_borrow(A,,B))]", {}, true},
      {"#[shadecast(may_borrow(Self))]", {}, true},
      {"#[shadecast(may_borrow(_))]", {}, true},
      {"#[shadecast(may_borrow(1))]", {}, true},
  };
  for (const ListCase& c : cases) {
    Item item(c.attributes);
    MayBorrowSet set = get_may_borrow_attr(item.attributes());
    EXPECT_EQ(set.error_span.has_value(), c.fails) << c.attributes;
    if (c.fails) continue;
    // Equal sizes plus the lookups below prove the sets equal, since no row lists a name twice.
    EXPECT_EQ(set.names.size(), c.names.size()) << c.attributes;
    for (const char* name : c.names) EXPECT_TRUE(set.names.contains(name)) << c.attributes;
  }
}

TEST(GetMayBorrowAttr, FailsAtTheHashOfTheMalformedAttribute) {
  Item item("#[doc = \"x\"]\n  #[shadecast(may_borrow(A B))] #[shadecast(may_borrow(C D))]");
  MayBorrowSet set = get_may_borrow_attr(item.attributes());
  // Fatal on failure, because the next line dereferences the span.
  ASSERT_TRUE(set.error_span);
  tokens::Position at = item.lexed.source_map.position(*set.error_span);
  EXPECT_EQ(at.line, 2u);
  EXPECT_EQ(at.column, 3u);
}

}  // namespace
}  // namespace shadecast::derive
