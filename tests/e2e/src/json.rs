//! A JSON value generic over its strings, as document stores keep them (`Value<Cow<'static, str>>`): owned when loaded,
//! handed out as views whose strings point into the document.

use shadecast::ShadeCast;

/// `Array` and `Object` hold the type itself; `S` borrows, so the impl bounds `S` by its
/// replacement instead of asking for itself.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Value<#[shadecast(may_borrow)] S> {
    Null,
    Bool(bool),
    Number(f64),
    Str(S),
    Array(Vec<Value<S>>),
    Object(Vec<(S, Value<S>)>),
}

/// A document: its root and how many bytes it was read from.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Document<#[shadecast(may_borrow)] S> {
    pub root: Value<S>,
    pub size: usize,
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;
    use std::borrow::Cow;

    fn owned(text: &str) -> Cow<'static, str> {
        Cow::Owned(String::from(text))
    }

    #[test]
    fn strings_of_a_nested_value_point_into_the_document() {
        let document: Document<Cow<'static, str>> = Document {
            root: Value::Object(vec![
                (owned("name"), Value::Str(owned("shadecast"))),
                (
                    owned("tags"),
                    Value::Array(vec![Value::Str(owned("derive")), Value::Null]),
                ),
                (owned("stable"), Value::Bool(true)),
                (owned("version"), Value::Number(0.1)),
            ]),
            size: 64,
        };
        let view: Document<Cow<'_, str>> = ShadeCast::shade_cast(&document);
        assert_eq!(view, document);
        let (Value::Object(fields), Value::Object(view_fields)) = (&document.root, &view.root)
        else {
            panic!("not an object")
        };
        let (Value::Array(tags), Value::Array(view_tags)) = (&fields[1].1, &view_fields[1].1)
        else {
            panic!("not an array")
        };
        let (Value::Str(tag), Value::Str(view_tag)) = (&tags[0], &view_tags[0]) else {
            panic!("not a string")
        };
        assert!(matches!(view_tag, Cow::Borrowed(t) if ptr::eq(*t, &**tag)));
        assert!(matches!(&view_fields[0].0, Cow::Borrowed(k) if ptr::eq(*k, &*fields[0].0)));
    }
}
