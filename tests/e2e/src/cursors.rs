//! Iterators and format arguments held in fields, as parsers and loggers hold them, and ranges
//! inside converted collections: the trait crate clones the iterators, whose lifetimes shorten,
//! and converts the ranges bound by bound.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::ops::{Range, RangeInclusive};
use std::{fmt, option, slice, str};

/// A parser's place in its input: the tokens left, the text left, and the name it saw last.
#[derive(Debug, ShadeCast)]
pub struct Cursor<'a, T> {
    pub tokens: slice::Iter<'a, T>,
    pub chars: str::CharIndices<'a>,
    pub rest: str::Chars<'a>,
    pub last_name: option::IntoIter<&'a str>,
}

/// A log record whose message is formatted only when a logger writes it.
#[derive(ShadeCast)]
pub struct Record<'a> {
    pub level: u8,
    pub target: &'a str,
    pub args: fmt::Arguments<'a>,
}

/// A lexer's output: tokens with their spans, character classes, and the keys it looked up.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Scanned<'a> {
    pub spans: Vec<(Range<usize>, Cow<'a, str>)>,
    pub classes: Vec<(RangeInclusive<char>, &'a str)>,
    pub lookup: Range<&'a str>,
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    #[test]
    fn a_cursor_s_view_goes_on_from_the_same_place() {
        let tokens = [3u32, 5, 8];
        let text = String::from("fn → x");
        let name = String::from("main");
        let mut cursor = Cursor {
            tokens: tokens.iter(),
            chars: text.char_indices(),
            rest: text.chars(),
            last_name: Some(name.as_str()).into_iter(),
        };
        cursor.tokens.next();
        cursor.chars.nth(2);
        cursor.rest.nth(3);

        let mut view: Cursor<'_, u32> = ShadeCast::shade_cast(&cursor);
        assert!(ptr::eq(view.tokens.as_slice(), &tokens[1..]));
        assert!(ptr::eq(view.chars.as_str(), &text[3..]));
        assert!(ptr::eq(view.rest.as_str(), &text[6..]));
        assert_eq!(view.chars.next(), Some((3, '→')));
        assert!(ptr::eq(view.last_name.next().unwrap(), name.as_str()));
        // The view moves on its own: the source is where it was.
        assert!(ptr::eq(cursor.chars.as_str(), &text[3..]));
        assert_eq!(cursor.last_name.len(), 1);

        let shorter: Cursor<'_, u32> = ShadeCast::shade_cast(&view);
        assert!(ptr::eq(shorter.tokens.as_slice(), &tokens[1..]));
    }

    #[test]
    fn a_record_s_view_formats_the_same_message() {
        fn written(record: &Record<'_>) -> String {
            let view: Record<'_> = ShadeCast::shade_cast(record);
            assert!(ptr::eq(view.target, record.target));
            format!("{} {}: {}", view.level, view.target, view.args)
        }
        let target = String::from("net");
        let line = written(&Record {
            level: 2,
            target: &target,
            args: format_args!("{} bytes from {}", 512, "host"),
        });
        assert_eq!(line, "2 net: 512 bytes from host");
    }

    #[test]
    fn ranges_convert_bound_by_bound() {
        let low = String::from("a");
        let high = String::from("m");
        let mut digits = '0'..='9';
        digits.by_ref().for_each(drop);
        let scanned = Scanned {
            spans: vec![(0..2, Cow::Owned(String::from("fn")))],
            classes: vec![('a'..='z', "lower"), (digits, "digits")],
            lookup: low.as_str()..high.as_str(),
        };
        let view: Scanned<'_> = ShadeCast::shade_cast(&scanned);
        assert_eq!(view, scanned);
        assert!(matches!(&view.spans[0].1, Cow::Borrowed(t) if ptr::eq(*t, &*scanned.spans[0].1)));
        assert!(ptr::eq(view.lookup.start, low.as_str()));
        assert!(ptr::eq(view.lookup.end, high.as_str()));
        // Iterated to its end, the range of digits stays empty in the view.
        assert!(view.classes[1].0.is_empty());
    }
}
