// A type with two lifetime parameters is refused at the `<` that opens its parameters.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Pair<'a, 'b> {
    pub left: &'a str,
    pub right: &'b str,
}
//~ ERROR 5:16 derive(ShadeCast) cannot have multiple lifetime parameters

#[derive(ShadeCast)]
pub enum Either<
    'a,
    'b,
    T,
> {
    Left(&'a T),
    Right(&'b T),
}
//~ ERROR 12:16 derive(ShadeCast) cannot have multiple lifetime parameters
