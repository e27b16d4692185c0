//! Types with several lifetimes, as parsers, binary-format readers and protocol libraries write
//! them, derived with `#[shadecast(merge_lifetimes)]`: each view borrows everything for one
//! lifetime, converted from values whose lifetimes differ (owned text, `'static` buffers, locals).

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::fmt::Debug;

/// A CSS parser, shaped as the style-sheet crates shape it: a tokenizer over the sheet's text
/// (`'i`) and a parser over a borrowed input (`'t`), with the token it read last.
pub mod css {
    use super::*;

    #[derive(Debug, ShadeCast)]
    pub struct Tokenizer<'i> {
        pub input: &'i str,
        pub position: usize,
    }

    #[derive(Debug, ShadeCast)]
    pub struct ParserInput<'i> {
        pub tokenizer: Tokenizer<'i>,
        pub cached_token: Option<Cow<'i, str>>,
    }

    #[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
    pub enum BlockType {
        Parenthesis,
        Curly,
    }

    /// `'i: 't`: the input outlives the borrow of it.
    #[derive(Debug, ShadeCast)]
    #[shadecast(merge_lifetimes)]
    pub struct Parser<'i: 't, 't> {
        pub input: &'t ParserInput<'i>,
        pub tokenizer: Tokenizer<'i>,
        pub at_start_of: Option<BlockType>,
        pub current: Cow<'i, str>,
    }
}

/// A DWARF reader's cursor over the entries of a unit, shaped as the debug-info crates shape it:
/// abbreviations (`'abbrev`) and a unit header (`'unit`) borrowed apart, and a reader parameter
/// bounded by a trait of the unit's lifetime, which therefore borrows.
pub mod dwarf {
    use super::*;

    pub trait Reader<'input>: Clone + Debug {
        fn bytes(&self) -> &'input [u8];
    }

    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct EndianSlice<'input> {
        pub slice: &'input [u8],
        pub big_endian: bool,
    }

    impl<'input> Reader<'input> for EndianSlice<'input> {
        fn bytes(&self) -> &'input [u8] {
            self.slice
        }
    }

    #[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
    pub struct Abbreviation {
        pub code: u64,
        pub tag: u16,
        pub has_children: bool,
    }

    /// Referred to, never converted.
    #[derive(Debug, PartialEq)]
    pub struct UnitHeader {
        pub name: String,
        pub offset: usize,
    }

    #[derive(Debug, ShadeCast)]
    #[shadecast(merge_lifetimes)]
    pub struct DebuggingInformationEntry<'abbrev, 'unit, R: Reader<'unit>> {
        pub offset: usize,
        pub attrs_slice: R,
        pub abbrev: &'abbrev Abbreviation,
        pub unit: &'unit UnitHeader,
    }

    #[derive(Debug, ShadeCast)]
    #[shadecast(merge_lifetimes)]
    pub struct EntriesCursor<'abbrev, 'unit, R>
    where
        R: Reader<'unit>,
    {
        pub input: R,
        pub unit: &'unit UnitHeader,
        pub abbreviations: &'abbrev [Abbreviation],
        pub cached_current: Option<DebuggingInformationEntry<'abbrev, 'unit, R>>,
        pub delta_depth: isize,
    }
}

/// An HTTP request parsed in place, shaped as the parsing crates shape it: headers in a slice
/// of the caller's (`'h`), each pointing into the request's buffer (`'b`).
pub mod http {
    use super::*;

    #[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
    pub struct Header<'b> {
        pub name: &'b str,
        pub value: &'b [u8],
    }

    #[derive(Debug, ShadeCast)]
    #[shadecast(merge_lifetimes)]
    pub struct Request<'h, 'b> {
        pub method: Option<&'b str>,
        pub path: Option<Cow<'b, str>>,
        pub version: Option<u8>,
        pub headers: &'h [Header<'b>],
    }
}

#[derive(Debug, PartialEq, ShadeCast)]
pub struct Word<'a> {
    pub text: &'a str,
}

/// A tokenizer over a source text and an arena of interned names (which outlives the text).
#[derive(Debug, ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Tokenizer<'src, 'arena: 'src, T> {
    pub input: &'src str,
    pub names: Vec<&'arena str>,
    pub words: Vec<Word<'arena>>,
    pub owned: Cow<'src, str>,
    pub pos: usize,
    pub extra: T,
}

/// A one-lifetime type whose field merges the lifetimes of another.
#[derive(Debug, ShadeCast)]
pub struct Outer<'a> {
    pub tok: Tokenizer<'a, 'a, u8>,
}

/// The tokens of the tokenizer: from the text, from the arena, or neither.
#[derive(Debug, PartialEq, ShadeCast)]
#[shadecast(merge_lifetimes)]
pub enum Token<'src, 'arena> {
    Ident(&'arena str),
    Text(Cow<'src, str>),
    Number(f64),
    Group(Vec<Self>),
}

/// A where clause that names both lifetimes, and bounds between them in both places.
#[derive(Debug, ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Window<'a, 'b, T>
where
    'b: 'a,
    (&'a T, &'b T): Debug,
    T: 'b,
    Self: Sized,
{
    pub first: &'a T,
    pub rest: &'b [T],
}

/// The user's lifetime named like the one the impl gives `'src` in the source: the impl names
/// neither of the user's lifetimes.
#[derive(Debug, ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Named<'src, 'sc_inner_src> {
    pub src: &'src str,
    pub other: Cow<'sc_inner_src, str>,
}

/// Fields of one shape under two lifetimes state their bounds themselves.
#[derive(Debug, ShadeCast)]
#[shadecast(merge_lifetimes)]
#[shadecast(bound = "")]
pub struct Pair<'a, 'b, T> {
    pub left: &'a T,
    pub right: &'b T,
}

/// The option on a type with one lifetime changes nothing.
#[derive(Debug, ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Single<'a>(pub Cow<'a, str>);

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    fn borrows<'a>(view: &Cow<'a, str>, source: &str) -> bool {
        matches!(view, Cow::Borrowed(s) if ptr::eq(*s, source))
    }

    #[test]
    fn a_css_parser_s_view_borrows_the_input_and_the_owned_token() {
        let text: &'static str = "a { color: red }";
        let input = css::ParserInput {
            tokenizer: css::Tokenizer { input: text, position: 4 },
            cached_token: Some(Cow::Owned(String::from("color"))),
        };
        let parser = css::Parser {
            input: &input,
            tokenizer: css::Tokenizer { input: &text[4..], position: 0 },
            at_start_of: Some(css::BlockType::Curly),
            current: Cow::Owned(String::from("red")),
        };
        let view: css::Parser<'_, '_> = ShadeCast::shade_cast(&parser);
        assert!(ptr::eq(view.input, &input));
        assert!(ptr::eq(view.tokenizer.input, &text[4..]));
        assert!(borrows(&view.current, &parser.current));
        assert_eq!(view.at_start_of, Some(css::BlockType::Curly));
        // The parser's input converts on its own, into one that borrows its cached token.
        let input_view: css::ParserInput<'_> = ShadeCast::shade_cast(view.input);
        let cached = input_view.cached_token.as_ref().unwrap();
        assert!(borrows(cached, input.cached_token.as_ref().unwrap()));
        assert_eq!(input_view.tokenizer.position, 4);
    }

    #[test]
    fn a_dwarf_cursor_s_view_borrows_the_abbreviations_the_unit_and_the_data() {
        use dwarf::*;
        static DATA: [u8; 6] = [0x11, 0x01, 0x25, 0x08, 0x00, 0x00];
        let abbreviations = vec![
            Abbreviation { code: 1, tag: 0x11, has_children: true },
            Abbreviation { code: 2, tag: 0x2e, has_children: false },
        ];
        let unit: &'static UnitHeader =
            Box::leak(Box::new(UnitHeader { name: String::from("main.c"), offset: 11 }));
        let reader = EndianSlice { slice: &DATA[..], big_endian: false };
        let cursor = EntriesCursor {
            input: reader,
            unit,
            abbreviations: &abbreviations,
            cached_current: Some(DebuggingInformationEntry {
                offset: 11,
                attrs_slice: EndianSlice { slice: &DATA[2..], big_endian: false },
                abbrev: &abbreviations[0],
                unit,
            }),
            delta_depth: 1,
        };
        let view: EntriesCursor<'_, '_, EndianSlice<'_>> = ShadeCast::shade_cast(&cursor);
        assert!(ptr::eq(view.input.bytes(), &DATA[..]));
        assert!(ptr::eq(view.unit, unit));
        assert!(ptr::eq(view.abbreviations, &abbreviations[..]));
        let entry = view.cached_current.as_ref().unwrap();
        assert!(ptr::eq(entry.attrs_slice.bytes(), &DATA[2..]));
        assert!(ptr::eq(entry.abbrev, &abbreviations[0]));
        assert!(ptr::eq(entry.unit, unit));
        assert_eq!((entry.offset, view.delta_depth), (11, 1));
    }

    #[test]
    fn an_http_request_s_view_points_into_the_buffer_and_the_headers() {
        use http::*;
        let buffer: &'static str = "GET /index.html HTTP/1.1\r\nHost: example.org\r\n\r\n";
        let headers = [Header { name: &buffer[26..30], value: buffer[32..43].as_bytes() }];
        let request = Request {
            method: Some(&buffer[..3]),
            path: Some(Cow::Owned(String::from("/index.html"))),
            version: Some(1),
            headers: &headers,
        };
        let view: Request<'_, '_> = ShadeCast::shade_cast(&request);
        assert!(ptr::eq(view.method.unwrap(), &buffer[..3]));
        assert!(borrows(view.path.as_ref().unwrap(), request.path.as_ref().unwrap()));
        assert!(ptr::eq(view.headers, &headers[..]));
        assert_eq!(view.headers[0].name, "Host");
        assert_eq!(view.version, Some(1));
    }

    fn tokenizer() -> Tokenizer<'static, 'static, u8> {
        Tokenizer {
            input: "let x = y",
            names: vec!["x", "y"],
            words: vec![Word { text: "let" }],
            owned: Cow::Owned(String::from("x = y")),
            pos: 4,
            extra: 7,
        }
    }

    #[test]
    fn a_tokenizer_over_a_source_and_an_arena_converts_into_one_lifetime() {
        let source = tokenizer();
        let view: Tokenizer<'_, '_, u8> = ShadeCast::shade_cast(&source);
        assert!(ptr::eq(view.input, source.input));
        assert!(ptr::eq(view.names[1], source.names[1]));
        assert!(ptr::eq(view.words[0].text, source.words[0].text));
        assert!(borrows(&view.owned, &source.owned));
        assert_eq!((view.pos, view.extra), (4, 7));
    }

    #[test]
    fn a_view_of_a_view_and_a_text_shorter_lived_than_the_arena() {
        let arena: &'static [&'static str] = &["x", "y"];
        let text = String::from("x + y");
        let source: Tokenizer<'_, 'static, ()> = Tokenizer {
            input: &text,
            names: arena.to_vec(),
            words: Vec::new(),
            owned: Cow::Borrowed(&text[4..]),
            pos: 0,
            extra: (),
        };
        let view: Tokenizer<'_, '_, ()> = ShadeCast::shade_cast(&source);
        let again: Tokenizer<'_, '_, ()> = ShadeCast::shade_cast(&view);
        assert!(ptr::eq(again.input, text.as_str()));
        assert!(ptr::eq(again.names[0], arena[0]));
        assert!(borrows(&again.owned, &text[4..]));
    }

    #[test]
    fn a_one_lifetime_type_converts_a_merged_field_through_its_impl() {
        let outer = Outer { tok: tokenizer() };
        let view: Outer<'_> = ShadeCast::shade_cast(&outer);
        assert!(ptr::eq(view.tok.input, outer.tok.input));
        assert!(borrows(&view.tok.owned, &outer.tok.owned));
    }

    #[test]
    fn an_enum_s_variants_each_borrow_from_their_own_lifetime() {
        let arena = String::from("ident");
        let token: Token<'static, '_> = Token::Group(vec![
            Token::Ident(&arena),
            Token::Text(Cow::Owned(String::from("text"))),
            Token::Number(2.5),
        ]);
        let view: Token<'_, '_> = ShadeCast::shade_cast(&token);
        let (Token::Group(view), Token::Group(source)) = (&view, &token) else { unreachable!() };
        assert!(matches!(view[0], Token::Ident(s) if ptr::eq(s, arena.as_str())));
        let (Token::Text(text), Token::Text(source)) = (&view[1], &source[1]) else {
            unreachable!()
        };
        assert!(borrows(text, source));
        assert_eq!(view[2], Token::Number(2.5));
    }

    #[test]
    fn bounds_between_the_lifetimes_and_a_where_clause_naming_both() {
        let items = [1u16, 2, 3];
        let window = Window { first: &items[0], rest: &items[1..] };
        let view: Window<'_, '_, u16> = ShadeCast::shade_cast(&window);
        assert!(ptr::eq(view.first, &items[0]));
        assert!(ptr::eq(view.rest, &items[1..]));
    }

    #[test]
    fn lifetimes_named_like_the_impl_s_and_bounds_stated_by_the_option() {
        let named = Named { src: "src", other: Cow::Owned(String::from("other")) };
        let view: Named<'_, '_> = ShadeCast::shade_cast(&named);
        assert!(ptr::eq(view.src, named.src));
        assert!(borrows(&view.other, &named.other));

        let (left, right) = (String::from("l"), String::from("r"));
        let pair = Pair { left: &left, right: &right };
        let view: Pair<'_, '_, String> = ShadeCast::shade_cast(&pair);
        assert!(ptr::eq(view.left, &left) && ptr::eq(view.right, &right));

        let single = Single(Cow::Owned(String::from("one")));
        let view: Single<'_> = ShadeCast::shade_cast(&single);
        assert!(borrows(&view.0, &single.0));
    }
}
