//! `peer-dump FILE`: prints the peer's output for every struct, enum and union of FILE whose
//! derive attribute names ShadeCast, one line each, as the token library prints a stream; the
//! same derive as the proc macro, run outside the compiler. compiler_bench.py compares it with
//! ShadeCast's output token for token.
#[path = "../expand.rs"]
mod expand;

use quote::ToTokens;

fn main() {
    let path = std::env::args().nth(1).expect("usage: peer-dump FILE");
    let source = std::fs::read_to_string(&path).expect("a readable file");
    let file = syn::parse_file(&source).expect("a file that parses");
    for item in file.items {
        let mut input: syn::DeriveInput = match item {
            syn::Item::Struct(item) => item.into(),
            syn::Item::Enum(item) => item.into(),
            syn::Item::Union(item) => item.into(),
            _ => continue,
        };
        // The compiler hands a derive its item without the derive attributes already expanded.
        let derives_shade_cast = input.attrs.iter().any(|attr| {
            attr.path.is_ident("derive") && attr.tokens.to_string().contains("ShadeCast")
        });
        input.attrs.retain(|attr| !attr.path.is_ident("derive"));
        if derives_shade_cast {
            println!("{}", expand::derive(input.into_token_stream()));
        }
    }
}
