// A type-level `may_borrow(...)` whose list is not a comma-separated list of names is refused
// at the `#` of its attribute, whatever else the type holds.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
#[shadecast(may_borrow(A B))]
pub struct Spaced<A, B>(pub A, pub B);
//~ ERROR 6:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters, like so: `#[shadecast(may_borrow(A, B, C, D)]`

// The refusal does not depend on where the attribute stands among the others.
#[derive(ShadeCast)]
#[doc = "documented"]
    #[shadecast(may_borrow(T: Clone))]
pub struct Bound<T>(pub T);
//~ ERROR 13:5 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast[may_borrow{'a}]]
pub enum Lifetime<'a> {
    A(&'a str),
}
//~ ERROR 18:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast(may_borrow(a::B))]
pub struct Path<B>(pub B);
//~ ERROR 25:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast(may_borrow(, A))]
pub struct LeadingComma<A>(pub A);
//~ ERROR 30:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast(may_borrow(A,, B))]
pub struct DoubleComma<A, B>(pub A, pub B);
//~ ERROR 35:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast(may_borrow(Self))]
pub struct Keyword<A>(pub A);
//~ ERROR 40:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

#[derive(ShadeCast)]
#[shadecast(may_borrow(_))]
pub struct Underscore<A>(pub A);
//~ ERROR 45:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list

// Checked before the number of lifetimes: the list's message, not the lifetimes'.
#[derive(ShadeCast)]
#[shadecast(may_borrow(A B))]
pub struct TwoLifetimes<'a, 'b, A, B>(pub &'a A, pub &'b B);
//~ ERROR 51:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list
