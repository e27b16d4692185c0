// The views the derive reads a DeriveInput through.
#include "syntax/derive_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

// Checks the accessor functions that pull names, attributes, generics, bounds, fields and variants
// out of a parsed derive input, and the helpers that build or rewrite such nodes. Source text is
// lexed and parsed into a Node, the accessors hand back pointers to nodes or tokens, and the tests
// compare these mostly as canonical text, with tokens set apart by spaces. A test therefore keeps
// the parsed Node in a local for as long as it uses such pointers. Null and empty results are part
// of the contract and are checked like found values.
Node parse_input(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  EXPECT_FALSE(lexed.error);
  Parsed parsed = parse_derive_input(lexed.tokens);
  // The message after << is evaluated only if the check fails, so the error is not dereferenced
  // when parsing went well.
  EXPECT_FALSE(parsed.error) << parsed.error->message;
  return parsed.node;
}

Node parse_one_type(std::string_view source) {
  Parsed parsed = parse_type(tokens::lex(source).tokens);
  EXPECT_FALSE(parsed.error) << parsed.error->message;
  return parsed.node;
}

std::string text(const Node& node) { return tokens::to_canonical_text(to_tokens(node)); }

// Joins the names with commas in the given order, so one comparison checks number, order and
// spelling; no nodes give an empty string.
std::string names(const std::vector<const Node*>& nodes) {
  std::string out;
  for (const Node* n : nodes) {
    if (!out.empty()) out += ",";
    out += name_of(*n).text;
  }
  return out;
}

TEST(DeriveInputViews, StructWithEverything) {
  Node input = parse_input(
      "#[derive(X)] #[shadecast(may_borrow(T))] pub struct S<'a, #[shadecast(may_borrow)] T: "
      "Clone + 'a = u8, const N: usize = 3> where T: Copy { #[shadecast(clone)] pub a: &'a T, b: "
      "[T; N] }");
  EXPECT_EQ(name_of(input).text.view(), "S");
  EXPECT_EQ(data_kind(input), DataKind::Struct);
  // The index [1] below needs two attributes, so this is an ASSERT, which leaves the test on
  // failure where EXPECT would go on.
  ASSERT_EQ(attributes(input).size(), 2u);
  const Node& second = *attributes(input)[1];
  EXPECT_EQ(text(attribute_path(second)), "shadecast");
  ASSERT_NE(attribute_list(second), nullptr);
  // The stream is what stands between the outer parentheses: shadecast(may_borrow(T)) gives
  // may_borrow ( T ), with only the inner pair left.
  EXPECT_EQ(tokens::to_canonical_text(attribute_list(second)->stream), "may_borrow ( T )");

  const Node* generics = generics_of(input);
  ASSERT_NE(generics, nullptr);
  std::vector<const Node*> params = generic_params(*generics);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_TRUE(params[0]->is(NodeKind::LifetimeParam));
  EXPECT_EQ(name_of(*params[1]).text.view(), "T");
  EXPECT_EQ(name_of(*params[2]).text.view(), "N");
  EXPECT_EQ(attributes(*params[1]).size(), 1u);

  EXPECT_EQ(fields_kind(input), FieldsKind::Named);
  std::vector<const Node*> fields = fields_of(input);
  ASSERT_EQ(fields.size(), 2u);
  ASSERT_NE(field_name(*fields[0]), nullptr);
  EXPECT_EQ(field_name(*fields[0])->text, "a");
  EXPECT_EQ(text(field_type(*fields[0])), "& 'a T");
  EXPECT_EQ(text(field_type(*fields[1])), "[ T ; N ]");
  EXPECT_EQ(attributes(*fields[0]).size(), 1u);
  EXPECT_TRUE(attributes(*fields[1]).empty());
}

TEST(DeriveInputViews, TupleUnitAndEnum) {
  Node tuple = parse_input("struct S<T>(pub T, u8) where T: Copy;");
  EXPECT_EQ(fields_kind(tuple), FieldsKind::Unnamed);
  ASSERT_EQ(fields_of(tuple).size(), 2u);
  EXPECT_EQ(field_name(*fields_of(tuple)[0]), nullptr);
  EXPECT_EQ(text(field_type(*fields_of(tuple)[0])), "T");

  Node unit = parse_input("struct S;");
  EXPECT_EQ(fields_kind(unit), FieldsKind::Unit);
  EXPECT_TRUE(fields_of(unit).empty());
  // Without angle brackets there is no generics node, so the result is null and has to be checked
  // before it is dereferenced for generic_params.
  EXPECT_EQ(generics_of(unit), nullptr);
  EXPECT_TRUE(variants_of(unit).empty());

  Node e = parse_input("enum E { A, #[x] B(u8, &'a str) = 2, C { x: u8 } }");
  EXPECT_EQ(data_kind(e), DataKind::Enum);
  std::vector<const Node*> variants = variants_of(e);
  EXPECT_EQ(names(variants), "A,B,C");
  // The field views take a variant as well as a whole item; the = 2 after B does not count as a
  // field.
  EXPECT_EQ(fields_kind(*variants[0]), FieldsKind::Unit);
  EXPECT_EQ(fields_kind(*variants[1]), FieldsKind::Unnamed);
  EXPECT_EQ(fields_kind(*variants[2]), FieldsKind::Named);
  EXPECT_EQ(attributes(*variants[1]).size(), 1u);
  EXPECT_EQ(fields_of(*variants[1]).size(), 2u);
  EXPECT_EQ(field_name(*fields_of(*variants[2])[0])->text, "x");

  Node u = parse_input("union U { a: u8 }");
  EXPECT_EQ(data_kind(u), DataKind::Union);
  EXPECT_EQ(fields_kind(u), FieldsKind::Named);
}

TEST(DeriveInputViews, AttributeForms) {
  Node input = parse_input("#[a] #[b = 1] #[c::d[x]] #[unsafe(e(y))] #[doc = \"z\"] struct S;");
  std::vector<const Node*> attrs = attributes(input);
  ASSERT_EQ(attrs.size(), 5u);
  EXPECT_EQ(text(attribute_path(*attrs[0])), "a");
  EXPECT_EQ(attribute_list(*attrs[0]), nullptr);
  EXPECT_EQ(attribute_list(*attrs[1]), nullptr);
  EXPECT_EQ(text(attribute_path(*attrs[2])), "c :: d");
  ASSERT_NE(attribute_list(*attrs[2]), nullptr);
  EXPECT_EQ(attribute_list(*attrs[2])->delimiter, tokens::Delimiter::Bracket);
  // The unsafe(...) wrapper is looked through: path and list are those of the e(y) inside it.
  EXPECT_EQ(text(attribute_path(*attrs[3])), "e");
  ASSERT_NE(attribute_list(*attrs[3]), nullptr);
  EXPECT_EQ(tokens::to_canonical_text(attribute_list(*attrs[3])->stream), "y");
  EXPECT_EQ(attribute_list(*attrs[4]), nullptr);
}

TEST(DeriveInputViews, TypeParamBoundsAndDefaults) {
  Node input = parse_input("struct S<#[x] T: Clone + 'a + ?Sized = Vec<u8>, U, V: = u8>;");
  std::vector<const Node*> params = generic_params(*generics_of(input));
  ASSERT_EQ(params.size(), 3u);
  const Node& t = *params[0];
  std::vector<const Node*> bounds = bounds_of(t);
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_EQ(text(*bounds[0]), "Clone");
  EXPECT_EQ(text(*bounds[1]), "'a");
  EXPECT_TRUE(bounds_of(*params[1]).empty());

  EXPECT_EQ(text(without_default(t)), "# [ x ] T : Clone + 'a + ? Sized");
  EXPECT_EQ(text(without_default(*params[1])), "U");
  // Only the default goes: V: = u8 keeps its colon although no bound follows it.
  EXPECT_EQ(text(without_default(*params[2])), "V :");

  std::vector<Node> new_bounds;
  // push_back copies the nodes, so the originals stay as they were. Leaving out index 1 drops the
  // 'a, while the default of T has to survive.
  new_bounds.push_back(*bounds[0]);
  new_bounds.push_back(*bounds[2]);
  Node rebound = with_bounds(t, std::move(new_bounds));
  EXPECT_EQ(text(rebound), "# [ x ] T : Clone + ? Sized = Vec < u8 >");
  // An empty list of bounds takes the colon away too. The reverse holds for U below, which has no
  // colon in the source and must be given one.
  EXPECT_EQ(text(with_bounds(t, {})), "# [ x ] T = Vec < u8 >");
  std::vector<Node> one;
  one.push_back(*bounds[0]);
  EXPECT_EQ(text(with_bounds(*params[1], std::move(one))), "U : Clone");
  // The input is untouched.
  EXPECT_EQ(text(t), "# [ x ] T : Clone + 'a + ? Sized = Vec < u8 >");
}

TEST(DeriveInputViews, BareIdentifier) {
  struct Case {
    const char* type;
    const char* expected;  // null: no bare identifier
  };
  const Case cases[] = {
      {"T", "T"},
      {"Self", "Self"},
      {"::T", nullptr},
      {"self::T", nullptr},
      {"T::Assoc", nullptr},
      {"Vec<T>", nullptr},
      {"Fn()", nullptr},
      {"T<>", nullptr},
      {"<T>::A", nullptr},
      {"<T as Tr>::A", nullptr},
      {"r#T", "T"},
  };
  for (const Case& c : cases) {
    Node type = parse_one_type(c.type);
    const tokens::TokenTree* ident = bare_identifier(type);
    if (!c.expected) {
      EXPECT_EQ(ident, nullptr) << c.type;
    } else {
      ASSERT_NE(ident, nullptr) << c.type;
      // For r#T the expected text is T: the token text holds the name without the raw prefix.
      EXPECT_EQ(ident->text, c.expected) << c.type;
    }
    // The same test on the path of a TypePath.
    if (type.is(NodeKind::TypePath) && type.children.front().is(NodeKind::Path)) {
      EXPECT_EQ(bare_identifier(type.children.front()) != nullptr, c.expected != nullptr) << c.type;
    }
  }
}

// The nodes the derive builds for a replacement name are the parser's own for that name.
TEST(DeriveInputViews, BuiltNodesAreWhatTheParserMakes) {
  tokens::TokenStream name = tokens::lex("SCParamCT").tokens;
  Parsed path = parse_type_path(name);
  Parsed param = parse_generic_param(name);
  ASSERT_FALSE(path.error || param.error);
  // The builders take one identifier token, here the first of the lexed name. Equal dumps mean
  // that the built node has the shape the parser gives.
  EXPECT_EQ(testing::dump(type_path_of(name[0])), testing::dump(path.node));
  EXPECT_EQ(testing::dump(type_param_of(name[0])), testing::dump(param.node));
  // The literal dump pins the shape itself; the comparisons above would also pass if builder and
  // parser changed in the same way.
  EXPECT_EQ(testing::dump(type_path_of(name[0])), "(TypePath (Path (PathSegment SCParamCT)))");
}

}  // namespace
}  // namespace shadecast::syntax
