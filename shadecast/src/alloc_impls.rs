//! Impls for the types of `alloc`: owners that views borrow from, the way back from a view to
//! an owner, and the collections, converted element by element.

use crate::ShadeCast;
use alloc::borrow::{Cow, ToOwned};
use alloc::boxed::Box;
use alloc::collections::{BTreeMap, BTreeSet, VecDeque};
use alloc::rc::Rc;
use alloc::string::String;
#[cfg(target_has_atomic = "ptr")]
use alloc::sync::Arc;
use alloc::vec::Vec;

// ---- Views of owners ----------------------------------------------------------------------------

/// A `Cow::Borrowed` view of the source's data, whether the source owns it or borrows it.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// let owned: Cow<'static, str> = Cow::Owned(String::from("text"));
/// let view: Cow<'_, str> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view, Cow::Borrowed(text) if std::ptr::eq(text, &*owned)));
/// ```
impl<'sc, 'a, B: ToOwned + ?Sized> ShadeCast<'sc, Cow<'a, B>> for Cow<'sc, B> {
    #[inline]
    fn shade_cast(this: &'sc Cow<'a, B>) -> Self {
        Cow::Borrowed(this)
    }
}

/// The data the `Cow` derefs to, owned or borrowed.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// let owned: Cow<'static, [u8]> = Cow::Owned(vec![1, 2, 3]);
/// let view: &[u8] = ShadeCast::shade_cast(&owned);
/// assert!(std::ptr::eq(view, &*owned));
/// ```
impl<'sc, 'a, B: ToOwned + ?Sized> ShadeCast<'sc, Cow<'a, B>> for &'sc B {
    #[inline]
    fn shade_cast(this: &'sc Cow<'a, B>) -> Self {
        this
    }
}

/// Borrows the string's contents.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let name = String::from("name");
/// let view: &str = ShadeCast::shade_cast(&name);
/// assert!(std::ptr::eq(view, name.as_str()));
/// ```
impl<'sc> ShadeCast<'sc, String> for &'sc str {
    #[inline]
    fn shade_cast(this: &'sc String) -> Self {
        this
    }
}

/// Borrows the vector's elements.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let bytes = vec![1u8, 2, 3];
/// let view: &[u8] = ShadeCast::shade_cast(&bytes);
/// assert!(std::ptr::eq(view, bytes.as_slice()));
/// ```
impl<'sc, T> ShadeCast<'sc, Vec<T>> for &'sc [T] {
    #[inline]
    fn shade_cast(this: &'sc Vec<T>) -> Self {
        this
    }
}

// ---- Owners made from views ---------------------------------------------------------------------
// The derive's impl for a type with a `may_borrow` parameter also asks for the way back, from
// the result's argument to the source's (`SCParamCT: ShadeCast<'sc_inner, T>`): a
// `Labeled<String>` converts into a `Labeled<&str>` only if `String` can be made from `&str`.

/// Clones the string: an owned copy of a view, so that a `may_borrow` parameter that is
/// `String` in the source can be `&str` in the result.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let view: &str = "text";
/// let owned: String = ShadeCast::shade_cast(&view);
/// assert_eq!(owned, "text");
/// ```
impl<'sc, 'a> ShadeCast<'sc, &'a str> for String {
    #[inline]
    fn shade_cast(this: &'sc &'a str) -> Self {
        String::from(*this)
    }
}

/// Clones the elements into a new vector: an owned copy of a view, so that a `may_borrow`
/// parameter that is `Vec<T>` in the source can be `&[T]` in the result.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let view: &[u8] = b"bytes";
/// let owned: Vec<u8> = ShadeCast::shade_cast(&view);
/// assert_eq!(owned, b"bytes");
/// ```
impl<'sc, 'a, T: Clone> ShadeCast<'sc, &'a [T]> for Vec<T> {
    #[inline]
    fn shade_cast(this: &'sc &'a [T]) -> Self {
        this.to_vec()
    }
}

/// A `Cow::Borrowed` of the referenced data: the way back from a view to a `Cow`.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// let text: &str = "text";
/// let view: Cow<'_, str> = ShadeCast::shade_cast(&text);
/// assert!(matches!(view, Cow::Borrowed(view) if std::ptr::eq(view, text)));
/// ```
impl<'sc, 'a, B: ToOwned + ?Sized> ShadeCast<'sc, &'a B> for Cow<'sc, B> {
    #[inline]
    fn shade_cast(this: &'sc &'a B) -> Self {
        Cow::Borrowed(*this)
    }
}

/// Clones the string: for a type parameter set to `String`, whose fields the derive converts
/// through `String: ShadeCast<'sc, String>`.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let name = String::from("name");
/// let copy: String = ShadeCast::shade_cast(&name);
/// assert_eq!(copy, name);
/// ```
impl<'sc> ShadeCast<'sc, String> for String {
    #[inline]
    fn shade_cast(this: &'sc String) -> Self {
        this.clone()
    }
}

// ---- Boxed and shared owners --------------------------------------------------------------------
// `Box`, `Rc` and `Arc` each have the same four impls: the owned value borrowed, and a new owner
// of a clone made from a view, for sized values and for `str` and slices.

macro_rules! owners {
    ($($(#[$cfg:meta])* $owner:ident in $path:literal;)*) => {$(
        #[doc = concat!("Borrows the value that the `", stringify!($owner), "` owns.")]
        ///
        /// ```
        #[doc = concat!("use ", $path, ";")]
        /// use shadecast::ShadeCast;
        ///
        #[doc = concat!("let owner: ", stringify!($owner), "<str> = ", stringify!($owner),
                        "::from(\"text\");")]
        /// let view: &str = ShadeCast::shade_cast(&owner);
        /// assert!(std::ptr::eq(view, &*owner));
        /// ```
        $(#[$cfg])*
        impl<'sc, T: ?Sized> ShadeCast<'sc, $owner<T>> for &'sc T {
            #[inline]
            fn shade_cast(this: &'sc $owner<T>) -> Self {
                this
            }
        }

        #[doc = concat!("A new `", stringify!($owner), "` of a clone of the value.")]
        ///
        /// ```
        #[doc = concat!("use ", $path, ";")]
        /// use shadecast::ShadeCast;
        ///
        /// let view: &u64 = &7;
        #[doc = concat!("let owner: ", stringify!($owner),
                        "<u64> = ShadeCast::shade_cast(&view);")]
        /// assert_eq!(*owner, 7);
        /// ```
        $(#[$cfg])*
        impl<'sc, 'a, T: Clone> ShadeCast<'sc, &'a T> for $owner<T> {
            #[inline]
            fn shade_cast(this: &'sc &'a T) -> Self {
                $owner::new(T::clone(this))
            }
        }

        #[doc = concat!("A new `", stringify!($owner), "<str>` of a copy of the text.")]
        ///
        /// ```
        #[doc = concat!("use ", $path, ";")]
        /// use shadecast::ShadeCast;
        ///
        /// let view: &str = "text";
        #[doc = concat!("let owner: ", stringify!($owner),
                        "<str> = ShadeCast::shade_cast(&view);")]
        /// assert_eq!(&*owner, "text");
        /// ```
        $(#[$cfg])*
        impl<'sc, 'a> ShadeCast<'sc, &'a str> for $owner<str> {
            #[inline]
            fn shade_cast(this: &'sc &'a str) -> Self {
                $owner::from(*this)
            }
        }

        #[doc = concat!("A new `", stringify!($owner), "<[T]>` of clones of the elements.")]
        ///
        /// ```
        #[doc = concat!("use ", $path, ";")]
        /// use shadecast::ShadeCast;
        ///
        /// let view: &[u8] = b"bytes";
        #[doc = concat!("let owner: ", stringify!($owner),
                        "<[u8]> = ShadeCast::shade_cast(&view);")]
        /// assert_eq!(&*owner, b"bytes");
        /// ```
        $(#[$cfg])*
        impl<'sc, 'a, T: Clone> ShadeCast<'sc, &'a [T]> for $owner<[T]> {
            #[inline]
            fn shade_cast(this: &'sc &'a [T]) -> Self {
                $owner::from(*this)
            }
        }
    )*};
}

owners! {
    Box in "std::boxed::Box";
    Rc in "std::rc::Rc";
    // `alloc` has `Arc` on the targets with atomic pointers only.
    #[cfg(target_has_atomic = "ptr")]
    Arc in "std::sync::Arc";
}

// ---- Collections, element by element ------------------------------------------------------------

/// A new vector of the elements converted one by one, so that a `Vec<&'sc str>` is built from a
/// `Vec<&'a str>` or a `Vec<String>`, and a `Vec<T>` from itself.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let names = vec![String::from("a"), String::from("b")];
/// let views: Vec<&str> = ShadeCast::shade_cast(&names);
/// assert!(std::ptr::eq(views[1], names[1].as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Vec<C>> for Vec<T> {
    fn shade_cast(this: &'sc Vec<C>) -> Self {
        this.iter().map(T::shade_cast).collect()
    }
}

/// A new box of the converted value.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let boxed = Box::new(String::from("boxed"));
/// let view: Box<&str> = ShadeCast::shade_cast(&boxed);
/// assert!(std::ptr::eq(*view, boxed.as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Box<C>> for Box<T> {
    #[inline]
    fn shade_cast(this: &'sc Box<C>) -> Self {
        Box::new(T::shade_cast(this))
    }
}

/// A new boxed slice of the elements converted one by one.
///
/// ```
/// use shadecast::ShadeCast;
///
/// let names: Box<[String]> = Box::from([String::from("a"), String::from("b")]);
/// let views: Box<[&str]> = ShadeCast::shade_cast(&names);
/// assert!(std::ptr::eq(views[0], names[0].as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, Box<[C]>> for Box<[T]> {
    fn shade_cast(this: &'sc Box<[C]>) -> Self {
        this.iter().map(T::shade_cast).collect()
    }
}

/// A new deque of the elements converted one by one, in the same order.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::collections::VecDeque;
///
/// let lines: VecDeque<String> = VecDeque::from([String::from("a"), String::from("b")]);
/// let views: VecDeque<&str> = ShadeCast::shade_cast(&lines);
/// assert!(std::ptr::eq(views[1], lines[1].as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C>, C> ShadeCast<'sc, VecDeque<C>> for VecDeque<T> {
    fn shade_cast(this: &'sc VecDeque<C>) -> Self {
        this.iter().map(T::shade_cast).collect()
    }
}

/// A new map of the keys and values converted one by one. The map is sorted anew by the
/// converted keys, which order as their sources do for every conversion of this crate; keys
/// that a conversion of your own makes equal keep the value of the last of them.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::collections::BTreeMap;
///
/// let headers = BTreeMap::from([(String::from("host"), String::from("example.org"))]);
/// let view: BTreeMap<&str, &str> = ShadeCast::shade_cast(&headers);
/// assert!(std::ptr::eq(view["host"], headers["host"].as_str()));
/// ```
impl<'sc, K, V, KC, VC> ShadeCast<'sc, BTreeMap<KC, VC>> for BTreeMap<K, V>
where
    K: ShadeCast<'sc, KC> + Ord,
    V: ShadeCast<'sc, VC>,
{
    fn shade_cast(this: &'sc BTreeMap<KC, VC>) -> Self {
        this.iter()
            .map(|(key, value)| (K::shade_cast(key), V::shade_cast(value)))
            .collect()
    }
}

/// A new set of the elements converted one by one, sorted anew as a `BTreeMap`'s keys are.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::collections::BTreeSet;
///
/// let tags = BTreeSet::from([String::from("a"), String::from("b")]);
/// let view: BTreeSet<&str> = ShadeCast::shade_cast(&tags);
/// assert!(std::ptr::eq(*view.first().unwrap(), tags.first().unwrap().as_str()));
/// ```
impl<'sc, T: ShadeCast<'sc, C> + Ord, C> ShadeCast<'sc, BTreeSet<C>> for BTreeSet<T> {
    fn shade_cast(this: &'sc BTreeSet<C>) -> Self {
        this.iter().map(T::shade_cast).collect()
    }
}
