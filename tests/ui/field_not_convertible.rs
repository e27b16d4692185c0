// A field that holds a borrow is converted through its own type's `ShadeCast` impl; when there
// is none, the compiler names the type.
use shadecast::ShadeCast;
use std::collections::HashMap;

#[derive(ShadeCast)]
pub struct Index<'a> {
    pub words: HashMap<&'a str, u32>,
}
//~ ERROR 8:16 the trait bound `HashMap<&'sc str, u32>: ShadeCast<'sc, HashMap<&'sc_inner str, u32>>` is not satisfied
