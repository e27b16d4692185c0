// The explanation names, for each field, the rule of the field table that chose its form, and
// for each predicate the rule it comes from. One field of each rule: a rule no input reaches
// fails the coverage check, so the table cannot keep a row that never applies.
#include "explain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "derive/field_rules.h"
#include "derive/impl_rules.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace shadecast::expand {
namespace {

// Takes an item's source through the lexer, the parser and `explain`, and gives back the whole
// explanation as text. The checks are EXPECT, not ASSERT, because gtest's ASSERT macros return
// without a value and so do not compile in a function that returns a string; after a failed lex or
// parse the later steps still run.
std::string explained(std::string_view item) {
  tokens::Lexed lexed = tokens::lex(item);
  EXPECT_FALSE(lexed.error) << item;
  syntax::Parsed parsed = syntax::parse_derive_input(lexed.tokens);
  EXPECT_FALSE(parsed.error) << item;
  return explain(parsed.node);
}

// A refused item has no field line, so its `line` holds the refusal and the start of its message
// instead.
struct FieldCase {
  const char* item;
  // The line head the field gets: `field <name>: <type>, <form>: <rule>`.
  const char* line;
  // Feeds only the coverage check and is never compared with the text, so it has to be kept in
  // step with the rule that `line` names.
  derive::FieldRule rule;
};

TEST(Explain, EachFieldRuleNamesTheFieldsItDecides) {
  using derive::FieldRule;
  // Rust refuses a lifetime parameter that no field uses, so where the tested field does not
  // mention `'a`, a second field does. A tuple variant's field goes by variant and index: the box
  // in `Node(Box<E<'a, T>>)` is `Node::0`.
  const FieldCase cases[] = {
      {"struct S<'a> { #[shadecast(clone)] raw: String, s: &'a str }",
       "field raw: String, cloned: clone_option", FieldRule::CloneOption},
      {"struct S<'a> { n: u32, s: &'a str }", "field n: u32, copied: copied_primitive",
       FieldRule::CopiedPrimitive},
      {"struct S<'a> { id: Uuid, s: &'a str }", "field id: Uuid, copied: nothing_borrowed",
       FieldRule::NothingBorrowed},
      {"struct S<'a> { items: &'a [&'a str] }",
       "field items: &'a [&'a str], copied: copied_reference", FieldRule::CopiedReference},
      {"struct S<'a> { f: for<'b> fn(&'b str) -> &'a str }",
       "field f: for<'b> fn(&'b str) -> &'a str, copied: copied_fn_pointer",
       FieldRule::CopiedFnPointer},
      {"enum E<'a, T> { Leaf(&'a T), Node(Box<E<'a, T>>) }",
       "field Node::0: Box<E<'a, T>>, converted: names_the_type", FieldRule::NamesTheType},
      {"struct S<'a, T> { value: Cow<'a, T> }",
       "field value: Cow<'a, T>, converted: names_type_parameter", FieldRule::NamesTypeParameter},
      {"struct S<'a> { s: Cow<'a, str> }", "field s: Cow<'a, str>, converted: holds_lifetime",
       FieldRule::HoldsLifetime},
      {"struct Cursor<'a> { buffer: &'a mut Vec<u8> }",
       "Cursor: refused\n    derive(ShadeCast) cannot convert a `&mut` field",
       FieldRule::MutableReference},
      {"struct Scope<'a> { parent: Option<&'a Scope<'a>> }",
       "field parent: Option<&'a Scope<'a>>, copied: copied_by_shape", FieldRule::CopiedByShape},
      {"struct Scope<'a> { nodes: Vec<&'a Node<'a>> }",
       "field nodes: Vec<&'a Node<'a>>, cloned: cloned_by_shape", FieldRule::ClonedByShape},
      {"struct Cursor<'a, T> { key: &'a str, map: *mut Vec<T> }",
       "field map: *mut Vec<T>, copied: copied_raw_pointer", FieldRule::CopiedRawPointer},
      {"struct S<'a> { f: Box<dyn for<'sc> Fn(&'sc str) + 'a> }",
       "S: refused\n    `'sc` is a lifetime of the impl", FieldRule::GeneratedLifetimeInBinder},
  };
  std::set<FieldRule> reached;
  // A rule counts as reached even when its text check fails, so a wrong line is reported once,
  // here, and not again as missing coverage.
  for (const FieldCase& c : cases) {
    std::string text = explained(c.item);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.item << "\n" << text;
    reached.insert(c.rule);
  }
  // Walks the derive's own table rather than a list kept here, so a new row fails this test until
  // a case with its rule is added above.
  for (const derive::FieldRuleInfo& rule : derive::all_field_rules()) {
    EXPECT_TRUE(reached.count(rule.rule)) << "no case reaches the field rule " << rule.name;
  }
}

// One bound can give several predicates: `T: Debug` is expected as written and again for the
// source parameter `SCParamCT`, each under its own rule.
TEST(Explain, NamesWhereEachPredicateAndRoleComesFrom) {
  std::string text = explained(
      "struct S<'a, #[shadecast(may_borrow)] T: ?Sized, L: Lookup<'a>> where T: Debug "
      "{ value: Cow<'a, T>, lookup: L }");
  // Each line is searched for by itself, so neither their order nor further lines in the
  // explanation matter. The `field_bound` entry leaves out the predicate in front of it.
  for (const char* line : {
           "S: borrowing_impl",
           "parameter T (source: SCParamCT): may_borrow_option",
           "parameter L (source: SCParamCL): bound_by_type_lifetime",
           "where T: Debug: carried_predicate",
           "where SCParamCT: Debug: carried_for_source",
           "field_bound (field value, by names_type_parameter)",
           "where SCParamCT: shadecast::ShadeCast<'sc_inner, T>: way_back",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The sentence of each rule follows its line.
  EXPECT_NE(text.find(std::string(derive::impl_rule_info(derive::ImplRule::WayBack).statement)),
            std::string::npos);
}

// With two lifetimes each gets a source lifetime named after it, so `'b: 'a` becomes `'sc_inner_b:
// 'sc_inner_a`, where the single-lifetime item above has plain `'sc_inner`. The way back for `R`
// uses `'sc_inner_a`, although its bound names `'b`.
TEST(Explain, MergedLifetimesAreTheBorrowingImplOfEach) {
  std::string text = explained(
      "#[shadecast(merge_lifetimes)] struct S<'a, 'b: 'a, R: Reader<'b>> where 'b: 'a, "
      "&'b u8: Debug { text: &'a str, reader: R }");
  for (const char* line : {
           "S: merge_lifetimes",
           "parameter R (source: SCParamCR): bound_by_type_lifetime",
           "where for<'sc_any_b> &'sc_any_b u8: Debug: carried_for_every_lifetime",
           "where 'sc_inner_b: 'sc_inner_a: lifetime_bound_for_source",
           "field reader: R, converted: names_type_parameter",
           "where SCParamCR: shadecast::ShadeCast<'sc_inner_a, R>: way_back",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST(Explain, TheCopyImplAndARefusalSayWhy) {
  // `P` has no lifetime parameter, and the expected result is a `Clone` impl in place of a
  // borrowing one.
  std::string copied = explained("#[derive(Clone)] struct P<T> { #[shadecast(clone)] x: T }");
  EXPECT_NE(copied.find("P: clone_impl"), std::string::npos) << copied;
  EXPECT_NE(copied.find("where Self: ::core::clone::Clone: self_bound"), std::string::npos)
      << copied;
  EXPECT_NE(copied.find("where T: 'static: static_parameter"), std::string::npos) << copied;
  // A misspelt option has to show up as a warning; the leading blanks in the expected text pin its
  // indentation.
  std::string warned = explained("#[derive(Clone)] #[shadecast(clonne)] struct K;");
  EXPECT_NE(warned.find("  warning: `clonne` is not an option of derive(ShadeCast)"),
            std::string::npos)
      << warned;
  // Two lifetimes are refused here because the item lacks the `merge_lifetimes` option that the
  // test before this one sets.
  std::string refused = explained("struct Two<'a, 'b> { a: &'a str, b: &'b str }");
  // The line break and four blanks are part of the match, so the message must follow directly
  // under the `refused` line.
  EXPECT_NE(refused.find("Two: refused\n    derive(ShadeCast) cannot have multiple lifetime "
                         "parameters"),
            std::string::npos)
      << refused;
}

}  // namespace
}  // namespace shadecast::expand
