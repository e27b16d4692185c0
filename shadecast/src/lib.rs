//! Borrowing views of owned data.
//!
//! [`ShadeCast`] turns a reference to a source value into a value of another type that borrows
//! from the source wherever it can: a `&'sc str` from a `String`, a `Cow::Borrowed` from a
//! `Cow` that owns its data, a struct with a lifetime from the same struct with any longer one.
//! `#[derive(ShadeCast)]` (feature `derive`, on by default) writes the impl for a struct or enum,
//! converting field by field; `use shadecast::ShadeCast;` brings both the trait and the derive.
//!
//! ```
//! # #[cfg(all(feature = "derive", feature = "alloc"))] {
//! use std::borrow::Cow;
//! use shadecast::ShadeCast;
//!
//! #[derive(ShadeCast)]
//! struct Entry<'a> {
//!     name: Cow<'a, str>,
//!     tags: Vec<&'a str>,
//!     size: u64,
//! }
//!
//! let owned = Entry { name: Cow::Owned(String::from("log")), tags: vec!["new"], size: 3 };
//! // A view of `owned` for as long as it is borrowed: `name` points into `owned.name`.
//! let view: Entry<'_> = ShadeCast::shade_cast(&owned);
//! assert!(matches!(view.name, Cow::Borrowed("log")));
//! assert_eq!((view.tags, view.size), (vec!["new"], 3));
//! # }
//! ```
//!
//! The typical use: records are loaded once into owned values (`Entry<'static>`, every `Cow`
//! owned) and handed out as views (`Entry<'_>`) that copy the numbers and point at the text,
//! where `clone` would copy every string.
//!
//! # Deriving
//!
//! The derive writes one impl per type (see [its documentation](derive@ShadeCast) for the
//! details and the messages it gives):
//!
//! - a type with one lifetime parameter converts from itself with any lifetime, each field
//!   through its own type's impl of [`ShadeCast`], by copy when the field holds no borrow, or by
//!   `clone` when it is marked `#[shadecast(clone)]`;
//! - a type without lifetime converts from itself by copy (by `clone` when a field is marked
//!   `clone`), unless type parameters are marked `#[shadecast(may_borrow)]`, which makes it
//!   convert from the same type with other arguments for those parameters;
//! - a type with two or more lifetime parameters converts as one with a single lifetime when it
//!   is marked `#[shadecast(merge_lifetimes)]`, its view borrowing everything for one lifetime,
//!   and is refused without it; a union is refused.
//!
//! # What converts
//!
//! | source `C` | result `Self` | how |
//! |---|---|---|
//! | the integers, `f32`, `f64`, `bool`, `char`, `()`, `RangeFull` | the same type | copied |
//! | `&'a T` | `&'b T` for any `'b` that `'a` outlives: `&'sc T`, or `&'static T` from `&'static T` | copied |
//! | `String` | `&'sc str` | borrowed |
//! | `Vec<T>` | `&'sc [T]` | borrowed |
//! | `Box<T>`, `Rc<T>`, `Arc<T>` | `&'sc T` | borrowed (also for `str`, slices and other unsized `T`) |
//! | `Cow<'a, B>` | `&'sc B` | borrowed, whether the source owns its data or borrows it |
//! | `Cow<'a, B>` | `Cow<'sc, B>` | `Cow::Borrowed` of the source's data, owned or not |
//! | `&'a str` | `String` | copied into a new string |
//! | `&'a [T]` | `Vec<T>` | elements cloned, `T: Clone` |
//! | `&'a T`, `&'a str`, `&'a [T]` | `Box<T>`, `Box<str>`, `Box<[T]>`, the same with `Rc`, `Arc` | cloned into a new owner, `T: Clone` |
//! | `&'a B` | `Cow<'sc, B>` | `Cow::Borrowed` |
//! | `String` | `String` | cloned |
//! | `Vec<C>`, `VecDeque<C>`, `Box<[C]>`, `Box<C>`, `Option<C>`, `[C; N]` | `Vec<T>`, `VecDeque<T>`, `Box<[T]>`, `Box<T>`, `Option<T>`, `[T; N]` | element by element, where `T: ShadeCast<'sc, C>` |
//! | `BTreeSet<C>`, `HashSet<C, S>` | `BTreeSet<T>`, `HashSet<T, S>` | element by element, sorted or hashed anew |
//! | `BTreeMap<KC, VC>`, `HashMap<KC, VC, S>` | `BTreeMap<K, V>`, `HashMap<K, V, S>` | each key and value, where `K: ShadeCast<'sc, KC>` and `V: ShadeCast<'sc, VC>`; sorted or hashed anew |
//! | tuples of 1 to 12 elements | tuples of the same length | element by element |
//! | `PhantomData<C>` | `PhantomData<T>` | nothing to convert |
//! | `slice::Iter<'a, T>`, `str::Chars<'a>`, `str::CharIndices<'a>`, `option::IntoIter<&'a T>`, `fmt::Arguments<'a>` | the same type with any `'b` that `'a` outlives | cloned (the arguments copied): the same place in the same data |
//! | `Range<C>`, `RangeFrom<C>`, `RangeTo<C>`, `RangeToInclusive<C>` | `Range<T>`, `RangeFrom<T>`, `RangeTo<T>`, `RangeToInclusive<T>` | bound by bound, where `T: ShadeCast<'sc, C>` |
//! | `RangeInclusive<&'a T>`; `RangeInclusive` of an integer, a float or `char` | `RangeInclusive<&'b T>` for any `'b` that `'a` outlives; the same type | cloned, so that a range iterated to its end stays empty |
//!
//! The borrowing rows make views of owned data; the rows from `&'a str`, `&'a [T]`, `&'a T` and
//! `&'a B` are the way back, which a type parameter marked `may_borrow` needs as well: a
//! `Labeled<String>` converts into a `Labeled<&str>` only if `String` can be made from `&str`
//! (the derive's documentation says why). The iterators keep their element type, as references
//! keep the type they point to: one over items that hold a lifetime (`slice::Iter<'a, Token<'a>>`)
//! does not convert, and a derived type's field of it can be marked `#[shadecast(clone)]`, whose
//! clone the compiler shortens. `RangeInclusive` does not convert bound by bound: a range made
//! anew from its bounds would forget that it was iterated to its end. A converted `HashMap` or
//! `HashSet` hashes with a clone of the source's hasher (`S: BuildHasher + Clone`): a hasher
//! built with a seed or a key of the program's hashes the view as it hashes the source, which a
//! new `S::default()` would not.
//!
//! The impls of `String`, `Vec`, `VecDeque`, `Box`, `Rc`, `Arc`, `Cow`, `BTreeMap` and
//! `BTreeSet` need the feature `alloc`; those of `HashMap` and `HashSet`, the feature `std`.
//! Types of your own convert once they derive the trait or implement it (see [`ShadeCast`]).
//!
//! Standard types that do not convert: `Rc<C>` into `Rc<T>` and `Arc<C>` into `Arc<T>` (a
//! conversion would have to allocate a new owner and lose the sharing), `Result`, the cells
//! and locks (`Cell`, `RefCell`, `Mutex`: what a view of their changing contents should hold
//! is the program's choice), `LinkedList` and `BinaryHeap`. A field of such a type can be
//! marked `#[shadecast(clone)]` when its clone fits the view (an `Rc<Node<'a>>`, whose lifetime
//! shortens as the view's does), or wrapped in a newtype with an impl of its own.
//!
//! # Features
//!
//! - `std` (default): the impls for `HashMap` and `HashSet`; turns on `alloc`;
//! - `alloc` (default, through `std`): the impls for `String`, `Vec`, `VecDeque`, `Box`, `Rc`,
//!   `Arc`, `Cow`, `BTreeMap` and `BTreeSet`;
//! - `derive` (default): re-exports `#[derive(ShadeCast)]`, whose crate compiles a C++20 core in
//!   its build script and so needs a C++20 compiler (GCC 10 or later, or Clang 12 or later).
//!
//! The crate is `no_std`: with `default-features = false` it needs only `core`, with the
//! feature `alloc` only `core` and `alloc`.
#![no_std]

#[cfg(feature = "alloc")]
extern crate alloc;
#[cfg(feature = "std")]
extern crate std;

#[cfg(feature = "derive")]
/// Derives `shadecast::ShadeCast` for a struct or enum: a conversion from a reference to a
/// source value into a value of the type that borrows from the source wherever the type holds
/// a lifetime.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(ShadeCast)]
/// struct Entry<'a> {
///     name: Cow<'a, str>,
///     size: u64,
///     #[shadecast(clone)]
///     note: String,
/// }
///
/// let owned = Entry { name: Cow::Owned(String::from("log")), size: 3, note: String::new() };
/// // `name` is a `Cow::Borrowed` that points into `owned.name`; `size` is copied and `note`
/// // cloned.
/// let view: Entry<'_> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view.name, Cow::Borrowed(name) if std::ptr::eq(name, &*owned.name)));
/// assert_eq!((view.size, view.note), (3, String::new()));
/// ```
///
/// # What is generated
///
/// One impl, whose shape depends on the type's generic parameters:
///
/// - **One lifetime parameter** (`Entry<'a>`, `Page<'a, T>`): the borrowing impl,
///   `impl<'sc, 'sc_inner, ..> ShadeCast<'sc, Entry<'sc_inner, ..>> for Entry<'sc, ..>`. It
///   matches on the source and builds the same variant, converting field by field (below), so
///   the result's borrows last for `'sc` whatever the source's lifetime. A type converts from
///   itself with any longer lifetime: an owned `Entry<'static>` gives views `Entry<'_>`, and a
///   view gives a view of shorter life.
/// - **No lifetime parameter, but type parameters marked `may_borrow`** (`Holder<T>`): the
///   borrowing impl as well, in which the source type has a parameter of its own in place of each
///   borrowing parameter (see `may_borrow` below).
/// - **Neither**: the copy impl, `impl<'sc, ..> ShadeCast<'sc, Point<..>> for Point<..>`, whose
///   source is the type itself, copied whole: `where Self: Copy`, every type parameter bounded
///   by `'static`. The type must be `Copy`. When the type is marked `#[shadecast(clone)]`, or any
///   field is, it clones the whole value instead, `where Self: Clone`.
/// - **Two or more lifetime parameters**, marked `#[shadecast(merge_lifetimes)]`
///   (`Tokenizer<'src, 'arena>`): the borrowing impl, with the one lifetime `'sc` in place of all
///   of them in the result and a lifetime of its own for each in the source,
///   `impl<'sc, 'sc_inner_src, 'sc_inner_arena, ..> ShadeCast<'sc, Tokenizer<'sc_inner_src,
///   'sc_inner_arena, ..>> for Tokenizer<'sc, 'sc, ..>` (see `merge_lifetimes` below). Without
///   the option, a compile error; see Errors.
///
/// In the borrowing impl each field converts by the first row that fits it:
///
/// <!-- field rules: generated from field_rules.def -->
/// | the field | becomes |
/// |---|---|
/// | is marked `#[shadecast(clone)]` | `::core::clone::Clone::clone(field)`, and no bound: for owned fields (`String`, `Vec<u8>`) of a type with a lifetime |
/// | is a unique reference (`&'a mut T`) | a compile error at the field: a view is made from a shared reference to its source and can never hold a unique one |
/// | holds no lifetime but `'static`, names no type parameter, and is built only of primitive types, shared references, `Option`, tuples and arrays (`u32`, `&'static str`, `[u8; 4]`, `Option<(u16, char)>`) | `*field`, a copy: such a type is always `Copy` |
/// | holds no lifetime but `'static` and names no type parameter (`String`, a `Copy` struct, `Rc<str>`) | `<T as Copied>::copied(field)`, a copy; a type that is not `Copy` is told to mark the field `clone` |
/// | is a shared reference to data that holds a lifetime or a trait object (`&'a [&'a str]`, `&'a Node<'a>`, `&'a dyn Display`, `&'a &'static str`), and names no borrowing parameter | `*field`, a copy: a shared reference is `Copy`, and the compiler shortens the lifetimes inside it |
/// | is a function pointer (`for<'b> fn(&'b str) -> &'b str`) that names no borrowing parameter | `*field`, a copy: a function pointer is `Copy`, and a bound on it would read its binder as the bound's own |
/// | is a raw pointer (`*const T`, `*mut Vec<T>`) that names no borrowing parameter | `*field`, a copy: a raw pointer is `Copy`, and the trait has no impl for it |
/// | is built only of shared references, primitive types, `Option`, tuples and arrays, one of its references to data that holds a lifetime (`Option<&'a [&'a str]>`, `(&'a Node<'a>, u32)`), and names no borrowing parameter | `*field`, a copy: the whole is `Copy`, and the compiler shortens the lifetimes inside it |
/// | is a `Vec`, `VecDeque`, `Box` or `Box<[_]>` of such a whole (`Vec<&'a Node<'a>>`, `Box<[(&'a Node<'a>, u32)]>`) | `::core::clone::Clone::clone(field)`: a clone of the references, which the compiler shortens, and no more allocation than converting element by element |
/// | declares `'sc`, `'sc_inner` or `'sc_any` (with merged lifetimes, also `'sc_inner_src` or `'sc_any_src` beside a lifetime `'src`) in a `for<...>` binder of its own | a compile error at that lifetime: the impl declares lifetimes of those names |
/// | names the type itself (`Box<Expr<'a, Ann>>` in `Expr`, `Vec<Self>`) | `<R as ShadeCast<'sc, S>>::shade_cast(field)`, and for each type parameter it names the bound `T: ShadeCast<'sc, T>` (`T: ShadeCast<'sc, SCParamCT>` when `T` borrows) in place of a bound on its own type, which the compiler could only prove from the impl itself |
/// | names a type parameter (`T`, `Vec<T>`, `Cow<'a, T>`) | `<R as ShadeCast<'sc, S>>::shade_cast(field)`, and the bound `R: ShadeCast<'sc, S>` (`R: ShadeCast<'sc, R>` when the type holds no lifetime and names no borrowing parameter) |
/// | holds a lifetime other than `'static` (`&'a str`, `Cow<'a, str>`, `Vec<&'a str>`) | `<R as ShadeCast<'sc, S>>::shade_cast(field)` |
/// <!-- end of field rules -->
///
/// Here `R` is the field's type with every lifetime written `'sc` (the result's field) and `S`
/// the same type with every lifetime written `'sc_inner` and every borrowing parameter replaced
/// (the source's field); `'static`, and lifetimes that a `for<...>` binder declares inside the
/// type, stay as written (`Vec<(&'a str, &'static str)>` converts through
/// `<Vec<(&'sc str, &'static str)> as ShadeCast<'sc, Vec<(&'sc_inner str, &'static str)>>>`).
/// The impl of a type or variant marked `#[deprecated]` carries `#[allow(deprecated)]`, since its
/// arms name the constructor. A field of type `Cow<'a, str>` thus converts through
/// `<Cow<'sc, str> as ShadeCast<'sc, Cow<'sc_inner, str>>>`, which the `shadecast` crate
/// implements. A field whose type is not `Copy` and holds no lifetime needs `clone`; a field
/// whose type holds a lifetime needs an impl of the trait (the `shadecast` crate has them for
/// references, `Cow`, `Option`, `Vec`, `Box`, arrays, tuples, markers, ranges and the iterators
/// of slices and strings; derive or write one for types of your own).
///
/// The type's bounds on its parameters stay in the impl's parameter list, and its const
/// parameters too. Its `where` clause is carried into the impl: every trait bound it states holds
/// for the result, and, where the terms differ, for the source (outlives bounds such as `T: 'a`
/// the compiler implies). A predicate that differs between the two only in the type's lifetime
/// (`&'a T: Debug`, `Self: Kind`) is stated once for every lifetime, `for<'sc_any> &'sc_any T:
/// Debug`, since the compiler cannot tell two where clauses apart that differ only in their
/// lifetimes; `Self` there stands for the type. A type parameter bounded by a trait of the
/// type's lifetime (`L: Lookup<'a>`) borrows as if marked `may_borrow`, since one parameter
/// cannot be both `Lookup<'sc>` and `Lookup<'sc_inner>`.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::fmt::Debug;
///
/// #[derive(ShadeCast)]
/// struct Entry<'a, T>
/// where
///     T: Debug,
/// {
///     key: &'a str,
///     value: T,
/// }
///
/// let key = String::from("retries");
/// let owned = Entry { key: &key, value: 3u8 };
/// let view: Entry<'_, u8> = ShadeCast::shade_cast(&owned);
/// assert!(std::ptr::eq(view.key, key.as_str()));
/// ```
///
/// # Recursive types
///
/// A field whose type names the type itself (`Box<Expr<'a, Ann>>` in `Expr`) converts through
/// the impl being written; it bounds each type parameter it names (`Ann: ShadeCast<'sc, Ann>`)
/// instead of its own type, which the compiler could only prove from the impl itself. `Self` in
/// a field type stands for the type with its own parameters, except as the projection
/// `<Self as Tr>::Id`.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(ShadeCast)]
/// enum Expr<'a, Ann> {
///     Lit(Cow<'a, str>, Ann),
///     Neg(Box<Self>),
///     Call(Box<Expr<'a, Ann>>, Vec<Self>),
/// }
///
/// let owned: Expr<'static, u32> = Expr::Neg(Box::new(Expr::Lit(Cow::Owned("1".into()), 7)));
/// let view: Expr<'_, u32> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view, Expr::Neg(lit) if matches!(*lit, Expr::Lit(Cow::Borrowed("1"), 7))));
/// ```
///
/// Types that hold each other cannot be seen whole from one derive: each would ask for the
/// other's impl, and the compiler reports an overflow where `shade_cast` is called. State their
/// bounds with `bound` (below).
///
/// A reference to data that holds a lifetime, nested inside another type, is copied or cloned
/// with the whole field when the field holds nothing else that converts (`Option<&'a Self>`,
/// `Vec<&'a Node<'a>>`, see the table): the trait's impl for references needs the same data type
/// on both sides, while a copy or clone of such a field copies only references, which the
/// compiler shortens. Beside a type that converts (`Vec<(&'a Node<'a>, Cow<'a, str>)>`) it still
/// needs `clone` on the field, which clones the `Cow`s too.
///
/// ```
/// use shadecast::ShadeCast;
///
/// #[derive(ShadeCast)]
/// struct Node<'a> {
///     name: &'a str,
///     parent: Option<&'a Self>,
/// }
///
/// let root = Node { name: "root", parent: None };
/// let child = Node { name: "child", parent: Some(&root) };
/// let view: Node<'_> = ShadeCast::shade_cast(&child);
/// assert!(std::ptr::eq(view.parent.unwrap(), &root));
/// ```
///
/// What cannot work at all: data invariant in its lifetime, whose lifetime nothing can shorten,
/// such as a reference to it (`&'a dyn Tr<'a>`, `&'a Cell<&'a str>`), and a function pointer
/// that takes the type's lifetime (`fn(&'a str)`). A `Cow` of a slice of borrowed items
/// (`Cow<'a, [&'a str]>`) the derive cannot convert either: its data type is invariant, since
/// its owned form is named through `ToOwned`, so neither the `Cow` impl nor a clone can shorten
/// it; a hand-written impl can return `Cow::Borrowed(&**field)`.
///
/// ```compile_fail
/// trait Visitor<'a> {}
///
/// #[derive(shadecast::ShadeCast)]
/// struct Walk<'a> {
///     visitor: &'a dyn Visitor<'a>,
/// }
/// ```
///
/// # Attributes
///
/// The helper attribute `shadecast` takes one option at a time:
///
/// - `#[shadecast(clone)]` on a field: convert the field by `clone()` instead of a copy or a
///   conversion, for an owned field (`String`, `Vec<u8>`) of a type with a lifetime; the field
///   adds no bound. In a type without lifetime, one such field makes the whole impl clone the
///   value instead of copying it; so does `#[shadecast(clone)]` on such a type itself, for one
///   that is `Clone` but not `Copy` and has no field to mark (a fieldless enum).
/// - `#[shadecast(may_borrow)]` on a type parameter: the parameter may hold borrows itself. The
///   source type gets a parameter of its own in its place, named `SCParamC` and the parameter's
///   name, and the impl requires `T: ShadeCast<'sc, SCParamCT>` and
///   `SCParamCT: ShadeCast<'sc_inner, T>`: so a `Holder<Cow<'static, str>>` converts into a
///   `Holder<Cow<'_, str>>` that borrows from it. A parameter that a view gives a borrowing type
///   (`Spanned<'a, Cow<'a, str>>` inside another view) needs it: without it the parameter
///   converts from itself, and the compiler reports "lifetime may not live long enough" at that
///   view's field. A `?Sized` bound of the parameter is dropped in the impl.
/// - `#[shadecast(may_borrow(A, B))]` on the type: the same for each listed parameter. The list
///   holds plain names separated by commas; a name that is no type parameter of the type has no
///   effect.
///
/// - `#[shadecast(bound = "...")]` on the type: the where-clause predicates in the string
///   (possibly none) stand in place of the bounds that the fields would add (in a type without a
///   lifetime, of the generated `'static` bounds; `Self: Copy` or `Self: Clone` stays, since the
///   impl's body needs it). The type's own `where` clause and the
///   bounds of `may_borrow` parameters stay. The predicates are written in the impl's terms:
///   `'sc` for the result's lifetime, `'sc_inner` for the source's.
/// - `#[shadecast(crate = "...")]` on the type: the impl names the trait through this path
///   instead of `shadecast`, for a crate that depends on `shadecast` under another name, or a
///   library that re-exports the derive (`crate = "::my_lib::shadecast"`).
/// - `#[shadecast(merge_lifetimes)]` on a type with several lifetime parameters: the view
///   borrows everything for one lifetime. The result type has `'sc` in place of every lifetime
///   parameter; the source type has `'sc_inner_src` in place of each `'src`, with the bounds
///   between them (`'sc_inner_arena: 'sc_inner_src` for `'arena: 'src`); what holds of the
///   lifetime of a one-lifetime type holds of each (a parameter bounded by a trait of one of
///   them borrows, a where-clause predicate naming them is stated for every lifetime). `bound`
///   writes the source's lifetimes so too. Two fields of one shape under different lifetimes
///   that name a type parameter (`&'a T`, `&'b T`) need `bound`, since their bounds would differ
///   only in lifetimes, which the compiler cannot tell apart. On a type with one lifetime or
///   none the option changes nothing. It takes no value.
///
/// Any other form of the option, such as `#[shadecast(clone, may_borrow)]` or
/// `#[shadecast(may_borrow = T)]`, is ignored without a word; only a malformed list in the
/// type's `may_borrow(...)`, a value of `bound` or `crate` that is no string or does not parse,
/// `bound` or `crate` given twice or followed by another option in its attribute, and
/// `merge_lifetimes` with anything after it, are errors. `bound`, `crate` and `merge_lifetimes`
/// count only in attributes named `shadecast`: other derives take options of the same names.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(Debug, PartialEq, ShadeCast)]
/// struct Holder<#[shadecast(may_borrow)] T> {
///     value: T,
///     count: u32,
/// }
///
/// let owned = Holder { value: Cow::<str>::Owned(String::from("held")), count: 2 };
/// let view: Holder<Cow<'_, str>> = ShadeCast::shade_cast(&owned);
/// assert!(matches!(view.value, Cow::Borrowed("held")));
/// ```
///
/// Statements and expressions of a syntax tree hold each other, so both state their bounds:
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(ShadeCast)]
/// #[shadecast(bound = "Ann: shadecast::ShadeCast<'sc, Ann>")]
/// enum Stmt<'a, Ann> {
///     Let(&'a str, Expr<'a, Ann>),
///     Expr(Expr<'a, Ann>),
/// }
///
/// #[derive(ShadeCast)]
/// #[shadecast(bound = "Ann: shadecast::ShadeCast<'sc, Ann>")]
/// enum Expr<'a, Ann> {
///     Lit(Cow<'a, str>, Ann),
///     Block(Vec<Stmt<'a, Ann>>),
/// }
///
/// let owned: Expr<'static, u32> =
///     Expr::Block(vec![Stmt::Let("x", Expr::Lit(Cow::Owned("1".into()), 3))]);
/// let view: Expr<'_, u32> = ShadeCast::shade_cast(&owned);
/// let Expr::Block(stmts) = &view else { unreachable!() };
/// assert!(matches!(&stmts[0], Stmt::Let("x", Expr::Lit(Cow::Borrowed("1"), 3))));
/// ```
///
/// A parser over a source text and an arena of names that outlives it, whose view borrows both
/// for one lifetime: the impl is `impl<'sc, 'sc_inner_src, 'sc_inner_arena: 'sc_inner_src>
/// ShadeCast<'sc, Parser<'sc_inner_src, 'sc_inner_arena>> for Parser<'sc, 'sc>`.
///
/// ```
/// use shadecast::ShadeCast;
/// use std::borrow::Cow;
///
/// #[derive(ShadeCast)]
/// #[shadecast(merge_lifetimes)]
/// struct Parser<'src, 'arena: 'src> {
///     rest: &'src str,
///     names: Vec<&'arena str>,
///     pending: Cow<'src, str>,
/// }
///
/// let arena = vec![String::from("x"), String::from("y")];
/// let text = String::from("x + y");
/// let parser = Parser {
///     rest: &text[1..],
///     names: arena.iter().map(String::as_str).collect(),
///     pending: Cow::Owned(String::from("x")),
/// };
/// let view: Parser<'_, '_> = ShadeCast::shade_cast(&parser);
/// assert!(std::ptr::eq(view.rest, &text[1..]));
/// assert!(std::ptr::eq(view.names[1], arena[1].as_str()));
/// assert!(matches!(view.pending, Cow::Borrowed("x")));
/// ```
///
/// A crate that knows `shadecast` by another name names it with `crate`:
///
/// ```
/// use shadecast as sc;
/// use sc::ShadeCast;
///
/// #[derive(ShadeCast)]
/// #[shadecast(crate = "sc")]
/// struct Line<'a>(&'a str, u32);
///
/// let text = String::from("ok");
/// let line = Line(&text, 1);
/// let view: Line<'_> = ShadeCast::shade_cast(&line);
/// assert!(std::ptr::eq(view.0, text.as_str()));
/// ```
///
/// # Errors
///
/// - A type with more than one lifetime parameter: "derive(ShadeCast) cannot have multiple
///   lifetime parameters", at the `<` of its parameters. Mark it
///   `#[shadecast(merge_lifetimes)]` for a view that borrows everything for one lifetime.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   struct Pair<'a, 'b>(&'a str, &'b str);
///   ```
///
/// - A malformed list in the type's `may_borrow(...)`: "#[shadecast(may_borrow)] on the struct
///   takes in a comma separated list of type parameters", at the attribute's `#`.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   #[shadecast(may_borrow(A B))]
///   struct Two<A, B>(A, B);
///   ```
///
/// - A value of `bound` or `crate` that does not parse as where-clause predicates, or as a path:
///   "the `bound` option takes where-clause predicates, such as `bound = "T: Clone"`: ...", at
///   the value.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   #[shadecast(bound = "T Clone")]
///   struct Bounded<'a, T>(&'a T);
///   ```
///
/// - With `merge_lifetimes`: a value or a list after the option ("the `merge_lifetimes` option
///   takes no value"), at the option; and a field of the same shape as an earlier one under
///   another of the lifetimes that names a type parameter ("this field's type and that of `left`
///   differ only in their lifetimes, ...: state the impl's bounds with `#[shadecast(bound =
///   "...")]`"), at its type.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   #[shadecast(merge_lifetimes)]
///   struct Pair<'a, 'b, T> {
///       left: &'a T,
///       right: &'b T,
///   }
///   ```
///
/// - A name of the type's that equals one the impl introduces: a parameter named like the one
///   that stands for a borrowing parameter in the source (`SCParamCT` beside a borrowing `T`),
///   or a binder lifetime `'sc` or `'sc_inner` that the impl would print: "`SCParamCT` is the
///   name derive(ShadeCast) gives the parameter that stands for `T` in the source type", at that
///   name.
///
///   ```compile_fail
///   #[derive(shadecast::ShadeCast)]
///   struct Holder<#[shadecast(may_borrow)] T, SCParamCT>(T, SCParamCT);
///   ```
///
/// - A union: the derive stops with "unexpected unsupported untagged union".
/// - A field that is copied but is not `Copy`: the compiler's "cannot move out of a shared
///   reference" at the field's type, naming it; mark the field `#[shadecast(clone)]`.
///
///   ```compile_fail,E0507
///   #[derive(shadecast::ShadeCast)]
///   struct Named<'a> {
///       id: &'a str,
///       name: String,
///   }
///   ```
///
/// - A field whose type holds a lifetime but has no impl of the trait: "no `ShadeCast`
///   conversion from `Header<'sc_inner>` into `Header<'sc>`", at the field's type, naming the
///   type that lacks the impl (for a `Vec<Header<'a>>` field, `Header`). Derive the trait on
///   that type if it is yours; wrap a type of another crate in a newtype of your own that
///   implements the trait (the trait's documentation shows one); or mark the field
///   `#[shadecast(clone)]` to clone it instead.
///
///   ```compile_fail,E0277
///   /// Borrows from the request's text, but derives nothing.
///   struct Header<'a> {
///       name: &'a str,
///   }
///
///   #[derive(shadecast::ShadeCast)]
///   struct Request<'a> {
///       headers: Vec<Header<'a>>,
///   }
///   ```
///
/// - A `may_borrow` parameter whose arguments do not convert both ways: the impl needs
///   `T: ShadeCast<'sc, SCParamCT>` and `SCParamCT: ShadeCast<'sc_inner, T>`, so a call of
///   `shade_cast` from `Labeled<String>` into `Labeled<Cow<'_, str>>` fails where it is made,
///   with "no `ShadeCast` conversion from `String` into `Cow<'_, str>`" and "required for
///   `Labeled<Cow<'_, str>>` to implement `ShadeCast<'_, Labeled<String>>`". Choose arguments
///   that convert both ways (the `shadecast` crate's table lists them): here a
///   `Labeled<Cow<'static, str>>` as the source, or a `Labeled<&str>` as the result.
///
///   ```compile_fail,E0277
///   use shadecast::ShadeCast;
///   use std::borrow::Cow;
///
///   #[derive(ShadeCast)]
///   struct Labeled<#[shadecast(may_borrow)] T> {
///       label: T,
///   }
///
///   let owned = Labeled { label: String::from("label") };
///   let view: Labeled<Cow<'_, str>> = ShadeCast::shade_cast(&owned);
///   ```
///
/// - A field whose type converts only if a type inside it gives up a lifetime it keeps:
///   "lifetime may not live long enough", at the field. A lifetime-free generic type given a
///   borrowed argument (`Pair<&'a str>`, copied whole, needs `T: 'static`): mark its parameter
///   `#[shadecast(may_borrow)]`. A `Cow` of borrowed items (`Cow<'a, [Attr<'a>]>`): hold a
///   `Vec<Attr<'a>>`. A reference to data holding a lifetime beside a type that converts
///   (`Vec<(&'a Node<'a>, Cow<'a, str>)>`): mark the field `#[shadecast(clone)]`.
/// - A view holding a type whose `may_borrow` parameter is given a borrowed argument
///   (`Pair<&'a str>` with `struct Pair<#[shadecast(may_borrow)] T>`): "requires that `'sc` must
///   outlive `'sc_inner`", at the field, since the impl also asks for the way back, `&'sc_inner
///   str` from `&'sc str`. Mark the field `#[shadecast(clone)]`. (The way back stays: without it
///   `Pair<_>` could not be inferred from `Pair<u32>`, nor a hand-written impl accepted beside
///   the derived one.)
/// - A module, type or type parameter named `shadecast` in scope where the type is defined:
///   "cannot find trait `ShadeCast` in module `shadecast`", since the impl names the trait as
///   `shadecast::ShadeCast`. Name the crate from the root with `#[shadecast(crate =
///   "::shadecast")]`.
/// - The copy impl of a generic type without a lifetime requires the type to be `Copy` (`where
///   Self: Copy`), so converting one whose argument makes it not `Copy` fails where `shade_cast`
///   is called ("the trait bound `Wrapper<String>: Copy` is not satisfied"); derive `Clone` and
///   mark the type `#[shadecast(clone)]` to clone it instead.
///
///   ```compile_fail,E0277
///   use shadecast::ShadeCast;
///
///   #[derive(Clone, Copy, ShadeCast)]
///   struct Wrapper<T>(T);
///
///   let copy: Wrapper<String> = ShadeCast::shade_cast(&Wrapper(String::new()));
///   ```
pub use shadecast_derive::ShadeCast;

/// A value of `Self` built from a reference to a `C` that lives for `'sc`, borrowing from that
/// `C` where `Self` has borrowed parts.
///
/// `C` is the source type; `Self` is usually a view of it whose borrows last for `'sc`. Types
/// without borrowed parts convert from themselves by copy (or clone); types with borrowed parts
/// point into the source instead of copying what it owns. The crate's documentation lists the
/// impls for the standard types.
///
/// ```
/// # #[cfg(feature = "alloc")] {
/// use std::borrow::Cow;
/// use shadecast::ShadeCast;
///
/// let name: Cow<'static, str> = Cow::Owned(String::from("shade"));
/// // The view borrows the string that `name` owns.
/// let view: Cow<'_, str> = ShadeCast::shade_cast(&name);
/// assert!(matches!(view, Cow::Borrowed("shade")));
///
/// let words = vec![String::from("a"), String::from("b")];
/// // Element by element: each `&str` points into one of the strings.
/// let views: Vec<&str> = ShadeCast::shade_cast(&words);
/// assert_eq!(views, ["a", "b"]);
/// # }
/// ```
///
/// The source may outlive the result; the result's borrows last for `'sc`:
///
/// ```
/// use shadecast::ShadeCast;
///
/// fn first_word<'sc>(text: &'sc &'static str) -> &'sc str {
///     let word: &'sc str = ShadeCast::shade_cast(text);
///     word.split(' ').next().unwrap_or("")
/// }
/// assert_eq!(first_word(&"shade cast"), "shade");
/// ```
///
/// # Implementing it
///
/// A derived type converts each field that holds a borrow through the field type's own impl.
/// For a field type without one, the compiler says "no `ShadeCast` conversion from `..` into
/// `..`": derive the trait on the type if it is yours; for a type of another crate, which the
/// orphan rule keeps you from implementing the trait for, wrap it in a newtype of your own and
/// write the impl for that. An impl for a type with a lifetime converts from the same type with
/// any lifetime `'a` into the type with `'sc`:
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use shadecast::ShadeCast;
/// use std::cell::RefCell;
///
/// /// The first line of a text, found when it is first asked for.
/// struct FirstLine<'a>(RefCell<Option<&'a str>>);
///
/// impl<'sc, 'a> ShadeCast<'sc, FirstLine<'a>> for FirstLine<'sc> {
///     fn shade_cast(this: &'sc FirstLine<'a>) -> Self {
///         // `&'sc FirstLine<'a>` exists only where `'a` outlives `'sc`, so the `&'a str`
///         // found so far is a `&'sc str` too.
///         FirstLine(RefCell::new(*this.0.borrow()))
///     }
/// }
///
/// #[derive(ShadeCast)]
/// struct Document<'a> {
///     text: &'a str,
///     first_line: FirstLine<'a>,
/// }
///
/// impl<'a> Document<'a> {
///     fn first_line(&self) -> &'a str {
///         *self.first_line.0.borrow_mut().get_or_insert_with(|| {
///             self.text.lines().next().unwrap_or("")
///         })
///     }
/// }
///
/// let text = String::from("To be, or not to be\nthat is the question");
/// let document = Document { text: &text, first_line: FirstLine(RefCell::new(None)) };
/// assert_eq!(document.first_line(), "To be, or not to be");
/// let view: Document<'_> = ShadeCast::shade_cast(&document);
/// assert!(view.first_line.0.borrow().is_some_and(|line| std::ptr::eq(line, &text[..19])));
/// # }
/// ```
#[diagnostic::on_unimplemented(
    message = "no `ShadeCast` conversion from `{C}` into `{Self}`",
    label = "`{Self}` cannot be made from a `&{C}`",
    note = "if `{Self}` is a type of this crate, derive it: `#[derive(ShadeCast)]`",
    note = "if it derives `ShadeCast` and a type parameter of it is given a type that borrows \
            (`Cow<'a, str>`), mark that parameter `#[shadecast(may_borrow)]` where the type is \
            declared: without it the parameter converts only from itself",
    note = "to clone a field of a derived type instead of converting it, mark the field \
            `#[shadecast(clone)]`",
    note = "for a type of another crate, wrap it in a newtype of your own that implements \
            `ShadeCast` (the trait's documentation shows how)"
)]
pub trait ShadeCast<'sc, C: ?Sized> {
    /// Builds the value from `this`, borrowing from it for `'sc` where `Self` borrows.
    fn shade_cast(this: &'sc C) -> Self;
}

/// What the derived impls call; not part of the API.
#[doc(hidden)]
pub mod __private {
    /// A copy of a field that the derive copies from the source: written
    /// `<String as Copied>::copied(field)`, so that a field whose type is not `Copy` is reported
    /// at that type with the fix, where the move `*field` gets the compiler's "consider
    /// cloning", which does not apply to derived code.
    #[diagnostic::on_unimplemented(
        message = "derive(ShadeCast) copies this field, but `{Self}` is not `Copy`",
        label = "`{Self}` is not `Copy`",
        note = "a field whose type holds no lifetime is copied from the source: mark the field \
                `#[shadecast(clone)]` to clone it instead"
    )]
    pub trait Copied: Sized {
        /// `*self`.
        fn copied(&self) -> Self;
    }

    impl<T: Copy> Copied for T {
        #[inline]
        fn copied(&self) -> Self {
            *self
        }
    }

    /// The copy of a whole value of a type without lifetime: written
    /// `<Label as CopiedWhole>::copied(this)`, so that a type that is not `Copy` is told the two
    /// ways out, where the move `*this` gets the compiler's "if it implemented `Clone`, you could
    /// clone the value", which is not enough.
    #[diagnostic::on_unimplemented(
        message = "`{Self}` has no lifetime, so derive(ShadeCast) copies it whole, but it is not \
                   `Copy`",
        label = "`{Self}` is not `Copy`",
        note = "derive `Clone` and `Copy` for it: `#[derive(Clone, Copy, ShadeCast)]`",
        note = "or, to clone the value instead, derive `Clone` for it and mark the type (or a \
                field) `#[shadecast(clone)]`"
    )]
    pub trait CopiedWhole: Sized {
        /// `*self`.
        fn copied(&self) -> Self;
    }

    impl<T: Copy> CopiedWhole for T {
        #[inline]
        fn copied(&self) -> Self {
            *self
        }
    }
}

mod core_impls;

#[cfg(feature = "alloc")]
mod alloc_impls;

#[cfg(feature = "std")]
mod std_impls;

#[cfg(test)]
mod tests;
