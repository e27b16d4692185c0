//! Impls for the types of `core`: scalars, references, `Option`, arrays, tuples and markers.

use crate::ShadeCast;
use core::marker::PhantomData;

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
