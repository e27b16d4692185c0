//! Expressions in a type's declaration, as a wire protocol's types write them: discriminants
//! with shifts, casts and a turbofish of two arguments, array lengths with calls and arithmetic,
//! a const default in braces. The derive reads each as its tokens and prints it back.

use shadecast::ShadeCast;
use std::borrow::Cow;

/// Bytes of the header's magic.
pub const MAGIC_LEN: usize = 2;

/// The wider of two integer types' sizes, as a `u8`.
pub const fn wider<A, B>() -> u8 {
    let (a, b) = (std::mem::size_of::<A>(), std::mem::size_of::<B>());
    (if a > b { a } else { b }) as u8
}

/// A frame whose discriminant is its opcode on the wire.
#[derive(Debug, PartialEq, ShadeCast)]
#[repr(u8)]
pub enum Frame<'a> {
    Ping = 1 << 4,
    Data { payload: &'a str, tags: [&'a str; std::mem::size_of::<u16>()] } = 0x20 | 1,
    Resize(u32) = wider::<u8, u32>(),
    Close(Cow<'a, str>) = u8::MAX - 1,
}

/// A header of `N` named fields, `N` four unless given.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Header<'a, const N: usize = { 2 * 2 }> {
    pub magic: [u8; 2 * MAGIC_LEN],
    pub names: [&'a str; N],
    pub frame: Frame<'a>,
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn discriminants_and_lengths_stay_as_written() {
        let opcode = |frame: &Frame<'_>| unsafe { *(frame as *const Frame<'_>).cast::<u8>() };
        assert_eq!(opcode(&Frame::Ping), 16);
        assert_eq!(opcode(&Frame::Resize(7)), 4);
        let text = String::from("hello");
        let header: Header<'_> = Header {
            magic: [0xca, 0xfe, 0xba, 0xbe],
            names: ["a", "b", "c", "d"],
            frame: Frame::Data { payload: &text, tags: ["x", "y"] },
        };
        let view: Header<'_> = Header::shade_cast(&header);
        assert_eq!(view, header);
        let Frame::Data { payload, .. } = view.frame else { panic!("not data: {:?}", view.frame) };
        assert!(std::ptr::eq(payload, text.as_str()));
        assert_eq!(opcode(&view.frame), 0x21);
    }

    #[test]
    fn an_owned_close_reason_comes_back_borrowed() {
        let header: Header<'static, 1> = Header {
            magic: [0; 4],
            names: ["only"],
            frame: Frame::Close(Cow::Owned(String::from("bye"))),
        };
        let view: Header<'_, 1> = Header::shade_cast(&header);
        let (Frame::Close(Cow::Borrowed(reason)), Frame::Close(Cow::Owned(owned))) =
            (&view.frame, &header.frame)
        else {
            panic!("not a borrowed close: {:?}", view.frame)
        };
        assert!(std::ptr::eq(*reason, owned.as_str()));
    }
}
