//! Compiles the derive's C++ core into a static library and links it into the proc-macro crate.
//!
//! Every layer of the core is one folder under `core/` whose `all.cpp` includes the layer's
//! sources. The layers' unity files are compiled as a few translation units (`UNITS`), in
//! parallel up to cargo's `NUM_JOBS`, and archived.
//!
//! Needs a C++20 compiler that takes GCC-style flags (GCC 10 or later, Clang 12 or later):
//! - `CXX` names it (a program, optionally followed by arguments), else `c++`;
//! - `CXXFLAGS` adds flags after ours; `AR` names the archiver, else `ar`;
//! - `CXXSTDLIB` names the C++ runtime library to link (empty: none). Without it the runtime is
//!   `c++` (libc++) on Apple, FreeBSD and OpenBSD targets and when the flags ask for
//!   `-stdlib=libc++`, and `stdc++` (libstdc++) everywhere else.

use std::env;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Output, Stdio};

/// The optimisation level of the core: trades the user's cold build time against the speed of
/// every expansion. Chosen by measurement: `-Og` compiles the core as fast as `-O0` and expands
/// several times faster; `-O1` and up cost far more compile time than they save in expansion
/// for any realistic number of derives. Measure again when the core grows; change it here.
const OPT_LEVEL: &str = "-Og";

/// How the layers are grouped into translation units when cargo allows more than one job (with
/// one job, all layers form one unit). Every unit parses the standard headers and the core's
/// own headers again, so each one more costs CPU time; two units of about equal cost halve the
/// wall time of the core's build for nearly no extra CPU time. Chosen by measurement: the layers
/// that read Rust (tokens, syntax) against those that write it. A layer not listed joins the
/// last unit.
const UNITS: &[&[&str]] = &[
    &["tokens", "syntax"],
    &["quote", "structure", "derive", "bridge"],
];

const LIBRARY: &str = "shadecast_core";

const REQUIREMENT: &str = "shadecast-derive needs a C++20 compiler that takes GCC-style flags \
     (GCC 10 or later, or Clang 12 or later); set CXX to choose one";

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let core = manifest_dir.join("core");
    println!("cargo:rerun-if-changed=core");
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let target = env::var("TARGET").unwrap_or_default();
    if target.ends_with("-msvc") {
        fail(
            "shadecast-derive cannot build its C++ core for MSVC targets yet",
            "",
        );
    }

    let (program, mut base_args) = compiler();
    let extra_flags = split_flags(&env::var("CXXFLAGS").unwrap_or_default());
    base_args.extend(["-std=c++20", "-fPIC", OPT_LEVEL].map(String::from));
    base_args.push(format!("-I{}", core.display()));
    base_args.extend(extra_flags.iter().cloned());

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    let units = write_units(&out_dir, &layers(&core), jobs);
    let mut objects = Vec::new();
    let mut running: Vec<(PathBuf, Child)> = Vec::new();
    let mut failures = Vec::new();
    for unit in &units {
        if running.len() == jobs {
            let (unit, child) = running.remove(0);
            finish(&unit, child, &mut failures);
        }
        let object = unit.with_extension("o");
        let child = Command::new(&program)
            .args(&base_args)
            .arg("-c")
            .arg(unit)
            .arg("-o")
            .arg(&object)
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .unwrap_or_else(|error| {
                fail(
                    &format!("{REQUIREMENT}: could not run `{program}`: {error}"),
                    "",
                )
            });
        running.push((unit.clone(), child));
        objects.push(object);
    }
    for (unit, child) in running {
        finish(&unit, child, &mut failures);
    }
    if let Some((unit, output)) = failures.first() {
        let log = format!(
            "{}{}",
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        );
        fail(
            &format!("{REQUIREMENT}: `{program}` failed on {}", unit.display()),
            &log,
        );
    }

    let archive = out_dir.join(format!("lib{LIBRARY}.a"));
    // `ar` adds to an existing archive; start afresh so that no object of a removed unit stays.
    let _ = std::fs::remove_file(&archive);
    let archiver = env::var("AR").unwrap_or_else(|_| String::from("ar"));
    let output = Command::new(&archiver)
        .arg("crs")
        .arg(&archive)
        .args(&objects)
        .output()
        .unwrap_or_else(|error| {
            fail(
                &format!("shadecast-derive could not run the archiver `{archiver}`: {error}"),
                "",
            )
        });
    if !output.status.success() {
        fail(
            &format!("the archiver `{archiver}` failed"),
            &String::from_utf8_lossy(&output.stderr),
        );
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    // ELF linkers leave undefined symbols of a shared library for load time, where the compiler
    // would report only that it cannot load the derive; make them a link error instead.
    if target.contains("-linux-") {
        println!("cargo:rustc-link-arg=-Wl,--no-undefined");
    }
    let runtime = cxx_runtime(&target, &extra_flags);
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib=dylib={runtime}");
    }
}

/// The compiler program and the arguments given with it in `CXX` (such as `ccache g++`).
fn compiler() -> (String, Vec<String>) {
    let cxx = env::var("CXX").unwrap_or_default();
    let mut words = split_flags(&cxx).into_iter();
    match words.next() {
        Some(program) => (program, words.collect()),
        None => (String::from("c++"), Vec::new()),
    }
}

fn split_flags(flags: &str) -> Vec<String> {
    flags.split_whitespace().map(String::from).collect()
}

/// The layers: the folders under `core` with an `all.cpp`, sorted by name.
fn layers(core: &Path) -> Vec<String> {
    let entries = std::fs::read_dir(core).unwrap_or_else(|error| {
        fail(
            &format!("cannot read the core's folder {}: {error}", core.display()),
            "",
        )
    });
    let mut layers = Vec::new();
    for entry in entries.flatten() {
        if entry.path().join("all.cpp").is_file() {
            layers.push(entry.file_name().to_string_lossy().into_owned());
        }
    }
    layers.sort();
    if layers.is_empty() {
        fail(
            &format!("no core/<layer>/all.cpp found under {}", core.display()),
            "",
        );
    }
    layers
}

/// Writes the translation units into `out_dir`, each including its layers' `all.cpp` (found
/// through `-I core`), and returns their paths: one unit with every layer for one job, else the
/// groups of `UNITS`, leaving out the empty ones.
fn write_units(out_dir: &Path, layers: &[String], jobs: usize) -> Vec<PathBuf> {
    let mut groups: Vec<Vec<&str>> = if jobs == 1 {
        vec![Vec::new()]
    } else {
        vec![Vec::new(); UNITS.len()]
    };
    for layer in layers {
        let group = UNITS
            .iter()
            .position(|unit| unit.contains(&layer.as_str()))
            .unwrap_or(UNITS.len() - 1)
            .min(groups.len() - 1);
        groups[group].push(layer);
    }
    let mut units = Vec::new();
    for (index, group) in groups.iter().filter(|group| !group.is_empty()).enumerate() {
        let mut text = String::from("// Generated by shadecast-derive's build script.\n");
        for layer in group {
            text.push_str(&format!("#include \"{layer}/all.cpp\"\n"));
        }
        let unit = out_dir.join(format!("core_unit_{index}.cpp"));
        // Left alone when unchanged, so that its time stamp does not change either.
        if std::fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            std::fs::write(&unit, text).unwrap_or_else(|error| {
                fail(&format!("cannot write {}: {error}", unit.display()), "")
            });
        }
        units.push(unit);
    }
    units
}

fn finish(unit: &Path, child: Child, failures: &mut Vec<(PathBuf, Output)>) {
    match child.wait_with_output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => failures.push((unit.to_path_buf(), output)),
        Err(error) => fail(
            &format!(
                "waiting for the C++ compiler on {} failed: {error}",
                unit.display()
            ),
            "",
        ),
    }
}

/// The C++ runtime library to link; empty for none.
fn cxx_runtime(target: &str, flags: &[String]) -> String {
    if let Some(runtime) = env::var_os("CXXSTDLIB").map(OsString::into_string) {
        return runtime.unwrap_or_else(|_| fail("CXXSTDLIB is not valid UTF-8", ""));
    }
    let (_, cxx_args) = compiler();
    let libcxx_asked = cxx_args
        .iter()
        .chain(flags)
        .any(|flag| flag == "-stdlib=libc++");
    let libcxx_default = ["apple", "freebsd", "openbsd"]
        .iter()
        .any(|os| target.contains(os));
    String::from(if libcxx_asked || libcxx_default {
        "c++"
    } else {
        "stdc++"
    })
}

/// Stops the build with `message` (and the tool's output `log`), which cargo shows the user.
fn fail(message: &str, log: &str) -> ! {
    eprintln!("error: {message}");
    if !log.is_empty() {
        eprintln!("{log}");
    }
    std::process::exit(1);
}
