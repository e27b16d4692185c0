//! One type for each shape of impl the derive writes; the README shows what it generates for
//! each (`shadecast-expand examples/src/shapes.rs`).

use shadecast::ShadeCast;

/// No lifetime and no borrowing parameter: converts from itself by copy.
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Point<T> {
    pub x: T,
    pub y: T,
}

/// No lifetime, and a field marked `clone`: converts from itself by clone.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
pub struct Label {
    #[shadecast(clone)]
    pub text: String,
    pub size: u8,
}

/// One lifetime: borrows from the source. The field that names `T` adds a bound.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Page<'a, T> {
    pub title: &'a str,
    pub items: Vec<T>,
    #[shadecast(clone)]
    pub note: String,
}

/// A type parameter marked `may_borrow`: the source has a parameter of its own in its place.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Holder<#[shadecast(may_borrow)] T> {
    pub value: T,
    pub count: u32,
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::borrow::Cow;
    use std::ptr;

    #[test]
    fn types_without_lifetime_copy_or_clone() {
        let point = Point { x: 1.5, y: -2.0 };
        assert_eq!(Point::shade_cast(&point), point);
        let label = Label {
            text: String::from("exit"),
            size: 12,
        };
        let cloned = Label::shade_cast(&label);
        assert_eq!(cloned, label);
        assert!(!ptr::eq(cloned.text.as_str(), label.text.as_str()));
    }

    #[test]
    fn a_type_with_a_lifetime_borrows() {
        let title = String::from("Index");
        let page = Page {
            title: &title,
            items: vec![3, 4],
            note: String::from("draft"),
        };
        let view: Page<'_, i32> = ShadeCast::shade_cast(&page);
        assert_eq!(view, page);
        assert!(ptr::eq(view.title, title.as_str()));
    }

    #[test]
    fn a_borrowing_parameter_borrows_through_its_own_impl() {
        let owned: Holder<Cow<'static, str>> = Holder {
            value: Cow::Owned(String::from("held")),
            count: 2,
        };
        let view: Holder<Cow<'_, str>> = ShadeCast::shade_cast(&owned);
        assert_eq!(view, owned);
        assert!(matches!(view.value, Cow::Borrowed(value) if ptr::eq(value, &*owned.value)));
    }
}
