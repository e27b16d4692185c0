//! The derive loads, and every kind of token the compiler hands it crosses into the core and is
//! accepted there: raw and non-ASCII identifiers, lifetimes, joint punctuation, every literal
//! kind, invisible groups from `macro_rules!`, and deep nesting. A refused token would abort the
//! derive and fail this crate's build.
#![allow(dead_code)]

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
        let _ = (b'a', "s\"\\", r#"r"#, b"b", br"x", c"c", cr"c", 'c', '\'', 1.5f32, 1e3, 0x1F_u8);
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

#[test]
fn derive_input_tokens_are_accepted() {
    let x: u32 = ShadeCast::shade_cast(&1u32);
    assert_eq!(x, 1);
}
