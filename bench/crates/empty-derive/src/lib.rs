//! Takes the input and returns nothing: what any derive costs before it does any work.
use proc_macro::TokenStream;

#[proc_macro_derive(ShadeCast, attributes(shadecast))]
pub fn sc_derive(input: TokenStream) -> TokenStream {
    drop(input);
    TokenStream::new()
}
