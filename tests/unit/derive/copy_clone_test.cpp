// Golden tests of the entry, the refusals and the copy/clone impl.
#include <gtest/gtest.h>

#include "expand_helpers.h"
#include "syntax/parse.h"

namespace shadecast::derive {
namespace {

using testing::expand;
using testing::locate_error;
using testing::Located;

// `name` becomes part of the test's name, so it has to be unique within its suite and made of
// letters, digits and underscores.
struct Case {
  const char* name;
  const char* source;
  const char* expected;
};

// Adds nothing to the base class; a fixture type of its own gives these cases a suite separate
// from the refusals, which use the same Case.
class CopyCloneImpl : public ::testing::TestWithParam<Case> {};

TEST_P(CopyCloneImpl, Expands) { EXPECT_EQ(expand(GetParam().source), GetParam().expected); }

// These items have neither a lifetime nor an effective borrowing parameter. One field with the
// bare clone option anywhere, even in a single enum variant, turns the whole impl to `this . clone
// ( )` and the added bounds to `Clone + 'static`; otherwise it is `* this` with `Copy + 'static`.
// For `E<T, U>`, only `s` in variant `B` is marked, yet both `T` and `U` get the Clone bound.
// Parameter defaults are dropped, since an impl cannot declare them, while written bounds and
// foreign attributes stay.
INSTANTIATE_TEST_SUITE_P(
    Golden, CopyCloneImpl,
    ::testing::Values(
        Case{"one_type_param", "struct P<T> { x: T, y: u8 }",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , P < T >> for P < T > where T : "
             "Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"no_generics", "struct S { a: u32 }",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , S < >> for S < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"unit_struct", "struct S;",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , S < >> for S < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"enum_without_variants", "enum Never {}",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , Never < >> for Never < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"one_clone_field_makes_the_whole_enum_clone",
             "enum E<T, U> { A(T), B { #[shadecast(clone)] s: String }, C(U) }",
             "impl < 'sc , T , U > shadecast :: ShadeCast < 'sc , E < T , U >> for E < T , U > "
             "where T : Clone + 'static , U : Clone + 'static { fn shade_cast ( this : & 'sc "
             "Self ) -> Self { this . clone ( ) } }"},
        Case{"clone_under_another_attribute_name", "struct S(#[other(clone)] String);",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , S < >> for S < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { this . clone ( ) } }"},
        Case{"clone_with_more_options_does_not_count", "struct S(#[shadecast(clone, x)] u8);",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , S < >> for S < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"default_dropped_bounds_and_attributes_kept",
             "struct S<#[cfg(all())] T: Clone + ?Sized = u8>(Box<T>);",
             "impl < 'sc , # [ cfg ( all ( ) ) ] T : Clone + ? Sized > shadecast :: ShadeCast < "
             "'sc , S < T >> for S < T > where T : Copy + 'static { fn shade_cast ( this : & "
             "'sc Self ) -> Self { * this } }"},
        Case{"const_parameter_kept_in_place", "struct A<T, const N: usize = 3, U = ()>([T; N], U);",
             "impl < 'sc , T , const N : usize , U > shadecast :: ShadeCast < 'sc , A < T , N , "
             "U >> for A < T , N , U > where T : Copy + 'static , U : Copy + 'static { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"where_clause_carried_after_the_bounds", "struct S<T>(T) where T: Copy;",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , S < T >> for S < T > where T : "
             "Copy + 'static , T : Copy { fn shade_cast ( this : & 'sc Self ) -> Self { * this "
             "} }"},
        Case{"may_borrow_of_no_parameter_changes_nothing",
             "#[shadecast(may_borrow(X))] struct S<T>(T);",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , S < T >> for S < T > where T : "
             "Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"may_borrow_list_on_a_parameter_is_not_the_bare_option",
             "struct S<#[shadecast(may_borrow(T))] T>(T);",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , S < T >> for S < T > where T : "
             "Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"helper_attribute_not_printed_other_attributes_kept",
             "struct S<#[shadecast(clone, may_borrow)] #[cfg(all())] T>(T);",
             "impl < 'sc , # [ cfg ( all ( ) ) ] T > shadecast :: ShadeCast < 'sc , S < T >> for "
             "S < T > where T : Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * "
             "this } }"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Kept apart from the suite above because these inputs give no impl at all, only a compile error
// or an abort text.
class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, Expands) { EXPECT_EQ(expand(GetParam().source), GetParam().expected); }

// The comparison is exact, so these macros hold the whole canonical output and not just the
// message: a change of wording, spacing or escaping in the derive has to be made here too.
#define MAY_BORROW_ERROR                                                                    \
  ":: core :: compile_error ! { \"#[shadecast(may_borrow)] on the struct takes in a comma " \
  "separated list of type parameters, like so: `#[shadecast(may_borrow(A, B, C, D)]`\" }"
#define LIFETIMES_ERROR \
  ":: core :: compile_error ! { \"derive(ShadeCast) cannot have multiple lifetime parameters\" }"
// A union ends in an abort message, not in tokens, and so its text starts with `abort: ` where the
// others start with `:: core`.
#define UNION_ABORT                                                                         \
  "abort: failed to create the variant structure: Error(\"unexpected unsupported untagged " \
  "union\")"

// The rows with several faults fix the order of the checks: a union is refused first, then a
// malformed may_borrow list, then a second lifetime. The union row with all three faults must
// therefore give only the abort. Lifetimes are counted from the declaration, so a struct without
// fields is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Golden, Refusal,
    ::testing::Values(
        Case{"two_lifetimes", "struct S<'a, 'b> { a: &'a str, b: &'b str }", LIFETIMES_ERROR},
        Case{"two_lifetimes_without_fields", "struct S<'a, 'b>;", LIFETIMES_ERROR},
        Case{"malformed_may_borrow_before_lifetimes",
             "#[shadecast(may_borrow(A B))] struct S<'a, 'b>;", MAY_BORROW_ERROR},
        Case{"union", "union U { a: u8 }", UNION_ABORT},
        Case{"union_before_malformed_may_borrow_and_lifetimes",
             "#[shadecast(may_borrow(,))] union U<'a, 'b, T> { a: &'a T, b: &'b T }", UNION_ABORT},
        Case{"input_that_does_not_parse_gives_only_the_error", "struct S { a: }",
             ":: core :: compile_error ! { \"expected type, found end of group\" }"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RefusalLocation, TwoLifetimesPointAtTheOpeningAngle) {
  Located at = locate_error("struct S\n  <'a, 'b>(&'a u8, &'b u8);");
  EXPECT_EQ(at.head.line, 2u);
  EXPECT_EQ(at.head.column, 3u);
  EXPECT_EQ(at.message, at.head);
}

TEST(RefusalLocation, MalformedMayBorrowPointsAtTheHashOfTheFirstMalformedList) {
  Located second =
      locate_error("#[shadecast(may_borrow(A))]\n#[shadecast(may_borrow(A B))]\nstruct S<A>(A);");
  EXPECT_EQ(second.head.line, 2u);
  EXPECT_EQ(second.head.column, 1u);
  Located first =
      locate_error("#[shadecast(may_borrow(A B))]\n#[shadecast(may_borrow(A))]\nstruct S<A>(A);");
  EXPECT_EQ(first.head.line, 1u);
  EXPECT_EQ(first.message, first.head);
}

// `Vec < u8 >` starts at column 1 and its closing `>` is at column 10, so an error over the node
// has two different ends, unlike one made with Error::at.
TEST(ErrorValue, OverANodeSpansFromItsFirstToItsLastToken) {
  tokens::Lexed lexed = tokens::lex("Vec < u8 >");
  syntax::Parsed type = syntax::parse_type(lexed.tokens);
  ASSERT_FALSE(type.error);
  Error error = Error::over(type.node, "m");
  EXPECT_EQ(lexed.source_map.position(error.start).column, 1u);
  EXPECT_EQ(lexed.source_map.position(error.end).column, 10u);
  // Located there, and resolving at the call site, so that `::core` resolves in every edition.
  tokens::TokenStream out = error.to_compile_error();
  // The first seven trees are two colons, `core`, two colons, `compile_error` and `!`; they carry
  // the start of the node.
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(out[i].span, tokens::Span::call_site_located_at(error.start));
  }
  // Tree 7 is the brace group and its first inner tree is the message literal. Both carry the end,
  // which together with the start on the other trees marks out the whole node.
  EXPECT_EQ(out[7].span, tokens::Span::call_site_located_at(error.end));
  EXPECT_EQ(out[7].stream[0].span, tokens::Span::call_site_located_at(error.end));
}

// The message becomes the content of a string literal in generated code, so each quote and
// backslash needs a backslash before it; a bare quote would end the literal early. In the expected
// C++ string these are escaped once more, so `\\\\` stands for two backslashes in the output and
// one in the message.
TEST(ErrorValue, MessageIsEscapedAsAStringLiteral) {
  Error error = Error::at(tokens::Span::call_site(), "a \"quoted\" \\ path");
  EXPECT_EQ(tokens::to_canonical_text(error.to_compile_error()),
            ":: core :: compile_error ! { \"a \\\"quoted\\\" \\\\ path\" }");
}

}  // namespace
}  // namespace shadecast::derive
