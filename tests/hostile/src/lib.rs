//! A hostile crate for the derive's output: no prelude, and items of its own named like the
//! standard traits and types the output could name (`Copy`, `Clone`, `Option`, a module `core`),
//! with every warning and clippy's pedantic lints denied. The output names the standard traits
//! by their full paths (`::core::marker::Copy`, `::core::clone::Clone::clone`) and, given
//! `crate = "::shadecast"`, the trait crate from the root, so that it builds and converts here
//! as anywhere. (Without the prelude, `shadecast::` resolves to nothing: such a crate needs the
//! `crate` option, as the docs say.)
#![no_implicit_prelude]
#![deny(warnings, clippy::all, clippy::pedantic)]

/// Named like the standard trait, and in scope everywhere below.
pub trait Copy {}
/// Named like the standard trait.
pub trait Clone {}
/// Named like the standard type.
pub struct Option;
/// Named like the crate the output's paths start from.
pub mod core {}

/// A view with a lifetime: a borrowed name, a copied number, a cloned string.
#[derive(::shadecast::ShadeCast)]
#[shadecast(crate = "::shadecast")]
pub struct Entry<'a> {
    /// Borrowed from the source.
    pub name: ::std::borrow::Cow<'a, str>,
    /// Copied.
    pub size: u64,
    /// Cloned.
    #[shadecast(clone)]
    pub note: ::std::string::String,
    /// An option of a copied reference: copied whole.
    pub parent: ::core::option::Option<&'a Entry<'a>>,
}

/// Without a lifetime, copied whole, generic: `Self: Copy` names the standard trait.
#[derive(::core::clone::Clone, ::core::marker::Copy, ::shadecast::ShadeCast)]
#[shadecast(crate = "::shadecast")]
pub struct Point<T> {
    /// The coordinates.
    pub xy: (T, T),
}

/// Without a lifetime, cloned whole.
#[derive(::core::clone::Clone, ::shadecast::ShadeCast)]
#[shadecast(crate = "::shadecast")]
#[shadecast(clone)]
pub enum Kind {
    /// One.
    Text,
    /// Other.
    Binary,
}

#[cfg(test)]
mod tests {
    use super::{Entry, Kind, Point};
    use ::shadecast::ShadeCast;
    use ::std::borrow::Cow;
    use ::std::string::ToString;

    #[test]
    fn converts_without_the_prelude() {
        let entry: Entry<'static> = Entry {
            name: Cow::Owned("name".to_string()),
            size: 3,
            note: "note".to_string(),
            parent: ::core::option::Option::None,
        };
        let view: Entry<'_> = ShadeCast::shade_cast(&entry);
        match (&view.name, &entry.name) {
            (Cow::Borrowed(name), Cow::Owned(owned)) => {
                ::std::assert_eq!(name.as_ptr(), owned.as_ptr());
            }
            _ => ::std::panic!("the name must borrow from the source"),
        }
        ::std::assert_eq!((view.size, view.note.as_str()), (3, "note"));
        let point = Point { xy: (1u8, 2u8) };
        ::std::assert_eq!(Point::shade_cast(&point).xy, (1, 2));
        ::std::assert!(::core::matches!(Kind::shade_cast(&Kind::Binary), Kind::Binary));
    }
}
