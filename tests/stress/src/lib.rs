//! The harness of the stress and bad-input cases: each case is a source file that becomes an
//! example of a scratch crate depending on `shadecast`; one `cargo build --examples
//! --keep-going` builds them all with the real compiler, and every case's outcome is checked:
//!
//! - [`Expect::Runs`]: the derive expands, the example compiles, and its `main` (which asserts
//!   what the impl does) exits successfully;
//! - [`Expect::Refused`]: the example fails with exactly one error, ours, at the given line
//!   and with a message whose first line contains the given text;
//! - [`Expect::CompilerRefuses`]: the derive expands, and the compiler itself reports an error
//!   that contains the given text (a limit of its own, such as its recursion limit);
//! - [`Expect::CompilerAlone`]: the compiler reports exactly the given errors, in that order
//!   (each first line containing its text), and the derive adds none;
//! - [`Expect::Aborts`]: the derive panics with a message that contains the given text.
//!
//! Whatever the expectation, the compiler must not crash, overflow its stack or report an
//! internal error, and the whole build must finish within a time bound.

use std::fmt::Write as _;
use std::io::Read as _;
use std::path::Path;
use std::process::{Command, Stdio};
use std::time::{Duration, Instant};

/// What one case must come to.
#[derive(Clone, Debug)]
pub enum Expect {
    Runs,
    Refused { line: usize, message: &'static str },
    CompilerRefuses(&'static str),
    CompilerAlone(&'static [&'static str]),
    Aborts(&'static str),
}

pub struct Case {
    pub name: String,
    pub source: String,
    pub expect: Expect,
}

impl Case {
    pub fn new(name: impl Into<String>, source: impl Into<String>, expect: Expect) -> Case {
        Case {
            name: name.into(),
            source: source.into(),
            expect,
        }
    }
}

/// One error the compiler reported in a case's file: the line it points at, and all its text
/// (message, labels, notes and help).
#[derive(Debug)]
struct Diagnostic {
    line: usize,
    text: String,
}

/// How long the build of all cases of one table may take before it counts as a hang.
const BUILD_BOUND: Duration = Duration::from_secs(900);

/// Builds every case as an example of the scratch crate `name`, under `tmp` (a test's
/// `CARGO_TARGET_TMPDIR`), and checks its outcome; panics with a report of every case that
/// went otherwise.
pub fn run_cases(tmp: &Path, name: &str, cases: &[Case]) {
    run_cases_in_edition(tmp, name, "2021", cases);
}

/// [`run_cases`] in a scratch crate of the given edition ("2015", "2018", "2021", "2024").
pub fn run_cases_in_edition(tmp: &Path, name: &str, edition: &str, cases: &[Case]) {
    let scratch = tmp.join(name);
    let target = tmp.join("scratch-target");
    write_scratch_crate(&scratch, name, edition, cases);
    let started = Instant::now();
    let (success, stderr) = cargo_build(&scratch, &target);
    eprintln!(
        "{name}: {} cases built in {:.1} s",
        cases.len(),
        started.elapsed().as_secs_f64()
    );

    let mut report = String::new();
    for fatal in [
        "internal compiler error",
        "has overflowed its stack",
        "(signal:",
        "SIGSEGV",
        "SIGABRT",
    ] {
        if stderr.contains(fatal) {
            let _ = writeln!(report, "the compiler crashed (`{fatal}`)");
        }
    }
    let any_error_expected = cases.iter().any(|c| !matches!(c.expect, Expect::Runs));
    if success && any_error_expected {
        let _ = writeln!(report, "the build succeeded although cases expect errors");
    }
    for case in cases {
        let errors = errors_of(&stderr, &case.name);
        let problem = match &case.expect {
            Expect::Runs => {
                if errors.is_empty() {
                    run_example(&target, &case.name).err()
                } else {
                    Some("expected to compile and run".to_string())
                }
            }
            Expect::Refused { line, message } => match errors.as_slice() {
                [only] if only.line == *line && first_line(&only.text).contains(message) => None,
                _ => Some(format!(
                    "expected exactly one error at line {line} containing {message:?}"
                )),
            },
            Expect::CompilerRefuses(message) => {
                if errors.iter().any(|e| e.text.contains(message))
                    && !errors
                        .iter()
                        .any(|e| e.text.contains("proc-macro derive panicked"))
                {
                    None
                } else {
                    Some(format!("expected a compiler error containing {message:?}"))
                }
            }
            Expect::CompilerAlone(messages) => {
                let alone = errors.len() == messages.len()
                    && errors
                        .iter()
                        .zip(messages.iter())
                        .all(|(e, m)| first_line(&e.text).contains(m));
                if alone {
                    None
                } else {
                    Some(format!(
                        "expected the compiler's errors {messages:?} and no other"
                    ))
                }
            }
            Expect::Aborts(message) => {
                if errors.iter().any(|e| {
                    e.text.contains("proc-macro derive panicked") && e.text.contains(message)
                }) {
                    None
                } else {
                    Some(format!("expected the derive to abort with {message:?}"))
                }
            }
        };
        if let Some(problem) = problem {
            let _ = writeln!(report, "\ncase `{}`: {problem}; got:", case.name);
            for error in &errors {
                let _ = writeln!(
                    report,
                    "  line {}: {}",
                    error.line,
                    shorten(first_line(&error.text))
                );
            }
        }
    }
    if !report.is_empty() {
        panic!(
            "{name}: cases did not come out as expected:\n{report}\n--- cargo's output ---\n{}",
            shorten_lines(&stderr)
        );
    }
}

fn write_scratch_crate(scratch: &Path, name: &str, edition: &str, cases: &[Case]) {
    let shadecast = Path::new(env!("CARGO_MANIFEST_DIR")).join("../../shadecast");
    let shadecast = shadecast
        .canonicalize()
        .expect("the shadecast crate is there");
    let examples = scratch.join("examples");
    let _ = std::fs::remove_dir_all(&examples);
    std::fs::create_dir_all(scratch.join("src")).unwrap();
    std::fs::create_dir_all(&examples).unwrap();
    let manifest = format!(
        "[package]\nname = \"{name}\"\nversion = \"0.0.0\"\nedition = \"{edition}\"\npublish = false\n\n\
         [dependencies]\nshadecast = {{ path = {:?} }}\n\n[workspace]\n",
        shadecast.display().to_string()
    );
    std::fs::write(scratch.join("Cargo.toml"), manifest).unwrap();
    std::fs::write(scratch.join("src/lib.rs"), "").unwrap();
    for case in cases {
        std::fs::write(examples.join(format!("{}.rs", case.name)), &case.source).unwrap();
    }
}

/// `cargo build --examples --keep-going` in the scratch crate, into `target` (shared by all
/// tables); stopped and failed past [`BUILD_BOUND`]. Returns success and stderr.
fn cargo_build(scratch: &Path, target: &Path) -> (bool, String) {
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut child = Command::new(cargo)
        .args(["build", "--examples", "--keep-going"])
        .current_dir(scratch)
        .env("CARGO_TARGET_DIR", target)
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env_remove("CARGO_BUILD_RUSTFLAGS")
        .stdout(Stdio::null())
        .stderr(Stdio::piped())
        .spawn()
        .expect("cargo runs");
    let mut stderr = child.stderr.take().unwrap();
    let reader = std::thread::spawn(move || {
        let mut text = String::new();
        let _ = stderr.read_to_string(&mut text);
        text
    });
    let started = Instant::now();
    let status = loop {
        if let Some(status) = child.try_wait().expect("waiting for cargo") {
            break status;
        }
        if started.elapsed() > BUILD_BOUND {
            let _ = child.kill();
            panic!("building the cases took longer than {BUILD_BOUND:?}: a hang");
        }
        std::thread::sleep(Duration::from_millis(100));
    };
    (status.success(), reader.join().unwrap())
}

fn run_example(target: &Path, name: &str) -> Result<(), String> {
    let binary = target.join("debug/examples").join(name);
    let output = Command::new(&binary)
        .output()
        .map_err(|e| format!("cannot run {}: {e}", binary.display()))?;
    if output.status.success() {
        Ok(())
    } else {
        Err(format!(
            "compiled, but running it failed: {}",
            String::from_utf8_lossy(&output.stderr).trim()
        ))
    }
}

/// The errors that the compiler reports in `examples/<case>.rs`: each a block of lines from an
/// `error` line up to the next diagnostic, located by its first `--> file:line:column` line.
fn errors_of(stderr: &str, case: &str) -> Vec<Diagnostic> {
    let file = format!("examples/{case}.rs:");
    let mut errors = Vec::new();
    let mut block: Vec<&str> = Vec::new();
    let mut flush = |block: &mut Vec<&str>| {
        if let Some(first) = block.first() {
            if first.starts_with("error") {
                let location = block
                    .iter()
                    .find_map(|l| l.trim_start().strip_prefix("--> "));
                if let Some(at) = location.and_then(|l| l.strip_prefix(&file)) {
                    if let Some(line) = at.split(':').next().and_then(|n| n.parse().ok()) {
                        errors.push(Diagnostic {
                            line,
                            text: block.join("\n"),
                        });
                    }
                }
            }
        }
        block.clear();
    };
    for line in stderr.lines() {
        if line.starts_with("error") || line.starts_with("warning") {
            flush(&mut block);
        }
        block.push(line);
    }
    flush(&mut block);
    errors
}

fn first_line(text: &str) -> &str {
    text.lines().next().unwrap_or("")
}

fn shorten(text: &str) -> String {
    if text.len() <= 300 {
        return text.to_string();
    }
    let mut cut = 300;
    while !text.is_char_boundary(cut) {
        cut -= 1;
    }
    format!("{}...", &text[..cut])
}

fn shorten_lines(text: &str) -> String {
    text.lines().map(|l| shorten(l) + "\n").collect()
}
