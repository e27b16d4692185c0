//! Syntax trees as parsers hold them: recursive types, through `Box`, `Vec`, `Self`, arena
//! references, and types that recurse through each other.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::marker::PhantomData;

/// An expression tree generic over its annotations: `Neg` and `Add` hold the type itself, so the
/// impl bounds `Ann` instead of asking for itself.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Expr<'a, Ann> {
    Var(&'a str, Ann),
    Lit(Cow<'a, str>),
    Neg(Box<Expr<'a, Ann>>),
    Add(Box<Expr<'a, Ann>>, Box<Expr<'a, Ann>>),
}

/// A source position, the annotation of a parsed tree.
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Pos {
    pub line: u32,
    pub column: u32,
}

/// The same tree written with `Self`.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Term<'a> {
    Name(&'a str),
    Not(Box<Self>),
    Call { head: Box<Self>, args: Vec<Self> },
    Typed(Box<Term<'a>>, PhantomData<Self>),
}

/// A node of an arena-allocated tree: children are references into the arena, copied out of
/// the source, since a shared reference is `Copy`.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Node<'a> {
    Leaf(&'a str),
    Pair(&'a Node<'a>, &'a Node<'a>),
    List(&'a [&'a Node<'a>]),
}

/// Statements and expressions that hold each other: no derive sees the whole cycle, so both
/// state their bounds with `bound`.
pub mod program {
    use shadecast::ShadeCast;
    use std::borrow::Cow;

    #[derive(Debug, PartialEq, ShadeCast)]
    #[shadecast(bound = "Ann: shadecast::ShadeCast<'sc, Ann>")]
    pub enum Stmt<'a, Ann> {
        Let {
            name: &'a str,
            value: Expr<'a, Ann>,
            ann: Ann,
        },
        Expr(Expr<'a, Ann>),
    }

    #[derive(Debug, PartialEq, ShadeCast)]
    #[shadecast(bound = "Ann: shadecast::ShadeCast<'sc, Ann>")]
    pub enum Expr<'a, Ann> {
        Lit(Cow<'a, str>, Ann),
        Block(Vec<Stmt<'a, Ann>>),
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    fn same<T: ?Sized>(a: &T, b: &T) -> bool {
        ptr::eq(a, b)
    }

    fn borrowed<'v>(cow: &Cow<'v, str>, source: &Cow<'_, str>) -> bool {
        matches!(cow, Cow::Borrowed(text) if same(*text, &**source))
    }

    #[test]
    fn a_generic_tree_through_box() {
        let at = |line| Pos { line, column: 1 };
        let tree: Expr<'static, Pos> = Expr::Add(
            Box::new(Expr::Var("x", at(1))),
            Box::new(Expr::Neg(Box::new(Expr::Lit(Cow::Owned(String::from("2")))))),
        );
        let view: Expr<'_, Pos> = ShadeCast::shade_cast(&tree);
        assert_eq!(view, tree);
        let (Expr::Add(_, right), Expr::Add(_, view_right)) = (&tree, &view) else {
            panic!("not an addition")
        };
        let (Expr::Neg(lit), Expr::Neg(view_lit)) = (&**right, &**view_right) else {
            panic!("not a negation")
        };
        let (Expr::Lit(text), Expr::Lit(view_text)) = (&**lit, &**view_lit) else {
            panic!("not a literal")
        };
        assert!(borrowed(view_text, text));
    }

    #[test]
    fn a_tree_written_with_self() {
        let name = String::from("f");
        let tree = Term::Call {
            head: Box::new(Term::Not(Box::new(Term::Name(&name)))),
            args: vec![
                Term::Name("a"),
                Term::Typed(Box::new(Term::Name("b")), PhantomData),
            ],
        };
        let view: Term<'_> = ShadeCast::shade_cast(&tree);
        assert_eq!(view, tree);
        let Term::Call { head, .. } = &view else {
            panic!("not a call")
        };
        let Term::Not(inner) = &**head else {
            panic!("not a negation")
        };
        assert!(matches!(**inner, Term::Name(n) if same(n, name.as_str())));
    }

    #[test]
    fn arena_children_point_into_the_arena() {
        let leaves = [Node::Leaf("a"), Node::Leaf("b")];
        let refs = [&leaves[0], &leaves[1]];
        let pair = Node::Pair(&leaves[0], &leaves[1]);
        let list = Node::List(&refs);
        let view: Node<'_> = ShadeCast::shade_cast(&pair);
        let Node::Pair(left, right) = view else {
            panic!("not a pair")
        };
        assert!(same(left, &leaves[0]) && same(right, &leaves[1]));
        let view: Node<'_> = ShadeCast::shade_cast(&list);
        assert!(matches!(view, Node::List(items) if same(items, &refs[..])));
    }

    #[test]
    fn types_that_hold_each_other_with_their_bounds_stated() {
        use program::{Expr, Stmt};
        let program: Expr<'static, u32> = Expr::Block(vec![
            Stmt::Let {
                name: "x",
                value: Expr::Lit(Cow::Owned(String::from("1")), 7),
                ann: 1,
            },
            Stmt::Expr(Expr::Block(Vec::new())),
        ]);
        let view: Expr<'_, u32> = ShadeCast::shade_cast(&program);
        assert_eq!(view, program);
        let (Expr::Block(stmts), Expr::Block(view_stmts)) = (&program, &view) else {
            panic!("not a block")
        };
        let (Stmt::Let { value, .. }, Stmt::Let { value: view_value, .. }) =
            (&stmts[0], &view_stmts[0])
        else {
            panic!("not a let")
        };
        let (Expr::Lit(text, _), Expr::Lit(view_text, _)) = (value, view_value) else {
            panic!("not a literal")
        };
        assert!(borrowed(view_text, text));
    }
}
