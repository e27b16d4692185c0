// Golden tests of the output for the shapes real code holds: the where clause carried, shared
// references and function pointers copied, fields naming the type itself or `Self`, binder
// lifetimes, the helper attribute and bound lists printed from their parts, the `bound` and
// `crate` options, generated names that collide, and where the copy and clone forms point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand_helpers.h"

namespace shadecast::derive {
namespace {

using testing::expand;

// One golden row: the text of a type and the whole impl the derive must print for it. The fields
// point at string literals, which live as long as the program, so gtest can copy rows into its
// parameter list freely. The comparison covers the complete text, so a change in the order of
// predicates or in the spacing shows up in every row it touches.
struct Case {
  // Becomes the last part of the test's name, as in `Shapes/Golden.Expands/arena_children`. gtest
  // accepts letters, digits and underscores here and wants each name once within its
  // INSTANTIATE_TEST_SUITE_P; a blank, a hyphen or a duplicate stops the program before the tests
  // run.
  const char* name;
  // Rust source of one item with its attributes. It is only lexed and handed to the derive, so
  // names such as `Node`, `Display` or `Lookup` need no definition. In these rows the item's
  // parameters decide the form of the impl: with a lifetime parameter, or a type parameter marked
  // `may_borrow`, it matches on `* this` and rebuilds the value field by field; with neither, as
  // in `struct P<T>(T);`, its body is just `* this`.
  const char* source;
  // Compared character by character. Adjacent literals join with nothing between them, so a blank
  // at the end of a piece is part of the text. Source terms use `'sc_inner` and the `SCParamC`
  // names, result terms `'sc` and the user's own: `Ctx<'a, L>` with a borrowing `L` reads `Ctx <
  // 'sc_inner , SCParamCL >` as source and `Ctx < 'sc , L >` as result. When lexing fails or the
  // derive aborts, `expand` returns `lex error: ...` or `abort: ...` instead, so the mismatch
  // carries the reason.
  const char* expected;
};

// gtest calls this for each row to name its test. Without it the tests would be numbered, and a
// row inserted in the middle would rename those after it. The Golden suites share it; the refusal
// rows have another parameter type, so their suite passes a lambda that does the same.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Holds no state; it only ties a `Case` to the parameterized test below. Each suite instantiates
// it under its own prefix, so a row name has to be unique only within one list. A new shape needs
// a new row, not a new test body.
class Golden : public ::testing::TestWithParam<Case> {};

// `expand` returns a `std::string`, so the comparison is by content although `expected` is a
// `const char*`. This one body serves all the Golden suites.
TEST_P(Golden, Expands) { EXPECT_EQ(expand(GetParam().source), GetParam().expected); }

// Trait bounds only, after the copy impl's bounds, or in terms of the result and then of the
// source; a parameter bounded by a trait of the type's lifetime borrows; a parameter bounded by
// a borrowing one states its bounds for the source too.
INSTANTIATE_TEST_SUITE_P(
    WhereClause, Golden,
    ::testing::Values(
        Case{"copy_impl_after_the_generated_bounds",
             "struct S<T>(T) where T: Debug + 'static, Vec<T>: Clone, T: 'static, "
             "'static: 'static;",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , S < T >> for S < T > where "
             "T : Copy + 'static , T : Debug , Vec < T >: Clone { fn shade_cast ( this : "
             "& 'sc Self ) -> Self { * this } }"},
        Case{"trait_bounds_only",
             "struct Entry<'a, T> where T: Debug + 'a, 'a: 'a, T: 'static { v: &'a T }",
             "impl < 'sc , 'sc_inner , T > shadecast :: ShadeCast < 'sc , Entry < "
             "'sc_inner , T >> for Entry < 'sc , T > where T : Debug , & 'sc T : "
             "shadecast :: ShadeCast < 'sc , & 'sc_inner T > , { fn shade_cast ( this : & "
             "'sc Entry < 'sc_inner , T > ) -> Self { match * this { Entry { v : ref "
             "__binding_0 , } => { Entry { v : < & 'sc T as shadecast :: ShadeCast < 'sc "
             ", & 'sc_inner T >> :: shade_cast ( __binding_0 ) , } } } } }"},
        Case{"outlives_bounds_alone_change_nothing",
             "struct Out<'a, T: 'a> where T: 'a { t: &'a T }",
             "impl < 'sc , 'sc_inner , T : 'sc > shadecast :: ShadeCast < 'sc , Out < "
             "'sc_inner , T >> for Out < 'sc , T > where & 'sc T : shadecast :: ShadeCast "
             "< 'sc , & 'sc_inner T > , { fn shade_cast ( this : & 'sc Out < 'sc_inner , "
             "T > ) -> Self { match * this { Out { t : ref __binding_0 , } => { Out { t : "
             "< & 'sc T as shadecast :: ShadeCast < 'sc , & 'sc_inner T >> :: shade_cast "
             "( __binding_0 ) , } } } } }"},
        Case{"in_result_then_source_terms",
             "struct H<#[shadecast(may_borrow)] V> where V: AsRef<str> + ?Sized, for<'x> "
             "&'x V: Debug, u8: Into<u16> { v: V }",
             "impl < 'sc , 'sc_inner , V , SCParamCV > shadecast :: ShadeCast < 'sc , H < "
             "SCParamCV >> for H < V > where V : AsRef < str > , SCParamCV : AsRef < str "
             "> , for < 'x > & 'x V : Debug , for < 'x > & 'x SCParamCV : Debug , u8 : "
             "Into < u16 > , V : shadecast :: ShadeCast < 'sc , SCParamCV > , SCParamCV : "
             "shadecast :: ShadeCast < 'sc_inner , V > , { fn shade_cast ( this : & 'sc H "
             "< SCParamCV > ) -> Self { match * this { H { v : ref __binding_0 , } => { H "
             "{ v : < V as shadecast :: ShadeCast < 'sc , SCParamCV >> :: shade_cast ( "
             "__binding_0 ) , } } } } }"},
        Case{"a_predicate_on_the_type_lifetime_holds_for_every_lifetime",
             "struct Record<'a, T: 'a> where Self: Kind, &'a T: Debug, for<'x> &'x T: Tr<'a> { "
             "name: &'a str }",
             "impl < 'sc , 'sc_inner , T : 'sc > shadecast :: ShadeCast < 'sc , Record < "
             "'sc_inner , T >> for Record < 'sc , T > where for < 'sc_any > Record < 'sc_any , T "
             "> : Kind , for < 'sc_any > & 'sc_any T : Debug , for < 'sc_any , 'x > & 'x T : Tr < "
             "'sc_any > , { fn shade_cast ( this : & 'sc Record < 'sc_inner , T > ) -> Self { "
             "match * this { Record { name : ref __binding_0 , } => { Record { name : < & 'sc str "
             "as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( __binding_0 ) "
             ", } } } } }"},
        Case{"self_stands_for_the_type_in_result_and_source_terms",
             "struct H<#[shadecast(may_borrow)] V> where Self: Kind { v: V }",
             "impl < 'sc , 'sc_inner , V , SCParamCV > shadecast :: ShadeCast < 'sc , H < "
             "SCParamCV >> for H < V > where H < V > : Kind , H < SCParamCV > : Kind , V : "
             "shadecast :: ShadeCast < 'sc , SCParamCV > , SCParamCV : shadecast :: ShadeCast < "
             "'sc_inner , V > , { fn shade_cast ( this : & 'sc H < SCParamCV > ) -> Self { match "
             "* this { H { v : ref __binding_0 , } => { H { v : < V as shadecast :: ShadeCast < "
             "'sc , SCParamCV >> :: shade_cast ( __binding_0 ) , } } } } }"},
        Case{"a_bound_naming_the_lifetime_borrows",
             "struct Ctx<'a, L: Lookup<'a> + Copy> { name: &'a str, l: L }",
             "impl < 'sc , 'sc_inner , L : Copy + Lookup < 'sc > , SCParamCL : Copy + "
             "Lookup < 'sc_inner > > shadecast :: ShadeCast < 'sc , Ctx < 'sc_inner , "
             "SCParamCL >> for Ctx < 'sc , L > where L : shadecast :: ShadeCast < 'sc , "
             "SCParamCL > , SCParamCL : shadecast :: ShadeCast < 'sc_inner , L > , { fn "
             "shade_cast ( this : & 'sc Ctx < 'sc_inner , SCParamCL > ) -> Self { match * "
             "this { Ctx { name : ref __binding_0 , l : ref __binding_1 , } => { Ctx { "
             "name : < & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: "
             "shade_cast ( __binding_0 ) , l : < L as shadecast :: ShadeCast < 'sc , "
             "SCParamCL >> :: shade_cast ( __binding_1 ) , } } } } }"},
        Case{"a_predicate_naming_the_lifetime_borrows",
             "struct Ctx<'a, L> where L: Lookup<'a> + 'a { l: L }",
             "impl < 'sc , 'sc_inner , L , SCParamCL > shadecast :: ShadeCast < 'sc , Ctx "
             "< 'sc_inner , SCParamCL >> for Ctx < 'sc , L > where L : Lookup < 'sc > , "
             "SCParamCL : Lookup < 'sc_inner > , L : shadecast :: ShadeCast < 'sc , "
             "SCParamCL > , SCParamCL : shadecast :: ShadeCast < 'sc_inner , L > , { fn "
             "shade_cast ( this : & 'sc Ctx < 'sc_inner , SCParamCL > ) -> Self { match * "
             "this { Ctx { l : ref __binding_0 , } => { Ctx { l : < L as shadecast :: "
             "ShadeCast < 'sc , SCParamCL >> :: shade_cast ( __binding_0 ) , } } } } }"},
        Case{"bounds_naming_a_borrowing_parameter",
             "struct NB<A: AsRef<B> + ?Sized + 'static, #[shadecast(may_borrow)] "
             "B>(Box<A>, B);",
             "impl < 'sc , 'sc_inner , A : AsRef < B > + ? Sized + 'static , B , "
             "SCParamCB > shadecast :: ShadeCast < 'sc , NB < A , SCParamCB >> for NB < A "
             ", B > where A : AsRef < SCParamCB > , Box < A >: shadecast :: ShadeCast < "
             "'sc , Box < A >> , B : shadecast :: ShadeCast < 'sc , SCParamCB > , "
             "SCParamCB : shadecast :: ShadeCast < 'sc_inner , B > , { fn shade_cast ( "
             "this : & 'sc NB < A , SCParamCB > ) -> Self { match * this { NB ( ref "
             "__binding_0 , ref __binding_1 , ) => { NB ( < Box < A > as shadecast :: "
             "ShadeCast < 'sc , Box < A >>> :: shade_cast ( __binding_0 ) , < B as "
             "shadecast :: ShadeCast < 'sc , SCParamCB >> :: shade_cast ( __binding_1 ) , "
             ") } } } }"}),
    case_name);

// A field that names the type itself puts predicates on the parameters, not on the field's type:
// `Box<Expr<..>>: ShadeCast` as a condition of the impl for `Expr` would need that same impl to be
// met. Predicates are not merged across fields, so in `generic_recursive_enum` the one on `Ann`
// stands twice, once from `Var` and once from `Neg`. Spacing differs by origin and must be kept: a
// written `Box<Expr<'a, Ann>>` ends in `>>`, while a type put in for `Self` ends in `> >`. The
// helper attribute is dropped from a parameter, but `#[cfg(all())]` stays on `T`.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Golden,
    ::testing::Values(
        Case{"copied_reference",
             "struct Args<'a> { program: &'a str, args: &'a [&'a str], describe: &'a dyn "
             "Display, default: &'a &'static str }",
             "impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < 'sc , Args < 'sc_inner "
             ", >> for Args < 'sc , > where { fn shade_cast ( this : & 'sc Args < "
             "'sc_inner , > ) -> Self { match * this { Args { program : ref __binding_0 , "
             "args : ref __binding_1 , describe : ref __binding_2 , default : ref "
             "__binding_3 , } => { Args { program : < & 'sc str as shadecast :: ShadeCast "
             "< 'sc , & 'sc_inner str >> :: shade_cast ( __binding_0 ) , args : * "
             "__binding_1 , describe : * __binding_2 , default : * __binding_3 , } } } } "
             "}"},
        Case{"arena_children", "enum Node<'a> { Leaf(&'a str), Pair(&'a Node<'a>, &'a Node<'a>) }",
             "impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < 'sc , Node < 'sc_inner "
             ", >> for Node < 'sc , > where { fn shade_cast ( this : & 'sc Node < "
             "'sc_inner , > ) -> Self { match * this { Node :: Leaf ( ref __binding_0 , ) "
             "=> { Node :: Leaf ( < & 'sc str as shadecast :: ShadeCast < 'sc , & "
             "'sc_inner str >> :: shade_cast ( __binding_0 ) , ) } Node :: Pair ( ref "
             "__binding_0 , ref __binding_1 , ) => { Node :: Pair ( * __binding_0 , * "
             "__binding_1 , ) } } } }"},
        Case{"generic_recursive_enum",
             "enum Expr<'a, Ann> { Var(&'a str, Ann), Neg(Box<Expr<'a, Ann>>) }",
             "impl < 'sc , 'sc_inner , Ann > shadecast :: ShadeCast < 'sc , Expr < "
             "'sc_inner , Ann >> for Expr < 'sc , Ann > where Ann : shadecast :: "
             "ShadeCast < 'sc , Ann > , Ann : shadecast :: ShadeCast < 'sc , Ann > , { fn "
             "shade_cast ( this : & 'sc Expr < 'sc_inner , Ann > ) -> Self { match * this "
             "{ Expr :: Var ( ref __binding_0 , ref __binding_1 , ) => { Expr :: Var ( < "
             "& 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: "
             "shade_cast ( __binding_0 ) , < Ann as shadecast :: ShadeCast < 'sc , Ann >> "
             ":: shade_cast ( __binding_1 ) , ) } Expr :: Neg ( ref __binding_0 , ) => { "
             "Expr :: Neg ( < Box < Expr < 'sc , Ann >> as shadecast :: ShadeCast < 'sc , "
             "Box < Expr < 'sc_inner , Ann >> >> :: shade_cast ( __binding_0 ) , ) } } } "
             "}"},
        Case{"may_borrow_value_holding_itself",
             "enum Value<#[shadecast(may_borrow)] S> { Str(S), Array(Vec<Value<S>>) }",
             "impl < 'sc , 'sc_inner , S , SCParamCS > shadecast :: ShadeCast < 'sc , "
             "Value < SCParamCS >> for Value < S > where S : shadecast :: ShadeCast < 'sc "
             ", SCParamCS > , S : shadecast :: ShadeCast < 'sc , SCParamCS > , SCParamCS "
             ": shadecast :: ShadeCast < 'sc_inner , S > , { fn shade_cast ( this : & 'sc "
             "Value < SCParamCS > ) -> Self { match * this { Value :: Str ( ref "
             "__binding_0 , ) => { Value :: Str ( < S as shadecast :: ShadeCast < 'sc , "
             "SCParamCS >> :: shade_cast ( __binding_0 ) , ) } Value :: Array ( ref "
             "__binding_0 , ) => { Value :: Array ( < Vec < Value < S >> as shadecast :: "
             "ShadeCast < 'sc , Vec < Value < SCParamCS >> >> :: shade_cast ( __binding_0 "
             ") , ) } } } }"},
        Case{"self_written_for_the_type",
             "enum Tree<'a, T> { Leaf(&'a T), Node(Box<Self>, Vec<Self>), Id(<Self as "
             "Tr>::Id) }",
             "impl < 'sc , 'sc_inner , T > shadecast :: ShadeCast < 'sc , Tree < "
             "'sc_inner , T >> for Tree < 'sc , T > where & 'sc T : shadecast :: "
             "ShadeCast < 'sc , & 'sc_inner T > , T : shadecast :: ShadeCast < 'sc , T > "
             ", T : shadecast :: ShadeCast < 'sc , T > , { fn shade_cast ( this : & 'sc "
             "Tree < 'sc_inner , T > ) -> Self { match * this { Tree :: Leaf ( ref "
             "__binding_0 , ) => { Tree :: Leaf ( < & 'sc T as shadecast :: ShadeCast < "
             "'sc , & 'sc_inner T >> :: shade_cast ( __binding_0 ) , ) } Tree :: Node ( "
             "ref __binding_0 , ref __binding_1 , ) => { Tree :: Node ( < Box < Tree < "
             "'sc , T > > as shadecast :: ShadeCast < 'sc , Box < Tree < 'sc_inner , T > "
             ">>> :: shade_cast ( __binding_0 ) , < Vec < Tree < 'sc , T > > as shadecast "
             ":: ShadeCast < 'sc , Vec < Tree < 'sc_inner , T > > >> :: shade_cast ( "
             "__binding_1 ) , ) } Tree :: Id ( ref __binding_0 , ) => { Tree :: Id ( * "
             "__binding_0 , ) } } } }"},
        Case{"validator_function",
             "struct Setting<'a> { key: &'a str, validate: for<'b> fn(&'b str) -> &'b str "
             "}",
             "impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < 'sc , Setting < "
             "'sc_inner , >> for Setting < 'sc , > where { fn shade_cast ( this : & 'sc "
             "Setting < 'sc_inner , > ) -> Self { match * this { Setting { key : ref "
             "__binding_0 , validate : ref __binding_1 , } => { Setting { key : < & 'sc "
             "str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( "
             "__binding_0 ) , validate : * __binding_1 , } } } } }"},
        Case{"raw_helper_attribute", "struct Raw<#[r#shadecast(may_borrow)] #[cfg(all())] T>(T);",
             "impl < 'sc , 'sc_inner , # [ cfg ( all ( ) ) ] T , SCParamCT > shadecast :: "
             "ShadeCast < 'sc , Raw < SCParamCT >> for Raw < T > where T : shadecast :: "
             "ShadeCast < 'sc , SCParamCT > , SCParamCT : shadecast :: ShadeCast < "
             "'sc_inner , T > , { fn shade_cast ( this : & 'sc Raw < SCParamCT > ) -> "
             "Self { match * this { Raw ( ref __binding_0 , ) => { Raw ( < T as shadecast "
             ":: ShadeCast < 'sc , SCParamCT >> :: shade_cast ( __binding_0 ) , ) } } } }"},
        Case{"raw_helper_attribute_copy_impl", "struct Raw<#[r#shadecast(clone)] T>(T);",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , Raw < T >> for Raw < T > "
             "where T : Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * "
             "this } }"},
        Case{"bounds_from_their_parts",
             "struct Loose<'a, T: Clone +, U:, #[shadecast(may_borrow)] V: Debug +>(&'a "
             "T, U, V);",
             "impl < 'sc , 'sc_inner , T : Clone , U , V : Debug , SCParamCV : Debug > "
             "shadecast :: ShadeCast < 'sc , Loose < 'sc_inner , T , U , SCParamCV >> for "
             "Loose < 'sc , T , U , V > where & 'sc T : shadecast :: ShadeCast < 'sc , & "
             "'sc_inner T > , U : shadecast :: ShadeCast < 'sc , U > , V : shadecast :: "
             "ShadeCast < 'sc , SCParamCV > , SCParamCV : shadecast :: ShadeCast < "
             "'sc_inner , V > , { fn shade_cast ( this : & 'sc Loose < 'sc_inner , T , U "
             ", SCParamCV > ) -> Self { match * this { Loose ( ref __binding_0 , ref "
             "__binding_1 , ref __binding_2 , ) => { Loose ( < & 'sc T as shadecast :: "
             "ShadeCast < 'sc , & 'sc_inner T >> :: shade_cast ( __binding_0 ) , < U as "
             "shadecast :: ShadeCast < 'sc , U >> :: shade_cast ( __binding_1 ) , < V as "
             "shadecast :: ShadeCast < 'sc , SCParamCV >> :: shade_cast ( __binding_2 ) , "
             ") } } } }"},
        Case{"bounds_from_their_parts_copy_impl", "struct Loose<T: Clone +, U:>(T, U);",
             "impl < 'sc , T : Clone , U > shadecast :: ShadeCast < 'sc , Loose < T , U "
             ">> for Loose < T , U > where T : Copy + 'static , U : Copy + 'static { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"}),
    case_name);

// `bound` stands in place of the predicates the fields would add (the generated bounds of the
// copy impl), after the where clause and before the replacement predicates; `crate` is the
// path through which the impl names the trait. Only attributes named `shadecast` count.
INSTANTIATE_TEST_SUITE_P(
    Options, Golden,
    ::testing::Values(
        Case{"bound_replaces_the_fields_predicates",
             "#[shadecast(bound = \"Ann: shadecast::ShadeCast<'sc, Ann>,\")] enum "
             "Stmt<'a, Ann> where Ann: Clone { Let(&'a str, Expr<'a, Ann>, Ann) }",
             "impl < 'sc , 'sc_inner , Ann > shadecast :: ShadeCast < 'sc , Stmt < "
             "'sc_inner , Ann >> for Stmt < 'sc , Ann > where Ann : Clone , Ann : "
             "shadecast :: ShadeCast < 'sc , Ann >, { fn shade_cast ( this : & 'sc Stmt < "
             "'sc_inner , Ann > ) -> Self { match * this { Stmt :: Let ( ref __binding_0 "
             ", ref __binding_1 , ref __binding_2 , ) => { Stmt :: Let ( < & 'sc str as "
             "shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( "
             "__binding_0 ) , < Expr < 'sc , Ann > as shadecast :: ShadeCast < 'sc , Expr "
             "< 'sc_inner , Ann >>> :: shade_cast ( __binding_1 ) , < Ann as shadecast :: "
             "ShadeCast < 'sc , Ann >> :: shade_cast ( __binding_2 ) , ) } } } }"},
        Case{"bound_keeps_the_replacement_predicates",
             "#[shadecast(bound = \"\")] struct H<#[shadecast(may_borrow)] T>(T, Vec<T>);",
             "impl < 'sc , 'sc_inner , T , SCParamCT > shadecast :: ShadeCast < 'sc , H < "
             "SCParamCT >> for H < T > where SCParamCT : shadecast :: ShadeCast < "
             "'sc_inner , T > , { fn shade_cast ( this : & 'sc H < SCParamCT > ) -> Self "
             "{ match * this { H ( ref __binding_0 , ref __binding_1 , ) => { H ( < T as "
             "shadecast :: ShadeCast < 'sc , SCParamCT >> :: shade_cast ( __binding_0 ) , "
             "< Vec < T > as shadecast :: ShadeCast < 'sc , Vec < SCParamCT > >> :: "
             "shade_cast ( __binding_1 ) , ) } } } }"},
        Case{"bound_raw_string_in_the_copy_impl",
             "#[shadecast(bound = r#\"T: Copy + ::core::fmt::Debug\"#)] struct P<T>(T) "
             "where T: Eq;",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , P < T >> for P < T > where "
             "T : Copy + :: core :: fmt :: Debug , T : Eq { fn shade_cast ( this : & 'sc "
             "Self ) -> Self { * this } }"},
        Case{"bound_escapes",
             "#[shadecast(bound = \"T: \\u{41}sRef<str> + Tr<\\\"x\\\">\")] struct "
             "P<T>(T);",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , P < T >> for P < T > where "
             "T : AsRef < str > + Tr < \"x\" > { fn shade_cast ( this : & 'sc Self ) -> "
             "Self { * this } }"},
        Case{"bound_of_another_derive_is_not_ours",
             "#[serde(bound = \"T: Serialize\", crate = \"x\")] #[other(bound = \"T: "
             "X\")] struct P<T>(T);",
             "impl < 'sc , T > shadecast :: ShadeCast < 'sc , P < T >> for P < T > where "
             "T : Copy + 'static { fn shade_cast ( this : & 'sc Self ) -> Self { * this } "
             "}"},
        Case{"crate_in_the_borrowing_impl",
             "#[shadecast(crate = \"::sc::reexport\")] struct Cr<'a, "
             "#[shadecast(may_borrow)] T>(&'a str, T);",
             "impl < 'sc , 'sc_inner , T , SCParamCT > :: sc :: reexport :: ShadeCast < "
             "'sc , Cr < 'sc_inner , SCParamCT >> for Cr < 'sc , T > where T : :: sc :: "
             "reexport :: ShadeCast < 'sc , SCParamCT > , SCParamCT : :: sc :: reexport "
             ":: ShadeCast < 'sc_inner , T > , { fn shade_cast ( this : & 'sc Cr < "
             "'sc_inner , SCParamCT > ) -> Self { match * this { Cr ( ref __binding_0 , "
             "ref __binding_1 , ) => { Cr ( < & 'sc str as :: sc :: reexport :: ShadeCast "
             "< 'sc , & 'sc_inner str >> :: shade_cast ( __binding_0 ) , < T as :: sc :: "
             "reexport :: ShadeCast < 'sc , SCParamCT >> :: shade_cast ( __binding_1 ) , "
             ") } } } }"},
        Case{"crate_relative_to_the_module",
             "#[shadecast(crate = \"super::super::sc\")] struct Level(u8);",
             "impl < 'sc , > super :: super :: sc :: ShadeCast < 'sc , Level < >> for Level < "
             "> where { fn shade_cast ( this : & 'sc Self ) -> Self { * this } }"},
        Case{"crate_in_the_copy_impl", "#[r#shadecast(crate = \"sc\")] struct Level(u8);",
             "impl < 'sc , > sc :: ShadeCast < 'sc , Level < >> for Level < > where { fn "
             "shade_cast ( this : & 'sc Self ) -> Self { * this } }"}),
    case_name);

// `'static` stays in the converted types; a deprecated type or variant gets an impl that allows
// the lint, since its arms name the constructor (the copy form names none).
INSTANTIATE_TEST_SUITE_P(
    StaticAndDeprecated, Golden,
    ::testing::Values(
        Case{"static_stays_in_a_converted_type",
             "struct Words<'a> { words: Vec<(&'a str, &'static str)> }",
             "impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < 'sc , Words < 'sc_inner , "
             ">> for Words < 'sc , > where { fn shade_cast ( this : & 'sc Words < 'sc_inner "
             ", > ) -> Self { match * this { Words { words : ref __binding_0 , } => { Words "
             "{ words : < Vec < ( & 'sc str , & 'static str ) > as shadecast :: ShadeCast < "
             "'sc , Vec < ( & 'sc_inner str , & 'static str ) > >> :: shade_cast ( "
             "__binding_0 ) , } } } } }"},
        Case{"deprecated_type", "#[deprecated] struct Old<'a>(&'a str);",
             "# [ allow ( deprecated ) ] impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < "
             "'sc , Old < 'sc_inner , >> for Old < 'sc , > where { fn shade_cast ( this : & "
             "'sc Old < 'sc_inner , > ) -> Self { match * this { Old ( ref __binding_0 , ) "
             "=> { Old ( < & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: "
             "shade_cast ( __binding_0 ) , ) } } } }"},
        Case{"deprecated_variant", "enum E<'a> { #[deprecated(note = \"x\")] A(&'a str), B }",
             "# [ allow ( deprecated ) ] impl < 'sc , 'sc_inner , > shadecast :: ShadeCast < "
             "'sc , E < 'sc_inner , >> for E < 'sc , > where { fn shade_cast ( this : & 'sc "
             "E < 'sc_inner , > ) -> Self { match * this { E :: A ( ref __binding_0 , ) => { "
             "E :: A ( < & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: "
             "shade_cast ( __binding_0 ) , ) } E :: B => { E :: B } } } }"},
        Case{"deprecated_copy_type_unchanged", "#[deprecated] struct Level(u8);",
             "impl < 'sc , > shadecast :: ShadeCast < 'sc , Level < >> for Level < > where { "
             "fn shade_cast ( this : & 'sc Self ) -> Self { * this } }"}),
    case_name);

// Each row's type becomes the first field of `S<'a, T, B>`, where `B` is marked `may_borrow`, so
// the value is always `__binding_0`. In converted types the result has `'sc` and `B` where the
// source has `'sc_inner` and `SCParamCB`; `T` is the same in both. So `&'a [B]` goes from `&
// 'sc_inner [ SCParamCB ]` to `& 'sc [ B ]`. A non-empty predicate text ends with its comma, since
// the cut is made just before the second field's predicate; an empty one means that the field adds
// no condition.
TEST(FieldConversionOfShapes, Table) {
  // Through `convert_field`, as the decision table of the field conversion.
  const testing::ConversionCase cases[] = {
      // A shared reference to data holding a lifetime or a trait object is copied; one that
      // names a borrowing parameter, or to data without a lifetime, is converted.
      {"&'a [&'a str]", "* __binding_0", ""},
      {"&'a Node<'a>", "* __binding_0", ""},
      {"&'a dyn Display", "* __binding_0", ""},
      {"&'a (dyn Display + Send)", "* __binding_0", ""},
      {"&'a &'static str", "* __binding_0", ""},
      {"(&'a [&'a str])", "* __binding_0", ""},
      {"&'a [&'a T]", "* __binding_0", ""},
      {"&'a str",
       "< & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner str >> :: shade_cast ( "
       "__binding_0 )",
       ""},
      {"&'a [u8]",
       "< & 'sc [ u8 ] as shadecast :: ShadeCast < 'sc , & 'sc_inner [ u8 ] >> :: "
       "shade_cast ( __binding_0 )",
       ""},
      {"&'a T",
       "< & 'sc T as shadecast :: ShadeCast < 'sc , & 'sc_inner T >> :: shade_cast ( "
       "__binding_0 )",
       "& 'sc T : shadecast :: ShadeCast < 'sc , & 'sc_inner T > ,"},
      {"&'a [B]",
       "< & 'sc [ B ] as shadecast :: ShadeCast < 'sc , & 'sc_inner [ SCParamCB ] >> :: "
       "shade_cast ( __binding_0 )",
       "& 'sc [ B ] : shadecast :: ShadeCast < 'sc , & 'sc_inner [ SCParamCB ] > ,"},
      {"&'a &'a B",
       "< & 'sc & 'sc B as shadecast :: ShadeCast < 'sc , & 'sc_inner & 'sc_inner "
       "SCParamCB >> :: shade_cast ( __binding_0 )",
       "& 'sc & 'sc B : shadecast :: ShadeCast < 'sc , & 'sc_inner & 'sc_inner SCParamCB "
       "> ,"},
      {"&'a mut &'a str",
       "< & 'sc mut & 'sc str as shadecast :: ShadeCast < 'sc , & 'sc_inner mut & "
       "'sc_inner str >> :: shade_cast ( __binding_0 )",
       ""},
      {"Option<&'a [&'a str]>",
       "< Option <& 'sc [ & 'sc str ] > as shadecast :: ShadeCast < 'sc , Option <& "
       "'sc_inner [ & 'sc_inner str ] > >> :: shade_cast ( __binding_0 )",
       ""},
      // Function pointers are copied unless they name a borrowing parameter; binder lifetimes
      // stay, and a predicate's type that begins with `for<` is parenthesized.
      {"for<'b> fn(&'b str) -> &'b str", "* __binding_0", ""},
      {"fn(u8) -> u8", "* __binding_0", ""},
      {"fn() -> &'a T", "* __binding_0", ""},
      {"(for<'b> fn(&'b T))", "* __binding_0", ""},
      {"for<'b> fn(&'b B)",
       "< for < 'b > fn ( & 'b B ) as shadecast :: ShadeCast < 'sc , for < 'b > fn ( & 'b "
       "SCParamCB ) >> :: shade_cast ( __binding_0 )",
       "( for < 'b > fn ( & 'b B ) ) : shadecast :: ShadeCast < 'sc , for < 'b > fn ( & "
       "'b SCParamCB ) > ,"},
      {"Vec<for<'b> fn(&'b T)>",
       "< Vec < for < 'b > fn ( & 'b T ) > as shadecast :: ShadeCast < 'sc , Vec < for < "
       "'b > fn ( & 'b T ) > >> :: shade_cast ( __binding_0 )",
       "Vec < for < 'b > fn ( & 'b T ) > : shadecast :: ShadeCast < 'sc , Vec < for < 'b "
       "> fn ( & 'b T ) > > ,"},
      {"Box<dyn for<'b> Fn(&'b str) + 'a>",
       "< Box < dyn for < 'b > Fn ( & 'b str ) + 'sc > as shadecast :: ShadeCast < 'sc , "
       "Box < dyn for < 'b > Fn ( & 'b str ) + 'sc_inner > >> :: shade_cast ( __binding_0 "
       ")",
       ""},
      // A field naming the type itself (a one-segment path of its name) bounds the parameters it
      // names, in order, each once.
      {"Box<S<'a, T, B>>",
       "< Box < S < 'sc , T , B >> as shadecast :: ShadeCast < 'sc , Box < S < 'sc_inner "
       ", T , SCParamCB >> >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"Vec<(B, S<'a, T, B>, T, B)>",
       "< Vec < ( B , S < 'sc , T , B >, T , B ) > as shadecast :: ShadeCast < 'sc , Vec "
       "< ( SCParamCB , S < 'sc_inner , T , SCParamCB >, T , SCParamCB ) > >> :: "
       "shade_cast ( __binding_0 )",
       "B : shadecast :: ShadeCast < 'sc , SCParamCB > , T : shadecast :: ShadeCast < 'sc "
       ", T > ,"},
      {"::m::S<T>",
       "< :: m :: S < T > as shadecast :: ShadeCast < 'sc , :: m :: S < T > >> :: "
       "shade_cast ( __binding_0 )",
       ":: m :: S < T > : shadecast :: ShadeCast < 'sc , :: m :: S < T > > ,"},
      {"m::S<T>",
       "< m :: S < T > as shadecast :: ShadeCast < 'sc , m :: S < T > >> :: shade_cast ( "
       "__binding_0 )",
       "m :: S < T > : shadecast :: ShadeCast < 'sc , m :: S < T > > ,"},
      {"Box<S<'a>>",
       "< Box < S < 'sc >> as shadecast :: ShadeCast < 'sc , Box < S < 'sc_inner >> >> :: "
       "shade_cast ( __binding_0 )",
       ""},
      // `Self` stands for the type with its own parameters, but as the qualified self of a
      // projection.
      {"Box<Self>",
       "< Box < S < 'sc , T , B > > as shadecast :: ShadeCast < 'sc , Box < S < 'sc_inner "
       ", T , SCParamCB > > >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"Vec<Self>",
       "< Vec < S < 'sc , T , B > > as shadecast :: ShadeCast < 'sc , Vec < S < 'sc_inner "
       ", T , SCParamCB > > >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"Option<&'a Self>",
       "< Option <& 'sc S < 'sc , T , B > > as shadecast :: ShadeCast < 'sc , Option <& "
       "'sc_inner S < 'sc_inner , T , SCParamCB > > >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"PhantomData<Self>",
       "< PhantomData < S < 'sc , T , B > > as shadecast :: ShadeCast < 'sc , PhantomData "
       "< S < 'sc_inner , T , SCParamCB > > >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"&'a Self",
       "< & 'sc S < 'sc , T , B > as shadecast :: ShadeCast < 'sc , & 'sc_inner S < "
       "'sc_inner , T , SCParamCB > >> :: shade_cast ( __binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
      {"<Self as Tr>::Id", "* __binding_0", ""},
      {"Self::Assoc", "* __binding_0", ""},
      {"<Vec<Self> as Tr>::Id",
       "< < Vec < S < 'sc , T , B > > as Tr >:: Id as shadecast :: ShadeCast < 'sc , < "
       "Vec < S < 'sc_inner , T , SCParamCB > > as Tr >:: Id >> :: shade_cast ( "
       "__binding_0 )",
       "T : shadecast :: ShadeCast < 'sc , T > , B : shadecast :: ShadeCast < 'sc , "
       "SCParamCB > ,"},
  };
  // The checks inside are EXPECTs that print the field type, so a wrong row doesn't hide the ones
  // after it and can be found by its type. The helper cuts at the last `, < PhantomData`, which is
  // why a row such as `PhantomData<Self>`, whose own conversion begins with that name, is still
  // cut at the second field.
  for (const testing::ConversionCase& c : cases) testing::expect_conversion(c);
}

// One input the derive must refuse, with the message and the place it has to point at. The place
// is part of the contract: it decides which piece of the user's source the compiler underlines. A
// refusal here is a compile error among the output tokens, not an `abort_message`; `locate_error`
// fails the test if one is set.
struct RefusalCase {
  // Under the same rules as the name of a `Case`: letters, digits and underscores, and no
  // duplicates in the list.
  const char* name;
  // The line breaks and blanks in this text matter, because `line` and `column` count through
  // them. Reformatting a source means counting its position again.
  const char* source;
  // The bare message, without the tokens that `to_compile_error` puts round it; the test adds
  // those itself. `COLLIDES` and `SHADOWS` below build the two wordings that recur with different
  // names.
  const char* message;
  std::uint32_t line;
  // Counted from 1, at the first character of the token. In `struct H<'a, L: Lookup<'a>, const
  // SCParamCL: usize>(L);` the name begins at column 35, and `const` at 29: the error is on the
  // name and not on the start of the parameter. For a lifetime the apostrophe counts as its first
  // character.
  std::uint32_t column;
};

// Stateless like `Golden`, but with its own parameter type, since these rows are checked for a
// position as well as for text.
class Refused : public ::testing::TestWithParam<RefusalCase> {};

// Checks the two halves of a refusal apart: first the whole output as text, then the position. The
// canonical text doesn't depend on spans, so the first check can't notice an error that points to
// the wrong place, and the second says nothing about the wording.
TEST_P(Refused, AtTheCause) {
  const RefusalCase& c = GetParam();
  // The expected text is built from the row's message by the same `to_compile_error` that makes
  // real errors, so the rows needn't repeat its form. The call-site span is only a filler, as
  // spans don't show in the text. Equality of the whole output also proves that no impl is printed
  // beside the error.
  EXPECT_EQ(expand(c.source),
            tokens::to_canonical_text(
                Error::at(tokens::Span::call_site(), c.message).to_compile_error()));
  // Expands the source a second time, because `expand` returns text only and drops both the spans
  // and the source map. Spans must be looked up in the map of the very lexing that made them. If
  // the output isn't the eight tokens of a compile error, the helper records a failure and returns
  // a default `Located`, so the comparisons below then say nothing more.
  testing::Located at = testing::locate_error(c.source);
  // The head carries the start of the refused span, which is the position the rows give. Line and
  // column are compared with separate EXPECTs, so a failure shows which of them is off.
  EXPECT_EQ(at.head.line, c.line);
  EXPECT_EQ(at.head.column, c.column);
}

// A macro and not a function, because the text is put together from adjacent string literals and
// so remains a constant that `message` can point to. Both arguments must therefore be literals.
// `param` is used twice and is written as in the source: the row for `r#type` passes `r#type`
// there, while the generated name is `SCParamCtype`, without the `r#`.
#define COLLIDES(name, param)                                                            \
  "`" name "` is the name derive(ShadeCast) gives the parameter that stands for `" param \
  "` in the source type, since `" param "` borrows: rename this parameter"
// The argument includes the apostrophe, as in `SHADOWS("'sc")`. Rust rejects a `for<...>` binder
// that reuses a lifetime name already in scope, and the impl declares `'sc`, and `'sc_inner` in
// the borrowing form, so a user's binder of that name can't be copied into it.
#define SHADOWS(lifetime)                                                       \
  "`" lifetime                                                                  \
  "` is a lifetime of the impl that derive(ShadeCast) writes, and a binder of " \
  "this name would shadow it there: rename this lifetime"

// Each row points at the smallest thing the user would change. A name that collides is marked
// itself, be it a parameter or a binder's lifetime. A bad option value is marked at the value: in
// `#[shadecast(bound = T)]` the `T` is at column 21, just as the opening quote is when the value
// is a string, even if the trouble lies inside the string. An option given twice is marked at the
// `#` of the second attribute, and two options in one attribute at the comma between them, column
// 25 in `#[shadecast(crate = "sc", bound = "")]`. The binder row on `struct H<F>` shows that `'sc`
// is refused without any lifetime parameter too.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Refused,
    ::testing::Values(
        // Names the impl introduces, beside the user's.
        RefusalCase{"replacement_name",
                    "struct H<#[shadecast(may_borrow)] T,\n  SCParamCT>(T, SCParamCT);",
                    COLLIDES("SCParamCT", "T"), 2, 3},
        RefusalCase{"replacement_of_a_parameter_bounded_by_the_lifetime",
                    "struct H<'a, L: Lookup<'a>, const SCParamCL: usize>(L);",
                    COLLIDES("SCParamCL", "L"), 1, 35},
        RefusalCase{"replacement_of_a_raw_name",
                    "struct H<#[shadecast(may_borrow)] r#type, SCParamCtype>(r#type);",
                    COLLIDES("SCParamCtype", "r#type"), 1, 43},
        RefusalCase{"binder_in_a_converted_field",
                    "struct H<'a, T>(Vec<for<'sc> fn(&'sc T)>, &'a str);", SHADOWS("'sc"), 1, 25},
        RefusalCase{"binder_in_a_bound",
                    "struct H<'a, F: for<'sc_inner> Fn(&'sc_inner str)>(&'a str, F);",
                    SHADOWS("'sc_inner"), 1, 21},
        RefusalCase{"binder_in_the_where_clause", "struct H<F>(F) where for<'sc> F: Fn(&'sc str);",
                    SHADOWS("'sc"), 1, 26},
        // Values of the options.
        RefusalCase{
            "bound_that_does_not_parse",
            "#[shadecast(bound = \"T Clone\")]\nstruct H<'a, T>(&'a T);",
            "the `bound` option takes where-clause predicates, such as `bound = \"T: Clone\"`: "
            "expected `:`, found identifier `Clone`",
            1, 21},
        RefusalCase{"bound_that_is_no_string", "#[shadecast(bound = T)]\nstruct H<'a, T>(&'a T);",
                    "the `bound` option takes a string literal of where-clause predicates, such as "
                    "`bound = \"T: Clone\"`",
                    1, 21},
        RefusalCase{"bound_given_twice",
                    "#[shadecast(bound = \"T: Clone\")]\n#[shadecast(bound = \"T: Copy\")]\nstruct "
                    "H<'a, T>(&'a T);",
                    "the `bound` option is given twice", 2, 1},
        RefusalCase{"crate_that_is_no_path",
                    "#[shadecast(crate = \"a::<b>\")]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a path, such as `crate = \"::shadecast\"`", 1, 21},
        RefusalCase{"crate_with_an_empty_segment",
                    "#[shadecast(crate = \"s::::reexport\")]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a path, such as `crate = \"::shadecast\"`", 1, 21},
        RefusalCase{"crate_with_a_keyword_segment",
                    "#[shadecast(crate = \"break::sc::rt\")]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a path, such as `crate = \"::shadecast\"`", 1, 21},
        RefusalCase{"crate_with_crate_after_the_start",
                    "#[shadecast(crate = \"sc::crate\")]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a path, such as `crate = \"::shadecast\"`", 1, 21},
        RefusalCase{"crate_that_starts_with_two_separators",
                    "#[shadecast(crate = \"::::s\")]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a path, such as `crate = \"::shadecast\"`", 1, 21},
        RefusalCase{"crate_that_is_no_string", "#[shadecast(crate = sc)]\nstruct H<'a, T>(&'a T);",
                    "the `crate` option takes a string literal of a path, such as `crate = "
                    "\"::shadecast\"`",
                    1, 21},
        RefusalCase{"options_in_one_attribute",
                    "#[shadecast(crate = \"sc\", bound = \"\")]\nstruct H<'a, T>(&'a T);",
                    "`crate` stands alone in its attribute: write each option in a "
                    "`#[shadecast(...)]` of its own",
                    1, 25}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The tokens of `stream`, groups opened, in order.
void flatten(const tokens::TokenStream& stream, std::vector<const tokens::TokenTree*>& out) {
  // Appends to `out` without clearing it, which the recursion relies on. An empty stream adds
  // nothing. The depth of the recursion is the nesting of the groups.
  for (const tokens::TokenTree& t : stream) {
    // Stores addresses of trees inside `stream`, not copies, so the stream must outlive `out` and
    // stay unchanged while the pointers are in use.
    out.push_back(&t);
    // The group itself has been pushed already, so it comes before its contents, and its closing
    // delimiter gets no entry: `a ( b ) c` gives `a`, the group, `b`, `c`. An empty group such as
    // the `( )` of a call is therefore exactly one entry.
    if (t.is_group()) flatten(t.stream, out);
  }
}

// Covers the field forms that aren't a trait call. Their spans matter because the field type may
// not support them: `Vec<u8>` isn't `Copy`, so Rust would reject `* __binding_1` here, and that
// error should show on the user's field type. The test compiles nothing; it checks only the
// positions the tokens carry.
TEST(ErrorsAtTheField, CopyAndCloneFormsPointAtTheFieldType) {
  // The lifetime `'a` gives the type the borrowing impl, so there is an arm with one expression
  // for each field. Bindings are numbered by field: `a` is 0, `b` is 1, `c` is 2. Field `b` names
  // neither a lifetime nor a parameter and so takes the copy form; `c` asks for the clone form by
  // its attribute. Adding, moving or indenting fields changes both the binding names and the
  // expected positions below. `lexed` is kept in a variable because its source map is needed
  // afterwards.
  tokens::Lexed lexed = tokens::lex(
      "struct S<'a> {\n  a: &'a str,\n  b: Vec<u8>,\n  #[shadecast(clone)] c: String,\n}");
  // Owns the trees that `out` will point into, so it has to stay alive and unchanged to the end of
  // the test.
  Expansion e = sc_derive(lexed.tokens);
  std::vector<const tokens::TokenTree*> out;
  // The arm's tokens lie several groups deep, inside the impl body, the function body and the
  // match. Flattening makes neighbours in the printed text neighbours by index, so the search
  // needs no path through the groups.
  flatten(e.tokens, out);
  // `* __binding_1` and `__binding_2 . clone ( )` in the arm's expression.
  std::size_t copy = 0, clone = 0;
  // Written as `i + 1 < out.size()` so that `out[i + 1]` is always in range; with `size() - 1` an
  // empty list would wrap round to a huge bound. There is no break, so the last match would win if
  // there were several.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    // Both tokens are tested because neither is enough alone: `match * this` has a `*` too, and
    // `__binding_1` also stands in the pattern, after `ref`. Only the expression has the two in a
    // row.
    if (out[i]->is_punct('*') && out[i + 1]->is_ident("__binding_1")) copy = i;
    // In the pattern `__binding_2` is followed by a comma, in the expression by the dot of the
    // call, so the dot tells the two apart. `clone` is thus the index of the binding and not of
    // the method's name.
    if (out[i]->is_ident("__binding_2") && out[i + 1]->is_punct('.')) clone = i;
  }
  // Zero stands for not found. It can't be a real hit, as entry 0 is the first token of the whole
  // output, and neither a `*` nor a binding can open an impl. This is an ASSERT because the checks
  // below index relative to these values and would look at unrelated tokens if one were missing.
  ASSERT_TRUE(copy && clone) << tokens::to_canonical_text(e.tokens);
  // Gives a token's place in the source text and, as a side check, tests how its name resolves, so
  // each token looked at below gets both checks.
  auto at = [&](const tokens::TokenTree* t) {
    // In Rust's macros a span has a location and, apart from it, a context in which names resolve.
    // These tokens must be located at the field but resolve at the call site. For a local such as
    // `__binding_1` this matters in particular: a use finds its binding only if both resolve in
    // the same context, so taking the location must not bring in another one. The token's text is
    // printed to tell which one failed.
    EXPECT_TRUE(t->span.resolves_at_call_site()) << t->text.str();
    tokens::Position p = lexed.source_map.position(t->span);
    // As a pair, line and column are compared at once, and a failure prints both.
    return std::pair{p.line, p.column};
  };
  // The binding at the type's first token, what follows it at its last: the compiler
  // underlines the whole type.
  EXPECT_EQ(at(out[copy]), (std::pair{3u, 12u}));     // `*`: the `>` of `Vec<u8>`
  // The entry after the `*` is the binding. In `  b: Vec<u8>,` the `V` is at column 6 and the
  // closing `>` at column 12, so the two tokens of `* __binding_1` are at opposite ends of the
  // type, the operator at the later one although it is written first.
  EXPECT_EQ(at(out[copy + 1]), (std::pair{3u, 6u}));  // `Vec`
  // `String` is a single token, first and last at once, so here the binding and what follows it
  // share one position. Column 26 is past the attribute and the field's name, which start at
  // columns 3 and 23: the error belongs on the type and not on the whole field.
  EXPECT_EQ(at(out[clone]), (std::pair{4u, 26u}));    // `String`
  // Covers the three entries after the binding: the dot at `clone + 1`, the method name at `clone
  // + 2` and the empty argument group at `clone + 3`. The group has to be included, since a
  // compiler may join the spans of a whole call, and one token placed elsewhere would stretch the
  // underlined range.
  for (std::size_t i = clone + 1; i < clone + 4; ++i) EXPECT_EQ(at(out[i]), (std::pair{4u, 26u}));
}

}  // namespace
}  // namespace shadecast::derive
