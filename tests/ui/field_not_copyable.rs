// In a type with a lifetime, a field whose type holds no lifetime and names no type parameter
// is copied out of the source; a type that is not `Copy` needs `#[shadecast(clone)]`. The
// compiler reports each such field at its type, and says which type it is.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Named<'a> {
    pub id: &'a str,
    pub name: String,
}
//~ ERROR 9:15 cannot move out of a shared reference
//~| value has type `String`, which does not implement the `Copy` trait

#[derive(ShadeCast)]
pub enum Packet<'a> {
    Header(&'a [u8]),
    Body { len: u32, data: Vec<u8> },
}
//~ ERROR 17:28 cannot move out of a shared reference
//~| value has type `Vec<u8>`, which does not implement the `Copy` trait

// Two such fields: one error at each.
#[derive(ShadeCast)]
pub struct Person<'a> {
    pub id: &'a str,
    pub first_name: String,
    #[shadecast(clone)]
    pub nickname: String,
    pub last_name: String,
}
//~ ERROR 26:21 cannot move out of a shared reference
//~| value has type `String`, which does not implement the `Copy` trait
//~ ERROR 29:20 cannot move out of a shared reference
//~| value has type `String`, which does not implement the `Copy` trait
