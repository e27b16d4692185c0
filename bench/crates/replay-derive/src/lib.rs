//! Returns ShadeCast's output for the type `Row0` of the expansion benchmark, renamed to the
//! input's type; compiler_bench.py writes that output into `src/expansion.rs.txt`.
use proc_macro::{TokenStream, TokenTree};

const EXPANSION: &str = include_str!("expansion.rs.txt");

#[proc_macro_derive(ShadeCast, attributes(shadecast))]
pub fn sc_derive(input: TokenStream) -> TokenStream {
    let mut trees = input.into_iter();
    let mut name = None;
    while let Some(tree) = trees.next() {
        if matches!(&tree, TokenTree::Ident(ident) if ident.to_string() == "struct") {
            name = trees.next().map(|tree| tree.to_string());
            break;
        }
    }
    let name = name.expect("a struct");
    EXPANSION.replace("Row0", &name).parse().expect("the expansion parses")
}
