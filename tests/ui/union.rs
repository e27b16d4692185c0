// A union makes the derive abort, before its attributes or lifetimes are looked at; the
// compiler reports the abort at the derive.
use shadecast::ShadeCast;

#[derive(Clone, Copy, ShadeCast)]
pub union Number {
    pub int: u32,
    pub float: f32,
}
//~ ERROR 5:23 proc-macro derive panicked
//~| failed to create the variant structure: Error("unexpected unsupported untagged union")

#[derive(ShadeCast)]
#[shadecast(may_borrow(A B))]
pub union Refs<'a, 'b, A, B> {
    pub a: &'a A,
    pub b: &'b B,
}
//~ ERROR 13:10 proc-macro derive panicked
//~| failed to create the variant structure: Error("unexpected unsupported untagged union")
