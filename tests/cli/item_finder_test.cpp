// The item finder: which structs, enums and unions it finds, under which module path, and the
// token range it gives each.
#include "item_finder.h"

#include <gtest/gtest.h>

#include <string>

#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::items {
namespace {

const char* kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Struct:
      return "struct";
    case ItemKind::Enum:
      return "enum";
    case ItemKind::Union:
      return "union";
  }
  return "?";
}

// The items found in `source`, as `path kind` joined by ", ".
std::string found(const char* source) {
  tokens::Lexed lexed = tokens::lex(source);
  EXPECT_FALSE(lexed.error) << source;
  std::string list;
  for (const FoundItem& item : find_items(lexed.tokens)) {
    list += (list.empty() ? "" : ", ") + item.path() + " " + kind_name(item.kind);
  }
  return list;
}

struct Case {
  const char* source;
  const char* expected;
};

TEST(ItemFinder, FindsItemsWhereTheyCanBe) {
  const Case cases[] = {
      {"struct A; pub enum B {} pub(crate) union C { x: u8 }", "A struct, B enum, C union"},
      // Inline modules, nested, give the path; a file module (`mod m;`) holds nothing here.
      {"mod a { pub mod b { struct X; } struct Y; } mod f; struct Z;",
       "a::b::X struct, a::Y struct, Z struct"},
      // Function bodies, blocks, impl bodies and const initializers; an item in a function keeps
      // the path of the module around the function.
      {"mod m { fn f() { struct L; { enum M {} } } }\n"
       "impl T { fn g() { union N { a: u8 } } }\n"
       "const C: () = { struct K; };",
       "m::L struct, m::M enum, N union, K struct"},
      // Macro bodies and attribute contents are not items.
      {"macro_rules! m { () => { struct No; } }\n"
       "m! { struct No2; } m!(struct No3;); a::vec![struct No4];\n"
       "#[doc = \"struct No5;\"] #[attr(struct No6;)] struct Yes;\n"
       "fn f() { m!{ enum No7 {} } }",
       "Yes struct"},
      // `union` as a name is not the keyword.
      {"fn union() {} fn g() { let union = 1; x.union(u); union::f(); union(1); }\n"
       "union U<T> where T: Copy { t: T }",
       "U union"},
      // Generics with `->` and braces do not end the item early.
      {"struct G<F: Fn() -> u8, const N: usize = { 3 }> where F: Clone { f: F } struct After;",
       "G struct, After struct"},
      {"mod r#mod { struct r#S; }", "r#mod::r#S struct"},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.source), c.expected) << c.source;
}

TEST(ItemFinder, RangeCoversAttributesVisibilityAndBody) {
  const Case cases[] = {
      {"#[a] /// doc\npub(crate) struct S<T>(T) where T: Copy; fn x() {}",
       "# [ a ] # [ doc = \" doc\" ] pub ( crate ) struct S < T > ( T ) where T : Copy ;"},
      // An inner attribute before the item belongs to the module.
      {"#![allow(x)] #[b] enum E<'a> where Self: 'a { V(&'a u8) } struct N;",
       "# [ b ] enum E < 'a > where Self : 'a { V ( & 'a u8 ) }"},
      // An item cut off at the end of the input runs to the end.
      {"struct S<T>", "struct S < T >"},
  };
  for (const Case& c : cases) {
    tokens::Lexed lexed = tokens::lex(c.source);
    std::vector<FoundItem> items = find_items(lexed.tokens);
    ASSERT_FALSE(items.empty()) << c.source;
    EXPECT_EQ(tokens::to_canonical_text(items[0].tokens()), c.expected) << c.source;
    EXPECT_TRUE(items[0].keyword_token().is_ident()) << c.source;
  }
}

}  // namespace
}  // namespace shadecast::items
