//! Type and const parameters of borrowing types: parameters that do not borrow convert from
//! themselves; parameters marked `may_borrow` are converted from a parameter of their own, so
//! that a `Cow<'static, str>` in the source becomes a `Cow<'sc, str>` in the result.

use shadecast::ShadeCast;
use std::borrow::Cow;

/// `T` does not borrow: `Tagged<'a, T>` converts from `Tagged<'_, T>`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Tagged<'a, T: Clone = u32> {
    pub label: &'a str,
    pub tag: T,
    pub tags: Vec<T>,
}

/// `Cow<'a, [T]>` needs `T: Clone` in the type's own definition.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Items<'a, T: Clone> {
    pub items: Cow<'a, [T]>,
}

/// `T: 'a` bounds the parameter by the type's own lifetime.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Target<'a, T: 'a> {
    pub target: &'a T,
    pub others: Option<&'a [T]>,
}

/// A const parameter between the type parameters, used by the fields.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Window<'a, T, const N: usize, U = u8> {
    pub words: [&'a str; N],
    pub values: [T; N],
    pub last: U,
}

/// A borrowing type parameter without a lifetime on the type.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Holder<#[shadecast(may_borrow)] T> {
    pub value: T,
    pub count: u32,
}

/// Borrowing parameters through the type-level list; `X` is not listed and does not borrow.
#[derive(Debug, PartialEq, ShadeCast)]
#[shadecast(may_borrow(K, V))]
pub enum Entry<K, V, X> {
    Key(K),
    Pair { key: K, value: V, extra: X },
}

/// A lifetime and a borrowing parameter together; the impl drops the parameter's `?Sized`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Mixed<
    'a,
    #[allow(non_camel_case_types)]
    #[shadecast(may_borrow)] T: ?Sized,
> {
    pub name: &'a str,
    pub value: Box<T>,
}

/// A borrowing parameter whose bound the type's definition needs.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Cloned<#[shadecast(may_borrow)] T: Clone> {
    pub value: T,
}

pub const ROWS: usize = 2;
pub const COLS: usize = 3;

/// Field types that differ only in an operator of their array length: each is a type of its own,
/// with a bound of its own.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Grid<'a, T> {
    pub name: &'a str,
    pub sum: [T; ROWS + COLS],
    pub product: [T; ROWS * COLS],
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    fn same<T: ?Sized>(a: &T, b: &T) -> bool {
        ptr::eq(a, b)
    }

    #[test]
    fn array_lengths_apart_by_an_operator() {
        let name = String::from("grid");
        let grid = Grid { name: &name, sum: [1u32; ROWS + COLS], product: [2u32; ROWS * COLS] };
        let view: Grid<'_, u32> = ShadeCast::shade_cast(&grid);
        assert_eq!(view, grid);
    }

    #[test]
    fn a_parameter_that_does_not_borrow_converts_from_itself() {
        let label = String::from("label");
        let tagged: Tagged<'_> = Tagged {
            label: &label,
            tag: 3,
            tags: vec![1, 2],
        };
        let view: Tagged<'_> = ShadeCast::shade_cast(&tagged);
        assert_eq!(view, tagged);
        assert!(same(view.label, label.as_str()));

        let tagged = Tagged {
            label: &label,
            tag: String::from("tag"),
            tags: vec![String::new()],
        };
        let view: Tagged<'_, String> = ShadeCast::shade_cast(&tagged);
        assert_eq!(view, tagged);
        assert!(!same(view.tag.as_str(), tagged.tag.as_str()));
    }

    #[test]
    fn parameters_with_bounds_from_the_definition() {
        let items: Items<'_, u8> = Items {
            items: Cow::Owned(vec![1, 2]),
        };
        let view: Items<'_, u8> = ShadeCast::shade_cast(&items);
        assert_eq!(view, items);
        assert!(matches!(view.items, Cow::Borrowed(_)));
        assert!(same(&*view.items, &*items.items));

        let values = [5u16, 6];
        let target = Target {
            target: &values[0],
            others: Some(&values[..]),
        };
        let view: Target<'_, u16> = ShadeCast::shade_cast(&target);
        assert_eq!(view, target);
        assert!(same(view.target, &values[0]));
        assert!(same(view.others.unwrap(), &values[..]));
    }

    #[test]
    fn a_const_parameter() {
        let text = String::from("window");
        let window: Window<'_, u16, 2> = Window {
            words: [&text, "w"],
            values: [1, 2],
            last: 3,
        };
        let view: Window<'_, u16, 2> = ShadeCast::shade_cast(&window);
        assert_eq!(view, window);
        assert!(same(view.words[0], text.as_str()));
        let empty: Window<'_, String, 0> = Window {
            words: [],
            values: [],
            last: 0,
        };
        assert_eq!(Window::shade_cast(&empty), empty);
    }

    #[test]
    fn a_may_borrow_parameter_borrows_from_the_source() {
        let holder: Holder<Cow<'static, str>> = Holder {
            value: Cow::Owned(String::from("held")),
            count: 2,
        };
        let view: Holder<Cow<'_, str>> = ShadeCast::shade_cast(&holder);
        assert_eq!(view, holder);
        assert!(matches!(view.value, Cow::Borrowed(_)));
        assert!(same(&*view.value, &*holder.value));

        // A view of the view still points at what the first holder owns.
        let shorter: Holder<Cow<'_, str>> = ShadeCast::shade_cast(&view);
        assert!(same(&*shorter.value, &*holder.value));

        let text = String::from("text");
        let holder: Holder<&str> = Holder {
            value: &text,
            count: 0,
        };
        let view: Holder<&str> = ShadeCast::shade_cast(&holder);
        assert!(same(view.value, text.as_str()));

        let plain = Holder {
            value: 8u8,
            count: 1,
        };
        assert_eq!(Holder::<u8>::shade_cast(&plain), plain);
    }

    #[test]
    fn parameters_listed_on_the_type_borrow() {
        let key = String::from("key");
        let entry: Entry<Cow<'static, str>, &str, u32> = Entry::Pair {
            key: Cow::Owned(String::from("k")),
            value: &key,
            extra: 5,
        };
        let view: Entry<Cow<'_, str>, &str, u32> = ShadeCast::shade_cast(&entry);
        assert_eq!(view, entry);
        let (
            Entry::Pair {
                key: k1, value: v1, ..
            },
            Entry::Pair {
                key: k2, value: v2, ..
            },
        ) = (&view, &entry)
        else {
            unreachable!("the conversion changed the variant");
        };
        assert!(matches!(k1, Cow::Borrowed(_)));
        assert!(same(&**k1, &**k2));
        assert!(same(*v1, *v2));

        let entry: Entry<Cow<'static, str>, &str, u32> = Entry::Key(Cow::Owned(String::new()));
        let view: Entry<Cow<'_, str>, &str, u32> = ShadeCast::shade_cast(&entry);
        assert!(matches!(view, Entry::Key(Cow::Borrowed(""))));
    }

    #[test]
    fn a_lifetime_and_a_may_borrow_parameter() {
        let name = String::from("name");
        let mixed: Mixed<'_, Cow<'static, [u8]>> = Mixed {
            name: &name,
            value: Box::new(Cow::Owned(vec![1, 2])),
        };
        let view: Mixed<'_, Cow<'_, [u8]>> = ShadeCast::shade_cast(&mixed);
        assert_eq!(view, mixed);
        assert!(same(view.name, name.as_str()));
        assert!(matches!(*view.value, Cow::Borrowed(_)));
        assert!(same(&**view.value, &**mixed.value));
    }

    #[test]
    fn a_may_borrow_parameter_with_a_bound() {
        let cloned: Cloned<Cow<'static, str>> = Cloned {
            value: Cow::Owned(String::from("c")),
        };
        let view: Cloned<Cow<'_, str>> = ShadeCast::shade_cast(&cloned);
        assert!(matches!(view.value, Cow::Borrowed(_)));
        assert!(same(&*view.value, &*cloned.value));
    }
}
