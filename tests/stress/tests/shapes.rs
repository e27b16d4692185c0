//! Bad helper-attribute input and unusual item shapes through the real compiler, each with its
//! expected outcome. Where a case compiles, its `main` checks what the impl does, so that an
//! attribute that is ignored, or taken, is seen to be: a field of type `Mark` reads 1 when it
//! was copied and 101 when it was cloned.

use shadecast_stress::{run_cases, Case, Expect};

/// Lines 1 to 4 of every case; the case's own item starts on line 5.
const PRELUDE: &str =
    "use shadecast::ShadeCast;\n#[derive(Debug, PartialEq, Copy)]\npub struct Mark(pub u8);\n\
impl Clone for Mark { fn clone(&self) -> Self { Mark(self.0 + 100) } }\n";

fn case(name: &str, item: &str, main: &str, expect: Expect) -> Case {
    Case::new(
        name,
        format!("{PRELUDE}{item}\nfn main() {{ {main} }}\n"),
        expect,
    )
}

const MAY_BORROW_MESSAGE: &str =
    "#[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters";

/// A field's attribute on the borrowing impl: whether the `Mark` field is cloned.
fn field_attribute(name: &str, attribute: &str, cloned: bool) -> Case {
    case(
        name,
        &format!("#[derive(ShadeCast)]\nstruct S<'a> {{ s: &'a str, {attribute}\n m: Mark }}"),
        &format!(
            "let owned = S {{ s: \"x\", m: Mark(1) }}; let view: S<'_> = ShadeCast::shade_cast(&owned); \
             assert_eq!(view.m, Mark({})); assert_eq!(view.s, \"x\");",
            if cloned { 101 } else { 1 }
        ),
        Expect::Runs,
    )
}

/// `main` for `W<A>(A)` when `A` is borrowing: `W<Cow<'static, str>>` converts into a
/// `W<Cow<'_, str>>` that borrows.
const BORROWS: &str =
    "let owned: W<std::borrow::Cow<'static, str>> = W(String::from(\"y\").into()); \
     let view: W<std::borrow::Cow<'_, str>> = ShadeCast::shade_cast(&owned); \
     assert!(matches!(view.0, std::borrow::Cow::Borrowed(\"y\")));";
/// `main` for `W<A>(A)` when `A` is not: the value is copied whole, which compiles only for the
/// copy impl (`Mark` has no impl of the trait, which the borrowing impl would need).
const COPIES: &str =
    "let copy: W<Mark> = ShadeCast::shade_cast(&W(Mark(7))); assert_eq!(copy.0, Mark(7));";

/// A type-level attribute on `W<A>(A)`: whether it makes `A` borrowing.
fn type_attribute(name: &str, attribute: &str, borrowing: bool) -> Case {
    case(
        name,
        &format!("#[derive(Clone, Copy, ShadeCast)]\n{attribute}\nstruct W<A>(A);"),
        if borrowing { BORROWS } else { COPIES },
        Expect::Runs,
    )
}

/// A malformed type-level list: our error at the attribute's `#`, on line 6.
fn malformed_list(name: &str, list: &str) -> Case {
    case(
        name,
        &format!("#[derive(ShadeCast)]\n#[shadecast(may_borrow({list}))]\nstruct W<A>(A);"),
        "",
        Expect::Refused {
            line: 6,
            message: MAY_BORROW_MESSAGE,
        },
    )
}

fn cases() -> Vec<Case> {
    let mut cases = vec![
        // `clone` on a field: the accepted forms, and every other shape, which is ignored.
        field_attribute("clone", "#[shadecast(clone)]", true),
        field_attribute("clone_brackets", "#[shadecast[clone]]", true),
        field_attribute("clone_braces", "#[shadecast{clone}]", true),
        field_attribute("clone_other_attribute", "#[allow(clone)]", true),
        field_attribute("clone_among_others", "#[doc = \"d\"] #[shadecast(x)] #[shadecast(clone)]", true),
        field_attribute("clone_from_cfg_attr", "#[cfg_attr(all(), shadecast(clone))]", true),
        field_attribute("clone_cfg_attr_off", "#[cfg_attr(any(), shadecast(clone))]", false),
        field_attribute("clone_trailing_comma", "#[shadecast(clone,)]", false),
        field_attribute("clone_and_more", "#[shadecast(clone, may_borrow)]", false),
        field_attribute("clone_call", "#[shadecast(clone())]", false),
        field_attribute("clone_assigned", "#[shadecast(clone = true)]", false),
        field_attribute("clone_capitalised", "#[shadecast(Clone)]", false),
        field_attribute("clone_bare_attribute", "#[shadecast]", false),
        field_attribute("clone_name_value", "#[shadecast = \"clone\"]", false),
        field_attribute("clone_path", "#[shadecast(a::clone)]", false),
        field_attribute("clone_empty", "#[shadecast()]", false),
        field_attribute("clone_literal", "#[shadecast(\"clone\")]", false),
        field_attribute("clone_doc_comments", "/// one\n/** two */\n#[shadecast(clone)]\n/// three", true),
        // `may_borrow` on the type: accepted lists, ignored shapes, malformed lists.
        type_attribute("list", "#[shadecast(may_borrow(A))]", true),
        type_attribute("list_trailing_comma", "#[shadecast(may_borrow(A,))]", true),
        type_attribute("list_brackets", "#[shadecast[may_borrow[A]]]", true),
        type_attribute("list_braces", "#[shadecast(may_borrow{A})]", true),
        type_attribute("list_from_cfg_attr", "#[cfg_attr(all(), shadecast(may_borrow(A)))]", true),
        type_attribute("list_twice", "#[shadecast(may_borrow(A))] #[shadecast(may_borrow(A, N))]", true),
        type_attribute("list_empty", "#[shadecast(may_borrow())]", false),
        type_attribute("list_bare", "#[shadecast(may_borrow)]", false),
        type_attribute("list_assigned", "#[shadecast(may_borrow = A)]", false),
        type_attribute("list_misspelt", "#[shadecast(maybe_borrow(A))]", false),
        type_attribute("list_path", "#[shadecast(a::may_borrow(A))]", false),
        type_attribute("list_and_more", "#[shadecast(may_borrow(A), clone)]", false),
        type_attribute("list_cfg_attr_off", "#[cfg_attr(any(), shadecast(may_borrow(A)))]", false),
        type_attribute("list_on_the_type_param", "#[doc = \"\"]", false),
        malformed_list("list_no_comma", "A B"),
        malformed_list("list_bound", "A: Clone"),
        malformed_list("list_lifetime", "'a"),
        malformed_list("list_type_path", "a::B"),
        malformed_list("list_leading_comma", ",A"),
        malformed_list("list_double_comma", "A,,B"),
        malformed_list("list_self", "Self"),
        malformed_list("list_underscore", "_"),
        malformed_list("list_keyword", "struct"),
        malformed_list("list_literal", "\"A\""),
        malformed_list("list_group", "(A)"),
        case(
            "list_second_malformed",
            "#[derive(ShadeCast)]\n#[shadecast(may_borrow(A))]\n#[shadecast(may_borrow(A B))]\nstruct W<A>(A);",
            "",
            Expect::Refused {
                line: 7,
                message: MAY_BORROW_MESSAGE,
            },
        ),
        // `may_borrow` on a type parameter.
        case(
            "param_may_borrow",
            "#[derive(Clone, Copy, ShadeCast)]\nstruct W<#[shadecast(may_borrow)] A>(A);",
            BORROWS,
            Expect::Runs,
        ),
        case(
            "param_may_borrow_list_is_not_bare",
            "#[derive(Clone, Copy, ShadeCast)]\nstruct W<#[shadecast(may_borrow(A))] A>(A);",
            COPIES,
            Expect::Runs,
        ),
    ];

    // Unusual item shapes.
    cases.extend([
        case(
            "raw_identifiers",
            "#[derive(ShadeCast)]\nstruct r#Type<'a> { r#type: &'a str, r#match: Mark }\n\
             #[derive(ShadeCast)]\nenum r#Enum<'a> { r#fn(&'a str), r#struct { r#loop: Mark } }",
            "let owned = r#Type { r#type: \"t\", r#match: Mark(1) }; \
             let view: r#Type<'_> = ShadeCast::shade_cast(&owned); assert_eq!(view.r#type, \"t\"); \
             assert_eq!(view.r#match, Mark(1)); \
             let owned = r#Enum::r#struct { r#loop: Mark(2) }; \
             let view: r#Enum<'_> = ShadeCast::shade_cast(&owned); \
             assert!(matches!(view, r#Enum::r#struct { r#loop: Mark(2) }));",
            Expect::Runs,
        ),
        case(
            "weak_keywords_as_names",
            "#[derive(ShadeCast)]\nstruct union<'a> { union: &'a str, default: u8, auto: u8, macro_rules: u8, raw: u8, safe: u8 }\n\
             #[derive(ShadeCast)]\nenum K<'a> { union(&'a str), default }",
            "let owned = union { union: \"u\", default: 1, auto: 2, macro_rules: 3, raw: 4, safe: 5 }; \
             let view: union<'_> = ShadeCast::shade_cast(&owned); assert_eq!(view.union, \"u\"); \
             assert_eq!(view.safe, 5); let owned = K::union(\"k\"); let view: K<'_> = ShadeCast::shade_cast(&owned); \
             assert!(matches!(view, K::union(\"k\")));",
            Expect::Runs,
        ),
        case(
            "self_field_type_cloned",
            "#[derive(Clone, ShadeCast)]\nstruct List { value: u8, #[shadecast(clone)] next: Option<Box<Self>> }",
            "let owned = List { value: 1, next: Some(Box::new(List { value: 2, next: None })) }; \
             let copy: List = ShadeCast::shade_cast(&owned); assert_eq!(copy.next.unwrap().value, 2);",
            Expect::Runs,
        ),
        case(
            "where_clauses",
            "#[derive(ShadeCast)]\nstruct Wh<'a, T> where u8: Copy { s: &'a str, t: T }\n\
             #[derive(Clone, Copy, ShadeCast)]\nstruct Wt<T>(T) where T: 'static;",
            "let owned = Wh { s: \"w\", t: 3u8 }; let view: Wh<'_, u8> = ShadeCast::shade_cast(&owned); \
             assert_eq!((view.s, view.t), (\"w\", 3)); let t = Wt(4u8); let c: Wt<u8> = ShadeCast::shade_cast(&t); \
             assert_eq!(c.0, 4);",
            Expect::Runs,
        ),
        // The type's where clause is carried into the impl.
        case(
            "where_clause_carried",
            "#[derive(ShadeCast)]\nstruct Wb<'a, T> where T: Copy { s: &'a str, t: T }",
            "let owned = Wb { s: \"x\", t: 2u8 }; let view: Wb<'_, u8> = ShadeCast::shade_cast(&owned); \
             assert_eq!((view.s, view.t), (\"x\", 2));",
            Expect::Runs,
        ),
        case(
            "visibilities",
            "mod m {\n    use super::*;\n    #[derive(ShadeCast)]\n    pub(crate) struct A<'a> { pub s: &'a str, pub(crate) t: u8, pub(super) u: u8, pub(self) v: u8, \
             pub(in crate::m) w: u8 }\n    pub fn a(s: &str) -> A<'_> { A { s, t: 1, u: 2, v: 3, w: 4 } }\n}",
            "let owned = m::a(\"v\"); let view: m::A<'_> = ShadeCast::shade_cast(&owned); assert_eq!(view.s, \"v\"); \
             assert_eq!(view.u, 2);",
            Expect::Runs,
        ),
        case(
            "doc_comments_everywhere",
            "/// The type.\n/** More. */\n#[derive(ShadeCast)]\n/// After the derive.\nenum D<'a, /** param */ T> {\n    \
             /// A variant.\n    A(/** field */ &'a str, T),\n    /// Another.\n    B {\n        /// Named.\n        \
             n: T,\n    },\n}",
            "let owned = D::A(\"d\", 1u8); let view: D<'_, u8> = ShadeCast::shade_cast(&owned); \
             assert!(matches!(view, D::A(\"d\", 1)));",
            Expect::Runs,
        ),
        case(
            "attributes_of_every_delimiter",
            "#[derive(ShadeCast)]\n#[shadecast(x)] #[shadecast[y]] #[shadecast{z}] #[shadecast = 1] #[shadecast]\n\
             #[allow(dead_code)] #[cfg_attr(all(), allow(unused))]\nstruct T<'a>(#[shadecast{}] &'a str);",
            "let owned = T(\"a\"); let view: T<'_> = ShadeCast::shade_cast(&owned); assert_eq!(view.0, \"a\");",
            Expect::Runs,
        ),
        case(
            "discriminants_unit_and_empty",
            "#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]\nenum D { A = 1, B = 1 << 3 }\n\
             #[derive(Clone, Copy, ShadeCast)]\nstruct U;\n#[derive(Clone, Copy, ShadeCast)]\nenum Never {}",
            "let d: D = ShadeCast::shade_cast(&D::B); assert_eq!(d as u8, 8); let _: U = ShadeCast::shade_cast(&U);",
            Expect::Runs,
        ),
        case(
            "const_generics",
            "#[derive(ShadeCast)]\nstruct C<'a, const N: usize, T = u8> { a: [&'a str; N], t: T }",
            "let owned = C { a: [\"c\"; 2], t: 1u8 }; let view: C<'_, 2> = ShadeCast::shade_cast(&owned); \
             assert_eq!(view.a, [\"c\", \"c\"]);",
            Expect::Runs,
        ),
        case(
            "through_macro_substitutions",
            "macro_rules! make {\n    ($v:vis $name:ident $lt:lifetime $t:ty, $m:meta) => {\n        \
             #[derive(ShadeCast)] #[$m] $v struct $name<$lt> { f: $t, s: &$lt str }\n    };\n}\n\
             make!(pub G 'g Mark, shadecast(may_borrow()));",
            "let owned = G { f: Mark(1), s: \"g\" }; let view: G<'_> = ShadeCast::shade_cast(&owned); \
             assert_eq!((view.f, view.s), (Mark(1), \"g\"));",
            Expect::Runs,
        ),
        case(
            "union_aborts",
            "#[derive(ShadeCast)]\nunion U { a: u8 }",
            "",
            Expect::Aborts("unexpected unsupported untagged union"),
        ),
        case(
            "two_lifetimes",
            "#[derive(ShadeCast)]\nstruct Two<'a, 'b>(&'a u8, &'b u8);",
            "",
            Expect::Refused {
                line: 6,
                message: "derive(ShadeCast) cannot have multiple lifetime parameters",
            },
        ),
        // The compiler refuses `_` as a name and still hands the item over; the derive refuses
        // it too, in the same words, instead of emitting patterns that do not parse.
        case(
            "underscore_names",
            "#[derive(ShadeCast)]\nstruct S { _: u8 }\n#[derive(ShadeCast)]\nstruct _;",
            "",
            Expect::CompilerRefuses("expected identifier, found `_`"),
        ),
        case(
            "not_an_item",
            "#[derive(ShadeCast)]\nstruct Half<'a> { a: &'a str, b: ~ }",
            "",
            Expect::CompilerRefuses("expected type, found `~`"),
        ),
    ]);
    cases
}

#[test]
fn shapes_through_the_compiler() {
    run_cases(
        std::path::Path::new(env!("CARGO_TARGET_TMPDIR")),
        "shapes",
        &cases(),
    );
}
