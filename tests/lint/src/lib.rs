//! Lint test: `#[derive(ShadeCast)]` on every shape of type, in a crate that denies every
//! warning, the 2018 idioms, unused qualifications, a few more of rustc's lints that are off by
//! default and, when clippy checks the crate, clippy's default and pedantic lints. The crate has
//! no tests: it passes when it builds, which `cargo test --workspace` and `cargo clippy -p
//! shadecast-lint` both do.
//!
//! Every type is public and documented so that nothing here warns on its own: a warning can only
//! come from the generated impls.
#![deny(warnings)]
#![deny(
    rust_2018_idioms,
    unused_qualifications,
    unused_lifetimes,
    unused_extern_crates,
    unused_import_braces,
    trivial_casts,
    trivial_numeric_casts,
    missing_docs,
    missing_debug_implementations,
    unreachable_pub,
    clippy::all,
    clippy::pedantic
)]

/// Types without a lifetime: the impl converts a type from itself by copy or clone.
pub mod copy_clone {
    use shadecast::ShadeCast;
    use std::marker::PhantomData;

    /// A unit struct.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct Unit;

    /// A struct declared with empty braces.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct EmptyBraces {}

    /// A tuple struct declared with empty parentheses.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct EmptyTuple();

    /// A tuple struct.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct Pair(pub u8, pub char);

    /// Named fields.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct Point {
        /// Across.
        pub x: i32,
        /// Down.
        pub y: i32,
    }

    /// An enum with every kind of variant and a discriminant.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    #[repr(u8)]
    pub enum Shape {
        /// Unit.
        Empty = 7,
        /// Positional.
        Dot(Point),
        /// Named.
        Line {
            /// Start.
            from: Point,
            /// End.
            to: Point,
        },
    }

    /// An enum without variants.
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub enum Never {}

    /// Type parameters with a bound, a default, an attribute and a const parameter with a
    /// default; a where clause that the impl's own bounds imply (the impl does not repeat it).
    #[derive(Clone, Copy, Debug, ShadeCast)]
    pub struct Generic<T: Copy, #[allow(unused_attributes)] U = u8, const N: usize = 2>
    where
        U: Copy,
    {
        /// A value.
        pub value: T,
        /// Values.
        pub values: [U; N],
    }

    /// A `?Sized` parameter behind a marker.
    #[derive(Debug, ShadeCast)]
    pub struct Marker<T: ?Sized> {
        /// No data.
        pub marker: PhantomData<T>,
    }

    impl<T: ?Sized> Clone for Marker<T> {
        fn clone(&self) -> Self {
            *self
        }
    }

    impl<T: ?Sized> Copy for Marker<T> {}

    /// A `clone` field turns the copy into a clone of the whole value.
    #[derive(Clone, Debug, ShadeCast)]
    pub struct Named<T> {
        /// Cloned.
        #[shadecast(clone)]
        pub name: String,
        /// Cloned with the rest.
        pub value: T,
    }

    /// A `clone` field in one variant clones every variant.
    #[derive(Clone, Debug, ShadeCast)]
    pub enum Message {
        /// Copyable.
        Ping(u32),
        /// Cloned.
        Text(#[shadecast(clone)] String),
    }
}

/// Types with one lifetime: the impl borrows from the source.
pub mod borrowing {
    use shadecast::ShadeCast;
    use std::borrow::Cow;
    use std::marker::PhantomData;

    /// Every kind of field: reborrowed, borrowed out of a `Cow`, converted element by element,
    /// copied or cloned.
    #[derive(Debug, ShadeCast)]
    pub struct Fields<'a> {
        /// Reborrowed.
        pub text: &'a str,
        /// Reborrowed.
        pub bytes: &'a [u8],
        /// Borrowed out of the source's `Cow`.
        pub cow: Cow<'a, str>,
        /// Converted through `Option`.
        pub maybe: Option<&'a str>,
        /// Converted element by element.
        pub pair: (&'a str, u32),
        /// Converted element by element.
        pub words: [&'a str; 2],
        /// Converted element by element.
        pub list: Vec<&'a str>,
        /// Converted through `Box`.
        pub boxed: Box<&'a str>,
        /// Copied: `'static` is no borrow.
        pub fixed: &'static str,
        /// Copied.
        pub count: u32,
        /// Cloned.
        #[shadecast(clone)]
        pub owned: String,
        /// Cloned though it borrows.
        #[shadecast(clone)]
        pub cloned: Cow<'a, str>,
        /// A nested derived type.
        pub inner: Unit<'a>,
        /// A mutable reference's lifetime in a marker.
        pub marker: PhantomData<&'a mut u8>,
    }

    /// A unit struct with a lifetime.
    #[derive(Debug, ShadeCast)]
    pub struct Unit<'a>(pub PhantomData<&'a ()>);

    /// No fields but a marker.
    #[derive(Debug, ShadeCast)]
    pub struct Nothing<'a> {
        /// No data.
        pub marker: PhantomData<fn(&'a ())>,
    }

    /// Every kind of variant, with an elided-lifetime name in a field.
    #[derive(Debug, ShadeCast)]
    pub enum Token<'a> {
        /// Unit.
        End,
        /// Positional.
        Word(&'a str, u8),
        /// Named.
        Field {
            /// Borrowed.
            key: Cow<'a, str>,
            /// Borrowed.
            value: Option<&'a [u8]>,
        },
        /// A nested derived type.
        Nested(Fields<'a>),
    }

    /// An enum with a lifetime and no variants.
    #[derive(Debug, ShadeCast)]
    pub enum Never<'a> {
        /// Never built.
        #[allow(dead_code)]
        Unused(std::convert::Infallible, PhantomData<&'a ()>),
    }

    /// A raw identifier as field name, variant name and type name.
    #[derive(Debug, ShadeCast)]
    #[allow(non_camel_case_types)]
    pub enum r#match<'a> {
        /// A keyword as a variant name.
        r#type {
            /// A keyword as a field name.
            r#ref: &'a str,
        },
    }
}

/// Type parameters of borrowing types.
pub mod params {
    use shadecast::ShadeCast;
    use std::borrow::Cow;

    /// A parameter that does not borrow converts from itself.
    #[derive(Debug, ShadeCast)]
    pub struct Tagged<'a, T: Clone = u32> {
        /// Borrowed.
        pub label: &'a str,
        /// Converted through `T`.
        pub tag: T,
        /// Converted element by element.
        pub tags: Vec<T>,
        /// Borrowed; needs `T: Clone`.
        pub items: Cow<'a, [T]>,
    }

    /// A parameter bounded by the type's lifetime (a bound the 2018 idioms call redundant; the
    /// allowance covers the struct, not its impl), and a const parameter.
    #[derive(Debug, ShadeCast)]
    #[allow(explicit_outlives_requirements)]
    pub struct Target<'a, T: 'a, const N: usize> {
        /// Reborrowed.
        pub target: &'a T,
        /// Converted element by element.
        pub window: [&'a T; N],
    }

    /// A borrowing parameter without a lifetime on the type.
    #[derive(Debug, ShadeCast)]
    pub struct Holder<#[shadecast(may_borrow)] T> {
        /// Converted from the source's parameter.
        pub value: T,
        /// Copied.
        pub count: u32,
    }

    /// Borrowing parameters through the type-level list, next to one that does not borrow.
    #[derive(Debug, ShadeCast)]
    #[shadecast(may_borrow(K, V))]
    pub enum Entry<K, V, X> {
        /// One.
        Key(K),
        /// All.
        Pair {
            /// Converted from the source's `K`.
            key: K,
            /// Converted from the source's `V`.
            value: V,
            /// Converted through `X` from itself.
            extra: X,
        },
    }

    /// A lifetime and a borrowing `?Sized` parameter with bounds.
    #[derive(Debug, ShadeCast)]
    pub struct Mixed<'a, #[shadecast(may_borrow)] T: ?Sized + std::fmt::Debug> {
        /// Borrowed.
        pub name: &'a str,
        /// Converted through `Box`.
        pub value: Box<T>,
    }

    /// A borrowing parameter whose bound the definition needs, behind a qualified path.
    #[derive(Debug, ShadeCast)]
    pub struct Projected<#[shadecast(may_borrow)] T: Clone + IntoIterator> {
        /// Converted from the source's parameter.
        pub value: T,
        /// Copied: names no type parameter by itself.
        pub hint: Option<usize>,
    }
}

/// Types written by `macro_rules!`: field types that arrive as `$t:ty` and whole items.
pub mod from_macros {
    use shadecast::ShadeCast;
    use std::borrow::Cow;

    macro_rules! view {
        ($name:ident<$lt:lifetime, $param:ident> { $($field:ident: $ty:ty),* $(,)? }) => {
            /// Written by a macro.
            #[derive(Debug, ShadeCast)]
            pub struct $name<$lt, $param> {
                $(
                    /// A field from the macro.
                    pub $field: $ty
                ),*
            }
        };
    }

    view!(Record<'r, T> { name: &'r str, note: Option<Cow<'r, str>>, value: T, id: u32 });

    macro_rules! copy_enum {
        ($name:ident { $($variant:ident($ty:ty)),* }) => {
            /// Written by a macro.
            #[derive(Clone, Copy, Debug, ShadeCast)]
            pub enum $name {
                $(
                    /// A variant from the macro.
                    $variant($ty)
                ),*
            }
        };
    }

    copy_enum!(Number { Small(u8), Large(u64) });
}

/// The derive named by its path, with neither the trait nor the derive imported.
pub mod by_path {
    /// Borrowing.
    #[derive(Debug, shadecast::ShadeCast)]
    pub struct View<'a>(pub &'a str);

    /// Copying.
    #[derive(Clone, Copy, Debug, shadecast::ShadeCast)]
    pub struct Plain(pub u8);
}

/// The shapes of real types: a where clause, copied references and function pointers, types
/// that hold themselves or each other, a parameter bounded by a trait of the lifetime, a
/// function pointer that names a borrowing parameter.
pub mod real_world {
    use shadecast::ShadeCast;
    use std::borrow::Cow;
    use std::fmt::Debug;

    /// A where clause, references to borrowed data, a validator.
    #[derive(Debug, ShadeCast)]
    pub struct Setting<'a, T>
    where
        T: Debug,
    {
        /// Copied as a reference.
        pub choices: &'a [&'a str],
        /// Copied as a function pointer.
        pub validate: for<'b> fn(&'b str) -> &'b str,
        /// Copied as a reference.
        pub describe: &'a dyn Debug,
        /// Converted from itself.
        pub value: T,
    }

    /// A tree that holds itself.
    #[derive(Debug, ShadeCast)]
    pub enum Expr<'a, Ann> {
        /// A literal.
        Lit(Cow<'a, str>, Ann),
        /// Through `Box<Self>` and the type written out.
        Neg(Box<Self>, Vec<Expr<'a, Ann>>),
    }

    /// Holds a type that could hold it back, with its bounds stated.
    #[derive(Debug, ShadeCast)]
    #[shadecast(bound = "Ann: ShadeCast<'sc, Ann>")]
    pub enum Stmt<'a, Ann> {
        /// An expression statement.
        Expr(Expr<'a, Ann>),
    }

    /// Looks names up for the lifetime `'a`.
    pub trait Lookup<'a> {}

    /// A parameter bounded by a trait of the lifetime.
    #[derive(Debug, ShadeCast)]
    pub struct Ctx<'a, L: Lookup<'a> + Copy> {
        /// Converted through its replacement.
        pub lookup: L,
        /// Reborrowed.
        pub name: &'a str,
    }

    /// A function pointer that names a borrowing parameter.
    #[derive(Debug, ShadeCast)]
    pub struct Hook<'a, #[shadecast(may_borrow)] B> {
        /// Reborrowed.
        pub name: &'a str,
        /// Converted, with its binder.
        pub call: for<'b> fn(&'b B) -> &'b str,
    }
}

/// Types inside a function body, deriving in a nested scope.
#[must_use]
pub fn local_types() -> usize {
    use shadecast::ShadeCast;

    #[derive(Debug, ShadeCast)]
    struct Local<'a> {
        text: &'a str,
    }

    #[derive(Clone, Copy, Debug, ShadeCast)]
    struct Plain(u8);

    let owned = String::from("local");
    let local = Local { text: &owned };
    let view: Local<'_> = ShadeCast::shade_cast(&local);
    let Plain(byte) = ShadeCast::shade_cast(&Plain(3));
    view.text.len() + usize::from(byte)
}
