//! Configuration views as command-line tools hold them: references to borrowed lists and
//! trait objects, validator functions, and lookups bounded by the view's lifetime.

use shadecast::ShadeCast;
use std::fmt::{self, Display};

/// A command line as `main` sees it: the arguments are a slice of borrowed strings.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Argv<'a> {
    pub program: &'a str,
    pub args: &'a [&'a str],
    pub env: Option<&'a str>,
}

/// A setting with its validator: a function pointer whose lifetime is its own.
#[derive(ShadeCast)]
pub struct Setting<'a> {
    pub key: &'a str,
    pub default: &'a &'static str,
    pub validate: for<'b> fn(&'b str) -> Result<&'b str, &'static str>,
    pub check: fn(u32) -> bool,
    pub describe: &'a dyn Display,
}

pub fn non_empty(value: &str) -> Result<&str, &'static str> {
    if value.is_empty() {
        Err("empty")
    } else {
        Ok(value)
    }
}

/// Names the view's values by key: a lookup bound by the view's own lifetime.
pub trait Lookup<'a> {
    fn lookup(&self, key: &str) -> Option<&'a str>;
}

/// A lookup that holds nothing of its own: it is `Copy` and converts from itself.
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Defaults;

impl<'a> Lookup<'a> for Defaults {
    fn lookup(&self, key: &str) -> Option<&'a str> {
        (key == "color").then_some("auto")
    }
}

/// `L` is bounded by a trait of the type's lifetime: the source type gets a parameter of its
/// own, bounded in terms of the source.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Ctx<'a, L: Lookup<'a> + Copy> {
    pub name: &'a str,
    pub lookup: L,
}

impl<'a, L: Lookup<'a> + Copy> Ctx<'a, L> {
    pub fn get(&self, key: &str) -> Option<&'a str> {
        self.lookup.lookup(key)
    }
}

pub struct Version(pub u32, pub u32);

impl Display for Version {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{}.{}", self.0, self.1)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    fn same<T: ?Sized>(a: &T, b: &T) -> bool {
        ptr::eq(a, b)
    }

    #[test]
    fn a_slice_of_borrowed_strings_is_copied_as_a_reference() {
        let line = String::from("tool --verbose input.txt");
        let words: Vec<&str> = line.split(' ').collect();
        let argv = Argv {
            program: words[0],
            args: &words[1..],
            env: Some("C"),
        };
        let view: Argv<'_> = ShadeCast::shade_cast(&argv);
        assert_eq!(view, argv);
        assert!(same(view.args, &words[1..]));
        assert!(same(view.program, &line[..4]));
    }

    #[test]
    fn functions_trait_objects_and_references_to_references() {
        let fallback: &'static str = "info";
        let version = Version(1, 2);
        let key = String::from("level");
        let setting = Setting {
            key: &key,
            default: &fallback,
            validate: non_empty,
            check: |n| n < 10,
            describe: &version,
        };
        let view: Setting<'_> = ShadeCast::shade_cast(&setting);
        assert!(same(view.key, key.as_str()));
        assert!(same(view.default, &fallback));
        assert_eq!((view.validate)("warn"), Ok("warn"));
        assert_eq!((view.validate)(""), Err("empty"));
        assert!((view.check)(3));
        assert!(ptr::addr_eq(view.describe, &version));
        assert_eq!(view.describe.to_string(), "1.2");
    }

    #[test]
    fn a_lookup_bounded_by_the_lifetime_converts_through_its_replacement() {
        let name = String::from("main");
        let ctx = Ctx {
            name: &name,
            lookup: Defaults,
        };
        let view: Ctx<'_, Defaults> = ShadeCast::shade_cast(&ctx);
        assert_eq!(view, ctx);
        assert!(same(view.name, name.as_str()));
        assert_eq!(view.get("color"), Some("auto"));
    }
}
