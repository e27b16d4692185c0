//! HTTP message heads as servers hold them, whose definitions bound their parameters in `where`
//! clauses: the impls carry the clauses, for both types they name.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::fmt::Debug;

/// A parsed request head; `E` is whatever the server attaches, only required to be `Debug`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct RequestHead<'a, E>
where
    E: Debug,
{
    pub method: &'a str,
    pub path: Cow<'a, str>,
    pub headers: Vec<(&'a str, &'a [u8])>,
    pub extension: E,
}

/// A header value that borrows through its parameter: `V` is bounded in the where clause, and
/// its replacement in the source is bounded the same way.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Header<#[shadecast(may_borrow)] V>
where
    V: AsRef<str> + Debug,
{
    pub name: &'static str,
    pub value: V,
}

impl<V: AsRef<str> + Debug> Header<V> {
    pub fn value(&self) -> &str {
        self.value.as_ref()
    }
}

/// Answers requests of type `R`.
pub trait Handler<R> {
    fn status(&self, request: &R) -> u16;
}

/// A handler that holds nothing: it answers every request that reads as text.
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Echo;

impl<R: AsRef<str>> Handler<R> for Echo {
    fn status(&self, request: &R) -> u16 {
        if request.as_ref().is_empty() {
            400
        } else {
            200
        }
    }
}

/// A route: `H` does not borrow, but its bound names `R`, which does; the source type needs
/// `H: Handler` of its own parameter in `R`'s place.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Route<H: Handler<R> + Copy, #[shadecast(may_borrow)] R> {
    pub handler: H,
    pub request: R,
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    #[test]
    fn a_where_clause_on_the_type() {
        let raw = String::from("GET /index.html");
        let value = b"text/html".to_vec();
        let head = RequestHead {
            method: &raw[..3],
            path: Cow::Owned(String::from("/index.html")),
            headers: vec![("accept", &value[..])],
            extension: 7u8,
        };
        let view: RequestHead<'_, u8> = ShadeCast::shade_cast(&head);
        assert_eq!(view, head);
        assert!(ptr::eq(view.method, &raw[..3]));
        assert!(matches!(view.path, Cow::Borrowed(p) if ptr::eq(p, &*head.path)));
        assert!(ptr::eq(view.headers[0].1, &value[..]));
    }

    #[test]
    fn a_borrowing_parameter_under_a_where_clause() {
        let owned: Header<Cow<'static, str>> = Header {
            name: "content-type",
            value: Cow::Owned(String::from("text/plain")),
        };
        let view: Header<Cow<'_, str>> = ShadeCast::shade_cast(&owned);
        assert_eq!(view, owned);
        assert!(matches!(view.value, Cow::Borrowed(v) if ptr::eq(v, &*owned.value)));
        assert_eq!(view.value(), "text/plain");
    }

    #[test]
    fn a_parameter_bounded_by_a_borrowing_one() {
        let owned: Route<Echo, Cow<'static, str>> = Route {
            handler: Echo,
            request: Cow::Owned(String::from("/status")),
        };
        let view: Route<Echo, Cow<'_, str>> = ShadeCast::shade_cast(&owned);
        assert_eq!(view, owned);
        assert!(matches!(view.request, Cow::Borrowed(r) if ptr::eq(r, &*owned.request)));
        assert_eq!(view.handler.status(&view.request), 200);
    }
}
