//! Parses the input as a derive input and builds its variant structure, then returns nothing.
use proc_macro::TokenStream;

fn shade_cast_peer(structure: helper::Structure) -> TokenStream {
    // Keeps the parse and the structure from being optimised away.
    std::hint::black_box(&structure);
    TokenStream::new()
}

helper::decl_derive!([ShadeCast, attributes(shadecast)] => shade_cast_peer);
