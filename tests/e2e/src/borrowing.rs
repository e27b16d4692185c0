//! Types with one lifetime: the impl builds a value whose borrows point into the source, from
//! owned data and from borrowed data alike.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::marker::PhantomData;

#[derive(Debug, PartialEq, ShadeCast)]
pub struct Inner<'a> {
    pub name: &'a str,
    pub size: u64,
}

/// Every kind of field the borrowing impl converts, each converted its own way: reborrowed,
/// borrowed out of a `Cow`, converted element by element, copied or cloned.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct View<'a> {
    pub text: &'a str,
    pub bytes: &'a [u8],
    pub cow: Cow<'a, str>,
    pub cow_bytes: Cow<'a, [u8]>,
    pub maybe: Option<&'a str>,
    pub pair: (&'a str, u32),
    pub words: [&'a str; 2],
    pub fixed: &'static str,
    pub count: u32,
    #[shadecast(clone)]
    pub owned: String,
    pub inner: Inner<'a>,
}

#[derive(Debug, PartialEq, ShadeCast)]
pub struct Word<'a>(pub &'a str, pub usize);

/// A struct with a lifetime and no data.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Marker<'a> {
    pub marker: PhantomData<&'a str>,
}

#[derive(Debug, PartialEq, ShadeCast)]
pub enum Token<'a> {
    End,
    Word(&'a str, u8),
    Field {
        key: Cow<'a, str>,
        value: Option<&'a [u8]>,
    },
    Nested(Inner<'a>),
}

/// The view of a view: the result lives for the shorter lifetime, its borrows point where the
/// source's point.
pub fn shorten<'short, 'long>(view: &'short View<'long>) -> View<'short> {
    ShadeCast::shade_cast(view)
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    /// Points into the same bytes.
    fn same<T: ?Sized>(a: &T, b: &T) -> bool {
        ptr::eq(a, b)
    }

    struct Owner {
        text: String,
        bytes: Vec<u8>,
        maybe: String,
        first: String,
        second: String,
        name: String,
    }

    fn owner() -> Owner {
        Owner {
            text: String::from("text"),
            bytes: vec![1, 2, 3],
            maybe: String::from("maybe"),
            first: String::from("first"),
            second: String::from("second"),
            name: String::from("inner"),
        }
    }

    fn view_of(owner: &Owner) -> View<'_> {
        View {
            text: &owner.text,
            bytes: &owner.bytes,
            cow: Cow::Owned(String::from("cow")),
            cow_bytes: Cow::Owned(vec![4, 5]),
            maybe: Some(&owner.maybe),
            pair: (&owner.first, 11),
            words: [&owner.first, &owner.second],
            fixed: "static",
            count: 42,
            owned: String::from("owned"),
            inner: Inner {
                name: &owner.name,
                size: 7,
            },
        }
    }

    /// `result` equals `source` and borrows every borrowed part from it; `owned` is a clone.
    fn check_view(result: &View<'_>, source: &View<'_>) {
        assert_eq!(result, source);
        assert!(same(result.text, source.text));
        assert!(same(result.bytes, source.bytes));
        assert!(matches!(result.cow, Cow::Borrowed(_)));
        assert!(same(&*result.cow, &*source.cow));
        assert!(matches!(result.cow_bytes, Cow::Borrowed(_)));
        assert!(same(&*result.cow_bytes, &*source.cow_bytes));
        assert!(same(result.maybe.unwrap(), source.maybe.unwrap()));
        assert!(same(result.pair.0, source.pair.0));
        assert!(same(result.words[0], source.words[0]));
        assert!(same(result.words[1], source.words[1]));
        assert!(same(result.fixed, source.fixed));
        assert!(!same(result.owned.as_str(), source.owned.as_str()));
        assert!(same(result.inner.name, source.inner.name));
    }

    #[test]
    fn struct_fields_borrow_from_the_source() {
        let owner = owner();
        let source = view_of(&owner);
        let view: View<'_> = ShadeCast::shade_cast(&source);
        check_view(&view, &source);
        assert!(same(view.text, owner.text.as_str()));
    }

    #[test]
    fn a_view_converts_into_a_shorter_lived_view() {
        let owner = owner();
        let source = view_of(&owner);
        let view = ShadeCast::shade_cast(&source);
        let shorter = shorten(&view);
        check_view(&shorter, &view);
        // Through two conversions, the `Cow` still borrows the data the first source owns.
        assert!(same(&*shorter.cow, &*source.cow));
        assert!(same(shorter.inner.name, owner.name.as_str()));
    }

    #[test]
    fn tuple_and_fieldless_structs() {
        let text = String::from("word");
        let word = Word(&text, 4);
        let view: Word<'_> = ShadeCast::shade_cast(&word);
        assert_eq!(view, word);
        assert!(same(view.0, text.as_str()));

        let marker = Marker {
            marker: PhantomData,
        };
        assert_eq!(Marker::shade_cast(&marker), marker);
    }

    #[test]
    fn every_enum_variant_borrows() {
        let text = String::from("token");
        let bytes = vec![9u8, 8];
        let tokens = [
            Token::End,
            Token::Word(&text, 3),
            Token::Field {
                key: Cow::Owned(String::from("key")),
                value: Some(&bytes),
            },
            Token::Field {
                key: Cow::Borrowed(&text),
                value: None,
            },
            Token::Nested(Inner {
                name: &text,
                size: 1,
            }),
        ];
        for token in &tokens {
            let view: Token<'_> = ShadeCast::shade_cast(token);
            assert_eq!(&view, token);
            match (&view, token) {
                (Token::Word(a, _), Token::Word(b, _)) => assert!(same(*a, *b)),
                (Token::Field { key: a, value: va }, Token::Field { key: b, value: vb }) => {
                    assert!(matches!(a, Cow::Borrowed(_)));
                    assert!(same(&**a, &**b));
                    if let (Some(va), Some(vb)) = (va, vb) {
                        assert!(same(*va, *vb));
                    }
                }
                (Token::Nested(a), Token::Nested(b)) => assert!(same(a.name, b.name)),
                (Token::End, Token::End) => {}
                _ => unreachable!("the conversion changed the variant"),
            }
        }
    }
}
