// A value of the type's `bound` or `crate` option that does not parse as what the option takes
// is refused at the value.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
#[shadecast(bound = "T Clone")]
pub struct Bounded<'a, T>(pub &'a T);
//~ ERROR 6:21 the `bound` option takes where-clause predicates, such as `bound = "T: Clone"`: expected `:`, found identifier `Clone`

#[derive(ShadeCast)]
#[shadecast(crate = "shadecast::<T>")]
pub struct Pathless<'a>(pub &'a str);
//~ ERROR 11:21 the `crate` option takes a path, such as `crate = "::shadecast"`

#[derive(ShadeCast)]
#[shadecast(bound = T)]
pub struct Unquoted<'a, T>(pub &'a T);
//~ ERROR 16:21 the `bound` option takes a string literal of where-clause predicates
