// A name of the user's that equals one the impl introduces is refused at that name: the
// parameter that stands for a borrowing one in the source type, or a binder lifetime that the
// impl would print beside its own `'sc` and `'sc_inner`.
use shadecast::ShadeCast;

#[derive(ShadeCast)]
pub struct Holder<#[shadecast(may_borrow)] T, SCParamCT>(pub T, pub SCParamCT);
//~ ERROR 7:47 `SCParamCT` is the name derive(ShadeCast) gives the parameter that stands for `T` in the source type, since `T` borrows

#[derive(ShadeCast)]
pub struct Callbacks<'a, T> {
    pub name: &'a str,
    pub each: Vec<for<'sc> fn(&'sc T)>,
}
//~ ERROR 13:23 `'sc` is a lifetime of the impl that derive(ShadeCast) writes, and a binder of this name would shadow it there

#[derive(ShadeCast)]
pub struct Filter<'a, F: for<'sc_inner> Fn(&'sc_inner str) -> bool> {
    pub name: &'a str,
    pub accept: F,
}
//~ ERROR 18:30 `'sc_inner` is a lifetime of the impl that derive(ShadeCast) writes

// A type of the user's named like a replacement parameter: the impl's parameter would hide it.
#[derive(ShadeCast)]
pub struct SCParamCU<#[shadecast(may_borrow)] U>(pub U);
//~ ERROR 26:12 `SCParamCU` is the name derive(ShadeCast) gives the parameter that stands for `U` in the source type, since `U` borrows, and in the impl it would hide this type: rename the type

pub struct SCParamCV;

#[derive(ShadeCast)]
pub struct Pair<#[shadecast(may_borrow)] V> {
    pub value: V,
    pub marker: Option<SCParamCV>,
}
//~ ERROR 34:24 write it by a path (`self::SCParamCV`), or rename it
