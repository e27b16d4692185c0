//! Borrowing views of data.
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
//! Features:
//! - `alloc` (default): the impls for `String`, `Vec`, `Box` and `Cow`;
//! - `derive` (default): re-exports `#[derive(ShadeCast)]`.
//!
//! Without `alloc` the crate needs only `core`.
#![no_std]

#[cfg(feature = "alloc")]
extern crate alloc;

#[cfg(feature = "derive")]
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
