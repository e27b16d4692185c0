//! Compiles the derive's C++ core into a static library and links it into the proc-macro crate.
//!
//! The core's translation units ship in this crate, under `core/units/`: one folder per number
//! of units compiled at once, each unit including the `all.cpp` of some layers or some of a
//! layer's sources, every source in one unit of each folder. The script compiles the units of the largest folder whose number
//! cargo's `NUM_JOBS` allows, all at once, and archives them. Each unit is compiled by its path
//! in this crate, from this crate's folder, with flags that name no path of the target
//! directory except the object's: the same source gives the same command in every target
//! directory, so that compiler caches hit across them.
//!
//! The compiler, its flags, the archiver and the C++ runtime come from the environment as Rust's
//! C/C++ build helper reads it (`host_var`); the crate documentation lists every variable.
//!
//! This script only runs processes, and every user's clean build compiles it first: it keeps
//! to plain loops over a few strings, so that it instantiates little of the standard library's
//! generic code.

use std::env;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

/// The optimisation level of the core in a profile that builds the derive unoptimised, as every
/// profile does by default: trades the user's cold build time against the speed of every
/// expansion. Chosen by measurement: `-Og` compiles the core as fast as `-O0` and expands
/// several times faster; `-O1` and up cost far more compile time than they save in expansion
/// for any realistic number of derives. Measure again when the core grows; change it here.
const OPT_LEVEL: &str = "-Og";

/// The optimisation level of the core when the profile optimises the derive (cargo's
/// `OPT_LEVEL` is not 0, as with `[profile.dev.build-override] opt-level = 3`): that profile has
/// chosen expansion speed over build time, and the core follows it. `-O1` at every such level:
/// against `-Og` (GCC 12) it expands with a fifth fewer instructions for 1.6 times the compile
/// instructions, where `-O2` saves a further 4% for 2.6 times them.
const OPTIMISED_LEVEL: &str = "-O1";

/// The level to compile the core at, by cargo's `OPT_LEVEL` for this crate.
fn opt_level() -> &'static str {
    match env::var("OPT_LEVEL") {
        Ok(level) if level != "0" => OPTIMISED_LEVEL,
        _ => OPT_LEVEL,
    }
}

/// The folder of the unit sets, relative to this crate's folder.
///
/// A set of more units costs more CPU time (every unit reads the standard headers and the core's
/// headers again, and makes its own copies of the inline code they share) and less wall time
/// when its units run at once. Each set groups the layers so that its largest unit costs little
/// more than an even share, with the least total cost, by the instructions the compiler spends
/// (tests/build/unit_costs.py measures them): GCC 12 at `-Og` spends 13.2 billion on the one
/// unit; 7.8 and 7.8 on the two, which split the tokens layer, the parser and the derive's tables
/// and messages from the rest of the derive; 6.0, 5.9 and 6.1 on the three, which split the
/// derive layer three ways (its model, plans and impls; its messages and where clause with the
/// syntax layer and the bridge; its renaming with the tokens layer: with the derive whole in one
/// unit, the three were 8.5, 5.7 and 5.4). No unit reads `<algorithm>`, which alone costs a unit
/// 0.26 billion, and none holds the expression, pattern and statement grammar or the rebuilding
/// fold, which the derive does without. More units would cost more CPU time again for less wall
/// time saved each.
const UNITS: &str = "core/units";

const LIBRARY: &str = "shadecast_core";

/// The flag that makes Clang compile against libc++, whose runtime is then linked.
const LIBCXX_FLAG: &str = "-stdlib=libc++";

const REQUIREMENT: &str = "shadecast-derive needs a C++20 compiler that takes GCC-style flags \
     (GCC 10 or later, or Clang 12 or later); set CXX to choose one";

/// Compiler wrappers that `CXX` may name before the compiler, as in `ccache g++`.
const CXX_WRAPPERS: [&str; 6] = [
    "ccache",
    "sccache",
    "distcc",
    "icecc",
    "cachepot",
    "buildcache",
];

/// Wrappers that `RUSTC_WRAPPER` may name which cache C++ compilations too; they wrap the C++
/// compiler when `CXX` names no wrapper of its own.
const RUSTC_WRAPPERS_FOR_CXX: [&str; 3] = ["sccache", "cachepot", "buildcache"];

fn main() {
    let crate_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    println!("cargo:rerun-if-changed=core");
    // A proc macro runs inside the compiler, so cargo builds it, and runs this script, for the
    // machine the compiler runs on: TARGET is the host, also when the user's crate is
    // cross-compiled.
    let target = env::var("TARGET").expect("TARGET");
    if target.ends_with("-msvc") {
        fail(&msvc_refusal(&target));
    }
    let windows = has_part(&target, "windows");

    let mut command = compiler_command(&target, windows);
    let flags = words(&host_var("CXXFLAGS", &target).unwrap_or_default());
    let libcxx_asked =
        command.contains(&String::from(LIBCXX_FLAG)) || flags.contains(&String::from(LIBCXX_FLAG));
    command.push(String::from("-std=c++20"));
    // Windows objects need no position-independent code to go into a DLL, and Clang refuses
    // the flag for some Windows targets; Rust's C/C++ build helper leaves it out there too.
    if !windows {
        command.push(String::from("-fPIC"));
    }
    command.push(String::from(opt_level()));
    command.push(String::from("-Icore"));
    command.extend(flags);
    let program = command.remove(0);

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(1);
    let units = units(&crate_dir, jobs);
    let mut compilers: Vec<(&Path, Child)> = Vec::new();
    let mut objects = Vec::new();
    for unit in &units {
        let object = out_dir
            .join(unit.file_stem().expect("unit name"))
            .with_extension("o");
        let compiler = Command::new(&program)
            .args(&command)
            .arg("-c")
            .arg(unit)
            .arg("-o")
            .arg(&object)
            .current_dir(&crate_dir)
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn();
        match compiler {
            Ok(compiler) => compilers.push((unit, compiler)),
            Err(error) => fail(&format!(
                "{REQUIREMENT}: could not run `{program}`: {error}"
            )),
        }
        objects.push(object);
    }
    // The messages of each unit that fails, one unit after the other, then what failed.
    let mut failed = None;
    for (unit, compiler) in compilers {
        match compiler.wait_with_output() {
            Ok(output) if output.status.success() => {}
            Ok(output) => {
                show(&output.stdout);
                show(&output.stderr);
                failed = failed.or(Some(unit));
            }
            Err(error) => fail(&format!("waiting for `{program}` failed: {error}")),
        }
    }
    if let Some(unit) = failed {
        fail(&format!(
            "{REQUIREMENT}: `{program}` failed on {} in {}",
            unit.display(),
            crate_dir.display()
        ));
    }

    let archive = out_dir.join(format!("lib{LIBRARY}.a"));
    // `ar` adds to an existing archive; start afresh so that no object of another unit stays.
    let _ = std::fs::remove_file(&archive);
    let mut archiver = words(&host_var("AR", &target).unwrap_or_default());
    if archiver.is_empty() {
        archiver.push(String::from("ar"));
    }
    let archived = Command::new(&archiver[0])
        .args(&archiver[1..])
        .arg("crs")
        .arg(&archive)
        .args(&objects)
        .stdin(Stdio::null())
        .output();
    match archived {
        Ok(output) if output.status.success() => {}
        Ok(output) => {
            show(&output.stderr);
            fail(&format!("the archiver `{}` failed", archiver[0]));
        }
        Err(error) => fail(&format!(
            "shadecast-derive could not run the archiver `{}`: {error}",
            archiver[0]
        )),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    // ELF linkers leave undefined symbols of a shared library for load time, where the compiler
    // would report only that it cannot load the derive; make them a link error instead.
    if has_part(&target, "linux") {
        println!("cargo:rustc-link-arg=-Wl,--no-undefined");
    }
    let runtime = match host_var("CXXSTDLIB", &target) {
        Some(runtime) => runtime,
        None if libcxx_asked || uses_libcxx(&target) => String::from("c++"),
        None => String::from("stdc++"),
    };
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib=dylib={runtime}");
    }
}

/// The value of the variable `var` for the host, looked up as Rust's C/C++ build helper does:
/// the first one set of `<var>_<target>`, `<var>_<target with underscores>`, `HOST_<var>` and
/// `<var>`, where the target is the host (see `main`). Cargo runs the script again when any of
/// them changes.
fn host_var(var: &str, target: &str) -> Option<String> {
    let names = [
        format!("{var}_{target}"),
        format!("{var}_{}", underscored(target)),
        format!("HOST_{var}"),
        String::from(var),
    ];
    for name in &names {
        println!("cargo:rerun-if-env-changed={name}");
    }
    for name in &names {
        if let Some(value) = env::var_os(name) {
            match value.into_string() {
                Ok(value) => return Some(value),
                Err(_) => fail(&format!("{name} is not valid UTF-8")),
            }
        }
    }
    None
}

/// The compiler and the arguments that come with it: the words of `CXX` (such as `ccache g++`),
/// else `c++` (`g++` on Windows, where MinGW-w64 always has it); behind the compiler cache that
/// `RUSTC_WRAPPER` names when it caches C++ too and `CXX` names no wrapper.
fn compiler_command(target: &str, windows: bool) -> Vec<String> {
    let mut command = words(&host_var("CXX", target).unwrap_or_default());
    if command.is_empty() {
        command.push(String::from(if windows { "g++" } else { "c++" }));
    }
    if !CXX_WRAPPERS.contains(&program_name(&command[0])) {
        if let Some(wrapper) = env::var_os("RUSTC_WRAPPER").and_then(|w| w.into_string().ok()) {
            if RUSTC_WRAPPERS_FOR_CXX.contains(&program_name(&wrapper)) {
                command.insert(0, wrapper);
            }
        }
    }
    command
}

/// A program's name without its folder and extension: `sccache` for `/usr/bin/sccache.exe`.
fn program_name(program: &str) -> &str {
    let path = Path::new(program);
    path.file_stem()
        .and_then(|stem| stem.to_str())
        .unwrap_or(program)
}

fn words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    for word in text.split_ascii_whitespace() {
        words.push(String::from(word));
    }
    words
}

/// Whether `part` is one of the parts of the target triple that dashes separate.
fn has_part(target: &str, part: &str) -> bool {
    for each in target.split('-') {
        if each == part {
            return true;
        }
    }
    false
}

fn underscored(target: &str) -> String {
    let mut text = String::with_capacity(target.len());
    for c in target.chars() {
        text.push(if c == '-' { '_' } else { c });
    }
    text
}

/// Whether the platform's C++ runtime is libc++ rather than libstdc++.
fn uses_libcxx(target: &str) -> bool {
    has_part(target, "apple") || has_part(target, "freebsd") || has_part(target, "openbsd")
}

/// The units to compile, relative to `crate_dir`: those of the set of the most units that `jobs`
/// compilers can build at once, sorted by name. A set is a folder of `UNITS` named by its number
/// of units.
fn units(crate_dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let mut size = jobs.max(1);
    while size > 1 && !crate_dir.join(UNITS).join(size.to_string()).is_dir() {
        size -= 1;
    }
    let set = Path::new(UNITS).join(size.to_string());
    let entries = match std::fs::read_dir(crate_dir.join(&set)) {
        Ok(entries) => entries,
        Err(error) => fail(&format!("cannot read {}: {error}", set.display())),
    };
    let mut units: Vec<PathBuf> = Vec::new();
    for entry in entries {
        let Ok(entry) = entry else { continue };
        let unit = set.join(entry.file_name());
        if unit.extension().is_some_and(|extension| extension == "cpp") {
            // Sorted as they come (a set has a few units), for the same archive on every run.
            let at = units
                .iter()
                .position(|other| unit < *other)
                .unwrap_or(units.len());
            units.insert(at, unit);
        }
    }
    if units.len() != size {
        fail(&format!("{} should hold {size} units", set.display()));
    }
    units
}

/// The refusal of an MSVC host, with what works instead.
fn msvc_refusal(target: &str) -> String {
    let arch = target.split('-').next().unwrap_or(target);
    // Rust's GNU toolchain for ARM64 Windows is the LLVM-based one.
    let gnu = if arch == "aarch64" { "gnullvm" } else { "gnu" };
    let gnu_host = format!("{arch}-pc-windows-{gnu}");
    format!(
        "shadecast-derive cannot build its C++ core with MSVC yet: the compiler runs the derive \
         on its host, `{target}`.\n\
         What works instead is a GNU-toolchain host, with MinGW-w64's g++ on PATH (or CXX naming \
         another GCC- or Clang-style compiler, such as `clang++`):\n\
         \x20   rustup toolchain install stable-{gnu_host}\n\
         \x20   cargo +stable-{gnu_host} build\n\
         Your crate can still be built for MSVC from there: `rustup target add {target}`, then \
         build with `--target {target}`."
    )
}

/// Passes a tool's output on to cargo, which shows it when the build fails.
fn show(output: &[u8]) {
    let _ = std::io::stderr().write_all(output);
}

/// Stops the build with `message`, which cargo shows the user.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}
