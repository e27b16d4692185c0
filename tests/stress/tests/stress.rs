//! Stress through the real compiler: very wide structs and enums, types nested past every
//! bound, long array-length expressions and deeply nested tokens. Each case expands and
//! compiles (and its `main` checks the conversion), or is refused by a clear compile error.
//!
//! The bounds met here: the parser refuses a type nested deeper than 1024 levels (one level per
//! `&`, tuple, array or `fn` return; an `Option<..>` takes two: the type and its arguments), so
//! `&&..&u8` with 1023 `&` expands and with 1024 is refused. The compiler's own recursion limit
//! (128 by default) already stops the trait resolution of a field converted through nested
//! impls long before: `Option<..>` 200 deep is refused by the compiler, not by us. Delimiters
//! nested deeper than 4096 levels, which the compiler hands over, are refused at the derive.

use shadecast_stress::{run_cases, Case, Expect};

/// A struct deriving the trait (after the derives `before`, such as "Clone, Copy, ") with one
/// field of type `ty` on line 4, and `main` on line 6.
fn one_field(
    name: &str,
    before: &str,
    lifetime: bool,
    ty: &str,
    main: &str,
    expect: Expect,
) -> Case {
    let generics = if lifetime { "<'a>" } else { "" };
    Case::new(
        name,
        format!(
            "use shadecast::ShadeCast;\n#[derive({before}ShadeCast)]\nstruct Deep{generics} {{\n    \
             f: {ty},\n}}\nfn main() {{ {main} }}\n"
        ),
        expect,
    )
}

fn nested(open: &str, inner: &str, close: &str, depth: usize) -> String {
    format!("{}{inner}{}", open.repeat(depth), close.repeat(depth))
}

const TOO_DEEP: Expect = Expect::Refused {
    line: 4,
    message: "nesting too deep: more than 1024 levels",
};

fn wide_struct() -> Case {
    let n = 10_000;
    let mut fields = String::new();
    let mut values = String::new();
    for i in 0..n {
        if i % 2 == 0 {
            fields += &format!("    f{i}: std::borrow::Cow<'a, str>,\n");
            values += &format!("        f{i}: std::borrow::Cow::Owned(String::from(\"{i}\")),\n");
        } else {
            fields += &format!("    f{i}: u32,\n");
            values += &format!("        f{i}: {i},\n");
        }
    }
    Case::new(
        "wide_struct",
        format!(
            "use shadecast::ShadeCast;\nuse std::borrow::Cow;\n#[derive(ShadeCast)]\nstruct Wide<'a> {{\n{fields}}}\n\
             fn main() {{\n    let owned = Wide {{\n{values}    }};\n    \
             let view: Wide<'_> = ShadeCast::shade_cast(&owned);\n    \
             assert!(matches!(view.f9998, Cow::Borrowed(\"9998\")));\n    \
             assert_eq!(view.f9999, 9999);\n    assert!(matches!(view.f0, Cow::Borrowed(\"0\")));\n}}\n"
        ),
        Expect::Runs,
    )
}

fn many_variants() -> Case {
    let n = 5_000;
    let mut variants = String::new();
    for i in 0..n {
        variants += &match i % 3 {
            0 => format!("    V{i}(&'a str),\n"),
            1 => format!("    V{i} {{ n: u64, s: std::borrow::Cow<'a, str> }},\n"),
            _ => format!("    V{i},\n"),
        };
    }
    Case::new(
        "many_variants",
        format!(
            "use shadecast::ShadeCast;\n#[derive(ShadeCast)]\nenum Many<'a> {{\n{variants}}}\n\
             fn main() {{\n    let text = String::from(\"x\");\n    \
             let owned = Many::V4998(&text);\n    let view: Many<'_> = ShadeCast::shade_cast(&owned);\n    \
             assert!(matches!(view, Many::V4998(\"x\")));\n    \
             let owned = Many::V4999 {{ n: 9, s: std::borrow::Cow::Owned(text.clone()) }};\n    \
             let view: Many<'_> = ShadeCast::shade_cast(&owned);\n    \
             assert!(matches!(view, Many::V4999 {{ n: 9, s: std::borrow::Cow::Borrowed(\"x\") }}));\n}}\n"
        ),
        Expect::Runs,
    )
}

fn cases() -> Vec<Case> {
    let mut cases = vec![wide_struct(), many_variants()];

    // Types nested 2,000 levels deep, in the forms that nest. (The compiler itself overflows its
    // stack relating `&'a [&'a [..]]` 2,000 deep, and takes minutes over qualified paths
    // `<<u8 as Add>::Output as Add>::Output` 2,000 deep, whatever the derive does: not here.)
    for (name, ty) in [
        ("deep_option", nested("Option<", "&'a u8", ">", 2000)),
        ("deep_reference", nested("&'a ", "u8", "", 2000)),
        ("deep_tuple", nested("(", "&'a u8", ",)", 2000)),
        ("deep_paren", nested("(", "&'a u8", ")", 2000)),
        ("deep_array", nested("[", "&'a u8", "; 1]", 2000)),
        ("deep_fn_pointer", nested("fn() -> ", "&'a u8", "", 2000)),
    ] {
        cases.push(one_field(name, "", true, &ty, "", TOO_DEEP));
    }

    // The bound itself: 1023 references expand and compile, 1024 are refused.
    let refs = |n| nested("&'static ", "u8", "", n);
    cases.push(one_field(
        "bound_reference_1023",
        "Clone, Copy, ",
        false,
        &refs(1023),
        &format!(
            "let x = {}0u8; let d = Deep {{ f: x }}; let c: Deep = shadecast::ShadeCast::shade_cast(&d); \
             let _ = c.f;",
            "&".repeat(1023)
        ),
        Expect::Runs,
    ));
    cases.push(one_field(
        "bound_reference_1024",
        "",
        false,
        &refs(1024),
        "",
        TOO_DEEP,
    ));

    // Within the compiler's recursion limit a nested field converts; past it, the compiler
    // refuses the trait resolution, long before our bound.
    cases.push(one_field(
        "option_100",
        "",
        true,
        &nested("Option<", "&'a str", ">", 100),
        &format!(
            "let s = String::from(\"in\"); let owned = Deep {{ f: {}&*s{} }}; \
             let view: Deep<'_> = shadecast::ShadeCast::shade_cast(&owned); \
             assert_eq!(format!(\"{{:?}}\", view.f).matches(\"Some\").count(), 100);",
            "Some(".repeat(100),
            ")".repeat(100)
        ),
        Expect::Runs,
    ));
    cases.push(one_field(
        "option_200",
        "",
        true,
        &nested("Option<", "&'a str", ">", 200),
        "",
        Expect::CompilerRefuses("overflow evaluating the requirement"),
    ));

    // Array lengths of 500 tokens: a flat sum, and parentheses 250 deep.
    let sum = vec!["1"; 250].join(" + ");
    cases.push(one_field(
        "array_length_sum",
        "",
        true,
        &format!("[&'a str; {sum}]"),
        "let s = String::from(\"x\"); let owned = Deep { f: [&*s; 250] }; \
         let view: Deep<'_> = shadecast::ShadeCast::shade_cast(&owned); assert_eq!(view.f.len(), 250); \
         assert!(view.f.iter().all(|v| *v == \"x\"));",
        Expect::Runs,
    ));
    cases.push(one_field(
        "array_length_parens",
        "",
        true,
        &format!("[&'a str; {}]", nested("(", "7", ")", 250)),
        "let owned = Deep { f: [\"y\"; 7] }; let view: Deep<'_> = shadecast::ShadeCast::shade_cast(&owned); \
         assert_eq!(view.f, [\"y\"; 7]);",
        Expect::Runs,
    ));
    // A sum of 2,000 terms, as deep as it is long to an expression parser, is a flat run of
    // tokens to the derive, which reads expressions as their tokens.
    cases.push(one_field(
        "array_length_long_sum",
        "",
        true,
        &format!("[&'a str; {}]", vec!["1"; 2000].join(" + ")),
        "let s = String::from(\"x\"); let owned = Deep { f: [&*s; 2000] }; \
         let view: Deep<'_> = shadecast::ShadeCast::shade_cast(&owned); assert_eq!(view.f.len(), 2000);",
        Expect::Runs,
    ));

    // Delimiters nested in a helper attribute, which the derive does not look into: within the
    // limit of what crosses to the core they are carried, past it they are refused at the derive.
    let attribute = |depth, main| {
        format!(
            "use shadecast::ShadeCast;\n#[derive(Clone, Copy, ShadeCast)]\n#[shadecast({})]\n\
             struct Tokens(u8);\nfn main() {{ {main} }}\n",
            nested("(", "", ")", depth)
        )
    };
    cases.push(Case::new(
        "attribute_tokens_4000",
        attribute(
            4000,
            "let t = Tokens(3); let c: Tokens = ShadeCast::shade_cast(&t); assert_eq!(c.0, 3);",
        ),
        Expect::Runs,
    ));
    cases.push(Case::new(
        "attribute_tokens_5000",
        attribute(5000, ""),
        Expect::Refused {
            line: 2,
            message: "derive(ShadeCast) cannot read this item: its delimiters nest deeper than 4096 levels",
        },
    ));
    cases
}

#[test]
fn stress_through_the_compiler() {
    run_cases(
        std::path::Path::new(env!("CARGO_TARGET_TMPDIR")),
        "stress",
        &cases(),
    );
}
