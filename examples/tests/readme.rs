//! The README's quick start and commands, checked against what they really do.
//!
//! - `quick_start`: the "Quick start" section's `Cargo.toml` lines and `src/main.rs` become a
//!   crate of their own, whose dependency path is pointed at this repository's `shadecast`;
//!   `cargo run` must build it and print the section's output block.
//! - `commands` (ignored by default, as it builds everything afresh; CTest's `readme_commands`
//!   runs it): every block fenced as `sh run` runs in a fresh copy of the repository (the files
//!   git tracks or would track, nothing built), with bash, and must succeed; each fenced block
//!   that follows it, up to the next `sh` block or heading, must appear in what it printed. A
//!   block fenced as `text figures` is compared line by line with its numbers masked, since
//!   measured figures differ from run to run; `rust` blocks, which the expansion tool prints
//!   through rustfmt, only where rustfmt is on the PATH.

use std::path::{Path, PathBuf};
use std::process::{Command, Output};

/// A fenced block of the README.
struct Block {
    /// What follows the opening fence, such as `sh run` or `text`.
    info: String,
    text: String,
    /// The heading of the section the block is in.
    section: String,
}

fn repository() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR"))
        .parent()
        .expect("the example crate is a folder of the repository")
        .to_path_buf()
}

fn readme_blocks() -> Vec<Block> {
    let path = repository().join("README.md");
    let readme = std::fs::read_to_string(&path).expect("README.md is readable");
    let mut blocks = Vec::new();
    let mut section = String::new();
    let mut open: Option<Block> = None;
    for line in readme.lines() {
        match open.as_mut() {
            Some(_) if line.trim_start().starts_with("```") => blocks.extend(open.take()),
            Some(block) => {
                block.text.push_str(line);
                block.text.push('\n');
            }
            None if line.starts_with("## ") => section = line[3..].trim().to_string(),
            None => {
                if let Some(info) = line.trim_start().strip_prefix("```") {
                    open = Some(Block {
                        info: info.trim().to_string(),
                        text: String::new(),
                        section: section.clone(),
                    });
                }
            }
        }
    }
    assert!(open.is_none(), "README.md ends inside a fenced block");
    blocks
}

/// Runs `command`, which must succeed; gives its output.
fn run(command: &mut Command, what: &str) -> Output {
    // The variables cargo gives this test would steer the cargo started here away from what a
    // user's shell does.
    for var in [
        "CARGO_TARGET_DIR",
        "CARGO_BUILD_TARGET_DIR",
        "RUSTFLAGS",
        "CARGO_ENCODED_RUSTFLAGS",
        "CARGO_BUILD_RUSTFLAGS",
        "RUSTC_WRAPPER",
    ] {
        command.env_remove(var);
    }
    let output = command
        .output()
        .unwrap_or_else(|e| panic!("{what}: cannot run: {e}"));
    assert!(
        output.status.success(),
        "{what} failed ({}):\n--- stdout\n{}\n--- stderr\n{}",
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    );
    output
}

#[test]
fn quick_start() {
    let blocks = readme_blocks();
    let block = |info: &str| {
        blocks
            .iter()
            .find(|b| b.section == "Quick start" && b.info == info)
            .unwrap_or_else(|| panic!("no `{info}` block in the README's Quick start"))
    };
    let (manifest, main, printed) = (block("toml"), block("rust"), block("text"));

    // The README's dependency names the repository by a path of the reader's; name ours.
    let shadecast = repository().join("shadecast");
    let mut dependencies = String::new();
    for line in manifest.text.lines() {
        match line.split_once("path = \"") {
            Some((before, rest)) => {
                let after = &rest[rest.find('"').expect("the path is quoted")..];
                dependencies += &format!("{before}path = {:?}{}\n", shadecast, &after[1..]);
            }
            None => dependencies += &format!("{line}\n"),
        }
    }
    assert!(
        dependencies.contains(&format!("{shadecast:?}")),
        "the Quick start's Cargo.toml lines name no path"
    );

    let scratch = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("quick-start");
    let _ = std::fs::remove_dir_all(&scratch);
    std::fs::create_dir_all(scratch.join("src")).unwrap();
    // As `cargo new quick-start` writes it, and a workspace of its own.
    let package = "[package]\nname = \"quick-start\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n";
    std::fs::write(
        scratch.join("Cargo.toml"),
        format!("{package}{dependencies}\n[workspace]\n"),
    )
    .unwrap();
    std::fs::write(scratch.join("src/main.rs"), &main.text).unwrap();

    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = run(
        Command::new(cargo)
            .args(["run", "--quiet", "--offline"])
            .current_dir(&scratch)
            .env("CARGO_TARGET_DIR", scratch.join("target")),
        "the Quick start's `cargo run`",
    );
    assert_eq!(String::from_utf8_lossy(&output.stdout), printed.text);
}

#[test]
#[ignore = "builds the repository afresh; CTest's readme_commands runs it"]
fn commands() {
    let blocks = readme_blocks();
    let fresh = fresh_copy();
    // Without rustfmt the expansion tool prints token text instead of the Rust the README shows.
    let rustfmt = Command::new("rustfmt").arg("--version").output();
    let formats = rustfmt.is_ok_and(|output| output.status.success());
    let mut checked = 0;
    for (index, block) in blocks.iter().enumerate() {
        if block.info != "sh run" {
            continue;
        }
        let what = format!("the README's command `{}`", block.text.trim());
        let output = run(
            Command::new("bash")
                .args(["-euo", "pipefail", "-c", &block.text])
                .current_dir(&fresh),
            &what,
        );
        let printed = String::from_utf8_lossy(&output.stdout);
        let shown = blocks[index + 1..]
            .iter()
            .take_while(|b| b.section == block.section && !b.info.starts_with("sh"));
        for expected in shown {
            if expected.info == "rust" && !formats {
                eprintln!("no rustfmt on PATH: not comparing a `rust` block of {what}");
            } else if expected.info == "text figures" {
                assert_eq!(
                    masked(&printed),
                    masked(&expected.text),
                    "{what} printed a table of another shape than the README shows"
                );
            } else {
                assert!(
                    printed.contains(&expected.text),
                    "{what} did not print what the README shows:\n--- shown\n{}\n--- printed\n{printed}",
                    expected.text
                );
            }
        }
        checked += 1;
    }
    assert!(checked > 0, "the README has no `sh run` block");
}

/// A copy of the files git tracks or would track, as a fresh clone of the working tree.
fn fresh_copy() -> PathBuf {
    let repository = repository();
    let output = run(
        Command::new("git")
            .args([
                "ls-files",
                "-z",
                "--cached",
                "--others",
                "--exclude-standard",
            ])
            .current_dir(&repository),
        "git ls-files",
    );
    let fresh = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("fresh-copy");
    let _ = std::fs::remove_dir_all(&fresh);
    for file in output.stdout.split(|&b| b == 0).filter(|f| !f.is_empty()) {
        let file = Path::new(std::str::from_utf8(file).expect("file names are UTF-8"));
        let source = repository.join(file);
        // A tracked file deleted in the working tree is no longer part of it.
        if !source.is_file() {
            continue;
        }
        let target = fresh.join(file);
        std::fs::create_dir_all(target.parent().unwrap()).unwrap();
        std::fs::copy(&source, &target)
            .unwrap_or_else(|e| panic!("copying {}: {e}", source.display()));
    }
    fresh
}

/// The lines of `text` with every number written `#` and runs of blanks as one blank.
fn masked(text: &str) -> Vec<String> {
    text.lines()
        .map(|line| {
            let mut out = String::new();
            let mut chars = line.chars().peekable();
            while let Some(c) = chars.next() {
                if c.is_ascii_digit() {
                    while chars.next_if(|c| c.is_ascii_digit() || *c == '.').is_some() {}
                    out.push('#');
                } else if c == ' ' {
                    while chars.next_if_eq(&' ').is_some() {}
                    out.push(' ');
                } else {
                    out.push(c);
                }
            }
            out
        })
        .collect()
}
