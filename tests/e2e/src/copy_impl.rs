//! Types without a lifetime and without borrowing type parameters: they convert from themselves,
//! by copy, or by clone as soon as one field is marked `clone`.

use shadecast::ShadeCast;

#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Point {
    pub x: i32,
    pub y: i32,
}

#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Pair(pub u8, pub char);

#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Unit;

#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub enum Shape {
    Empty,
    Circle(u32),
    Rect { w: u32, h: u32 },
}

/// No value of it exists; the impl must exist all the same.
#[derive(Clone, Copy, ShadeCast)]
pub enum Never {}

/// Defaults are dropped from the impl's parameters; bounds, attributes and the const parameter
/// stay, so every `Grid<T, U, N>` converts. (A helper attribute on a parameter, other than
/// `may_borrow`, has no effect, and the derive warns at it: see the golden rows.)
#[derive(Clone, Copy, Debug, PartialEq, ShadeCast)]
pub struct Grid<
    #[allow(non_camel_case_types)] T: Copy + Default = u8,
    U = (),
    const N: usize = 2,
> {
    pub cells: [T; N],
    pub extra: U,
}

/// One `clone` field turns the whole impl into a clone of the value.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
pub struct Named<T = u16> {
    #[shadecast(clone)]
    pub name: String,
    pub id: T,
}

/// The `clone` field of one variant makes the whole enum clone, `Data`'s vector included.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
pub enum Message {
    Ping,
    Text {
        #[shadecast(clone)]
        body: String,
    },
    Data(Vec<u8>),
}

/// Holds for every type whose impl converts from the type itself.
pub fn converts_from_itself<'sc, T: ShadeCast<'sc, T>>() {}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;

    #[test]
    fn structs_copy() {
        let point = Point { x: -3, y: 7 };
        assert_eq!(Point::shade_cast(&point), point);
        let pair = Pair(200, 'ß');
        assert_eq!(Pair::shade_cast(&pair), pair);
        assert_eq!(Unit::shade_cast(&Unit), Unit);
    }

    #[test]
    fn every_enum_variant_copies() {
        for shape in [Shape::Empty, Shape::Circle(4), Shape::Rect { w: 2, h: 9 }] {
            assert_eq!(Shape::shade_cast(&shape), shape);
        }
        converts_from_itself::<Never>();
    }

    #[test]
    fn generic_parameters_with_defaults_bounds_and_a_const() {
        let grid: Grid = Grid {
            cells: [1, 2],
            extra: (),
        };
        assert_eq!(Grid::shade_cast(&grid), grid);
        let grid: Grid<u64, char, 3> = Grid {
            cells: [u64::MAX, 0, 1],
            extra: 'x',
        };
        assert_eq!(Grid::shade_cast(&grid), grid);
    }

    #[test]
    fn clone_fields_clone_the_value() {
        let named: Named = Named {
            name: String::from("shade"),
            id: 9,
        };
        let copy: Named = ShadeCast::shade_cast(&named);
        assert_eq!(copy, named);
        assert!(!ptr::eq(copy.name.as_str(), named.name.as_str()));

        let messages = [
            Message::Ping,
            Message::Text {
                body: String::from("hello"),
            },
            Message::Data(vec![1, 2, 3]),
        ];
        for message in &messages {
            assert_eq!(&Message::shade_cast(message), message);
        }
        if let (Message::Data(copy), Message::Data(data)) =
            (Message::shade_cast(&messages[2]), &messages[2])
        {
            assert!(!ptr::eq(copy.as_slice(), data.as_slice()));
        }
    }
}
