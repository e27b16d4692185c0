//! Stands for a project's other derives on the syntax library; compiler_bench.py builds it
//! before the measured build of the marginal scenario.
use quote::quote;

#[proc_macro_derive(Other)]
pub fn other(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let input = syn::parse_macro_input!(input as syn::DeriveInput);
    let name = &input.ident;
    quote!(impl #name {}).into()
}
