//! Borrowing views of owned data.
//!
//! [`ShadeCast`] turns a reference to a source value into a value of another type that borrows
//! from the source wherever it can: a `&'sc str` from a `String`, a `Cow::Borrowed` from a
//! `Cow` that owns its data, a struct with a lifetime from the same struct with any longer one.
//! `#[derive(ShadeCast)]` (feature `derive`, on by default) writes the impl for a struct or enum,
//! converting field by field; `use shadecast::ShadeCast;` brings both the trait and the derive.
//!
//! ```
//! # #[cfg(all(feature = "derive", feature = "alloc"))] {
//! use std::borrow::Cow;
//! use shadecast::ShadeCast;
//!
//! #[derive(ShadeCast)]
//! struct Entry<'a> {
//!     name: Cow<'a, str>,
//!     tags: Vec<&'a str>,
//!     size: u64,
//! }
//!
//! let owned = Entry { name: Cow::Owned(String::from("log")), tags: vec!["new"], size: 3 };
//! // A view of `owned` for as long as it is borrowed: `name` points into `owned.name`.
//! let view: Entry<'_> = ShadeCast::shade_cast(&owned);
//! assert!(matches!(view.name, Cow::Borrowed("log")));
//! assert_eq!((view.tags, view.size), (vec!["new"], 3));
//! # }
//! ```
//!
//! The typical use: records are loaded once into owned values (`Entry<'static>`, every `Cow`
//! owned) and handed out as views (`Entry<'_>`) that copy the numbers and point at the text,
//! where `clone` would copy every string.
//!
//! # Deriving
//!
//! The derive writes one impl per type (see [its documentation](derive@ShadeCast) for the
//! details and the messages it gives):
//!
//! - a type with one lifetime parameter converts from itself with any lifetime, each field
//!   through its own type's impl of [`ShadeCast`], by copy when the field holds no borrow, or by
//!   `clone` when it is marked `#[shadecast(clone)]`;
//! - a type without lifetime converts from itself by copy (by `clone` when a field is marked
//!   `clone`), unless type parameters are marked `#[shadecast(may_borrow)]`, which makes it
//!   convert from the same type with other arguments for those parameters;
//! - a type with two or more lifetime parameters, and a union, are refused.
//!
//! # What converts
//!
//! | source `C` | result `Self` | how |
//! |---|---|---|
//! | the integers, `f32`, `f64`, `bool`, `char`, `()` | the same type | copied |
//! | `&'a T` | `&'sc T` | reborrowed |
//! | `Cow<'a, B>` | `Cow<'sc, B>` | `Cow::Borrowed` of the source's data, owned or not |
//! | `String` | `&'sc str` | borrowed |
//! | `String` | `String` | cloned |
//! | `Vec<T>` | `&'sc [T]` | borrowed |
//! | `Box<T>` | `&'sc T` | borrowed |
//! | `Vec<C>`, `Box<C>`, `Option<C>`, `[C; N]` | `Vec<T>`, `Box<T>`, `Option<T>`, `[T; N]` | element by element, where `T: ShadeCast<'sc, C>` |
//! | tuples of 1 to 12 elements | tuples of the same length | element by element |
//! | `PhantomData<C>` | `PhantomData<T>` | nothing to convert |
//!
//! `String`, `Vec`, `Box` and `Cow` need the feature `alloc`. Types of your own convert once
//! they derive the trait or implement it (see [`ShadeCast`]).
//!
//! # Features
//!
//! - `alloc` (default): the impls for `String`, `Vec`, `Box` and `Cow`;
//! - `derive` (default): re-exports `#[derive(ShadeCast)]`, whose crate compiles a C++20 core in
//!   its build script and so needs a C++20 compiler (GCC 10 or later, or Clang 12 or later).
//!
//! Without `alloc` the crate needs only `core`.
#![no_std]

#[cfg(feature = "alloc")]
extern crate alloc;

#[cfg(feature = "derive")]
/// Derives `shadecast::ShadeCast` for a struct or enum: a conversion from a reference to a
/// source value into a value of the type that borrows from the source wherever the type holds
/// a lifetime.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(ShadeCast)]
/// struct Entry<'a> {
///     name: Cow<'a, str>,
///     size: u64,
///     #[shadecast(clone)]
///     note: String,
/// }
///
/// let owned = Entry { name: Cow::Owned(String::from("log")), size: 3, note: String::new() };
/// // `name` is a `Cow::Borrowed` that points into `owned.name`; `size` is copied and `note`
/// // cloned.
/// let view: Entry<'_> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view.name, Cow::Borrowed(name) if std::ptr::eq(name, &*owned.name)));
/// assert_eq!((view.size, view.note), (3, String::new()));
/// ```
///
/// # What is generated
///
/// One impl, whose shape depends on the type's generic parameters:
///
/// - **One lifetime parameter** (`Entry<'a>`, `Page<'a, T>`): the borrowing impl,
///   `impl<'sc, 'sc_inner, ..> ShadeCast<'sc, Entry<'sc_inner, ..>> for Entry<'sc, ..>`. It
///   matches on the source and builds the same variant, converting field by field (below), so
///   the result's borrows last for `'sc` whatever the source's lifetime. A type converts from
///   itself with any longer lifetime: an owned `Entry<'static>` gives views `Entry<'_>`, and a
///   view gives a view of shorter life.
/// - **No lifetime parameter, but type parameters marked `may_borrow`** (`Holder<T>`): the
///   borrowing impl as well, in which the source type has a parameter of its own in place of each
///   borrowing parameter (see `may_borrow` below).
/// - **Neither**: the copy impl, `impl<'sc, ..> ShadeCast<'sc, Point<..>> for Point<..>`, whose
///   source is the type itself and whose function is `*this`, with every type parameter bounded
///   by `Copy + 'static`. The type must be `Copy`. When any field is marked `clone`, it clones
///   instead: `this.clone()`, every type parameter bounded by `Clone + 'static`.
/// - **Two or more lifetime parameters**: a compile error; see Errors.
///
/// In the borrowing impl each field converts one of three ways:
///
/// | field | generated expression | where bound |
/// |---|---|---|
/// | marked `#[shadecast(clone)]` | `field.clone()` | none |
/// | type holds a lifetime other than `'static`, or names a type parameter | `<R as ShadeCast<'sc, S>>::shade_cast(field)` | `R: ShadeCast<'sc, S>` when the type names a type parameter |
/// | anything else (`u64`, `&'static str`, `[u8; 4]`) | `*field`: a copy | none |
///
/// Here `R` is the field's type with every lifetime written `'sc` (the result's field) and `S`
/// the same type with every lifetime written `'sc_inner` and every borrowing parameter replaced
/// (the source's field). A field of type `Cow<'a, str>` thus converts through
/// `<Cow<'sc, str> as ShadeCast<'sc, Cow<'sc_inner, str>>>`, which the `shadecast` crate
/// implements. A field whose type is not `Copy` and holds no lifetime needs `clone`; a field
/// whose type holds a lifetime needs an impl of the trait (the `shadecast` crate has them for
/// references, `Cow`, `Option`, `Vec`, `Box`, arrays, tuples and markers; derive or write one
/// for types of your own).
///
/// The type's bounds on its parameters stay in the impl's parameter list, and its `where` clause
/// is carried into the impl. Const parameters are carried over.
///
/// # Attributes
///
/// The helper attribute `shadecast` takes one option at a time:
///
/// - `#[shadecast(clone)]` on a field: convert the field by `clone()` instead of a copy or a
///   conversion, for an owned field (`String`, `Vec<u8>`) of a type with a lifetime; the field
///   adds no bound. In a type without lifetime, one such field makes the whole impl clone the
///   value instead of copying it.
/// - `#[shadecast(may_borrow)]` on a type parameter: the parameter may hold borrows itself. The
///   source type gets a parameter of its own in its place, named `SCParamC` and the parameter's
///   name, and the impl requires `T: ShadeCast<'sc, SCParamCT>` and
///   `SCParamCT: ShadeCast<'sc_inner, T>`: so a `Holder<Cow<'static, str>>` converts into a
///   `Holder<Cow<'_, str>>` that borrows from it. A `?Sized` bound of the parameter is dropped in
///   the impl.
/// - `#[shadecast(may_borrow(A, B))]` on the type: the same for each listed parameter. The list
///   holds plain names separated by commas; a name that is no type parameter of the type has no
///   effect.
///
/// Any other form of the option, such as `#[shadecast(clone, may_borrow)]` or
/// `#[shadecast(may_borrow = T)]`, is ignored without a word; only a malformed list in the
/// type's `may_borrow(...)` is an error.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(Debug, PartialEq, ShadeCast)]
/// struct Holder<#[shadecast(may_borrow)] T> {
///     value: T,
///     count: u32,
/// }
///
/// let owned = Holder { value: Cow::<str>::Owned(String::from("held")), count: 2 };
/// let view: Holder<Cow<'_, str>> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view.value, Cow::Borrowed("held")));
/// ```
///
/// # Errors
///
/// - A type with more than one lifetime parameter: "derive(ShadeCast) cannot have multiple
///   lifetime parameters", at the `<` of its parameters.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   struct Pair<'a, 'b>(&'a str, &'b str);
///   ```
///
/// - A malformed list in the type's `may_borrow(...)`: "#[shadecast(may_borrow)] on the struct
///   takes in a comma separated list of type parameters", at the attribute's `#`.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   #[shadecast(may_borrow(A B))]
///   struct Two<A, B>(A, B);
///   ```
///
/// - A union: the derive stops with "unexpected unsupported untagged union".
/// - A field that is copied but is not `Copy`: the compiler's "cannot move out of a shared
///   reference", naming the field's type; mark the field `#[shadecast(clone)]`.
///
///   ```compile_fail,E0507
///   #[derive(shadecast::ShadeCast)]
///   struct Named<'a> {
///       id: &'a str,
///       name: String,
///   }
///   ```
///
/// - A field whose type holds a lifetime but has no impl of the trait: the compiler's "the trait
///   bound `..: ShadeCast<'sc, ..>` is not satisfied"; derive or write the impl, or mark the
///   field `clone`.
///
///   ```compile_fail,E0277
///   use std::collections::HashMap;
///
///   #[derive(shadecast::ShadeCast)]
///   struct Index<'a> {
///       words: HashMap<&'a str, u32>,
///   }
///   ```
///
/// - The copy impl of a type without a lifetime bounds its type parameters by `Copy + 'static`,
///   so converting one whose argument is not `Copy` fails where `shade_cast` is called ("the
///   trait bound `String: Copy` is not satisfied"); mark a field `clone` for `Clone + 'static`.
///
///   ```compile_fail,E0277
///   use shadecast::ShadeCast;
///
///   #[derive(Clone, Copy, ShadeCast)]
///   struct Wrapper<T>(T);
///
///   let copy: Wrapper<String> = ShadeCast::shade_cast(&Wrapper(String::new()));
///   ```
pub use shadecast_derive::ShadeCast;

#[cfg(feature = "alloc")]
use alloc::{borrow::Cow, borrow::ToOwned, boxed::Box, string::String, vec::Vec};
use core::marker::PhantomData;

/// A value of `Self` built from a reference to a `C` that lives for `'sc`, borrowing from that
/// `C` where `Self` has borrowed parts.
///
/// `C` is the source type; `Self` is usually a view of it whose borrows last for `'sc`. Types
/// without borrowed parts convert from themselves by copy (or clone); types with borrowed parts
/// point into the source instead of copying what it owns.
///
/// ```
/// # #[cfg(feature = "alloc")] {
/// use std::borrow::Cow;
/// use shadecast::ShadeCast;
///
/// let name: Cow<'static, str> = Cow::Owned(String::from("shade"));
/// // The view borrows the string that `name` owns.
/// let view: Cow<'_, str> = ShadeCast::shade_cast(&name);
/// assert!(matches!(view, Cow::Borrowed("shade")));
///
/// let words = vec![String::from("a"), String::from("b")];
/// // Element by element: each `&str` points into one of the strings.
/// let views: Vec<&str> = ShadeCast::shade_cast(&words);
/// assert_eq!(views, ["a", "b"]);
/// # }
/// ```
///
/// The source may outlive the result; the result's borrows last for `'sc`:
///
/// ```
/// use shadecast::ShadeCast;
///
/// fn first_word<'sc>(text: &'sc &'static str) -> &'sc str {
///     let word: &'sc str = ShadeCast::shade_cast(text);
///     word.split(' ').next().unwrap_or("")
/// }
/// assert_eq!(first_word(&"shade cast"), "shade");
/// ```
///
/// # Implementing it
///
/// A derived type converts each field that holds a borrow through the field type's own impl,
/// so a field type without one (the compiler says "the trait bound `..: ShadeCast<'sc, ..>` is
/// not satisfied") needs an impl: derive it, or write it. An impl for a type with a lifetime
/// converts from the same type with any lifetime `'a` into the type with `'sc`:
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use shadecast::ShadeCast;
/// use std::collections::HashMap;
///
/// /// Word counts whose words borrow from a text.
/// struct Counts<'a>(HashMap<&'a str, u32>);
///
/// impl<'sc, 'a> ShadeCast<'sc, Counts<'a>> for Counts<'sc> {
///     fn shade_cast(this: &'sc Counts<'a>) -> Self {
///         // `&'sc Counts<'a>` exists only where `'a` outlives `'sc`.
///         Counts(this.0.iter().map(|(word, count)| (*word, *count)).collect())
///     }
/// }
///
/// #[derive(ShadeCast)]
/// struct Document<'a> {
///     title: &'a str,
///     counts: Counts<'a>,
/// }
///
/// let text = String::from("to be or not to be");
/// let mut counts = HashMap::new();
/// for word in text.split(' ') {
///     *counts.entry(word).or_insert(0) += 1;
/// }
/// let document = Document { title: "Hamlet", counts: Counts(counts) };
/// let view: Document<'_> = ShadeCast::shade_cast(&document);
/// assert_eq!(view.counts.0["be"], 2);
/// # }
/// ```
pub trait ShadeCast<'sc, C: ?Sized> {
    /// Builds the value from `this`, borrowing from it for `'sc` where `Self` borrows.
    fn shade_cast(this: &'sc C) -> Self;
}

macro_rules! by_copy {
    ($($ty:ty),* $(,)?) => {$(
        /// Copies the value.
        impl<'sc> ShadeCast<'sc, $ty> for $ty {
            #[inline]
            fn shade_cast(this: &'sc $ty) -> Self {
                *this
            }
        }
    )*};
}

by_copy!(
    u8,
    u16,
    u32,
    u64,
    u128,
    usize,
    i8,
    i16,
    i32,
    i64,
    i128,
    isize,
    f32,
    f64,
    bool,
    char,
    ()
);

/// Reborrows the referenced value for `'sc`. The source `&'a T` outlives `'sc` (`'a: 'sc`),
/// which the argument's type `&'sc &'a T` already guarantees.
impl<'sc, 'a, T: ?Sized> ShadeCast<'sc, &'a T> for &'sc T {
    #[inline]
    fn shade_cast(this: &'sc &'a T) -> Self {
        this
    }
}

/// A `Cow::Borrowed` view of the source's data, whether the source owns it or borrows it.
#[cfg(feature = "alloc")]
impl<'sc, 'a, B: ToOwned + ?Sized> ShadeCast<'sc, Cow<'a, B>> for Cow<'sc, B> {
    #[inline]
    fn shade_cast(this: &'sc Cow<'a, B>) -> Self {
        Cow::Borrowed(this)
    }
}

/// Borrows the string's contents.
#[cfg(feature = "alloc")]
impl<'sc> ShadeCast<'sc, String> for &'sc str {
    #[inline]
    fn shade_cast(this: &'sc String) -> Self {
        this
    }
}

/// Borrows the vector's elements.
#[cfg(feature = "alloc")]
impl<'sc, T> ShadeCast<'sc, Vec<T>> for &'sc [T] {
    #[inline]
    fn shade_cast(this: &'sc Vec<T>) -> Self {
        this
    }
}

/// Borrows the boxed value.
#[cfg(feature = "alloc")]
impl<'sc, T: ?Sized> ShadeCast<'sc, Box<T>> for &'sc T {
    #[inline]
    fn shade_cast(this: &'sc Box<T>) -> Self {
        this
    }
}

/// Clones the string: for a type parameter set to `String`, whose fields the derive converts
/// through `String: ShadeCast<'sc, String>`.
#[cfg(feature = "alloc")]
impl<'sc> ShadeCast<'sc, String> for String {
    #[inline]
    fn shade_cast(this: &'sc String) -> Self {
        this.clone()
    }
}

/// A new vector of the elements converted one by one, so that a `Vec<&'sc str>` is built from a
/// `Vec<&'a str>` or a `Vec<String>`, and a `Vec<T>` from itself.
#[cfg(feature = "alloc")]
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Vec<C>> for Vec<T> {
    fn shade_cast(this: &'sc Vec<C>) -> Self {
        this.iter().map(T::shade_cast).collect()
    }
}

/// A new box of the converted value.
#[cfg(feature = "alloc")]
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Box<C>> for Box<T> {
    #[inline]
    fn shade_cast(this: &'sc Box<C>) -> Self {
        Box::new(T::shade_cast(this))
    }
}

/// The converted value, if there is one.
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Option<C>> for Option<T> {
    #[inline]
    fn shade_cast(this: &'sc Option<C>) -> Self {
        this.as_ref().map(T::shade_cast)
    }
}

/// Every element converted.
impl<'sc, T: ShadeCast<'sc, C>, C, const N: usize> ShadeCast<'sc, [C; N]> for [T; N] {
    #[inline]
    fn shade_cast(this: &'sc [C; N]) -> Self {
        core::array::from_fn(|i| T::shade_cast(&this[i]))
    }
}

/// A marker holds no data: any marker converts into any other.
impl<'sc, T: ?Sized, C: ?Sized> ShadeCast<'sc, PhantomData<C>> for PhantomData<T> {
    #[inline]
    fn shade_cast(_: &'sc PhantomData<C>) -> Self {
        PhantomData
    }
}

macro_rules! tuples {
    ($(($($t:ident $c:ident $i:tt),+))*) => {$(
        /// Every element converted.
        impl<'sc, $($t: ShadeCast<'sc, $c>, $c),+> ShadeCast<'sc, ($($c,)+)> for ($($t,)+) {
            #[inline]
            fn shade_cast(this: &'sc ($($c,)+)) -> Self {
                ($($t::shade_cast(&this.$i),)+)
            }
        }
    )*};
}

tuples! {
    (T0 C0 0)
    (T0 C0 0, T1 C1 1)
    (T0 C0 0, T1 C1 1, T2 C2 2)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6, T7 C7 7)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6, T7 C7 7, T8 C8 8)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6, T7 C7 7, T8 C8 8, T9 C9 9)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6, T7 C7 7, T8 C8 8, T9 C9 9,
     T10 C10 10)
    (T0 C0 0, T1 C1 1, T2 C2 2, T3 C3 3, T4 C4 4, T5 C5 5, T6 C6 6, T7 C7 7, T8 C8 8, T9 C9 9,
     T10 C10 10, T11 C11 11)
}

#[cfg(test)]
mod tests;
