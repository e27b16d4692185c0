// Prints the ranges of characters that the compiler writes as `\u{...}` when it escapes text
// for a string literal (doc comments, `Literal::string`): every character whose
// `char::escape_debug` is a Unicode escape. Run by gen_tables.py.
fn main() {
    let mut ranges: Vec<(u32, u32)> = Vec::new();
    for u in 0..=0x10FFFFu32 {
        let Some(c) = char::from_u32(u) else { continue };
        if !c.escape_debug().to_string().starts_with("\\u{") {
            continue;
        }
        match ranges.last_mut() {
            Some(last) if last.1 + 1 == u => last.1 = u,
            _ => ranges.push((u, u)),
        }
    }
    let (major, minor, update) = char::UNICODE_VERSION;
    println!("{}.{}.{}", major, minor, update);
    for (lo, hi) in ranges {
        println!("{:X} {:X}", lo, hi);
    }
}
