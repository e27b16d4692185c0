//! Impls for the hashed collections of `std`.
//!
//! A converted map or set hashes its converted keys anew, with a clone of the source's hasher:
//! `S: BuildHasher + Clone` rather than `S: Default`, so that a hasher built with a seed or a
//! key of the program's (a fixed seed for a reproducible order, a secret key against
//! flooding) hashes the view as it hashes the source, where `Default` would quietly put a
//! hasher of other keys in its place. Every hasher of `std` and the common hashing crates is
//! `Clone`; cloning `RandomState` copies its two keys.

use crate::ShadeCast;
use core::hash::{BuildHasher, Hash};
use std::collections::{HashMap, HashSet};

/// A new map of the keys and values converted one by one, hashed with a clone of the source's
/// hasher; should a conversion of your own make two keys equal, the map keeps one of their
/// values.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
/// use std::collections::HashMap;
///
/// let fields: HashMap<Cow<'static, str>, String> =
///     HashMap::from([(Cow::Owned(String::from("name")), String::from("Ada"))]);
/// let view: HashMap<Cow<'_, str>, &str> = ShadeCast::shade_cast(&fields);
/// assert!(std::ptr::eq(view["name"], fields["name"].as_str()));
/// assert!(view.keys().all(|key| matches!(key, Cow::Borrowed(_))));
/// ```
impl<'sc, K, V, KC, VC, S> ShadeCast<'sc, HashMap<KC, VC, S>> for HashMap<K, V, S>
where
    K: ShadeCast<'sc, KC> + Eq + Hash,
    V: ShadeCast<'sc, VC>,
    S: BuildHasher + Clone,
{
    fn shade_cast(this: &'sc HashMap<KC, VC, S>) -> Self {
        let mut map = HashMap::with_capacity_and_hasher(this.len(), this.hasher().clone());
        map.extend(
            this.iter()
                .map(|(key, value)| (K::shade_cast(key), V::shade_cast(value))),
        );
        map
    }
}

/// A new set of the elements converted one by one, hashed with a clone of the source's hasher.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::collections::HashSet;
///
/// let tags = HashSet::from([String::from("new")]);
/// let view: HashSet<&str> = ShadeCast::shade_cast(&tags);
/// assert!(std::ptr::eq(*view.get("new").unwrap(), tags.get("new").unwrap().as_str()));
/// ```
impl<'sc, T, C, S> ShadeCast<'sc, HashSet<C, S>> for HashSet<T, S>
where
    T: ShadeCast<'sc, C> + Eq + Hash,
    S: BuildHasher + Clone,
{
    fn shade_cast(this: &'sc HashSet<C, S>) -> Self {
        let mut set = HashSet::with_capacity_and_hasher(this.len(), this.hasher().clone());
        set.extend(this.iter().map(T::shade_cast));
        set
    }
}
