// Of two type-level `may_borrow(...)` attributes the malformed one is reported, also when it is
// the second; when both are malformed, the first.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
#[shadecast(may_borrow(A))]
#[shadecast(may_borrow(A B))]
pub struct SecondMalformed<A, B>(pub A, pub B);
//~ ERROR 7:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters

#[derive(ShadeCast)]
#[shadecast(may_borrow(A B))]
#[shadecast(may_borrow(A))]
pub struct FirstMalformed<A, B>(pub A, pub B);
//~ ERROR 12:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters

#[derive(ShadeCast)]
#[shadecast(may_borrow(A: Clone))]
#[shadecast(may_borrow(A B))]
pub struct BothMalformed<A, B>(pub A, pub B);
//~ ERROR 18:1 #[shadecast(may_borrow)] on the struct takes in a comma separated list of type parameters
