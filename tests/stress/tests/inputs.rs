//! Inputs the compiler accepts, through the real compiler: crates of every edition (the
//! derive's compile errors resolve in each, `no_std` crates included, and edition 2015 names
//! fields `async`, `try`, `await` and `dyn`), identifiers of a Unicode newer than the lexer's
//! tables, and literals that the compiler has refused itself, which still reach the derive.

use shadecast_stress::{run_cases, run_cases_in_edition, Case, Expect};

/// Lines 1 and 2 of the edition cases (`extern crate` is what edition 2015 needs, and is
/// allowed in every edition); the case's item starts on line 3.
const PRELUDE: &str = "extern crate shadecast;\nuse shadecast::ShadeCast;\n";

fn refused(name: &str, item: &str, line: usize, message: &'static str) -> Case {
    Case::new(
        name,
        format!("{PRELUDE}{item}\nfn main() {{}}\n"),
        Expect::Refused { line, message },
    )
}

/// Each of the derive's compile errors, at its own place, in a crate of `edition`; one of them
/// in a `no_std` crate.
fn compile_errors(edition: &str) -> Vec<Case> {
    let e = edition;
    vec![
        refused(
            &format!("two_lifetimes_{e}"),
            "#[derive(ShadeCast)]\npub struct Two<'a, 'b>(&'a u8, &'b u8);",
            4,
            "derive(ShadeCast) cannot have multiple lifetime parameters",
        ),
        refused(
            &format!("may_borrow_list_{e}"),
            "#[derive(ShadeCast)]\n#[shadecast(may_borrow(A B))]\npub struct W<A>(A);",
            4,
            "#[shadecast(may_borrow)] on the struct takes in a comma separated list",
        ),
        refused(
            &format!("nesting_too_deep_{e}"),
            &format!(
                "#[derive(ShadeCast)]\npub struct Deep {{ f: {}u8 }}",
                "&'static ".repeat(1024)
            ),
            4,
            "nesting too deep: more than 1024 levels",
        ),
        refused(
            &format!("delimiters_too_deep_{e}"),
            &format!(
                "#[derive(ShadeCast)]\n#[shadecast({}{})]\npub struct T(u8);",
                "(".repeat(5000),
                ")".repeat(5000)
            ),
            3,
            "derive(ShadeCast) cannot read this item: its delimiters nest deeper",
        ),
        Case::new(
            format!("no_std_{e}"),
            "#![no_std]\n#![no_main]\nextern crate shadecast;\nuse shadecast::ShadeCast;\n\
             #[derive(ShadeCast)]\npub struct Two<'a, 'b>(&'a u8, &'b u8);\n",
            Expect::Refused {
                line: 6,
                message: "derive(ShadeCast) cannot have multiple lifetime parameters",
            },
        ),
    ]
}

/// In edition 2015 the words later editions reserved are names: of fields, of a type and its
/// variants.
fn reserved_words_as_names() -> Case {
    Case::new(
        "reserved_words_as_names",
        format!(
            "{PRELUDE}use std::borrow::Cow;\n\
             #[derive(ShadeCast)]\n\
             pub struct Words<'a> {{ pub async: &'a str, pub try: Cow<'a, str>, pub await: u32, \
             pub dyn: Option<&'a [u8]> }}\n\
             #[derive(ShadeCast)]\n\
             pub enum try<'a> {{ async(&'a str), await {{ dyn: Cow<'a, str> }} }}\n\
             fn main() {{\n\
                 let owned = Words {{ async: \"a\", try: Cow::Owned(\"t\".to_string()), await: 3, \
             dyn: Some(b\"d\") }};\n\
                 let view: Words = ShadeCast::shade_cast(&owned);\n\
                 assert!(::std::ptr::eq(view.async, owned.async));\n\
                 assert!(match view.try {{ Cow::Borrowed(t) => ::std::ptr::eq(t, &*owned.try), _ => false }});\n\
                 assert_eq!((view.await, view.dyn), (3, Some(&b\"d\"[..])));\n\
                 let owned = try::await {{ dyn: Cow::Owned(\"x\".to_string()) }};\n\
                 let view: try = ShadeCast::shade_cast(&owned);\n\
                 assert!(match view {{ try::await {{ dyn: Cow::Borrowed(\"x\") }} => true, _ => false }});\n\
             }}\n"
        ),
        Expect::Runs,
    )
}

#[test]
fn edition_2015() {
    let mut cases = compile_errors("2015");
    cases.push(reserved_words_as_names());
    run_cases_in_edition(
        std::path::Path::new(env!("CARGO_TARGET_TMPDIR")),
        "edition_2015",
        "2015",
        &cases,
    );
}

#[test]
fn editions_2018_2021_2024() {
    for edition in ["2018", "2021", "2024"] {
        run_cases_in_edition(
            std::path::Path::new(env!("CARGO_TARGET_TMPDIR")),
            &format!("edition_{edition}"),
            edition,
            &compile_errors(edition),
        );
    }
}

/// Names with characters of Unicode 15.1 and 16.0, which the compiler takes and the lexer's
/// tables (15.0) do not hold: a type, fields, variants and a local in an array length's block.
fn newer_unicode() -> Case {
    Case::new(
        "newer_unicode",
        "#![allow(uncommon_codepoints)]\nuse shadecast::ShadeCast;\nuse std::borrow::Cow;\n\
         #[derive(ShadeCast)]\n\
         pub struct Todhri\u{105C0}<'a> {\n\
             pub garay\u{10D50}: Cow<'a, str>,\n\
             pub cjk\u{2EBF0}: [&'a str; { let ol_onal\u{1E5D0} = 2; ol_onal\u{1E5D0} }],\n\
         }\n\
         #[derive(ShadeCast)]\n\
         pub enum Sunuwar<'a> { Letter\u{11BC0}(&'a str), Other }\n\
         fn main() {\n\
             let owned = Todhri\u{105C0} { garay\u{10D50}: Cow::Owned(\"g\".to_string()), \
         cjk\u{2EBF0}: [\"a\", \"b\"] };\n\
             let view: Todhri\u{105C0}<'_> = ShadeCast::shade_cast(&owned);\n\
             assert!(matches!(view.garay\u{10D50}, Cow::Borrowed(\"g\")));\n\
             assert_eq!(view.cjk\u{2EBF0}, [\"a\", \"b\"]);\n\
             let owned = Sunuwar::Letter\u{11BC0}(\"s\");\n\
             let view: Sunuwar<'_> = ShadeCast::shade_cast(&owned);\n\
             assert!(matches!(view, Sunuwar::Letter\u{11BC0}(\"s\")));\n\
         }\n",
        Expect::Runs,
    )
}

#[test]
fn newer_unicode_and_refused_literals() {
    let cases = vec![
        newer_unicode(),
        // Literals the compiler refuses in a helper attribute, which the derive never reads:
        // the compiler's errors alone.
        Case::new(
            "refused_literals_in_attributes",
            "use shadecast::ShadeCast;\n#[derive(ShadeCast)]\npub struct S<'a> {\n    \
             #[shadecast(x = 0x1.5)]\n    a: &'a str,\n    #[shadecast(0b102)]\n    b: u8,\n}\n\
             fn main() {}\n",
            Expect::CompilerAlone(&[
                "hexadecimal float literal is not supported",
                "invalid digit for a base 2 literal",
            ]),
        ),
        // And in a field type, which the derive writes again.
        Case::new(
            "refused_literal_in_a_field_type",
            "use shadecast::ShadeCast;\n#[derive(ShadeCast)]\npub struct S<'a> {\n    \
             a: &'a str,\n    b: [u8; 0b102],\n}\nfn main() {}\n",
            Expect::CompilerAlone(&["invalid digit for a base 2 literal"]),
        ),
    ];
    run_cases(
        std::path::Path::new(env!("CARGO_TARGET_TMPDIR")),
        "inputs",
        &cases,
    );
}
