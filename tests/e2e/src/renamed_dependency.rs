//! The types of `shadecast-e2e-renamed`, which names the trait through its dependency's other
//! name (`#[shadecast(crate = "sc")]`), implement the same trait this crate knows as
//! `shadecast::ShadeCast`.

#[cfg(test)]
mod tests {
    use core::ptr;
    use shadecast::ShadeCast;
    use shadecast_e2e_renamed::{Level, Line, Record};
    use std::borrow::Cow;

    #[test]
    fn impls_written_through_a_renamed_dependency() {
        let record = Record {
            level: 1,
            message: Cow::Owned(String::from("listening")),
            target: "net",
        };
        let view: Record<'_> = ShadeCast::shade_cast(&record);
        assert!(matches!(view.message, Cow::Borrowed(m) if ptr::eq(m, &*record.message)));
        let line: Line<'_> = ShadeCast::shade_cast(&Line("ok", Level(4)));
        assert_eq!(line, Line("ok", Level(4)));
    }
}
