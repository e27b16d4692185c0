// A field whose type converts only if a type inside it gives up a lifetime it keeps: the
// compiler's region error points at that field, as it would in a hand-written impl, not at the
// derive.
use shadecast::ShadeCast;
use std::borrow::Cow;

// Copied whole, so its parameter must be `'static`.
#[derive(Clone, Copy, ShadeCast)]
pub struct Pair<T>(pub T, pub T);

#[derive(ShadeCast)]
pub struct Names<'a> {
    pub id: u32,
    pub names: Pair<&'a str>,
}
//~ ERROR 14:16 lifetime may not live long enough
//~ ERROR 14:16 lifetime may not live long enough

#[derive(Clone, ShadeCast)]
pub struct Attr<'a> {
    pub key: &'a str,
}

// The `Cow` impl keeps the borrowed item type, whose lifetime would have to shorten.
#[derive(ShadeCast)]
pub struct Element<'a> {
    pub name: &'a str,
    pub attrs: Cow<'a, [Attr<'a>]>,
}
//~ ERROR 28:16 lifetime may not live long enough
