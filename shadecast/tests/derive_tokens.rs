//! Every kind of token crosses the bridge both ways: raw and non-ASCII identifiers, `$crate`,
//! lifetimes, joint punctuation, every literal kind, invisible groups from `macro_rules!`, and
//! deep nesting. A token refused on the way in aborts the derive, and one rebuilt wrongly on the
//! way out breaks the generated impl; either fails this crate's build or its test.
#![allow(dead_code, clippy::type_complexity)]

use shadecast::ShadeCast;
use std::borrow::Cow;

/// A doc comment with "quotes", a \ backslash and non-ASCII text: é, ß, 🦀.
#[derive(ShadeCast)]
struct Tokens<'a> {
    r#type: &'a str,
    #[shadecast(clone)]
    owned: String,
    cow: Cow<'a, str>,
    nested: Option<(&'a [u8], char)>,
    call: fn(u8) -> u8,
    größe: [u8; {
        let _ = (
            b'a', "s\"\\", r#"r"#, b"b", br"x", c"c", cr"c", 'c', '\'', 1.5f32, 1e3, 0x1F_u8,
        );
        3
    }],
    deep: [[[[[[[[[[[[[[[[u8; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1],
}

#[derive(Clone, Copy, ShadeCast)]
#[repr(i32)]
enum Discriminants {
    Negative = -1,
    Hex = 0x10,
    Shifted = 1 << 4 >> 2,
}

macro_rules! wrapped {
    ($name:ident, $ty:ty, $len:expr) => {
        #[derive(Clone, Copy, ShadeCast)]
        struct $name($ty, [u8; $len]);
    };
}

wrapped!(Invisible, Option<u32>, 1 + 2);

#[derive(ShadeCast)]
struct r#Raw<'r#a, T>(&'r#a T);

#[derive(Clone, Copy, ShadeCast)]
struct Marker;

// `$crate` reaches the derive as an identifier of its own and must come back as one.
macro_rules! dollar_crate {
    () => {
        #[derive(ShadeCast)]
        struct ViaDollarCrate<'a>(&'a $crate::Marker, Option<$crate::Marker>);
    };
}

dollar_crate!();

#[test]
fn derived_impls_convert() {
    let source = Tokens {
        r#type: "type",
        owned: String::from("owned"),
        cow: Cow::Owned(String::from("cow")),
        nested: Some((b"bytes", 'n')),
        call: |x| x + 1,
        größe: [1, 2, 3],
        deep: [[[[[[[[[[[[[[[[7; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1],
    };
    let view: Tokens<'_> = ShadeCast::shade_cast(&source);
    assert!(std::ptr::eq(view.r#type, source.r#type));
    assert_eq!(view.owned, "owned");
    assert!(matches!(view.cow, Cow::Borrowed("cow")));
    assert_eq!(view.nested, Some((&b"bytes"[..], 'n')));
    assert_eq!((view.call)(1), 2);
    assert_eq!(view.größe, [1, 2, 3]);
    assert_eq!(view.deep[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0], 7);

    let hex: Discriminants = ShadeCast::shade_cast(&Discriminants::Hex);
    assert_eq!(hex as i32, 0x10);

    let invisible: Invisible = ShadeCast::shade_cast(&Invisible(Some(4), [0; 3]));
    assert_eq!(invisible.0, Some(4));

    let value = 5u8;
    let source = r#Raw(&value);
    let raw: r#Raw<'_, u8> = ShadeCast::shade_cast(&source);
    assert!(std::ptr::eq(raw.0, &value));

    let marker = Marker;
    let source = ViaDollarCrate(&marker, None);
    let via: ViaDollarCrate<'_> = ShadeCast::shade_cast(&source);
    assert!(std::ptr::eq(via.0, &marker));
}
