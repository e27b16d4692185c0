//! The crate builds without `std`: with `default-features = false` it needs only `core`, with
//! `alloc` only `core` and `alloc`.
//!
//! No target without `std` need be installed for this: a scratch crate that is `#![no_std]`
//! itself and defines its own panic handler depends on `shadecast`. Should `std` be anywhere
//! in its dependencies, the compiler refuses the second panic handler (E0152), so the check
//! holds on the host target. The scratch crate converts a few values, so that the impls of
//! each feature are compiled too.

use std::path::{Path, PathBuf};
use std::process::Command;

/// The scratch crate's source: the impls of `core` always, those of `alloc` with its feature.
const SCRATCH_LIB: &str = r#"#![no_std]
#[cfg(feature = "alloc")]
extern crate alloc;

use shadecast::ShadeCast;

pub fn copies<'sc>(
    pair: &'sc (u32, &'static str),
    items: &'sc [Option<char>; 2],
) -> (u32, &'sc str, [Option<char>; 2]) {
    let (number, text): (u32, &str) = ShadeCast::shade_cast(pair);
    (number, text, ShadeCast::shade_cast(items))
}

#[cfg(feature = "alloc")]
pub fn views<'sc>(
    names: &'sc alloc::vec::Vec<alloc::string::String>,
    index: &'sc alloc::collections::BTreeMap<alloc::string::String, u32>,
) -> (alloc::vec::Vec<&'sc str>, alloc::collections::BTreeMap<&'sc str, u32>) {
    (ShadeCast::shade_cast(names), ShadeCast::shade_cast(index))
}

#[panic_handler]
fn panic(_: &core::panic::PanicInfo) -> ! {
    loop {}
}
"#;

#[test]
fn builds_with_core_alone_and_with_alloc() {
    let shadecast = Path::new(env!("CARGO_MANIFEST_DIR"));
    let scratch = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("no-std");
    std::fs::create_dir_all(scratch.join("src")).expect("the scratch directory can be made");
    let manifest = format!(
        r#"[package]
name = "shadecast-no-std"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
shadecast = {{ path = {shadecast:?}, default-features = false }}

[features]
alloc = ["shadecast/alloc"]

[workspace]
"#,
        shadecast = shadecast.display().to_string(),
    );
    std::fs::write(scratch.join("Cargo.toml"), manifest).expect("the manifest can be written");
    std::fs::write(scratch.join("src/lib.rs"), SCRATCH_LIB).expect("the source can be written");

    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    for features in [&[][..], &["--features", "alloc"]] {
        let output = Command::new(&cargo)
            .args(["check", "--quiet", "--offline"])
            .args(features)
            .current_dir(&scratch)
            .env("CARGO_TARGET_DIR", scratch.join("target"))
            .env_remove("RUSTFLAGS")
            .env_remove("CARGO_ENCODED_RUSTFLAGS")
            .env_remove("CARGO_BUILD_RUSTFLAGS")
            .output()
            .expect("cargo runs");
        assert!(
            output.status.success(),
            "the no_std crate does not build with {features:?}:\n{}",
            String::from_utf8_lossy(&output.stderr)
        );
    }
}
