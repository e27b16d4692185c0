pub struct Row<'a, T, U> {
    pub name: &'a str,
    pub id: u64,
    pub label: Cow<'a, str>,
    pub bytes: &'a [u8],
    pub value: T,
    pub items: Vec<T>,
    pub pair: (u8, i32),
    pub grid: [u16; 4],
    pub extra: Option<U>,
    pub flag: bool,
}
