//! A book catalogue: records loaded once into owned values and handed out as borrowed views.
//!
//! [`Book<'static>`](Book) owns its text (every `Cow` in it is `Cow::Owned`); [`Book<'a>`](Book)
//! is the same type as a view whose text borrows from a catalogue that lives for `'a`.
//! `#[derive(ShadeCast)]` writes the conversion from one to the other:
//! `ShadeCast::shade_cast(&book)` builds a view that copies the numbers and dates and points at
//! the record's text instead of copying it. The same hand-out done with `clone` copies every
//! string; `src/bin/bench.rs` measures the difference.

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::fmt;

pub mod shapes;

/// A calendar day. It holds no borrow, so views copy it.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Date {
    pub year: u16,
    pub month: u8,
    pub day: u8,
}

/// Where a book is.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
pub enum Status<'a> {
    /// On the shelf with this mark.
    OnShelf {
        shelf: Cow<'a, str>,
    },
    /// Lent to a reader until a day.
    Lent {
        reader: Cow<'a, str>,
        due: Date,
    },
    Lost,
}

/// One record of the catalogue: owned as `Book<'static>`, a view as `Book<'a>`.
#[derive(Clone, Debug, PartialEq, ShadeCast)]
pub struct Book<'a> {
    pub id: u32,
    pub title: Cow<'a, str>,
    pub author: Cow<'a, str>,
    pub year: u16,
    pub keywords: Cow<'a, [String]>,
    pub status: Status<'a>,
}

/// The records, owned, loaded once.
#[derive(Debug)]
pub struct Catalog {
    books: Vec<Book<'static>>,
}

/// A line of the catalogue's text that is not a record.
#[derive(Debug, PartialEq, Eq)]
pub struct LoadError {
    /// Counted from 1.
    pub line: usize,
    pub message: &'static str,
}

impl fmt::Display for LoadError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "line {}: {}", self.line, self.message)
    }
}

impl std::error::Error for LoadError {}

impl Catalog {
    /// Reads one record per line, fields separated by `|`:
    /// `id|title|author|year|keyword,keyword|status`, where the status is `shelf:MARK`,
    /// `lent:READER:YYYY-MM-DD` or `lost`. Blank lines are skipped.
    pub fn load(text: &str) -> Result<Catalog, LoadError> {
        let mut books = Vec::new();
        for (index, line) in text.lines().enumerate() {
            if line.trim().is_empty() {
                continue;
            }
            let error = |message| LoadError {
                line: index + 1,
                message,
            };
            books.push(parse_book(line).map_err(error)?);
        }
        Ok(Catalog { books })
    }

    /// The records as they are stored.
    pub fn books(&self) -> &[Book<'static>] {
        &self.books
    }

    /// Every record handed out as a view that borrows its text from the catalogue.
    pub fn views(&self) -> impl Iterator<Item = Book<'_>> {
        self.books.iter().map(ShadeCast::shade_cast)
    }

    /// Every record handed out as an owned copy: the same values as [`Catalog::views`], with
    /// every string cloned.
    pub fn copies(&self) -> impl Iterator<Item = Book<'static>> + '_ {
        self.books.iter().cloned()
    }

    /// The books lent to `reader`, as views.
    pub fn lent_to<'s>(&'s self, reader: &str) -> Vec<Book<'s>> {
        self.views()
            .filter(|book| matches!(&book.status, Status::Lent { reader: r, .. } if r == reader))
            .collect()
    }
}

fn parse_book(line: &str) -> Result<Book<'static>, &'static str> {
    let fields: Vec<&str> = line.split('|').collect();
    let [id, title, author, year, keywords, status] = fields[..] else {
        return Err("expected 6 fields separated by `|`");
    };
    let keywords = if keywords.is_empty() {
        Vec::new()
    } else {
        keywords.split(',').map(String::from).collect()
    };
    Ok(Book {
        id: id.parse().map_err(|_| "the id is not a number")?,
        title: Cow::Owned(title.to_owned()),
        author: Cow::Owned(author.to_owned()),
        year: year.parse().map_err(|_| "the year is not a number")?,
        keywords: Cow::Owned(keywords),
        status: parse_status(status)?,
    })
}

fn parse_status(text: &str) -> Result<Status<'static>, &'static str> {
    if text == "lost" {
        return Ok(Status::Lost);
    }
    if let Some(shelf) = text.strip_prefix("shelf:") {
        return Ok(Status::OnShelf {
            shelf: Cow::Owned(shelf.to_owned()),
        });
    }
    let Some((reader, due)) = text
        .strip_prefix("lent:")
        .and_then(|rest| rest.rsplit_once(':'))
    else {
        return Err("the status is not `shelf:MARK`, `lent:READER:YYYY-MM-DD` or `lost`");
    };
    Ok(Status::Lent {
        reader: Cow::Owned(reader.to_owned()),
        due: parse_date(due).ok_or("the due day is not YYYY-MM-DD")?,
    })
}

fn parse_date(text: &str) -> Option<Date> {
    let mut parts = text.splitn(3, '-');
    let date = Date {
        year: parts.next()?.parse().ok()?,
        month: parts.next()?.parse().ok()?,
        day: parts.next()?.parse().ok()?,
    };
    (1..=12)
        .contains(&date.month)
        .then_some(date)
        .filter(|d| (1..=31).contains(&d.day))
}

/// A catalogue's text of `rows` made-up records, the same on every run.
pub fn sample_text(rows: usize) -> String {
    const ADJECTIVES: [&str; 12] = [
        "Quiet", "Broken", "Silver", "Northern", "Hidden", "Last", "Burning", "Patient", "Lost",
        "Salt", "Winter", "Paper",
    ];
    const NOUNS: [&str; 12] = [
        "Harbour", "Garden", "Engine", "Orchard", "Lantern", "River", "Archive", "Bridge",
        "Kingdom", "Atlas", "Signal", "Meadow",
    ];
    const FIRST: [&str; 10] = [
        "Ada", "Bruno", "Chiara", "Dmitri", "Elif", "Farah", "Goran", "Hana", "Ines", "Jonas",
    ];
    const LAST: [&str; 10] = [
        "Moreau",
        "Okafor",
        "Lindqvist",
        "Tanaka",
        "Varga",
        "Silva",
        "Novak",
        "Haddad",
        "Quinn",
        "Brandt",
    ];
    const KEYWORDS: [&str; 10] = [
        "history", "sea", "memoir", "science", "poetry", "travel", "war", "cooking", "music",
        "chess",
    ];

    let mut random = Lcg(0x5eed);
    let mut text = String::new();
    for id in 1..=rows {
        let (adjective, noun, other) = (
            ADJECTIVES[random.below(12)],
            NOUNS[random.below(12)],
            NOUNS[random.below(12)],
        );
        let title = match random.below(3) {
            0 => format!("The {adjective} {noun}"),
            1 => format!("{adjective} {noun}s"),
            _ => format!("The {noun} and the {other}"),
        };
        let author = format!("{} {}", FIRST[random.below(10)], LAST[random.below(10)]);
        let year = 1900 + random.below(125);
        let first = random.below(10);
        let keywords: Vec<&str> = (0..1 + random.below(3))
            .map(|k| KEYWORDS[(first + 3 * k) % 10])
            .collect();
        let status = match random.below(10) {
            0 => String::from("lost"),
            1..=3 => format!(
                "lent:{} {}:2025-{:02}-{:02}",
                FIRST[random.below(10)],
                LAST[random.below(10)],
                1 + random.below(12),
                1 + random.below(28)
            ),
            _ => format!(
                "shelf:{}-{}",
                char::from(b'A' + random.below(8) as u8),
                1 + random.below(40)
            ),
        };
        text += &format!(
            "{id}|{title}|{author}|{year}|{}|{status}\n",
            keywords.join(",")
        );
    }
    text
}

/// A linear congruential generator: enough to vary made-up records.
struct Lcg(u64);

impl Lcg {
    /// A number in `0..bound`.
    fn below(&mut self, bound: usize) -> usize {
        self.0 = self
            .0
            .wrapping_mul(6_364_136_223_846_793_005)
            .wrapping_add(1_442_695_040_888_963_407);
        ((self.0 >> 33) % bound as u64) as usize
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::ptr;

    const TEXT: &str = "\
1|The Salt Atlas|Ada Moreau|1987|sea,memoir|shelf:C-12

2|Paper Signal|Jonas Brandt|2001||lent:Hana Novak:2025-03-09
3|Winter Engine|Elif Varga|1950|war|lost
";

    fn catalog() -> Catalog {
        Catalog::load(TEXT).expect("the text is a catalogue")
    }

    /// Borrowed, and pointing at the bytes of `source`.
    #[allow(clippy::ptr_arg)] // which variant the `Cow` is, is the question
    fn borrows<B: ?Sized + ToOwned>(view: &Cow<'_, B>, source: &B) -> bool {
        matches!(view, Cow::Borrowed(b) if ptr::eq(*b, source))
    }

    #[test]
    fn views_equal_their_records_and_borrow_their_text() {
        let catalog = catalog();
        let views: Vec<Book<'_>> = catalog.views().collect();
        assert_eq!(views, catalog.books());
        for (view, book) in views.iter().zip(catalog.books()) {
            assert!(borrows(&view.title, &*book.title));
            assert!(borrows(&view.author, &*book.author));
            assert!(borrows(&view.keywords, &*book.keywords));
            match (&view.status, &book.status) {
                (Status::OnShelf { shelf: v }, Status::OnShelf { shelf: s }) => {
                    assert!(borrows(v, &**s))
                }
                (Status::Lent { reader: v, due }, Status::Lent { reader: s, .. }) => {
                    assert!(borrows(v, &**s));
                    assert_eq!(
                        *due,
                        Date {
                            year: 2025,
                            month: 3,
                            day: 9
                        }
                    );
                }
                (Status::Lost, Status::Lost) => {}
                other => panic!("the view changed the status: {other:?}"),
            }
        }
    }

    #[test]
    fn copies_own_their_text() {
        let catalog = catalog();
        let copies: Vec<Book<'static>> = catalog.copies().collect();
        assert_eq!(copies, catalog.books());
        assert!(copies
            .iter()
            .all(|book| matches!(book.title, Cow::Owned(_))));
    }

    /// A view of a view lives for the shorter borrow and points where the first view points.
    #[test]
    fn a_view_of_a_view_points_into_the_record() {
        let catalog = catalog();
        let view = catalog.views().next().unwrap();
        let again: Book<'_> = ShadeCast::shade_cast(&view);
        assert!(borrows(&again.title, &*catalog.books()[0].title));
    }

    #[test]
    fn lent_to_hands_out_views_of_the_matching_books() {
        let catalog = catalog();
        let lent = catalog.lent_to("Hana Novak");
        assert_eq!(lent.len(), 1);
        assert_eq!(lent[0].id, 2);
        assert!(borrows(&lent[0].title, &*catalog.books()[1].title));
        assert!(catalog.lent_to("Nobody").is_empty());
    }

    #[test]
    fn load_reports_the_line_of_a_bad_record() {
        let cases = [
            ("1|a|b|1999|x", 1, "expected 6 fields separated by `|`"),
            ("\n\nx|a|b|1999||lost", 3, "the id is not a number"),
            ("1|a|b|later||lost", 1, "the year is not a number"),
            ("1|a|b|1999||gone", 1, "the status is not `shelf:MARK`"),
            (
                "1|a|b|1999||lent:Ada:2025-13-01",
                1,
                "the due day is not YYYY-MM-DD",
            ),
        ];
        for (text, line, message) in cases {
            let error = Catalog::load(text).expect_err(text);
            assert_eq!(error.line, line, "{text}");
            assert!(error.message.starts_with(message), "{text}: {error}");
        }
    }

    #[test]
    fn sample_text_loads_and_is_the_same_on_every_run() {
        let text = sample_text(500);
        assert_eq!(text, sample_text(500));
        let catalog = Catalog::load(&text).expect("the sample is a catalogue");
        assert_eq!(catalog.books().len(), 500);
        let statuses = |pick: fn(&Status<'_>) -> bool| {
            catalog.books().iter().filter(|b| pick(&b.status)).count()
        };
        assert!(statuses(|s| matches!(s, Status::OnShelf { .. })) > 0);
        assert!(statuses(|s| matches!(s, Status::Lent { .. })) > 0);
        assert!(statuses(|s| matches!(s, Status::Lost)) > 0);
    }
}
