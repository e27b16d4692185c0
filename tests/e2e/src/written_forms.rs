//! Parameters and fields written as generated and hand-written code writes them: the helper
//! attribute as a raw identifier, bound lists that end in `+` or are empty, a function pointer
//! with a binder of its own that names a borrowing parameter, `Self` in the where clause.

use shadecast::ShadeCast;
use std::borrow::Cow;

/// `#[r#shadecast(...)]` is the helper attribute too; the impl does not print it.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Raw<#[r#shadecast(may_borrow)] T> {
    pub value: T,
}

/// `T: Clone +` and `U:`: the impl prints the bounds there are, joined by `+`.
#[derive(Debug, PartialEq, ShadeCast)]
#[rustfmt::skip]
pub struct Loose<'a, T: Clone +, U:> {
    pub name: &'a str,
    pub items: Cow<'a, [T]>,
    pub extra: U,
}

/// The function pointer names `B`, which borrows, so it is converted and bounded: its predicate
/// is written `(for<'b> fn(&'b B)): ShadeCast<..>`, its binder kept. (It derives without a
/// warning; a conversion would need an impl of the trait for the function pointer type.)
#[derive(ShadeCast)]
pub struct Hook<'a, #[shadecast(may_borrow)] B> {
    pub name: &'a str,
    pub call: for<'b> fn(&'b B) -> &'b str,
}

/// A record that names its own kind and shows its value by reference: `Self: Kind` and
/// `&'a T: Debug` bound both the view and its source, each stated once for every lifetime.
#[derive(ShadeCast)]
pub struct Record<'a, T: 'a>
where
    Self: Kind,
    &'a T: core::fmt::Debug,
{
    pub name: &'a str,
    pub value: T,
}

/// What a record calls itself.
pub trait Kind {
    /// The record's kind.
    fn kind(&self) -> &'static str;
}

impl<T: core::fmt::Debug> Kind for Record<'_, T> {
    fn kind(&self) -> &'static str {
        "record"
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn a_raw_helper_attribute_and_loose_bound_lists() {
        let raw: Raw<Cow<'static, str>> = Raw {
            value: Cow::Owned(String::from("raw")),
        };
        let view: Raw<Cow<'_, str>> = ShadeCast::shade_cast(&raw);
        assert!(matches!(view.value, Cow::Borrowed("raw")));

        let loose = Loose {
            name: "list",
            items: Cow::Owned(vec![1u8, 2]),
            extra: 3u16,
        };
        let view: Loose<'_, u8, u16> = ShadeCast::shade_cast(&loose);
        assert_eq!(view, loose);
        assert!(matches!(view.items, Cow::Borrowed(items) if core::ptr::eq(items, &*loose.items)));
    }

    #[test]
    fn self_in_the_where_clause() {
        let owned = Record {
            name: String::from("size").leak(),
            value: 3u32,
        };
        let view: Record<'_, u32> = ShadeCast::shade_cast(&owned);
        assert_eq!((view.kind(), view.value), ("record", 3));
        assert!(core::ptr::eq(view.name, owned.name));
    }
}
