//! A crate that depends on `shadecast` under the name `sc`, as crates that rename their
//! dependencies do: the derive's `crate` option names the trait through `sc`. A library of
//! its own re-exports the derive the same way (`crate = "::my_lib::shadecast"`).
#![deny(warnings)]

use sc::ShadeCast;
use std::borrow::Cow;

/// A log record whose view borrows its message.
#[derive(Debug, PartialEq, ShadeCast)]
#[shadecast(crate = "sc")]
pub struct Record<'a> {
    pub level: u8,
    pub message: Cow<'a, str>,
    pub target: &'a str,
}

/// Without a lifetime: the copy impl names the trait through `sc` too.
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
#[shadecast(crate = "::sc")]
pub struct Level(pub u8);

/// Re-exported under a path of this crate's own.
pub mod prelude {
    pub use sc::ShadeCast;
}

#[derive(Debug, PartialEq, ShadeCast)]
#[shadecast(crate = "crate::prelude")]
pub struct Line<'a>(pub &'a str, pub Level);

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    #[test]
    fn the_trait_is_named_through_the_renamed_dependency() {
        let record = Record {
            level: 3,
            message: Cow::Owned(String::from("started")),
            target: "server",
        };
        let view: Record<'_> = ShadeCast::shade_cast(&record);
        assert_eq!(view, record);
        assert!(matches!(view.message, Cow::Borrowed(m) if ptr::eq(m, &*record.message)));

        let text = String::from("ready");
        let line = Line(&text, Level(2));
        let view: Line<'_> = ShadeCast::shade_cast(&line);
        assert!(ptr::eq(view.0, text.as_str()));
        assert_eq!(view.1, Level(2));
    }
}
