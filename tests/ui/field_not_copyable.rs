// In a type with a lifetime, a field whose type holds no lifetime and names no type parameter
// is copied out of the source; a type that is not `Copy` needs `#[shadecast(clone)]`. The
// compiler reports each such field at its type, says which type it is, and names the fix.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Named<'a> {
    pub id: &'a str,
    pub name: String,
}
//~ ERROR 9:15 derive(ShadeCast) copies this field, but `String` is not `Copy`
//~| mark the field `#[shadecast(clone)]` to clone it instead

#[derive(ShadeCast)]
pub enum Packet<'a> {
    Header(&'a [u8]),
    Body { len: u32, data: Vec<u8> },
}
//~ ERROR 17:28 derive(ShadeCast) copies this field, but `Vec<u8>` is not `Copy`
//~| mark the field `#[shadecast(clone)]` to clone it instead

// Two such fields: one error at each.
#[derive(ShadeCast)]
pub struct Person<'a> {
    pub id: &'a str,
    pub first_name: String,
    #[shadecast(clone)]
    pub nickname: String,
    pub last_name: String,
}
//~ ERROR 26:21 derive(ShadeCast) copies this field, but `String` is not `Copy`
//~ ERROR 29:20 derive(ShadeCast) copies this field, but `String` is not `Copy`

// A shared `Rc` is not `Copy` either.
#[derive(ShadeCast)]
pub struct Shared<'a> {
    pub id: &'a str,
    pub name: std::rc::Rc<str>,
}
//~ ERROR 38:15 derive(ShadeCast) copies this field, but `Rc<str>` is not `Copy`

// A type without a lifetime is copied whole: one that is not `Copy` is told both ways out, at
// its name.
#[derive(ShadeCast)]
pub struct Label {
    pub text: String,
}
//~ ERROR 45:12 `Label` has no lifetime, so derive(ShadeCast) copies it whole, but it is not `Copy`
//~| derive `Clone` and `Copy` for it: `#[derive(Clone, Copy, ShadeCast)]`
