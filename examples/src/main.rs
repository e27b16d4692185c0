//! The tour: loads a catalogue once, hands its records out as views made by
//! `ShadeCast::shade_cast`, and shows each view next to the record it borrows from.

use shadecast::ShadeCast;
use shadecast_example::{sample_text, Book, Catalog, Status};
use std::borrow::Cow;
use std::fmt::Debug;
use std::ptr;

fn main() {
    let text = sample_text(5000);
    let catalog = Catalog::load(&text).expect("the sample is a catalogue");
    println!(
        "Loaded {} books ({} KiB of text) once, into owned records: Book<'static>.",
        catalog.books().len(),
        text.len() / 1024
    );
    println!("Handed out as views: `let view: Book<'_> = ShadeCast::shade_cast(&record);`");

    let record = &catalog.books()[0];
    let view: Book<'_> = ShadeCast::shade_cast(record);
    show(record, &view);

    // A query that hands out views; each still points into the catalogue's records.
    let reader = "Ada Moreau";
    let lent = catalog.lent_to(reader);
    println!();
    println!("Lent to {reader}: {} books, as views:", lent.len());
    for view in lent.iter().take(3) {
        println!("  {:>4}  {} ({})", view.id, view.title, view.year);
    }
    if let Some(view) = lent.first() {
        let record = catalog.books().iter().find(|book| book.id == view.id);
        show(record.expect("a view's record is in the catalogue"), view);
    }
}

/// A record next to its view, field by field.
fn show(record: &Book<'static>, view: &Book<'_>) {
    println!();
    println!(
        "  {:<10}{:<44}view",
        format!("book {}", record.id),
        "record"
    );
    text("title", &record.title, &view.title);
    text("author", &record.author, &view.author);
    copied("year", &record.year, &view.year);
    text("keywords", &record.keywords, &view.keywords);
    match (&record.status, &view.status) {
        (Status::OnShelf { shelf }, Status::OnShelf { shelf: in_view }) => {
            text("shelf", shelf, in_view)
        }
        (
            Status::Lent { reader, due },
            Status::Lent {
                reader: in_view,
                due: due_in_view,
            },
        ) => {
            text("lent to", reader, in_view);
            copied("due", due, due_in_view);
        }
        (status, in_view) => copied("status", status, in_view),
    }
}

/// A text field: the record owns it; the view should point at the record's bytes.
#[allow(clippy::ptr_arg)] // which variant each `Cow` is, is what the tour shows
fn text<B>(name: &str, owned: &Cow<'_, B>, view: &Cow<'_, B>)
where
    B: ?Sized + ToOwned + Debug,
    B::Owned: Debug,
{
    let holds = match view {
        Cow::Borrowed(data) if ptr::eq(*data, &**owned) => "Borrowed: points into the record",
        Cow::Borrowed(_) => "Borrowed: points elsewhere",
        Cow::Owned(_) => "Owned: a copy",
    };
    let record = match owned {
        Cow::Owned(data) => format!("Owned({data:?})"),
        Cow::Borrowed(data) => format!("Borrowed({data:?})"),
    };
    println!("  {name:<10}{record:<44}{holds}");
}

/// A field without borrows, which the view copies.
fn copied<T: Debug>(name: &str, record: &T, view: &T) {
    println!("  {name:<10}{:<44}{view:?}: copied", format!("{record:?}"));
}
