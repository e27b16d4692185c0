// Detection of parameters and borrows in field types, and the rewriting of field types.
#include <gtest/gtest.h>

#include <string>

#include "derive/lib.h"
#include "derive/renaming.h"
#include "derive/visitor.h"
#include "syntax/derive_input.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::derive {
namespace {

// How a test reads a type: by the full grammar, or as the derive does, the type of the field of
// `struct S(<type>);` with its expressions read as tokens.
enum class Grammar { Full, ExpressionTokens };

// Parses one type on construction and keeps its token stream beside the node, so that a test can
// compare the spans of rewritten tokens with those of the written ones. A parse error is recorded
// with EXPECT, since the ASSERT macros return from the function and cannot be used in a
// constructor; the test therefore goes on after a failure.
struct ParsedType {
  explicit ParsedType(std::string_view source, Grammar grammar = Grammar::Full) {
    if (grammar == Grammar::Full) {
      lexed = tokens::lex(source);
      syntax::Parsed parsed = syntax::parse_type(lexed.tokens);
      EXPECT_FALSE(parsed.error) << source << ": " << (parsed.error ? parsed.error->message : "");
      node = std::move(parsed.node);
      return;
    }
    // Wrapped as the only field of a tuple struct: `Vec<T>` is read from `struct S(Vec<T>);`. The
    // source must be exactly one type. A comma outside brackets would start a second field, and
    // only the first is looked at, so a tuple type needs its own parentheses, as in `(T, T,
    // Vec<T>)`.
    lexed = tokens::lex("struct S(" + std::string(source) + ");");
    syntax::Parsed parsed = syntax::parse_derive_input_with_expression_tokens(lexed.tokens);
    EXPECT_FALSE(parsed.error) << source << ": " << (parsed.error ? parsed.error->message : "");
    // After a parse error there may be no field to take, so the node keeps its default value.
    if (!parsed.error) node = syntax::field_type(*syntax::fields_of(parsed.node).front());
  }
  // The tokens of the whole text that was parsed: with ExpressionTokens they include `struct S(`
  // and `);`, so an index into them matches an index into the type's own tokens only with Full.
  tokens::Lexed lexed;
  syntax::Node node;
};

// The may-borrow map { T } with T plain or borrowing (replacement SCParamCT).
IdentMap map_with_t(bool borrowing) {
  // T is a key of the map in both cases, so it is found as a parameter either way; whether it
  // borrows is told by the presence of a replacement name alone.
  IdentMap map;
  tokens::TokenTree t = tokens::TokenTree::ident("T");
  if (borrowing) {
    map.insert(t, tokens::TokenTree::ident("SCParamCT"));
  } else {
    map.insert(t);
  }
  return map;
}

// One type and the two answers expected for it. T is in the map for every case, and `borrowing`
// chooses whether it has a replacement there.
struct DetectionCase {
  const char* type;
  bool borrowing;  // whether T borrows
  bool mentions_type_param;
  bool mentions_borrow;
};

// The two answers are independent. With T plain, `Option<&'a T>` gives both: the parameter from
// `T`, the borrow from `'a`. `Cow<'static, T>` gives the parameter only, as `'static` is no
// borrow. Once T borrows, naming it is enough for both, as in `Vec<T>`.
TEST(CheckTypeForParameters, Table) {
  // T counts where it stands as a path of its own. `T::Assoc` gives neither answer even when T
  // borrows, whereas `<T as Trait>::Assoc` has T as a type inside it and gives both. A binder
  // covers only its own type: in `(for<'b> fn(&'b u8), &'b u8)` the second `'b` lies outside it
  // and is a borrow.
  const DetectionCase cases[] = {
      {"u32", false, false, false},
      {"[u8; 4]", false, false, false},
      {"&'static str", false, false, false},
      {"&'a str", false, false, true},
      {"Cow<'a, str>", false, false, true},
      {"Cow<'_, str>", false, false, true},
      {"T", false, true, false},
      {"Vec<T>", false, true, false},
      {"PhantomData<T>", false, true, false},
      {"T", true, true, true},
      {"Vec<T>", true, true, true},
      {"PhantomData<T>", true, true, true},
      {"Option<&'a T>", false, true, true},
      {"Cow<'static, T>", false, true, false},
      {"T::Assoc", false, false, false},
      {"T::Assoc", true, false, false},
      {"<T as Trait>::Assoc", false, true, false},
      {"<T as Trait>::Assoc", true, true, true},
      {"[T; N]", false, true, false},
      {"fn(&u8)", false, false, false},
      // Binder lifetimes are no borrow.
      {"for<'b> fn(&'b u8)", false, false, false},
      {"for<'b> fn(&'b u8, &'a u8)", false, false, true},
      {"Box<dyn Trait>", false, false, false},
      {"Box<dyn Trait + 'a>", false, false, true},
      {"Box<dyn Iterator<Item = T>>", false, true, false},
      {"(u8, &'a T)", true, true, true},
      {"&'a &'b T", false, true, true},
      {"m!(&'a T)", false, false, false},
      {"::T", false, false, false},
      {"self::T", false, false, false},
      {"U", false, false, false},
      {"(T, T, Vec<T>)", false, true, false},
      // Reach: expressions inside array lengths and const arguments.
      {"[u8; { let n: T = 3; n }]", false, true, false},
      {"[u8; 3 as T]", false, true, false},
      {"[u8; size_of::<T>()]", false, true, false},
      {"[u8; (|x: &'a u8| 1)(&0)]", false, false, true},
      {"[u8; 'a: { 1 }]", false, false, true},
      {"[u8; loop { break 'a 1 }]", false, false, true},
      {"[u8; loop { continue 'a; }]", false, false, true},
      {"A<{ N + size_of::<T>() }>", false, true, false},
      {"[u8; N]", false, false, false},
      {"Box<dyn for<'b> Fn(&'b u8)>", false, false, false},
      {"Box<dyn for<'b> Fn(&'b u8) + 'a>", false, false, true},
      {"(for<'b> fn(&'b u8), &'b u8)", false, false, true},
      {"Box<dyn Tr<Item<'a> = u8>>", false, false, true},
      {"Box<dyn Tr<Item<T> = u8>>", false, true, false},
      {"impl Tr + use<'a>", false, false, true},
      {"impl Tr + use<T>", false, false, false},
  };
  // The derive reads expressions as tokens: it must find in them what the full parse finds.
  for (Grammar grammar : {Grammar::Full, Grammar::ExpressionTokens}) {
    // Appended to the failure message, because the same row runs once under each grammar and could
    // fail under only one of them.
    const char* read = grammar == Grammar::Full ? "" : " (expressions as tokens)";
    for (const DetectionCase& c : cases) {
      ParsedType type(c.type, grammar);
      TypeParameterUse use = check_type_for_parameters(type.node, map_with_t(c.borrowing));
      EXPECT_EQ(use.mentions_type_param, c.mentions_type_param)
          << c.type << (c.borrowing ? " (T borrowing)" : "") << read;
      EXPECT_EQ(use.mentions_borrow, c.mentions_borrow)
          << c.type << (c.borrowing ? " (T borrowing)" : "") << read;
    }
  }
}

// Parameters are known only through the map, so with an empty one `T` is just another type name.
// Lifetimes need no entry, and `'a` is still a borrow.
TEST(CheckTypeForParameters, EmptyMapStillSeesLifetimes) {
  EXPECT_TRUE(check_type_for_parameters(ParsedType("&'a T").node, IdentMap{}).mentions_borrow);
  EXPECT_FALSE(check_type_for_parameters(ParsedType("&'a T").node, IdentMap{}).mentions_type_param);
}

// A type handed over by a macro can arrive as one group without visible delimiters. Here the whole
// of `&'a T` is such a group, and both answers must be the same as for the bare tokens.
TEST(CheckTypeForParameters, InvisibleGroupIsWalkedThrough) {
  tokens::TokenStream inner = tokens::lex("&'a T").tokens;
  tokens::TokenStream grouped;
  grouped.push_back(tokens::TokenTree::group(tokens::Delimiter::None, inner));
  syntax::Parsed type = syntax::parse_type(grouped);
  ASSERT_FALSE(type.error);
  TypeParameterUse use = check_type_for_parameters(type.node, map_with_t(false));
  EXPECT_TRUE(use.mentions_type_param);
  EXPECT_TRUE(use.mentions_borrow);
}

// The may-borrow map { T: SCParamCT, U: none }.
IdentMap map_t_borrowing_u_plain() {
  // Two kinds of parameter side by side: rewriting turns T into its replacement, while U, which
  // has none, keeps its name, so `Vec<U>` comes out as `Vec<U>`.
  IdentMap map;
  map.insert(tokens::TokenTree::ident("T"), tokens::TokenTree::ident("SCParamCT"));
  map.insert(tokens::TokenTree::ident("U"));
  return map;
}

std::string canonical(const syntax::Node& node) {
  return tokens::to_canonical_text(syntax::to_tokens(node));
}

// Expected text takes the same way through the lexer and the canonical printer as the rewritten
// node does, so the tables can use ordinary spacing and a mismatch means different tokens.
std::string canonical_of(std::string_view source) {
  return tokens::to_canonical_text(tokens::lex(source).tokens);
}

// The field's type and its two rewritten forms. The exceptions to "every lifetime" are `'static`,
// lifetimes bound by a `for<...>` and the bodies of macro calls, which stay as written in both
// forms.
struct RewriteCase {
  const char* type;
  const char* result_type;  // every lifetime 'sc
  const char* source_type;  // every lifetime 'sc_inner, T replaced
};

// Both forms are made from the same node. `Cow<'a, T>` becomes `Cow<'sc, T>` when only lifetimes
// are replaced, and `Cow<'sc_inner, SCParamCT>` when the map is applied too. Different lifetimes
// fall together: `&'a &'b T` becomes `&'sc &'sc T`.
TEST(ReplaceLifetime, Table) {
  const RewriteCase cases[] = {
      {"u32", "u32", "u32"},
      {"&'a str", "&'sc str", "&'sc_inner str"},
      // `'static` stays: the converted type must be the field's own where it is `'static`.
      {"&'static str", "&'static str", "&'static str"},
      {"Vec<(&'a str, &'static str)>", "Vec<(&'sc str, &'static str)>",
       "Vec<(&'sc_inner str, &'static str)>"},
      {"Option<&'a (dyn Error + 'static)>", "Option<&'sc (dyn Error + 'static)>",
       "Option<&'sc_inner (dyn Error + 'static)>"},
      {"Cow<'_, str>", "Cow<'sc, str>", "Cow<'sc_inner, str>"},
      {"T", "T", "SCParamCT"},
      {"U", "U", "U"},
      {"Vec<U>", "Vec<U>", "Vec<U>"},
      {"Cow<'a, T>", "Cow<'sc, T>", "Cow<'sc_inner, SCParamCT>"},
      {"Option<&'a T>", "Option<&'sc T>", "Option<&'sc_inner SCParamCT>"},
      {"PhantomData<T>", "PhantomData<T>", "PhantomData<SCParamCT>"},
      {"T::Assoc", "T::Assoc", "T::Assoc"},
      {"<T as Trait<'a>>::Out", "<T as Trait<'sc>>::Out", "<SCParamCT as Trait<'sc_inner>>::Out"},
      {"[T; N]", "[T; N]", "[SCParamCT; N]"},
      // Binder lifetimes stay, with their uses; other lifetimes inside the binder do not.
      {"for<'b> fn(&'b T)", "for<'b> fn(&'b T)", "for<'b> fn(&'b SCParamCT)"},
      {"for<'b> fn(&'b str, &'a str) -> &'b str", "for<'b> fn(&'b str, &'sc str) -> &'b str",
       "for<'b> fn(&'b str, &'sc_inner str) -> &'b str"},
      {"Box<dyn for<'b> Fn(&'b T) -> &'b str + 'a>", "Box<dyn for<'b> Fn(&'b T) -> &'b str + 'sc>",
       "Box<dyn for<'b> Fn(&'b SCParamCT) -> &'b str + 'sc_inner>"},
      {"(for<'b> fn(&'b str), &'b str)", "(for<'b> fn(&'b str), &'sc str)",
       "(for<'b> fn(&'b str), &'sc_inner str)"},
      {"fn(&u8)", "fn(&u8)", "fn(&u8)"},
      {"Box<dyn Trait + 'a>", "Box<dyn Trait + 'sc>", "Box<dyn Trait + 'sc_inner>"},
      {"Box<dyn Iterator<Item = &'a T>>", "Box<dyn Iterator<Item = &'sc T>>",
       "Box<dyn Iterator<Item = &'sc_inner SCParamCT>>"},
      {"&'a &'b T", "&'sc &'sc T", "&'sc_inner &'sc_inner SCParamCT"},
      {"m!(&'a T)", "m!(&'a T)", "m!(&'a T)"},
      {"self::T", "self::T", "self::T"},
      {"(&'a str, &'b str)", "(&'sc str, &'sc str)", "(&'sc_inner str, &'sc_inner str)"},
      {"[u8; 'l: { break 'l 1 }]", "[u8; 'sc: { break 'sc 1 }]",
       "[u8; 'sc_inner: { break 'sc_inner 1 }]"},
      {"impl Tr<'a> + use<'a, T>", "impl Tr<'sc> + use<'sc, T>",
       "impl Tr<'sc_inner> + use<'sc_inner, T>"},
      // Inside expressions: the types of turbofish, casts, `let` and qualified paths are renamed;
      // value paths, fields, calls and macro bodies are not.
      {"[u8; size_of::<&'a T>()]", "[u8; size_of::<&'sc T>()]",
       "[u8; size_of::<&'sc_inner SCParamCT>()]"},
      {"[u8; <T as Tr<'a, U>>::N]", "[u8; <T as Tr<'sc, U>>::N]",
       "[u8; <SCParamCT as Tr<'sc_inner, U>>::N]"},
      {"[u8; { let n: T = 3; n as usize }]", "[u8; { let n: T = 3; n as usize }]",
       "[u8; { let n: SCParamCT = 3; n as usize }]"},
      {"[u8; T::N + x.T + m!(T, 'a) + (1 << 2 <= 8) as usize]",
       "[u8; T::N + x.T + m!(T, 'a) + (1 << 2 <= 8) as usize]",
       "[u8; T::N + x.T + m!(T, 'a) + (1 << 2 <= 8) as usize]"},
      {"A<{ N + size_of::<&'a T>() }, -1, M>", "A<{ N + size_of::<&'sc T>() }, -1, M>",
       "A<{ N + size_of::<&'sc_inner SCParamCT>() }, -1, M>"},
  };
  IdentMap map = map_t_borrowing_u_plain();
  // The derive reads expressions as tokens: it must rename in them what the full parse renames.
  for (Grammar grammar : {Grammar::Full, Grammar::ExpressionTokens}) {
    const char* read = grammar == Grammar::Full ? "" : " (expressions as tokens)";
    for (const RewriteCase& c : cases) {
      ParsedType type(c.type, grammar);
      // Taken before either rewrite. Both calls below start from this node, so a rewrite that
      // changed it in place would spoil the second result as well as the declared type.
      tokens::TokenStream before = syntax::to_tokens(type.node);
      EXPECT_EQ(canonical(replace_lifetime(type.node, custom_lt("'sc"))),
                canonical_of(c.result_type))
          << c.type << read;
      EXPECT_EQ(canonical(replace_lifetime_and_type(type.node, custom_lt("'sc_inner"), map)),
                canonical_of(c.source_type))
          << c.type << read;
      // The declared type itself is left as it was.
      EXPECT_TRUE(tokens::same_tokens(before, syntax::to_tokens(type.node), true))
          << c.type << read;
    }
  }
}

// Text comparison cannot see spans, so they are checked here token by token: what is kept points
// where it was written, and what is put in carries the span of the token it came from.
TEST(ReplaceLifetime, SpansOfRewrittenAndKeptTokens) {
  ParsedType type("Cow<'a, T>");
  IdentMap map;
  // Key and replacement share the span 77, so the check on token 5 shows that the span comes from
  // the map's tokens, but not from which of the two.
  tokens::TokenTree t = tokens::TokenTree::ident("T", tokens::Span{77});
  map.insert(t, tokens::TokenTree::ident("SCParamCT", tokens::Span{77}));
  tokens::TokenStream source =
      syntax::to_tokens(replace_lifetime_and_type(type.node, custom_lt("'sc_inner"), map));
  tokens::TokenStream written = type.lexed.tokens;
  // A lifetime is two tokens, the quote and the name, which gives seven: `Cow`, `<`, `'`,
  // `sc_inner`, `,`, `SCParamCT`, `>`. Each replacement takes as many tokens as it replaces, so
  // equal indices in `source` and `written` refer to the same place. ASSERT stops the test before
  // an index could run past the end.
  ASSERT_EQ(source.size(), 7u);
  EXPECT_EQ(source[0].span, written[0].span);            // Cow keeps its span
  EXPECT_EQ(source[1].span, written[1].span);            // <
  EXPECT_EQ(source[2].span, tokens::Span::call_site());  // the new lifetime
  EXPECT_EQ(source[3].span, tokens::Span::call_site());
  EXPECT_EQ(source[4].span, written[4].span);   // ,
  EXPECT_EQ(source[5].span, tokens::Span{77});  // the replacement name's own span
  EXPECT_EQ(source[6].span, written[6].span);   // >
}

// Merged lifetimes: each of the type's lifetimes its own in the source, `'sc_inner_a` for `'a`;
// `'static` and binders' lifetimes stay; any other lifetime (`'_`, a label) the first one's.
TEST(LifetimeMap, EachOfTheTypesLifetimesItsOwn) {
  // In `for<'a> fn(&'a str, &'b str)` the binder hides the type's own `'a`: both bound uses stay,
  // and only `'b` becomes `'sc_inner_b`. The label `'l` is not one of the type's lifetimes and so
  // takes the name made for `'a`.
  const struct {
    const char* type;
    const char* source_type;
  } cases[] = {
      {"(&'a str, &'b str)", "(&'sc_inner_a str, &'sc_inner_b str)"},
      {"&'b &'a &'static T", "&'sc_inner_b &'sc_inner_a &'static T"},
      {"Cow<'_, str>", "Cow<'sc_inner_a, str>"},
      {"for<'a> fn(&'a str, &'b str)", "for<'a> fn(&'a str, &'sc_inner_b str)"},
      {"Box<dyn Tr<'b> + 'a>", "Box<dyn Tr<'sc_inner_b> + 'sc_inner_a>"},
      {"[u8; 'l: { break 'l 1 }]", "[u8; 'sc_inner_a: { break 'sc_inner_a 1 }]"},
  };
  // The names are given without the quote, and by address; declared ahead of the map, both tokens
  // outlive it.
  tokens::TokenTree a = tokens::TokenTree::ident("a"), b = tokens::TokenTree::ident("b");
  // Each new name is the prefix followed by the lifetime's own name: `sc_inner_` and `b` give
  // `'sc_inner_b`. Order matters, as the first entry also stands in for lifetimes that are not
  // listed.
  LifetimeMap each("sc_inner_", {&a, &b});
  ASSERT_EQ(each.each().size(), 2u);
  EXPECT_EQ(canonical(each.first()), "'sc_inner_a");
  EXPECT_EQ(canonical(each.each()[1]), "'sc_inner_b");
  for (const auto& c : cases) {
    ParsedType type(c.type);
    // Only the lifetime map is supplied here, so type names are left alone and the `T` of `&'b &'a
    // &'static T` stays `T`.
    EXPECT_EQ(canonical(Renaming(RenamingTerms{&each, nullptr, nullptr, false}).rename(type.node)),
              canonical_of(c.source_type))
        << c.type;
  }
}

}  // namespace
}  // namespace shadecast::derive
