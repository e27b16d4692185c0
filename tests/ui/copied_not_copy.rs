// The derive copies a field whose type holds no lifetime, and the whole value of a type without
// lifetime, through the hidden traits of `shadecast::__private`, so that a type that is not
// `Copy` is reported at that type with the way out, not with the compiler's "consider cloning"
// of the moved value. Written here as the derive writes the calls: the type in the qualified
// path carries the field's (or the type name's) span.
use std::rc::Rc;

pub fn copied_field(name: &String, shared: &Rc<str>) -> (String, Rc<str>) {
    (
        <String as shadecast::__private::Copied>::copied(name),
        <Rc<str> as shadecast::__private::Copied>::copied(shared),
    )
}
//~ ERROR 10:10 derive(ShadeCast) copies this field, but `String` is not `Copy`
//~| `String` is not `Copy`
//~| mark the field `#[shadecast(clone)]` to clone it instead
//~ ERROR 11:10 derive(ShadeCast) copies this field, but `Rc<str>` is not `Copy`
//~| mark the field `#[shadecast(clone)]` to clone it instead

pub struct Label {
    pub text: String,
}

impl<'sc> shadecast::ShadeCast<'sc, Label> for Label {
    fn shade_cast(this: &'sc Self) -> Self {
        <Self as shadecast::__private::CopiedWhole>::copied(this)
    }
}
//~ ERROR 26:10 `Label` has no lifetime, so derive(ShadeCast) copies it whole, but it is not `Copy`
//~| derive `Clone` and `Copy` for it: `#[derive(Clone, Copy, ShadeCast)]`
//~| derive `Clone` for it and mark the type (or a field) `#[shadecast(clone)]`
