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
//!   on Windows; `-O1` in place of `-Og` when the profile builds this crate optimised, as
//!   `[profile.dev.build-override] opt-level = 3` does);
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
//! Both directions use an array of fixed records, one per token tree, groups as an open record,
//! their content and a close record, and one text holding the names of the identifiers and the
//! texts of the literals, back to back in record order. A record is twelve bytes: `tag`,
//! `byte`, `flag`, an unused byte, `span` and `length` (`u32`s in the machine's byte order).
//! Spans cross as indices into a table that only this side holds; index 0 is the call site,
//! and every input token and group gets an index of its own. In the output, an index with its
//! top bit set names a span that resolves names at the call site and points messages at the
//! table entry that the other bits index.
//!
//! | tag | record         | fields                                                           |
//! |-----|----------------|------------------------------------------------------------------|
//! | 0   | identifier     | span; `length` bytes of text, as printed (`r#` marks a raw one)  |
//! | 1   | raw identifier | span; `length` bytes of text, the name without `r#`              |
//! | 2   | punctuation    | span; `byte` the ASCII character, `flag` 1 when joint            |
//! | 3   | literal        | span; `length` bytes of text, as written                         |
//! | 4   | group open     | span; `byte` the delimiter: 0 `()`, 1 `{}`, 2 `[]`, 3 invisible  |
//! | 5   | group close    | nothing                                                          |
//!
//! In the output an identifier with `flag` 1 is `$crate`. The core hands over with its records
//! how many token trees they hold and how deep their groups nest, so that the rebuild sizes
//! what it fills once. The bridge runs in the user's dev profile, unoptimised: it does as
//! little per token as it can, and leaves every check of the input to the core.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// Documented where users meet it: on its re-export in the `shadecast` crate, whose examples
// run there as doctests.
#[proc_macro_derive(ShadeCast, attributes(shadecast))]
pub fn sc_derive(input: TokenStream) -> TokenStream {
    let input = Input::encode(input);
    let reply = Reply::call(&input);
    match reply.status {
        STATUS_TOKENS => reply.rebuild(&input),
        STATUS_ABORT => panic!("{}", String::from_utf8_lossy(reply.text())),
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

/// One record of the wire form.
#[repr(C)]
#[derive(Clone, Copy)]
struct Record {
    tag: u8,
    byte: u8,
    flag: u8,
    unused: u8,
    span: u32,
    length: u32,
}

const _: () = assert!(core::mem::size_of::<Record>() == 12 && core::mem::align_of::<Record>() == 4);

/// Records and their text, as they cross the C ABI in either direction.
#[repr(C)]
#[derive(Clone, Copy)]
struct Tokens {
    records: *const Record,
    count: usize,
    text: *const u8,
    text_len: usize,
}

/// What the core hands back; only the core frees it (`shadecast_free`).
#[repr(C)]
#[derive(Clone, Copy)]
struct Output {
    tokens: Tokens,
    trees: usize,
    depth: usize,
    owner: *mut core::ffi::c_void,
}

extern "C" {
    /// Expands the derive on `input`. Always fills `out`; returns 0 when `out` holds the output
    /// records, 1 when its text is an abort message (UTF-8).
    fn shadecast_derive(input: Tokens, out: *mut Output) -> i32;
    /// Frees what `shadecast_derive` filled in.
    fn shadecast_free(output: Output);
}

/// The input in the wire form, and what the rebuild needs of it: the span of every input token
/// and group (index 0 is the call site), and the input's `$crate` identifiers, which older
/// compilers refuse to make anew with `Ident::new`, so they go back as they came.
struct Input {
    records: Vec<Record>,
    text: String,
    spans: Vec<Span>,
    dollar_crates: Vec<(usize, Ident)>,
}

impl Input {
    /// Flattens `input` in one pass, groups through an explicit stack, so that deep nesting
    /// cannot overflow the stack. Per token it pushes a record and a span, and writes the text
    /// of an identifier or a literal as the compiler prints it straight into the one text.
    fn encode(input: TokenStream) -> Input {
        use core::fmt::Write;
        let mut records = Vec::with_capacity(256);
        let mut text = String::with_capacity(1024);
        let mut spans = Vec::with_capacity(256);
        spans.push(Span::call_site());
        let mut dollar_crates = Vec::new();
        let mut levels = Vec::with_capacity(8);
        levels.push(input.into_iter());
        while let Some(level) = levels.last_mut() {
            let Some(tree) = level.next() else {
                levels.pop();
                if !levels.is_empty() {
                    records.push(record(TAG_CLOSE, 0, 0, 0, 0));
                }
                continue;
            };
            // Checked once for all at the end: no index or length overflows before that.
            let span = spans.len() as u32;
            let start = text.len();
            match tree {
                TokenTree::Ident(ident) => {
                    spans.push(ident.span());
                    // Writing to a `String` cannot fail.
                    let _ = write!(text, "{ident}");
                    let length = text.len() - start;
                    if length == 6 && &text[start..] == "$crate" {
                        dollar_crates.push((span as usize, ident));
                    }
                    records.push(record(TAG_IDENT, 0, 0, span, length as u32));
                }
                TokenTree::Punct(punct) => {
                    spans.push(punct.span());
                    // The compiler's punctuation characters are all ASCII.
                    let joint = punct.spacing() == Spacing::Joint;
                    records.push(record(
                        TAG_PUNCT,
                        punct.as_char() as u8,
                        joint as u8,
                        span,
                        0,
                    ));
                }
                TokenTree::Literal(literal) => {
                    spans.push(literal.span());
                    let _ = write!(text, "{literal}");
                    records.push(record(TAG_LITERAL, 0, 0, span, (text.len() - start) as u32));
                }
                TokenTree::Group(group) => {
                    spans.push(group.span());
                    let delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    records.push(record(TAG_OPEN, delimiter, 0, span, 0));
                    levels.push(group.stream().into_iter());
                }
            }
        }
        if spans.len() > CALL_SITE_RESOLUTION as usize || text.len() > u32::MAX as usize {
            panic!("an item too large for the ShadeCast derive");
        }
        Input {
            records,
            text,
            spans,
            dollar_crates,
        }
    }

    fn dollar_crate(&self, span_index: usize) -> Option<Ident> {
        self.dollar_crates
            .iter()
            .find(|(index, _)| *index == span_index)
            .map(|(_, ident)| ident.clone())
    }
}

fn record(tag: u8, byte: u8, flag: u8, span: u32, length: u32) -> Record {
    Record {
        tag,
        byte,
        flag,
        unused: 0,
        span,
        length,
    }
}

/// The core's answer to one call; gives it back to the core when dropped, also while a panic
/// unwinds.
struct Reply {
    status: i32,
    output: Output,
}

impl Reply {
    fn call(input: &Input) -> Reply {
        let tokens = Tokens {
            records: input.records.as_ptr(),
            count: input.records.len(),
            text: input.text.as_ptr(),
            text_len: input.text.len(),
        };
        let mut output = Output {
            tokens: Tokens {
                records: core::ptr::null(),
                count: 0,
                text: core::ptr::null(),
                text_len: 0,
            },
            trees: 0,
            depth: 0,
            owner: core::ptr::null_mut(),
        };
        // SAFETY: the records and the text are valid for their lengths during the call, and
        // `output` is a valid place for the core to write its answer to.
        let status = unsafe { shadecast_derive(tokens, &mut output) };
        Reply { status, output }
    }

    fn text(&self) -> &[u8] {
        let Tokens { text, text_len, .. } = self.output.tokens;
        if text_len == 0 {
            return &[];
        }
        if text.is_null() {
            malformed("a null text");
        }
        // SAFETY: the core hands out `text_len` initialised bytes at `text`, which stay valid
        // and unchanged until the answer is freed in `drop`.
        unsafe { core::slice::from_raw_parts(text, text_len) }
    }

    fn records(&self) -> &[Record] {
        let Tokens { records, count, .. } = self.output.tokens;
        if count == 0 {
            return &[];
        }
        if records.is_null() || records.align_offset(core::mem::align_of::<Record>()) != 0 {
            malformed("records at an unusable address");
        }
        // SAFETY: the core hands out `count` initialised records at `records`, aligned (checked
        // above), which stay valid and unchanged until the answer is freed in `drop`.
        unsafe { core::slice::from_raw_parts(records, count) }
    }

    /// Builds the token stream that the output records describe, in one pass: every tree goes
    /// into one vector sized for all of them, and a group takes its trees off the end of it when
    /// it closes. A record that does not fit the input (a span past the table, a text past the
    /// end, unbalanced groups, an unknown tag or delimiter) stops the derive with a panic.
    fn rebuild(&self, input: &Input) -> TokenStream {
        let Ok(text) = core::str::from_utf8(self.text()) else {
            malformed("text that is not UTF-8");
        };
        let spans = &input.spans[..];
        let records = self.records();
        let mut trees: Vec<TokenTree> = Vec::with_capacity(self.output.trees.min(records.len()));
        // Each open group's delimiter, span and first tree in `trees`.
        let mut open: Vec<(Delimiter, Span, usize)> =
            Vec::with_capacity(self.output.depth.min(records.len()));
        let mut text_at = 0;
        for record in records {
            if record.tag == TAG_CLOSE {
                let Some((delimiter, span, first)) = open.pop() else {
                    malformed("a group closed but not open");
                };
                let mut group = Group::new(delimiter, trees.drain(first..).collect());
                group.set_span(span);
                trees.push(TokenTree::Group(group));
                continue;
            }
            let index = record.span & !CALL_SITE_RESOLUTION;
            let Some(&span) = spans.get(index as usize) else {
                malformed("a span past the table");
            };
            let span = if record.span & CALL_SITE_RESOLUTION != 0 {
                Span::call_site().located_at(span)
            } else {
                span
            };
            let tree = match record.tag {
                TAG_PUNCT => {
                    let spacing = if record.flag != 0 {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(char::from(record.byte), spacing);
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                TAG_OPEN => {
                    let delimiter = match record.byte {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        3 => Delimiter::None,
                        _ => malformed("an unknown delimiter"),
                    };
                    open.push((delimiter, span, trees.len()));
                    continue;
                }
                tag => {
                    let end = text_at + record.length as usize;
                    let Some(name) = text.get(text_at..end) else {
                        malformed("a text past the end");
                    };
                    text_at = end;
                    match tag {
                        TAG_IDENT if record.flag != 0 => TokenTree::Ident(
                            input
                                .dollar_crate(index as usize)
                                .unwrap_or_else(|| Ident::new(name, span)),
                        ),
                        TAG_IDENT => TokenTree::Ident(Ident::new(name, span)),
                        TAG_RAW_IDENT => TokenTree::Ident(Ident::new_raw(name, span)),
                        TAG_LITERAL => {
                            let Ok(mut literal) = name.parse::<Literal>() else {
                                malformed("a literal that does not parse");
                            };
                            literal.set_span(span);
                            TokenTree::Literal(literal)
                        }
                        _ => malformed("an unknown tag"),
                    }
                }
            };
            trees.push(tree);
        }
        if !open.is_empty() {
            malformed("a group not closed");
        }
        // Collected as the groups' trees are, which spares the compiler a second instantiation.
        trees.drain(..).collect()
    }
}

impl Drop for Reply {
    fn drop(&mut self) {
        // SAFETY: the answer came from `shadecast_derive` and is freed exactly once, here.
        unsafe { shadecast_free(self.output) }
    }
}

/// Stops the derive on output records that the core cannot have meant.
#[cold]
fn malformed(what: &str) -> ! {
    panic!("the ShadeCast derive's core returned malformed tokens: {what}")
}
