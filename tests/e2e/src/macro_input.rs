//! Derive input written by `macro_rules!`: field types that arrive as `$t:ty` (each in an
//! invisible group, which the derive must look through for lifetimes and type parameters), and
//! whole types written by a macro.

use shadecast::ShadeCast;
use std::borrow::Cow;

macro_rules! with_field_types {
    ($text:ty, $param:ty, $plain:ty, $fixed:ty) => {
        /// `param` is the type parameter `T`, so it converts through `T`'s impl; `plain` copies.
        #[derive(Debug, PartialEq, ShadeCast)]
        pub struct Typed<'a, T> {
            pub text: $text,
            pub param: $param,
            pub plain: $plain,
            pub fixed: $fixed,
            pub direct: &'a str,
        }
    };
}

with_field_types!(Cow<'a, str>, T, u64, [&'a str; 2]);

macro_rules! view_type {
    ($name:ident<$lt:lifetime> { $($field:ident: $ty:ty),* $(,)? }) => {
        // `$lt` arrives in an invisible group, in the parameter list and in the field types.
        #[derive(Debug, PartialEq, ShadeCast)]
        pub struct $name<$lt> {
            $(pub $field: $ty),*
        }
    };
}

view_type!(Record<'r> { name: &'r str, note: Option<Cow<'r, str>>, id: u32 });

macro_rules! copy_enum {
    ($name:ident { $($variant:ident($ty:ty)),* }) => {
        #[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
        pub enum $name {
            $($variant($ty)),*
        }
    };
}

copy_enum!(Number { Small(u8), Large(u64) });

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    #[test]
    fn field_types_from_a_macro() {
        let direct = String::from("direct");
        let typed = Typed {
            text: Cow::Owned(String::from("text")),
            param: String::from("param"),
            plain: 12,
            fixed: [&direct, "static"],
            direct: &direct,
        };
        let view: Typed<'_, String> = ShadeCast::shade_cast(&typed);
        assert_eq!(view, typed);
        assert!(matches!(view.text, Cow::Borrowed(_)));
        assert!(ptr::eq(&*view.text, &*typed.text));
        assert!(ptr::eq(view.fixed[0], direct.as_str()));
        assert!(ptr::eq(view.direct, direct.as_str()));
    }

    #[test]
    fn whole_types_from_a_macro() {
        let name = String::from("record");
        let record = Record {
            name: &name,
            note: Some(Cow::Owned(String::from("note"))),
            id: 1,
        };
        let view: Record<'_> = ShadeCast::shade_cast(&record);
        assert_eq!(view, record);
        assert!(ptr::eq(view.name, name.as_str()));
        assert!(matches!(view.note, Some(Cow::Borrowed(_))));

        for number in [Number::Small(1), Number::Large(u64::MAX)] {
            assert_eq!(Number::shade_cast(&number), number);
        }
    }
}
