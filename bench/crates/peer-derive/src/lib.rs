//! The peer of the comparison, written for the benchmark only: ShadeCast's derive written the
//! usual way, on the Rust syntax library (with its `full`, `fold` and `visit` features), its
//! quoting and token libraries and its derive-helper library, in the versions Debian packages.
//! It emits the same impl as ShadeCast (compiler_bench.py checks that token for token).
extern crate proc_macro;

mod expand;

#[proc_macro_derive(ShadeCast, attributes(shadecast))]
pub fn sc_derive(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    expand::derive(input.into()).into()
}
