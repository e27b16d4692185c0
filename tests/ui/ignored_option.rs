// An option the derive does not know, or one that shares its attribute with others, has no
// effect: the build goes on, with a warning at it that names the options and the nearest one.
use shadecast::ShadeCast;

#[derive(Clone, ShadeCast)]
pub struct Label<'a> {
    pub text: &'a str,
    #[shadecast(clonne)]
    pub id: u32,
    #[shadecast(clone, skip)]
    pub note: &'a str,
}
//~ WARNING 8:17 `clonne` is not an option of derive(ShadeCast) and is ignored; the options are `clone`, `may_borrow`, `bound`, `crate` and `merge_lifetimes` (did you mean `clone`?)
//~ WARNING 10:17 `clone` counts only alone in its attribute and is ignored here
//~ WARNING 10:24 `skip` is not an option of derive(ShadeCast) and is ignored

// An option where it means nothing: `may_borrow` on a field, `clone` on a type with a lifetime.
#[derive(ShadeCast)]
#[shadecast(clone)]
pub struct Note<'a> {
    #[shadecast(may_borrow)]
    pub text: &'a str,
}
//~ WARNING 19:13 `clone` on a type with a lifetime or a borrowing parameter has no effect
//~ WARNING 21:17 `may_borrow` has no effect on a field: it is an option of a type parameter and the type
