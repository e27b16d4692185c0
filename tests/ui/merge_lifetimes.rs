// The `merge_lifetimes` option: refused with a value or beside another option, at the option;
// without it, or written where it does not count, several lifetimes are refused as ever; a
// field whose bounds differ from another's only in lifetimes is refused at its type; a binder
// named like a lifetime the impl gives one of the type's is refused at that binder.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
#[shadecast(merge_lifetimes = 1)]
pub struct Valued<'a, 'b>(pub &'a str, pub &'b str);
//~ ERROR 8:13 the `merge_lifetimes` option takes no value: write `#[shadecast(merge_lifetimes)]`

#[derive(ShadeCast)]
#[shadecast(merge_lifetimes(a))]
pub struct Listed<'a, 'b>(pub &'a str, pub &'b str);
//~ ERROR 13:13 the `merge_lifetimes` option takes no value: write `#[shadecast(merge_lifetimes)]`

#[derive(ShadeCast)]
#[shadecast(merge_lifetimes, bound = "")]
pub struct Joined<'a, 'b>(pub &'a str, pub &'b str);
//~ ERROR 18:28 `merge_lifetimes` stands alone in its attribute

#[derive(ShadeCast)]
pub struct OnAField<'a, 'b>(#[shadecast(merge_lifetimes)] pub &'a str, pub &'b str);
//~ ERROR 23:20 derive(ShadeCast) cannot have multiple lifetime parameters

#[derive(ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Pair<'a, 'b, T> {
    pub left: &'a T,
    pub right: &'b T,
}
//~ ERROR 30:16 this field's type and that of `left` differ only in their lifetimes, and so would the bounds their conversions need, which the compiler cannot tell apart: state the impl's bounds with `#[shadecast(bound = "...")]`

#[derive(ShadeCast)]
#[shadecast(merge_lifetimes)]
pub struct Filter<'src, 'arena, F: for<'sc_inner_src> Fn(&'sc_inner_src str) -> bool> {
    pub text: &'src str,
    pub names: &'arena [&'arena str],
    pub accept: F,
}
//~ ERROR 36:40 `'sc_inner_src` is a lifetime of the impl that derive(ShadeCast) writes
