//! The derive of the `shadecast::ShadeCast` trait.
//!
//! Use it through the `shadecast` crate, which re-exports it next to the trait:
//! `use shadecast::ShadeCast;` brings both. The derive's documentation (what it generates, its
//! attributes and its errors) is there, on the re-export.
//!
//! The derive's logic lives in a C++20 core, under `core/` in this crate, that the build script
//! compiles with the machine's C++ compiler. This crate is only the bridge the compiler loads:
//! it flattens the input tokens into records, makes one call into the core, and rebuilds the
//! returned records into tokens.
//!
//! # Building
//!
//! The build script needs a C++20 compiler that takes GCC-style flags (GCC 10 or later, or
//! Clang 12 or later) and nothing else; the core uses only the C++ standard library. A proc
//! macro runs inside the compiler, so the core is built for the host, the machine the compiler
//! runs on, also when your crate is cross-compiled for another target.
//!
//! The build script reads each variable `VAR` below as Rust's usual C/C++ build helper does for
//! the host: the first one set of `VAR_<host>`, `VAR_<host with underscores>`, `HOST_VAR` and
//! `VAR` (for an x86-64 Linux host: `CXX_x86_64-unknown-linux-gnu`,
//! `CXX_x86_64_unknown_linux_gnu`, `HOST_CXX`, `CXX`), and builds again when any of them
//! changes. A cross-compiling setup that exports `CXX` for its target keeps the host's compiler
//! by setting `HOST_CXX` or `CXX_<host with underscores>` as well.
//!
//! - `CXX`: the compiler, optionally after a wrapper and followed by arguments (such as
//!   `ccache g++`); else `c++` (`g++` on Windows);
//! - `CXXFLAGS`: flags added after the build script's own (`-std=c++20 -fPIC -Og`; no `-fPIC`
//!   on Windows);
//! - `AR`: the archiver, optionally followed by arguments; else `ar`;
//! - `CXXSTDLIB`: the C++ runtime library to link (empty for none); else `c++` (libc++) on
//!   Apple, FreeBSD and OpenBSD hosts or when `CXX` or `CXXFLAGS` holds `-stdlib=libc++`, and
//!   `stdc++` (libstdc++) everywhere else.
//!
//! It also reads `RUSTC_WRAPPER`: when that names sccache, cachepot or buildcache (compiler
//! caches that cache C++ too) and `CXX` names no wrapper of its own (ccache, sccache, distcc,
//! icecc, cachepot, buildcache), the wrapper runs the C++ compiler too. And cargo's `NUM_JOBS`:
//! the core is compiled as one, two or three translation units at once, as many as the jobs
//! allow. The units are compiled from this crate's folder by their paths in it, and no flag but
//! the object's names the target directory, so compiler caches hit across target directories
//! and projects.
//!
//! Windows hosts build with the GNU toolchain (`x86_64-pc-windows-gnu`, with MinGW-w64's g++ on
//! `PATH`). MSVC hosts are not supported yet: the build stops and says how to build with a GNU
//! host instead, from which your crate can still be built for an MSVC target.
//!
//! # The wire form
//!
//! Both directions use one record per token tree, groups as an open record, their content and a
//! close record; integers are little-endian. Spans cross as `u32` indices into a table that only
//! this side holds; index 0 is the call site, and every input token and group gets an index of
//! its own. In the output, an index with its top bit set names a span that resolves names at the
//! call site and points messages at the table entry that the other bits index.
//!
//! | tag | record         | payload                                                     |
//! |-----|----------------|-------------------------------------------------------------|
//! | 0   | identifier     | span, `u32` length, UTF-8 name                              |
//! | 1   | raw identifier | span, `u32` length, UTF-8 name without `r#`                 |
//! | 2   | punctuation    | span, ASCII character, spacing (0 alone, 1 joint)           |
//! | 3   | literal        | span, `u32` length, UTF-8 text as written                   |
//! | 4   | group open     | span, delimiter (0 parenthesis, 1 brace, 2 bracket, 3 none) |
//! | 5   | group close    | nothing                                                     |

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// Documented where users meet it: on its re-export in the `shadecast` crate, whose examples
// run there as doctests.
#[proc_macro_derive(ShadeCast, attributes(shadecast))]
pub fn sc_derive(input: TokenStream) -> TokenStream {
    let mut input_table = InputTable {
        spans: vec![Span::call_site()],
        dollar_crates: Vec::new(),
    };
    let wire = encode(input, &mut input_table);
    let reply = Reply::call(&wire);
    match reply.status {
        STATUS_TOKENS => rebuild(reply.bytes(), &input_table),
        STATUS_ABORT => panic!("{}", String::from_utf8_lossy(reply.bytes())),
        status => panic!("the ShadeCast derive's core returned the unknown status {status}"),
    }
}

const TAG_IDENT: u8 = 0;
const TAG_RAW_IDENT: u8 = 1;
const TAG_PUNCT: u8 = 2;
const TAG_LITERAL: u8 = 3;
const TAG_OPEN: u8 = 4;
const TAG_CLOSE: u8 = 5;

/// The top bit of an output span index: resolve at the call site, located at the indexed span.
const CALL_SITE_RESOLUTION: u32 = 0x8000_0000;

const STATUS_TOKENS: i32 = 0;
const STATUS_ABORT: i32 = 1;

/// A byte buffer that the core allocated; only the core frees it (`shadecast_free`).
#[repr(C)]
#[derive(Clone, Copy)]
struct Buffer {
    data: *const u8,
    len: usize,
    owner: *mut core::ffi::c_void,
}

extern "C" {
    /// Expands the derive on the wire records `input[..len]`. Always fills `out`; returns 0 when
    /// `out` holds the output records, 1 when it holds an abort message (UTF-8).
    fn shadecast_derive(input: *const u8, len: usize, out: *mut Buffer) -> i32;
    /// Frees a buffer that `shadecast_derive` filled.
    fn shadecast_free(buffer: Buffer);
}

/// The core's answer to one call; gives its buffer back to the core when dropped, also while a
/// panic unwinds.
struct Reply {
    status: i32,
    buffer: Buffer,
}

impl Reply {
    fn call(input: &[u8]) -> Reply {
        let mut buffer = Buffer {
            data: core::ptr::null(),
            len: 0,
            owner: core::ptr::null_mut(),
        };
        // SAFETY: `input` is valid for `input.len()` bytes during the call, and `buffer` is a
        // valid place for the core to write its answer to.
        let status = unsafe { shadecast_derive(input.as_ptr(), input.len(), &mut buffer) };
        Reply { status, buffer }
    }

    fn bytes(&self) -> &[u8] {
        if self.buffer.len == 0 {
            return &[];
        }
        if self.buffer.data.is_null() {
            panic!(
                "the ShadeCast derive's core returned a null buffer of {} bytes",
                self.buffer.len
            );
        }
        // SAFETY: the core hands out `len` initialised bytes at `data`, which stay valid and
        // unchanged until the buffer is freed in `drop`.
        unsafe { core::slice::from_raw_parts(self.buffer.data, self.buffer.len) }
    }
}

impl Drop for Reply {
    fn drop(&mut self) {
        // SAFETY: the buffer came from `shadecast_derive` and is freed exactly once, here.
        unsafe { shadecast_free(self.buffer) }
    }
}

/// Flattens `input` into wire records in one pass (groups through an explicit stack, so deep
/// nesting cannot overflow the stack), giving every token and group its own entry in the span
/// table.
fn encode(input: TokenStream, table: &mut InputTable) -> Vec<u8> {
    use core::fmt::Write;
    let spans = &mut table.spans;
    let mut out = Vec::new();
    // The text of the current identifier or literal, written into one buffer for all of them.
    let mut text = String::new();
    let mut levels = vec![input.into_iter()];
    while let Some(level) = levels.last_mut() {
        let Some(tree) = level.next() else {
            levels.pop();
            if !levels.is_empty() {
                out.push(TAG_CLOSE);
            }
            continue;
        };
        match tree {
            TokenTree::Ident(ident) => {
                text.clear();
                write!(text, "{ident}").expect("writing to a String cannot fail");
                let (tag, name) = match text.strip_prefix("r#") {
                    Some(name) => (TAG_RAW_IDENT, name),
                    None => (TAG_IDENT, text.as_str()),
                };
                push_head(&mut out, tag, spans, ident.span());
                push_text(&mut out, name);
                if name == "$crate" {
                    table.dollar_crates.push((spans.len() - 1, ident));
                }
            }
            TokenTree::Punct(punct) => {
                push_head(&mut out, TAG_PUNCT, spans, punct.span());
                // The compiler's punctuation characters are all ASCII.
                let spacing = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                out.extend_from_slice(&[punct.as_char() as u8, spacing]);
            }
            TokenTree::Literal(literal) => {
                push_head(&mut out, TAG_LITERAL, spans, literal.span());
                text.clear();
                write!(text, "{literal}").expect("writing to a String cannot fail");
                push_text(&mut out, &text);
            }
            TokenTree::Group(group) => {
                push_head(&mut out, TAG_OPEN, spans, group.span());
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                levels.push(group.stream().into_iter());
            }
        }
    }
    out
}

/// Writes a record's tag and the index of its span, which joins the span table, in one step.
fn push_head(out: &mut Vec<u8>, tag: u8, spans: &mut Vec<Span>, span: Span) {
    let index = spans.len();
    if index >= CALL_SITE_RESOLUTION as usize {
        panic!("more tokens than the ShadeCast derive can index");
    }
    spans.push(span);
    let [b0, b1, b2, b3] = (index as u32).to_le_bytes();
    out.extend_from_slice(&[tag, b0, b1, b2, b3]);
}

fn push_text(out: &mut Vec<u8>, text: &str) {
    let len = text.len();
    if len > u32::MAX as usize {
        panic!("a token too long for the ShadeCast derive");
    }
    out.extend_from_slice(&(len as u32).to_le_bytes());
    out.extend_from_slice(text.as_bytes());
}

/// Builds the token stream that the core's output records describe. Each record is checked as
/// it is read, before its token is made; a malformed record stops the derive with a panic.
fn rebuild(bytes: &[u8], table: &InputTable) -> TokenStream {
    let spans = &table.spans[..];
    let mut records = Records::new(bytes, spans.len());
    // The trees of the groups being filled, innermost last, and of the top level.
    let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
    let mut current: Vec<TokenTree> = Vec::new();
    loop {
        let record = match records.next_record() {
            Ok(Some(record)) => record,
            Ok(None) => break,
            Err(error) => {
                panic!("the ShadeCast derive's core returned malformed tokens: {error}")
            }
        };
        let tree = match record {
            Record::Ident { span, name, raw } => {
                let ident = if raw {
                    Ident::new_raw(name, span.resolve(spans))
                } else if name == "$crate" {
                    table
                        .dollar_crate(span.index)
                        .unwrap_or_else(|| Ident::new(name, span.resolve(spans)))
                } else {
                    Ident::new(name, span.resolve(spans))
                };
                TokenTree::Ident(ident)
            }
            Record::Punct { span, ch, joint } => {
                let mut punct = Punct::new(
                    ch,
                    if joint {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    },
                );
                punct.set_span(span.resolve(spans));
                TokenTree::Punct(punct)
            }
            Record::Literal { span, text } => {
                let mut literal: Literal = text.parse().unwrap_or_else(|_| {
                    panic!("the ShadeCast derive's core returned a literal that does not parse: {text}")
                });
                literal.set_span(span.resolve(spans));
                TokenTree::Literal(literal)
            }
            Record::Open { span, delimiter } => {
                open.push((
                    delimiter,
                    span.resolve(spans),
                    core::mem::take(&mut current),
                ));
                continue;
            }
            Record::Close => {
                // `Records` checked that this close has its open.
                let (delimiter, span, outer) = open.pop().expect("balanced groups");
                let mut group = Group::new(
                    delimiter,
                    core::mem::replace(&mut current, outer)
                        .into_iter()
                        .collect(),
                );
                group.set_span(span);
                TokenTree::Group(group)
            }
        };
        current.push(tree);
    }
    current.into_iter().collect()
}

/// What the rebuild needs of the input: the span of every input token and group (index 0 is the
/// call site), and the input's `$crate` identifiers, which older compilers refuse to make anew
/// with `Ident::new`, so they go back as they came.
struct InputTable {
    spans: Vec<Span>,
    dollar_crates: Vec<(usize, Ident)>,
}

impl InputTable {
    fn dollar_crate(&self, span_index: usize) -> Option<Ident> {
        self.dollar_crates
            .iter()
            .find(|(index, _)| *index == span_index)
            .map(|(_, ident)| ident.clone())
    }
}

/// A span of the output, checked against the span table.
#[derive(Clone, Copy, Debug, PartialEq)]
struct SpanRef {
    index: usize,
    call_site_resolution: bool,
}

impl SpanRef {
    fn resolve(self, spans: &[Span]) -> Span {
        let span = spans[self.index];
        if self.call_site_resolution {
            Span::call_site().located_at(span)
        } else {
            span
        }
    }
}

/// One output record.
#[derive(Debug, PartialEq)]
enum Record<'a> {
    Ident {
        span: SpanRef,
        name: &'a str,
        raw: bool,
    },
    Punct {
        span: SpanRef,
        ch: char,
        joint: bool,
    },
    Literal {
        span: SpanRef,
        text: &'a str,
    },
    Open {
        span: SpanRef,
        delimiter: Delimiter,
    },
    Close,
}

/// Whether a punctuation token can hold this character: `=<>!~+-*/%^&|@.,;:#$?'`.
fn is_punct_char(byte: u8) -> bool {
    matches!(
        byte,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// Reads all records of `bytes` and checks them: every record complete, tags, characters,
/// spacings and delimiters known, texts UTF-8, span indices below `span_count`, groups balanced.
#[cfg(test)]
fn read_records(bytes: &[u8], span_count: usize) -> Result<Vec<Record<'_>>, String> {
    let mut records = Records::new(bytes, span_count);
    let mut all = Vec::new();
    while let Some(record) = records.next_record()? {
        all.push(record);
    }
    Ok(all)
}

/// The records of an output buffer, read one at a time and each checked as it is read (see
/// `read_records`); the end of the buffer is checked for groups left open.
///
/// The bridge runs in the user's dev profile, unoptimised, once for every output token: so a
/// record is read in one function, indexing the bytes directly, with one length check for each
/// fixed part, rather than through small readers that each return a `Result`.
struct Records<'a> {
    bytes: &'a [u8],
    at: usize,
    span_count: usize,
    depth: usize,
}

impl<'a> Records<'a> {
    fn new(bytes: &'a [u8], span_count: usize) -> Records<'a> {
        Records {
            bytes,
            at: 0,
            span_count,
            depth: 0,
        }
    }

    fn next_record(&mut self) -> Result<Option<Record<'a>>, String> {
        let (bytes, start) = (self.bytes, self.at);
        if start == bytes.len() {
            if self.depth != 0 {
                return Err(format!("groups left open at the end: {}", self.depth));
            }
            return Ok(None);
        }
        let tag = bytes[start];
        if tag == TAG_CLOSE {
            if self.depth == 0 {
                return Err(format!("a group close without its open at byte {start}"));
            }
            self.depth -= 1;
            self.at = start + 1;
            return Ok(Some(Record::Close));
        }
        if tag > TAG_CLOSE {
            return Err(format!("unknown record tag {tag} at byte {start}"));
        }
        // Every other record starts with its tag and its span.
        let cut_short = || format!("a record cut short at byte {}", bytes.len());
        if bytes.len() - start < 5 {
            return Err(cut_short());
        }
        let raw_span = u32_at(bytes, start + 1);
        let index = (raw_span & !CALL_SITE_RESOLUTION) as usize;
        if index >= self.span_count {
            return Err(format!(
                "span index {index} at byte {}, but only {} spans exist",
                start + 1,
                self.span_count
            ));
        }
        let span = SpanRef {
            index,
            call_site_resolution: raw_span & CALL_SITE_RESOLUTION != 0,
        };
        let body = start + 5;
        let left = bytes.len() - body;
        let record = match tag {
            TAG_PUNCT => {
                if left < 2 {
                    return Err(cut_short());
                }
                let (byte, spacing) = (bytes[body], bytes[body + 1]);
                let ch = char::from(byte);
                if !is_punct_char(byte) {
                    return Err(format!("punctuation {ch:?} at byte {start}"));
                }
                if spacing > 1 {
                    return Err(format!("spacing {spacing} at byte {start}"));
                }
                self.at = body + 2;
                Record::Punct {
                    span,
                    ch,
                    joint: spacing == 1,
                }
            }
            TAG_OPEN => {
                if left < 1 {
                    return Err(cut_short());
                }
                let delimiter = match bytes[body] {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    other => return Err(format!("delimiter {other} at byte {start}")),
                };
                self.depth += 1;
                self.at = body + 1;
                Record::Open { span, delimiter }
            }
            // An identifier, a raw identifier or a literal: the text follows its length.
            _ => {
                if left < 4 {
                    return Err(cut_short());
                }
                let len = u32_at(bytes, body) as usize;
                let text_start = body + 4;
                if left - 4 < len {
                    return Err(cut_short());
                }
                self.at = text_start + len;
                let Ok(text) = core::str::from_utf8(&bytes[text_start..self.at]) else {
                    return Err(format!("text that is not UTF-8 at byte {text_start}"));
                };
                match tag {
                    TAG_LITERAL => Record::Literal { span, text },
                    _ => Record::Ident {
                        span,
                        name: text,
                        raw: tag == TAG_RAW_IDENT,
                    },
                }
            }
        };
        Ok(Some(record))
    }
}

/// The little-endian `u32` at `bytes[at..at + 4]`, which the caller has checked is there.
fn u32_at(bytes: &[u8], at: usize) -> u32 {
    u32::from_le_bytes([bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]])
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Builds wire bytes from a compact description, for the cases below.
    #[derive(Default)]
    struct Wire(Vec<u8>);

    impl Wire {
        fn ident(mut self, span: u32, name: &str) -> Self {
            self.0.push(TAG_IDENT);
            self.0.extend_from_slice(&span.to_le_bytes());
            self.text(name)
        }
        fn raw(mut self, span: u32, name: &str) -> Self {
            self.0.push(TAG_RAW_IDENT);
            self.0.extend_from_slice(&span.to_le_bytes());
            self.text(name)
        }
        fn literal(mut self, span: u32, text: &str) -> Self {
            self.0.push(TAG_LITERAL);
            self.0.extend_from_slice(&span.to_le_bytes());
            self.text(text)
        }
        fn punct(mut self, span: u32, ch: u8, spacing: u8) -> Self {
            self.0.push(TAG_PUNCT);
            self.0.extend_from_slice(&span.to_le_bytes());
            self.0.extend_from_slice(&[ch, spacing]);
            self
        }
        fn open(mut self, span: u32, delimiter: u8) -> Self {
            self.0.push(TAG_OPEN);
            self.0.extend_from_slice(&span.to_le_bytes());
            self.0.push(delimiter);
            self
        }
        fn close(mut self) -> Self {
            self.0.push(TAG_CLOSE);
            self
        }
        fn bytes(mut self, bytes: &[u8]) -> Self {
            self.0.extend_from_slice(bytes);
            self
        }
        fn text(mut self, text: &str) -> Self {
            self.0.extend_from_slice(&(text.len() as u32).to_le_bytes());
            self.0.extend_from_slice(text.as_bytes());
            self
        }
    }

    fn at(index: usize) -> SpanRef {
        SpanRef {
            index,
            call_site_resolution: false,
        }
    }

    #[test]
    fn reads_every_record_kind() {
        let wire = Wire::default()
            .ident(1, "impl")
            .raw(2, "type")
            .punct(0x8000_0002, b'\'', 1)
            .ident(0, "sc")
            .open(3, 3)
            .literal(4, "\"é\\\"\"")
            .open(0, 0)
            .close()
            .close()
            .open(0, 1)
            .close()
            .open(0, 2)
            .close();
        let records = read_records(&wire.0, 5).unwrap();
        assert_eq!(
            records,
            [
                Record::Ident {
                    span: at(1),
                    name: "impl",
                    raw: false
                },
                Record::Ident {
                    span: at(2),
                    name: "type",
                    raw: true
                },
                Record::Punct {
                    span: SpanRef {
                        index: 2,
                        call_site_resolution: true,
                    },
                    ch: '\'',
                    joint: true
                },
                Record::Ident {
                    span: at(0),
                    name: "sc",
                    raw: false
                },
                Record::Open {
                    span: at(3),
                    delimiter: Delimiter::None
                },
                Record::Literal {
                    span: at(4),
                    text: "\"é\\\"\""
                },
                Record::Open {
                    span: at(0),
                    delimiter: Delimiter::Parenthesis
                },
                Record::Close,
                Record::Close,
                Record::Open {
                    span: at(0),
                    delimiter: Delimiter::Brace
                },
                Record::Close,
                Record::Open {
                    span: at(0),
                    delimiter: Delimiter::Bracket
                },
                Record::Close,
            ]
        );
        assert_eq!(read_records(&[], 1).unwrap(), []);
    }

    #[test]
    fn fail_malformed_output() {
        let cases: [(&str, Wire, &str); 12] = [
            (
                "span past the table",
                Wire::default().ident(3, "a"),
                "span index 3 at byte 1, but only 3 spans exist",
            ),
            (
                "call-site span past the table",
                Wire::default().ident(0x8000_0003, "a"),
                "span index 3 at byte 1",
            ),
            (
                "huge span",
                Wire::default().punct(u32::MAX, b',', 0),
                "span index 2147483647",
            ),
            (
                "unknown tag",
                Wire::default().ident(0, "a").bytes(&[6]),
                "unknown record tag 6 at byte 10",
            ),
            (
                "cut in the span",
                Wire::default().bytes(&[TAG_IDENT, 0, 0]),
                "cut short",
            ),
            (
                "text past the end",
                Wire::default().bytes(&[TAG_LITERAL, 0, 0, 0, 0, 9, 0, 0, 0, b'1']),
                "cut short",
            ),
            (
                "huge text length",
                Wire::default().bytes(&[TAG_IDENT, 0, 0, 0, 0, 255, 255, 255, 255]),
                "cut short",
            ),
            (
                "text not UTF-8",
                Wire::default().bytes(&[TAG_IDENT, 0, 0, 0, 0, 1, 0, 0, 0, 0xff]),
                "not UTF-8",
            ),
            (
                "bad punctuation",
                Wire::default().punct(0, b'a', 0),
                "punctuation 'a'",
            ),
            (
                "bad spacing",
                Wire::default().punct(0, b'+', 2),
                "spacing 2",
            ),
            (
                "bad delimiter",
                Wire::default().open(0, 4).close(),
                "delimiter 4",
            ),
            (
                "close without open",
                Wire::default().open(0, 0).close().close(),
                "close without its open at byte 7",
            ),
        ];
        for (name, wire, expected) in cases {
            let error = read_records(&wire.0, 3).expect_err(name);
            assert!(error.contains(expected), "{name}: {error}");
        }
        let unclosed = Wire::default().open(0, 0).open(0, 1).close();
        assert_eq!(
            read_records(&unclosed.0, 1).unwrap_err(),
            "groups left open at the end: 1"
        );
    }
}
