use super::ShadeCast;
use core::marker::PhantomData;
use core::ptr;

#[cfg(feature = "alloc")]
use alloc::{borrow::Cow, boxed::Box, string::String, vec, vec::Vec};

/// Converts with the source and result types spelled out.
fn cast<'sc, T: ShadeCast<'sc, C>, C: ?Sized>(source: &'sc C) -> T {
    T::shade_cast(source)
}

#[test]
fn scalars_copy() {
    assert_eq!(cast::<u8, _>(&7u8), 7);
    assert_eq!(cast::<i128, _>(&i128::MIN), i128::MIN);
    assert_eq!(cast::<usize, _>(&usize::MAX), usize::MAX);
    assert_eq!(cast::<f64, _>(&-0.5f64), -0.5);
    assert!(cast::<f32, _>(&f32::NAN).is_nan());
    assert!(cast::<bool, _>(&true));
    assert_eq!(cast::<char, _>(&'é'), 'é');
    cast::<(), _>(&());
}

#[test]
fn reference_is_reborrowed() {
    let text: &'static str = "shade";
    let view: &str = cast(&text);
    assert!(ptr::eq(view, text));

    let slice: &[u32] = &[1, 2, 3];
    let view: &[u32] = cast(&slice);
    assert!(ptr::eq(view, slice));
}

#[cfg(feature = "alloc")]
#[test]
fn cow_becomes_a_borrowed_view() {
    let owned: Cow<'static, str> = Cow::Owned(String::from("owned"));
    let view: Cow<'_, str> = cast(&owned);
    assert!(matches!(view, Cow::Borrowed(_)));
    assert!(ptr::eq(&*view, &*owned));

    let backing = [1u8, 2];
    let borrowed: Cow<'_, [u8]> = Cow::Borrowed(&backing);
    let view: Cow<'_, [u8]> = cast(&borrowed);
    assert!(matches!(view, Cow::Borrowed(b) if ptr::eq(b, &backing[..])));
}

#[cfg(feature = "alloc")]
#[test]
fn owners_are_borrowed_from() {
    let string = String::from("text");
    let view: &str = cast(&string);
    assert!(ptr::eq(view, string.as_str()));

    let vector = vec![1u16, 2, 3];
    let view: &[u16] = cast(&vector);
    assert!(ptr::eq(view, vector.as_slice()));

    let boxed: Box<str> = Box::from("boxed");
    let view: &str = cast(&boxed);
    assert!(ptr::eq(view, &*boxed));
}

#[cfg(feature = "alloc")]
#[test]
fn owned_copies_are_equal_and_separate() {
    let string = String::from("text");
    let copy: String = cast(&string);
    assert_eq!(copy, string);
    assert!(!ptr::eq(copy.as_str(), string.as_str()));

    let boxed = Box::new(5u32);
    let copy: Box<u32> = cast(&boxed);
    assert_eq!(*copy, 5);
}

#[cfg(feature = "alloc")]
#[test]
fn containers_convert_each_element() {
    let strings = vec![String::from("a"), String::from("bc")];
    let views: Vec<&str> = cast(&strings);
    assert_eq!(views, ["a", "bc"]);
    assert!(views
        .iter()
        .zip(&strings)
        .all(|(v, s)| ptr::eq(*v, s.as_str())));

    let cows: Vec<Cow<'static, str>> = vec![Cow::Owned(String::from("x"))];
    let views: Vec<Cow<'_, str>> = cast(&cows);
    assert!(matches!(views[0], Cow::Borrowed("x")));

    let some: Option<String> = Some(String::from("s"));
    let view: Option<&str> = cast(&some);
    assert!(ptr::eq(view.unwrap(), some.as_deref().unwrap()));
    assert_eq!(cast::<Option<&str>, _>(&None::<String>), None);

    let boxed: Box<Option<String>> = Box::new(Some(String::from("b")));
    let view: Box<Option<&str>> = cast(&boxed);
    assert_eq!(*view, Some("b"));

    let array = [String::from("p"), String::from("q")];
    let views: [&str; 2] = cast(&array);
    assert!(ptr::eq(views[1], array[1].as_str()));
    let empty: [&str; 0] = cast(&[] as &[String; 0]);
    assert_eq!(empty.len(), 0);
}

#[cfg(feature = "alloc")]
#[test]
fn tuples_convert_each_element() {
    let one = (String::from("one"),);
    let view: (&str,) = cast(&one);
    assert!(ptr::eq(view.0, one.0.as_str()));

    let pair = (3u8, Cow::<str>::Owned(String::from("c")));
    let view: (u8, Cow<'_, str>) = cast(&pair);
    assert_eq!(view.0, 3);
    assert!(matches!(view.1, Cow::Borrowed("c")));

    type Twelve<Last> = (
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
        char,
        Last,
    );
    let twelve: Twelve<String> = (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'x', String::from("last"));
    let view: Twelve<&str> = cast(&twelve);
    assert_eq!(view.9, 9);
    assert_eq!(view.10, 'x');
    assert!(ptr::eq(view.11, twelve.11.as_str()));
}

#[test]
fn markers_convert_to_any_marker() {
    let _: PhantomData<&str> = cast(&PhantomData::<u8>);
    let _: PhantomData<str> = cast(&PhantomData::<[u8]>);
}

/// The impls that the derive's generated code relies on, written as its bounds would be: the
/// result type with `'sc` converts from the source type with a longer `'sc_inner`.
#[cfg(feature = "alloc")]
#[test]
fn field_conversions_across_lifetimes() {
    fn field<'sc, 'sc_inner: 'sc>(
        source: &'sc (&'sc_inner str, Cow<'sc_inner, str>, Option<&'sc_inner [u8]>),
    ) -> (&'sc str, Cow<'sc, str>, Option<&'sc [u8]>) {
        <(&'sc str, Cow<'sc, str>, Option<&'sc [u8]>) as ShadeCast<
            'sc,
            (&'sc_inner str, Cow<'sc_inner, str>, Option<&'sc_inner [u8]>),
        >>::shade_cast(source)
    }
    let owned = String::from("owned");
    let source = ("static", Cow::Owned(owned), Some(&b"bytes"[..]));
    let (text, cow, bytes) = field(&source);
    assert!(ptr::eq(text, source.0));
    assert!(matches!(cow, Cow::Borrowed("owned")));
    assert_eq!(bytes, Some(&b"bytes"[..]));
}
