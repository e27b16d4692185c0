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

/// A syntax tree allocated in an arena, its nodes referring to each other by shared reference:
/// the containers of such references are copied or cloned whole, the compiler shortening the
/// lifetimes inside them; the `Cow`s beside such a reference still convert, and borrow.
pub mod arena_tree {
    use std::borrow::Cow;
    use std::collections::VecDeque;

    use shadecast::ShadeCast;

    #[derive(Debug, ShadeCast)]
    pub struct Node<'a> {
        pub name: &'a str,
        pub children: &'a [&'a Node<'a>],
    }

    #[derive(ShadeCast)]
    pub struct Scope<'a> {
        pub parent: Option<&'a Scope<'a>>,
        pub names: Option<&'a [&'a str]>,
        pub first: (&'a Node<'a>, u32),
        pub corners: [Option<&'a Node<'a>>; 2],
        pub nodes: Vec<&'a Node<'a>>,
        pub pending: VecDeque<&'a Node<'a>>,
        pub boxed: Box<[(&'a Node<'a>, &'a str)]>,
        pub labels: Vec<(&'a str, Cow<'a, str>)>,
    }

    #[cfg(test)]
    mod tests {
        use super::*;

        #[test]
        fn containers_of_references_are_copied_or_cloned_and_cows_borrow() {
            let leaf = Node { name: "leaf", children: &[] };
            let children = [&leaf];
            let root = Node { name: "root", children: &children };
            let names = ["x", "y"];
            let scope: Scope<'_> = Scope {
                parent: None,
                names: Some(&names),
                first: (&root, 7),
                corners: [Some(&leaf), None],
                nodes: vec![&root, &leaf],
                pending: VecDeque::from([&leaf]),
                boxed: vec![(&root, "r")].into_boxed_slice(),
                labels: vec![("k", Cow::Owned("owned label".to_string()))],
            };
            let view: Scope<'_> = ShadeCast::shade_cast(&scope);
            assert!(std::ptr::eq(view.first.0, &root));
            assert_eq!(view.first.1, 7);
            assert!(std::ptr::eq(view.names.unwrap(), &names));
            assert!(std::ptr::eq(view.corners[0].unwrap(), &leaf));
            assert!(std::ptr::eq(view.nodes[1], &leaf));
            assert_ne!(view.nodes.as_ptr(), scope.nodes.as_ptr(), "a clone of the vector");
            assert!(std::ptr::eq(view.pending[0], &leaf));
            assert!(std::ptr::eq(view.boxed[0].0, &root));
            assert_eq!(view.nodes[0].children[0].name, "leaf");
            match (&view.labels[0].1, &scope.labels[0].1) {
                (Cow::Borrowed(label), Cow::Owned(owned)) => {
                    assert_eq!(label.as_ptr(), owned.as_ptr())
                }
                _ => panic!("the label must borrow from the source"),
            }
        }
    }
}

/// A generic view whose parameter a user gives a borrowing type: marked `may_borrow`, the
/// parameter converts from a source argument of its own, so `Spanned<'a, Cow<'a, str>>` inside
/// another view borrows its text from the source.
pub mod spans {
    use std::borrow::Cow;

    use shadecast::ShadeCast;

    #[derive(ShadeCast)]
    pub struct Spanned<'a, #[shadecast(may_borrow)] T> {
        pub file: &'a str,
        pub start: usize,
        pub value: T,
    }

    #[derive(ShadeCast)]
    pub struct Token<'a> {
        pub text: Spanned<'a, Cow<'a, str>>,
        pub kind: u8,
    }

    #[cfg(test)]
    mod tests {
        use super::*;

        #[test]
        fn a_borrowing_argument_of_a_may_borrow_parameter_borrows() {
            let token: Token<'static> = Token {
                text: Spanned { file: "lib.rs", start: 4, value: Cow::Owned("ident".to_string()) },
                kind: 1,
            };
            let view: Token<'_> = ShadeCast::shade_cast(&token);
            match (&view.text.value, &token.text.value) {
                (Cow::Borrowed(text), Cow::Owned(owned)) => assert_eq!(text.as_ptr(), owned.as_ptr()),
                _ => panic!("the text must borrow from the source"),
            }
            assert_eq!((view.text.file, view.text.start, view.kind), ("lib.rs", 4, 1));
        }
    }
}
