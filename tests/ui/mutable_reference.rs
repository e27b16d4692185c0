// A view is made from a shared reference to its source: it can never hold a unique one. The
// derive says so at the field.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Cursor<'a> {
    pub name: &'a str,
    pub buffer: &'a mut Vec<u8>,
}
//~ ERROR 8:17 derive(ShadeCast) cannot convert a `&mut` field: a view is made from a shared reference
