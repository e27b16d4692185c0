//! Impls for the types of `core`: scalars, references, `Option`, arrays, tuples, markers,
//! ranges, and the iterators and format arguments that borrow.

use crate::ShadeCast;
use core::marker::PhantomData;
use core::ops::{Range, RangeFrom, RangeFull, RangeInclusive, RangeTo, RangeToInclusive};
use core::{fmt, option, slice, str};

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
    (),
    RangeFull
);

/// Copies the reference, for any lifetime `'b` that the source's `'a` outlives: `&'sc T` as a
/// view of the source, or `&'static T` from a `&'static T` (which a derived type's
/// `Vec<(&'a str, &'static str)>` converts element by element).
///
/// ```
/// use shadecast::ShadeCast;
///
/// static LEVEL: &str = "warn";
/// let text = String::from("disk full");
/// let borrowed: &str = &text;
/// let view: (&str, &'static str) = ShadeCast::shade_cast(&(borrowed, LEVEL));
/// assert!(core::ptr::eq(view.0, text.as_str()));
/// assert!(core::ptr::eq(view.1, LEVEL));
/// ```
impl<'sc, 'a: 'b, 'b, T: ?Sized> ShadeCast<'sc, &'a T> for &'b T {
    #[inline]
    fn shade_cast(this: &'sc &'a T) -> Self {
        *this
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

// ---- Borrowing iterators and format arguments -----------------------------------------------
// Each is `Clone` (`Copy` for `fmt::Arguments`) and covariant in its lifetime, so a clone of the
// source is a value of the type with any lifetime `'b` that the source's `'a` outlives: the
// same iterator, at the same position, over the same data, advanced apart from the source.
// Their element types stay as they are, as in the impl for references: an iterator over items
// that hold a lifetime themselves (`slice::Iter<'a, Token<'a>>`) has no impl, since the items
// would have to shorten too; a clone of such a field does that.

/// Clones the iterator: the view walks the rest of the same slice, from where the source is.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::slice;
///
/// let bytes = [1u8, 2, 3];
/// let mut iter = bytes.iter();
/// iter.next();
/// let mut view: slice::Iter<'_, u8> = ShadeCast::shade_cast(&iter);
/// assert!(std::ptr::eq(view.as_slice(), &bytes[1..]));
/// assert_eq!(view.next(), Some(&2));
/// assert_eq!(iter.as_slice(), [2, 3]);
/// ```
impl<'sc, 'a: 'b, 'b, T> ShadeCast<'sc, slice::Iter<'a, T>> for slice::Iter<'b, T> {
    #[inline]
    fn shade_cast(this: &'sc slice::Iter<'a, T>) -> Self {
        this.clone()
    }
}

/// Clones the iterator: the view reads the rest of the same text.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::str::Chars;
///
/// let text = String::from("héllo");
/// let mut chars = text.chars();
/// chars.next();
/// let view: Chars<'_> = ShadeCast::shade_cast(&chars);
/// assert!(std::ptr::eq(view.as_str(), &text[1..]));
/// ```
impl<'sc, 'a: 'b, 'b> ShadeCast<'sc, str::Chars<'a>> for str::Chars<'b> {
    #[inline]
    fn shade_cast(this: &'sc str::Chars<'a>) -> Self {
        this.clone()
    }
}

/// Clones the iterator: the view reads the rest of the same text, and counts its offsets from
/// the same start.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::str::CharIndices;
///
/// let text = String::from("a→b");
/// let mut indices = text.char_indices();
/// indices.next();
/// let mut view: CharIndices<'_> = ShadeCast::shade_cast(&indices);
/// assert!(std::ptr::eq(view.as_str(), &text[1..]));
/// assert_eq!(view.next(), Some((1, '→')));
/// assert_eq!(view.next(), Some((4, 'b')));
/// ```
impl<'sc, 'a: 'b, 'b> ShadeCast<'sc, str::CharIndices<'a>> for str::CharIndices<'b> {
    #[inline]
    fn shade_cast(this: &'sc str::CharIndices<'a>) -> Self {
        this.clone()
    }
}

/// Copies the reference that the iterator has left to give, if any.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::option;
///
/// let last = String::from("last");
/// let iter = Some(last.as_str()).into_iter();
/// let mut view: option::IntoIter<&str> = ShadeCast::shade_cast(&iter);
/// assert!(std::ptr::eq(view.next().unwrap(), last.as_str()));
/// assert_eq!(view.next(), None);
/// ```
impl<'sc, 'a: 'b, 'b, T: ?Sized> ShadeCast<'sc, option::IntoIter<&'a T>>
    for option::IntoIter<&'b T>
{
    #[inline]
    fn shade_cast(this: &'sc option::IntoIter<&'a T>) -> Self {
        this.clone()
    }
}

/// Copies the arguments: the view formats the same pieces and the same values.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::fmt;
///
/// fn render(args: &fmt::Arguments<'_>) -> String {
///     let view: fmt::Arguments<'_> = ShadeCast::shade_cast(args);
///     view.to_string()
/// }
/// assert_eq!(render(&format_args!("{} of {}", 3, 4)), "3 of 4");
/// ```
impl<'sc, 'a: 'b, 'b> ShadeCast<'sc, fmt::Arguments<'a>> for fmt::Arguments<'b> {
    #[inline]
    fn shade_cast(this: &'sc fmt::Arguments<'a>) -> Self {
        *this
    }
}

// ---- Ranges ------------------------------------------------------------------------------------
// The ranges with public fields convert bound by bound. `RangeInclusive` has a hidden state of
// its own: iterated to its end, it is empty, though its bounds read as before, and a range made
// anew from its bounds (`RangeInclusive::new`) would yield its last element again. Only a range
// over a type that steps (the integers, `char`) can be iterated, so `RangeInclusive` converts by
// clone, which keeps that state, for those and the other ordered scalars, and for references,
// which a clone shortens.

/// Both bounds converted: a `Range<&'sc str>` from a `Range<&'a str>` or a `Range<String>`, a
/// `Range<usize>` from itself.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::ops::Range;
///
/// let (low, high) = (String::from("a"), String::from("m"));
/// let keys = low.clone()..high.clone();
/// let view: Range<&str> = ShadeCast::shade_cast(&keys);
/// assert!(std::ptr::eq(view.start, keys.start.as_str()));
/// assert!(std::ptr::eq(view.end, keys.end.as_str()));
/// let span: Range<usize> = ShadeCast::shade_cast(&(3..7));
/// assert_eq!(span, 3..7);
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Range<C>> for Range<T> {
    #[inline]
    fn shade_cast(this: &'sc Range<C>) -> Self {
        T::shade_cast(&this.start)..T::shade_cast(&this.end)
    }
}

/// The start converted.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::ops::RangeFrom;
///
/// let from = String::from("k")..;
/// let view: RangeFrom<&str> = ShadeCast::shade_cast(&from);
/// assert!(std::ptr::eq(view.start, from.start.as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, RangeFrom<C>> for RangeFrom<T> {
    #[inline]
    fn shade_cast(this: &'sc RangeFrom<C>) -> Self {
        T::shade_cast(&this.start)..
    }
}

/// The end converted.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::ops::RangeTo;
///
/// let to = ..String::from("k");
/// let view: RangeTo<&str> = ShadeCast::shade_cast(&to);
/// assert!(std::ptr::eq(view.end, to.end.as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, RangeTo<C>> for RangeTo<T> {
    #[inline]
    fn shade_cast(this: &'sc RangeTo<C>) -> Self {
        ..T::shade_cast(&this.end)
    }
}

/// The end converted.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::ops::RangeToInclusive;
///
/// let to = ..=String::from("k");
/// let view: RangeToInclusive<&str> = ShadeCast::shade_cast(&to);
/// assert!(std::ptr::eq(view.end, to.end.as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, RangeToInclusive<C>> for RangeToInclusive<T> {
    #[inline]
    fn shade_cast(this: &'sc RangeToInclusive<C>) -> Self {
        ..=T::shade_cast(&this.end)
    }
}

/// Clones the range, whose bounds are references: a `RangeInclusive<&'b T>` for any `'b` that
/// the source's `'a` outlives. The ranges of the integers, the floats and `char` are cloned as
/// well, so that a range iterated to its end stays empty:
///
/// ```
/// use shadecast::ShadeCast;
/// use std::ops::RangeInclusive;
///
/// let (low, high) = (String::from("a"), String::from("m"));
/// let keys = low.as_str()..=high.as_str();
/// let view: RangeInclusive<&str> = ShadeCast::shade_cast(&keys);
/// assert!(std::ptr::eq(*view.start(), low.as_str()));
///
/// let mut digits = '0'..='9';
/// digits.by_ref().for_each(drop);
/// let view: RangeInclusive<char> = ShadeCast::shade_cast(&digits);
/// assert!(view.is_empty() && view == digits);
/// ```
impl<'sc, 'a: 'b, 'b, T: ?Sized> ShadeCast<'sc, RangeInclusive<&'a T>> for RangeInclusive<&'b T> {
    #[inline]
    fn shade_cast(this: &'sc RangeInclusive<&'a T>) -> Self {
        this.clone()
    }
}

macro_rules! inclusive_ranges {
    ($($ty:ty),* $(,)?) => {$(
        /// Clones the range, which keeps it empty once it has been iterated to its end.
        impl<'sc> ShadeCast<'sc, RangeInclusive<$ty>> for RangeInclusive<$ty> {
            #[inline]
            fn shade_cast(this: &'sc RangeInclusive<$ty>) -> Self {
                this.clone()
            }
        }
    )*};
}

inclusive_ranges!(u8, u16, u32, u64, u128, usize, i8, i16, i32, i64, i128, isize, f32, f64, char);
