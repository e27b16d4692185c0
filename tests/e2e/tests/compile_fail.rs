//! Compile-fail cases: every `.rs` file in `tests/ui/` must fail to build, with exactly the
//! errors its comments expect.
//!
//! The cases become examples of a scratch crate (under this package's target directory) that
//! depends on `shadecast`; one `cargo check --message-format=json` builds them all with the real
//! compiler, in a target directory of its own so that it does not wait for the lock of the cargo
//! that runs this test. The JSON diagnostics are read with the small reader below.
//!
//! Expectations, as comment lines anywhere in a case:
//!
//! - `//~ ERROR 3:9 text`: an error whose primary span starts at line 3, column 9 (both from 1,
//!   columns in characters) and whose message contains `text`;
//! - `//~| text`: that same error also says `text` in one of its labels, notes or help lines
//!   (for the type a compiler message names, or the message of a derive that panicked);
//! - `//~ WARNING 3:9 text`: a warning there, with that message (`//~|` lines follow it too).
//!
//! Every expected error must be reported and every reported error must be expected; an expected
//! warning must be reported, other warnings are not looked at. A case needs at least one
//! expectation: a case that expects only warnings must build.

use std::fmt::Write as _;
use std::path::{Path, PathBuf};
use std::process::Command;

#[test]
fn compile_fail_cases() {
    let ui = canonical(concat!(env!("CARGO_MANIFEST_DIR"), "/../ui"));
    let shadecast = canonical(concat!(env!("CARGO_MANIFEST_DIR"), "/../../shadecast"));
    let mut cases = Vec::new();
    for entry in std::fs::read_dir(&ui).expect("tests/ui is readable") {
        let path = entry.expect("tests/ui is readable").path();
        if path.extension().is_some_and(|e| e == "rs") {
            let name = path.file_stem().unwrap().to_string_lossy().into_owned();
            let source = std::fs::read_to_string(&path).expect("a case is readable");
            let expected =
                parse_expectations(&source).unwrap_or_else(|e| panic!("{}: {e}", path.display()));
            assert!(
                !expected.is_empty(),
                "{}: a case must expect an error or a warning",
                path.display()
            );
            cases.push(Case {
                name,
                path,
                expected,
            });
        }
    }
    assert!(!cases.is_empty(), "no cases in {}", ui.display());
    cases.sort_by(|a, b| a.name.cmp(&b.name));

    let scratch = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("compile-fail");
    write_scratch_crate(&scratch, &shadecast, &cases);
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args([
            "check",
            "--examples",
            "--keep-going",
            "--quiet",
            "--message-format=json",
        ])
        .current_dir(&scratch)
        .env("CARGO_TARGET_DIR", scratch.join("target"))
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env_remove("CARGO_BUILD_RUSTFLAGS")
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8_lossy(&output.stdout);

    let mut reported: Vec<(String, Diagnostic)> = Vec::new();
    for line in stdout.lines().filter(|l| l.starts_with('{')) {
        let message = json::parse(line).unwrap_or_else(|e| panic!("bad JSON from cargo: {e}"));
        if message.get("reason").and_then(json::Value::as_str) != Some("compiler-message") {
            continue;
        }
        let target = message.get("target").and_then(|t| t.get("name"));
        let target = target
            .and_then(json::Value::as_str)
            .unwrap_or("")
            .to_string();
        if let Some(diagnostic) = message.get("message").and_then(Diagnostic::from_json) {
            reported.push((target, diagnostic));
        }
    }

    let mut report = String::new();
    for case in &cases {
        let of_case = |warning: bool| -> Vec<&Diagnostic> {
            reported
                .iter()
                .filter(|(target, d)| {
                    *target == case.name && if warning { d.is_warning() } else { d.is_error() }
                })
                .map(|(_, d)| d)
                .collect()
        };
        let (errors, warnings) = (of_case(false), of_case(true));
        let file = case.path.file_name().unwrap().to_string_lossy();
        let (want_warnings, want_errors): (Vec<&Expected>, Vec<&Expected>) =
            case.expected.iter().partition(|e| e.warning);
        let mut problems = compare(&want_errors, &errors, &file, true);
        problems.extend(compare(&want_warnings, &warnings, &file, false));
        if !problems.is_empty() {
            let _ = writeln!(report, "\n{}:", case.path.display());
            for problem in problems {
                let _ = writeln!(report, "  {problem}");
            }
            let _ = writeln!(report, "  what the compiler said:");
            for error in errors.iter().chain(&warnings) {
                for line in error.rendered.lines() {
                    let _ = writeln!(report, "    {line}");
                }
            }
        }
    }
    if !report.is_empty() {
        let stderr = String::from_utf8_lossy(&output.stderr);
        panic!("compile-fail cases do not fail as expected:\n{report}\ncargo's stderr:\n{stderr}");
    }
}

struct Case {
    name: String,
    path: PathBuf,
    expected: Vec<Expected>,
}

/// One `//~ ERROR` or `//~ WARNING` line with its `//~|` lines.
#[derive(Debug, PartialEq)]
struct Expected {
    warning: bool,
    line: u64,
    column: u64,
    message: String,
    details: Vec<String>,
}

/// What the harness reads of one diagnostic.
#[derive(Debug, Default)]
struct Diagnostic {
    level: String,
    message: String,
    /// File, line and column of the first primary span; empty and 0 without one.
    file: String,
    line: u64,
    column: u64,
    /// Span labels and the messages of the children (notes, help), recursively.
    details: Vec<String>,
    rendered: String,
}

impl Diagnostic {
    fn from_json(value: &json::Value) -> Option<Diagnostic> {
        let text =
            |v: &json::Value, key| v.get(key).and_then(json::Value::as_str).map(String::from);
        let mut diagnostic = Diagnostic {
            level: text(value, "level")?,
            message: text(value, "message")?,
            rendered: text(value, "rendered").unwrap_or_default(),
            ..Diagnostic::default()
        };
        let spans = value
            .get("spans")
            .and_then(json::Value::as_array)
            .unwrap_or(&[]);
        if let Some(primary) = spans
            .iter()
            .find(|s| s.get("is_primary").and_then(json::Value::as_bool) == Some(true))
        {
            let number = |key| primary.get(key).and_then(json::Value::as_u64).unwrap_or(0);
            diagnostic.file = text(primary, "file_name").unwrap_or_default();
            diagnostic.line = number("line_start");
            diagnostic.column = number("column_start");
        }
        collect_details(value, &mut diagnostic.details);
        Some(diagnostic)
    }

    fn is_error(&self) -> bool {
        self.level.starts_with("error") && !self.message.starts_with("aborting due to")
    }

    fn is_warning(&self) -> bool {
        self.level == "warning"
    }
}

fn collect_details(value: &json::Value, details: &mut Vec<String>) {
    for span in value
        .get("spans")
        .and_then(json::Value::as_array)
        .unwrap_or(&[])
    {
        if let Some(label) = span.get("label").and_then(json::Value::as_str) {
            details.push(label.to_string());
        }
    }
    for child in value
        .get("children")
        .and_then(json::Value::as_array)
        .unwrap_or(&[])
    {
        if let Some(message) = child.get("message").and_then(json::Value::as_str) {
            details.push(message.to_string());
        }
        collect_details(child, details);
    }
}

/// Reads the expectations of a case's source.
fn parse_expectations(source: &str) -> Result<Vec<Expected>, String> {
    let mut expected: Vec<Expected> = Vec::new();
    for (number, line) in source.lines().enumerate() {
        let Some(at) = line.find("//~") else { continue };
        let rest = &line[at + 3..];
        let fail = |why: &str| Err(format!("line {}: {why}: {line}", number + 1));
        if let Some(detail) = rest.strip_prefix('|') {
            let Some(last) = expected.last_mut() else {
                return fail("`//~|` without an `//~ ERROR` or `//~ WARNING` before it");
            };
            last.details.push(detail.trim().to_string());
        } else if let Some((warning, rest)) = rest
            .strip_prefix(" ERROR ")
            .map(|r| (false, r))
            .or_else(|| rest.strip_prefix(" WARNING ").map(|r| (true, r)))
        {
            let (place, message) = rest.split_once(' ').unwrap_or((rest, ""));
            let (line_text, column_text) = place.split_once(':').unwrap_or((place, ""));
            let (Ok(line_number), Ok(column)) = (line_text.parse(), column_text.parse()) else {
                return fail("expected `//~ ERROR line:column message` (or `WARNING`)");
            };
            if message.trim().is_empty() {
                return fail("an expected error needs a message");
            }
            let message = message.trim().to_string();
            expected.push(Expected {
                warning,
                line: line_number,
                column,
                message,
                details: Vec::new(),
            });
        } else {
            return fail("expected `//~ ERROR`, `//~ WARNING` or `//~|`");
        }
    }
    Ok(expected)
}

/// Pairs expected with reported diagnostics; lists what is missing and, when `every_reported`,
/// what is unexpected.
fn compare(
    expected: &[&Expected],
    errors: &[&Diagnostic],
    file: &str,
    every_reported: bool,
) -> Vec<String> {
    let mut used = vec![false; errors.len()];
    let mut problems = Vec::new();
    for want in expected {
        let found = (0..errors.len()).find(|&i| {
            let error = errors[i];
            !used[i]
                && Path::new(&error.file)
                    .file_name()
                    .is_some_and(|f| f == file)
                && (error.line, error.column) == (want.line, want.column)
                && error.message.contains(&want.message)
                && want
                    .details
                    .iter()
                    .all(|d| error.details.iter().any(|e| e.contains(d)))
        });
        match found {
            Some(i) => used[i] = true,
            None => problems.push(format!(
                "missing {}:{} {}{}",
                want.line,
                want.column,
                want.message,
                want.details
                    .iter()
                    .map(|d| format!(" | {d}"))
                    .collect::<String>()
            )),
        }
    }
    for (error, _) in errors
        .iter()
        .zip(&used)
        .filter(|(_, used)| every_reported && !**used)
    {
        problems.push(format!(
            "unexpected {}:{}:{} {}",
            error.file, error.line, error.column, error.message
        ));
    }
    problems
}

fn write_scratch_crate(dir: &Path, shadecast: &Path, cases: &[Case]) {
    let mut manifest = String::from(
        "# Written by tests/e2e/tests/compile_fail.rs: the compile-fail cases as examples.\n\
         [package]\nname = \"shadecast-ui-cases\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
         publish = false\n\n[dependencies]\n",
    );
    let _ = writeln!(
        manifest,
        "shadecast = {{ path = {} }}",
        toml_string(shadecast)
    );
    for case in cases {
        let _ = write!(
            manifest,
            "\n[[example]]\nname = {}\npath = {}\ncrate-type = [\"lib\"]\n",
            toml_string(Path::new(&case.name)),
            toml_string(&case.path)
        );
    }
    manifest.push_str("\n[workspace]\n");
    write_if_changed(&dir.join("Cargo.toml"), &manifest);
    write_if_changed(
        &dir.join("src/lib.rs"),
        "//! Hosts the compile-fail cases.\n",
    );
}

fn write_if_changed(path: &Path, content: &str) {
    if std::fs::read_to_string(path).ok().as_deref() != Some(content) {
        std::fs::create_dir_all(path.parent().unwrap()).expect("scratch directory");
        std::fs::write(path, content).expect("scratch file");
    }
}

fn toml_string(path: &Path) -> String {
    let mut out = String::from("\"");
    for c in path.to_string_lossy().chars() {
        match c {
            '"' | '\\' => {
                out.push('\\');
                out.push(c);
            }
            c if c.is_control() => {
                let _ = write!(out, "\\u{:04X}", c as u32);
            }
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

fn canonical(path: &str) -> PathBuf {
    std::fs::canonicalize(path).unwrap_or_else(|e| panic!("{path}: {e}"))
}

/// A reader for the JSON that cargo and the compiler print: one value per line.
mod json {
    #[derive(Debug, PartialEq)]
    pub enum Value {
        Null,
        Bool(bool),
        Number(f64),
        String(String),
        Array(Vec<Value>),
        Object(Vec<(String, Value)>),
    }

    impl Value {
        pub fn get(&self, key: &str) -> Option<&Value> {
            match self {
                Value::Object(members) => members.iter().find(|(k, _)| k == key).map(|(_, v)| v),
                _ => None,
            }
        }
        pub fn as_str(&self) -> Option<&str> {
            match self {
                Value::String(s) => Some(s),
                _ => None,
            }
        }
        pub fn as_u64(&self) -> Option<u64> {
            match *self {
                Value::Number(n) if n >= 0.0 && n.fract() == 0.0 => Some(n as u64),
                _ => None,
            }
        }
        pub fn as_bool(&self) -> Option<bool> {
            match *self {
                Value::Bool(b) => Some(b),
                _ => None,
            }
        }
        pub fn as_array(&self) -> Option<&[Value]> {
            match self {
                Value::Array(items) => Some(items),
                _ => None,
            }
        }
    }

    /// Parses one complete JSON text.
    pub fn parse(text: &str) -> Result<Value, String> {
        let mut reader = Reader {
            bytes: text.as_bytes(),
            at: 0,
        };
        let value = reader.value(0)?;
        reader.skip_space();
        if reader.at != reader.bytes.len() {
            return Err(reader.error("text after the value"));
        }
        Ok(value)
    }

    /// Nesting deeper than this is refused rather than overflowing the stack.
    const MAX_DEPTH: usize = 128;

    struct Reader<'a> {
        bytes: &'a [u8],
        at: usize,
    }

    impl Reader<'_> {
        fn error(&self, what: &str) -> String {
            format!("{what} at byte {}", self.at)
        }

        fn skip_space(&mut self) {
            while self
                .bytes
                .get(self.at)
                .is_some_and(|b| b" \t\r\n".contains(b))
            {
                self.at += 1;
            }
        }

        fn eat(&mut self, byte: u8) -> bool {
            self.skip_space();
            let found = self.bytes.get(self.at) == Some(&byte);
            if found {
                self.at += 1;
            }
            found
        }

        fn literal(&mut self, word: &str, value: Value) -> Result<Value, String> {
            if self.bytes[self.at..].starts_with(word.as_bytes()) {
                self.at += word.len();
                Ok(value)
            } else {
                Err(self.error("unknown word"))
            }
        }

        fn value(&mut self, depth: usize) -> Result<Value, String> {
            if depth > MAX_DEPTH {
                return Err(self.error("nesting too deep"));
            }
            self.skip_space();
            match self.bytes.get(self.at) {
                None => Err(self.error("end of text instead of a value")),
                Some(b'n') => self.literal("null", Value::Null),
                Some(b't') => self.literal("true", Value::Bool(true)),
                Some(b'f') => self.literal("false", Value::Bool(false)),
                Some(b'"') => self.string().map(Value::String),
                Some(b'[') => {
                    self.at += 1;
                    let mut items = Vec::new();
                    if !self.eat(b']') {
                        loop {
                            items.push(self.value(depth + 1)?);
                            if self.eat(b']') {
                                break;
                            }
                            if !self.eat(b',') {
                                return Err(self.error("expected `,` or `]`"));
                            }
                        }
                    }
                    Ok(Value::Array(items))
                }
                Some(b'{') => {
                    self.at += 1;
                    let mut members = Vec::new();
                    if !self.eat(b'}') {
                        loop {
                            self.skip_space();
                            if self.bytes.get(self.at) != Some(&b'"') {
                                return Err(self.error("expected a member name"));
                            }
                            let key = self.string()?;
                            if !self.eat(b':') {
                                return Err(self.error("expected `:`"));
                            }
                            members.push((key, self.value(depth + 1)?));
                            if self.eat(b'}') {
                                break;
                            }
                            if !self.eat(b',') {
                                return Err(self.error("expected `,` or `}`"));
                            }
                        }
                    }
                    Ok(Value::Object(members))
                }
                Some(_) => self.number(),
            }
        }

        fn number(&mut self) -> Result<Value, String> {
            let start = self.at;
            while self
                .bytes
                .get(self.at)
                .is_some_and(|b| b"+-.eE0123456789".contains(b))
            {
                self.at += 1;
            }
            let text = std::str::from_utf8(&self.bytes[start..self.at]).unwrap();
            let valid_start = text.starts_with(|c: char| c == '-' || c.is_ascii_digit());
            match text.parse::<f64>() {
                Ok(n) if valid_start => Ok(Value::Number(n)),
                _ => {
                    self.at = start;
                    Err(self.error("expected a value"))
                }
            }
        }

        /// A string, the reader standing on its opening quote.
        fn string(&mut self) -> Result<String, String> {
            self.at += 1;
            let mut out = Vec::new();
            loop {
                let Some(&byte) = self.bytes.get(self.at) else {
                    return Err(self.error("unterminated string"));
                };
                self.at += 1;
                match byte {
                    b'"' => break,
                    b'\\' => {
                        let Some(&escape) = self.bytes.get(self.at) else {
                            return Err(self.error("unterminated string"));
                        };
                        self.at += 1;
                        let c = match escape {
                            b'"' => '"',
                            b'\\' => '\\',
                            b'/' => '/',
                            b'b' => '\u{8}',
                            b'f' => '\u{c}',
                            b'n' => '\n',
                            b'r' => '\r',
                            b't' => '\t',
                            b'u' => self.unicode_escape()?,
                            _ => return Err(self.error("unknown escape")),
                        };
                        out.extend_from_slice(c.encode_utf8(&mut [0; 4]).as_bytes());
                    }
                    0..=0x1f => return Err(self.error("control character in a string")),
                    _ => out.push(byte),
                }
            }
            String::from_utf8(out).map_err(|_| self.error("string is not UTF-8"))
        }

        /// The character of a `\u` escape (its `\u` read), a surrogate pair taken together.
        fn unicode_escape(&mut self) -> Result<char, String> {
            let high = self.hex4()?;
            let code = if (0xD800..0xDC00).contains(&high) {
                if !self.bytes[self.at..].starts_with(b"\\u") {
                    return Err(self.error("lone surrogate"));
                }
                self.at += 2;
                let low = self.hex4()?;
                if !(0xDC00..0xE000).contains(&low) {
                    return Err(self.error("lone surrogate"));
                }
                0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)
            } else {
                high
            };
            char::from_u32(code).ok_or_else(|| self.error("lone surrogate"))
        }

        fn hex4(&mut self) -> Result<u32, String> {
            let digits = self
                .bytes
                .get(self.at..self.at + 4)
                .ok_or_else(|| self.error("short escape"))?;
            let text = std::str::from_utf8(digits).map_err(|_| self.error("bad escape"))?;
            if !text.bytes().all(|b| b.is_ascii_hexdigit()) {
                return Err(self.error("bad escape"));
            }
            self.at += 4;
            Ok(u32::from_str_radix(text, 16).unwrap())
        }
    }
}

#[test]
fn json_reader() {
    use json::Value::*;
    let text = r#" {"a": [1, -2.5e1, true, false, null], "s": "q\"\\\/\n\u00e9\ud83e\udd80",
                    "e": {}, "l": [], "raw": "é"} "#;
    let value = json::parse(text).unwrap();
    assert_eq!(
        value,
        Object(vec![
            (
                "a".into(),
                Array(vec![
                    Number(1.0),
                    Number(-25.0),
                    Bool(true),
                    Bool(false),
                    Null
                ])
            ),
            ("s".into(), String("q\"\\/\né🦀".into())),
            ("e".into(), Object(vec![])),
            ("l".into(), Array(vec![])),
            ("raw".into(), String("é".into())),
        ])
    );
    assert_eq!(
        value
            .get("a")
            .and_then(|a| a.as_array())
            .map(|a| a[0].as_u64()),
        Some(Some(1))
    );
    let deep = "[".repeat(1000) + &"]".repeat(1000);
    for bad in [
        "",
        "{",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{a: 1}",
        "\"abc",
        "\"\\x\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\u12\"",
        "\"a\nb\"",
        "tru",
        "1 2",
        "+1",
        ".5",
        "-",
        &deep,
    ] {
        assert!(json::parse(bad).is_err(), "accepted {bad:?}");
    }
}

#[test]
fn expectations_and_their_comparison() {
    let source = "struct S<'a, 'b>;\n//~ ERROR 1:9 cannot have\n//~| the detail\n\
                  // an ordinary comment\n//~ ERROR 3:1 second\n";
    let expected = parse_expectations(source).unwrap();
    assert_eq!(
        expected,
        [
            Expected {
                warning: false,
                line: 1,
                column: 9,
                message: "cannot have".into(),
                details: vec!["the detail".into()]
            },
            Expected {
                warning: false,
                line: 3,
                column: 1,
                message: "second".into(),
                details: vec![]
            },
        ]
    );
    for bad in [
        "//~| before any error",
        "//~ ERROR 1 message",
        "//~ ERROR 1:x m",
        "//~ ERROR 1:2",
        "//~ WARN 1:2 m",
        "//~ WARNING 1:2",
    ] {
        assert!(parse_expectations(bad).is_err(), "accepted {bad:?}");
    }

    let error = |line, column, message: &str, details: &[&str]| Diagnostic {
        level: "error".into(),
        message: message.into(),
        file: "/ui/case.rs".into(),
        line,
        column,
        details: details.iter().map(|d| d.to_string()).collect(),
        rendered: String::new(),
    };
    let reported = [
        error(1, 9, "it cannot have that", &["and the detail here"]),
        error(3, 1, "second", &[]),
    ];
    let wanted: Vec<&Expected> = expected.iter().collect();
    let reported: Vec<&Diagnostic> = reported.iter().collect();
    assert!(compare(&wanted, &reported, "case.rs", true).is_empty());
    // Another file, column, message or detail is a miss, and leaves the error unexpected.
    assert_eq!(compare(&wanted, &reported, "other.rs", true).len(), 4);
    let moved = [
        error(1, 10, "it cannot have that", &["and the detail here"]),
        error(3, 1, "second", &[]),
    ];
    assert_eq!(
        compare(&wanted, &moved.iter().collect::<Vec<_>>(), "case.rs", true),
        [
            "missing 1:9 cannot have | the detail",
            "unexpected /ui/case.rs:1:10 it cannot have that"
        ]
    );
    let no_detail = [
        error(1, 9, "it cannot have that", &[]),
        error(3, 1, "second", &[]),
    ];
    assert_eq!(
        compare(&wanted, &no_detail.iter().collect::<Vec<_>>(), "case.rs", true).len(),
        2
    );
    // An error expected once matches one report only.
    let twice = [error(3, 1, "second", &[]), error(3, 1, "second", &[])];
    let only_second = &wanted[1..];
    assert_eq!(
        compare(only_second, &twice.iter().collect::<Vec<_>>(), "case.rs", true).len(),
        1
    );
    // A warning expected need not stand alone: other warnings are not looked at.
    let warned = parse_expectations("//~ WARNING 1:2 deprecated\n").unwrap();
    assert!(warned[0].warning);
    let warnings = [error(1, 2, "use of deprecated constant", &[]), error(5, 5, "other", &[])];
    let warned: Vec<&Expected> = warned.iter().collect();
    assert!(compare(&warned, &warnings.iter().collect::<Vec<_>>(), "case.rs", false).is_empty());
}
