// A field that holds a borrow is converted through its own type's `ShadeCast` impl; when there
// is none, the message names the type that lacks it (inside the `Vec`, `Header`) and the notes
// say the three ways out.
use shadecast::ShadeCast;

/// Borrows from the request's text, but derives nothing.
pub struct Header<'a> {
    pub name: &'a str,
    pub value: &'a str,
}

#[derive(ShadeCast)]
pub struct Request<'a> {
    pub path: &'a str,
    pub headers: Vec<Header<'a>>,
}
//~ ERROR 15:18 no `ShadeCast` conversion from `Header<'sc_inner>` into `Header<'sc>`
//~| `Header<'sc>` cannot be made from a `&Header<'sc_inner>`
//~| if `Header<'sc>` is a type of this crate, derive it: `#[derive(ShadeCast)]`
//~| mark the field `#[shadecast(clone)]`
//~| wrap it in a newtype of your own that implements `ShadeCast`
//~| required for `Vec<Header<'sc>>` to implement `ShadeCast<'sc, Vec<Header<'sc_inner>>>`

// A lifetime-free generic type given a borrowing argument in a view: the trait's note names
// `may_borrow`, the way out.
#[derive(Clone, ShadeCast)]
pub struct Wrapper<T> {
    pub inner: T,
}

#[derive(ShadeCast)]
pub struct Holder<'a> {
    pub w: Wrapper<std::borrow::Cow<'a, str>>,
}
//~ ERROR 33:12 no `ShadeCast` conversion from `Wrapper<Cow<'sc_inner, str>>` into `Wrapper<Cow<'sc, str>>`
//~| mark that parameter `#[shadecast(may_borrow)]` where the type is declared
