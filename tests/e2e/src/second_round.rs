//! Shapes of published crates that the derive's first rules could not take: a clone impl whose
//! `Clone` needs more than its parameters' own `Clone`, a cursor holding a raw pointer to data of
//! a type parameter, and a fieldless enum that is `Clone` but not `Copy`.

use std::borrow::Cow;
use std::marker::PhantomData;

use shadecast::ShadeCast;

/// Storage chooses the stack type; a derived `Clone` of `Context<A>` needs `A::Stack: Clone`,
/// not `A: Clone`, and `Heap` is not `Clone` at all.
pub trait Storage {
    type Stack: Clone;
}

pub struct Heap;

impl Storage for Heap {
    type Stack = Vec<u32>;
}

#[derive(ShadeCast)]
pub struct Context<A: Storage> {
    #[shadecast(clone)]
    pub stack: A::Stack,
    pub depth: u32,
}

impl<A: Storage> Clone for Context<A> {
    fn clone(&self) -> Self {
        Context { stack: self.stack.clone(), depth: self.depth }
    }
}

/// A cursor into a map of `T`s that it does not own: the pointer is copied, the key borrowed.
#[derive(ShadeCast)]
pub struct Cursor<'a, T> {
    pub key: Cow<'a, str>,
    pub map: *mut Vec<T>,
    pub index: usize,
    pub marker: PhantomData<&'a mut Vec<T>>,
}

/// `Clone` but not `Copy`, and no field to mark: the type's own `clone` selects the clone impl.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
#[shadecast(clone)]
pub enum Kind {
    Text,
    Binary,
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn the_clone_impl_bounds_the_type_not_its_parameters() {
        let context: Context<Heap> = Context { stack: vec![1, 2, 3], depth: 2 };
        let view = Context::<Heap>::shade_cast(&context);
        assert_eq!(view.stack, [1, 2, 3]);
        assert_eq!(view.depth, 2);
        assert_ne!(view.stack.as_ptr(), context.stack.as_ptr(), "a clone owns its stack");
    }

    #[test]
    fn a_raw_pointer_is_copied_and_the_key_borrowed() {
        let mut map = vec![10u8, 20];
        let cursor: Cursor<'static, u8> = Cursor {
            key: Cow::Owned("second".to_string()),
            map: &mut map,
            index: 1,
            marker: PhantomData,
        };
        let view: Cursor<'_, u8> = ShadeCast::shade_cast(&cursor);
        assert_eq!(view.map, cursor.map);
        assert_eq!(view.index, 1);
        match (&view.key, &cursor.key) {
            (Cow::Borrowed(key), Cow::Owned(owned)) => assert_eq!(key.as_ptr(), owned.as_ptr()),
            _ => panic!("the key must borrow from the source"),
        }
    }

    #[test]
    fn a_fieldless_clone_enum_converts_by_clone() {
        assert_eq!(Kind::shade_cast(&Kind::Binary), Kind::Binary);
    }
}
