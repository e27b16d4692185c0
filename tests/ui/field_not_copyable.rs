// In a type with a lifetime, a field whose type holds no lifetime and names no type parameter
// is copied out of the source; a type that is not `Copy` needs `#[shadecast(clone)]`, and the
// compiler says which type it is.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Named<'a> {
    pub id: &'a str,
    pub name: String,
}
//~ ERROR 6:10 cannot move out of a shared reference
//~| value has type `String`, which does not implement the `Copy` trait

#[derive(ShadeCast)]
pub enum Packet<'a> {
    Header(&'a [u8]),
    Body { len: u32, data: Vec<u8> },
}
//~ ERROR 14:10 cannot move out of a shared reference
//~| value has type `Vec<u8>`, which does not implement the `Copy` trait
