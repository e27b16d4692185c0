//! End-to-end tests of `#[derive(ShadeCast)]`.
//!
//! The compiler expands the derive on the types of this crate and builds the result with every
//! warning denied; the tests convert values through `ShadeCast::shade_cast` and check both the
//! values and where the borrowed parts of the results point. The compile-fail cases, which must
//! not build, live in `tests/ui/` and are run by `tests/compile_fail.rs`.
#![deny(warnings)]

pub mod borrowing;
pub mod config;
pub mod conversions;
pub mod cursors;
pub mod copy_impl;
pub mod http;
pub mod json;
pub mod macro_input;
pub mod merged_lifetimes;
pub mod params;
pub mod renamed_dependency;
pub mod second_round;
pub mod static_and_deprecated;
pub mod syntax_trees;
pub mod wire_frames;
pub mod written_forms;
