//! Hands out every record of a loaded catalogue, once as views made by `ShadeCast::shade_cast`
//! and once as copies made by `clone`, and prints the time and the bytes allocated per hand-out.
//!
//! `cargo run --release -p shadecast-example --bin bench [-- --rows N --passes N --warmup N]`
//!
//! Each pass collects all records into a `Vec`, as a query that returns them would, and reads
//! every title so that neither hand-out can be skipped. A global allocator counts the bytes and
//! allocations of each pass; time is the median of the passes, after warm-up passes.

use shadecast_example::{sample_text, Book, Catalog};
use std::alloc::{GlobalAlloc, Layout, System};
use std::hint::black_box;
use std::process::ExitCode;
use std::sync::atomic::{AtomicU64, Ordering};
use std::time::{Duration, Instant};

/// The system allocator, counting what it hands out.
struct Counting;

static ALLOCATIONS: AtomicU64 = AtomicU64::new(0);
static BYTES: AtomicU64 = AtomicU64::new(0);

// SAFETY: every call goes to the system allocator unchanged; the counters only add.
unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        count(layout.size());
        System.alloc(layout)
    }

    unsafe fn alloc_zeroed(&self, layout: Layout) -> *mut u8 {
        count(layout.size());
        System.alloc_zeroed(layout)
    }

    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        count(new_size);
        System.realloc(ptr, layout, new_size)
    }

    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        System.dealloc(ptr, layout)
    }
}

#[global_allocator]
static ALLOCATOR: Counting = Counting;

fn count(bytes: usize) {
    ALLOCATIONS.fetch_add(1, Ordering::Relaxed);
    BYTES.fetch_add(bytes as u64, Ordering::Relaxed);
}

/// What the counters say at one moment.
#[derive(Clone, Copy)]
struct Counters {
    allocations: u64,
    bytes: u64,
}

fn counters() -> Counters {
    Counters {
        allocations: ALLOCATIONS.load(Ordering::Relaxed),
        bytes: BYTES.load(Ordering::Relaxed),
    }
}

/// One hand-out measured: median time per pass, allocations and bytes per pass.
struct Figures {
    time: Duration,
    allocations: u64,
    bytes: u64,
}

struct Options {
    rows: usize,
    passes: usize,
    warmup: usize,
}

fn main() -> ExitCode {
    let options = match options(std::env::args().skip(1)) {
        Ok(options) => options,
        Err(message) => {
            eprintln!("bench: {message}");
            eprintln!("usage: bench [--rows N] [--passes N] [--warmup N]");
            return ExitCode::from(2);
        }
    };
    let text = sample_text(options.rows);
    let catalog = Catalog::load(&text).expect("the sample is a catalogue");
    println!(
        "{} records, {} KiB of text; {} passes after {} of warm-up; per pass:",
        catalog.books().len(),
        text.len() / 1024,
        options.passes,
        options.warmup
    );

    let views = measure(&options, || hand_out(catalog.views()));
    let copies = measure(&options, || hand_out(catalog.copies()));
    println!(
        "{:<24}{:>12}{:>14}{:>14}",
        "", "time", "allocations", "bytes"
    );
    report("views (shade_cast)", &views);
    report("copies (clone)", &copies);
    println!(
        "clone against shade_cast: {:.1}x the time, {:.1}x the bytes, {} allocations against {}",
        copies.time.as_secs_f64() / views.time.as_secs_f64().max(1e-12),
        copies.bytes as f64 / views.bytes.max(1) as f64,
        copies.allocations,
        views.allocations
    );
    ExitCode::SUCCESS
}

fn options(mut args: impl Iterator<Item = String>) -> Result<Options, String> {
    let mut options = Options {
        rows: 5000,
        passes: 200,
        warmup: 20,
    };
    while let Some(arg) = args.next() {
        let slot = match arg.as_str() {
            "--rows" => &mut options.rows,
            "--passes" => &mut options.passes,
            "--warmup" => &mut options.warmup,
            _ => return Err(format!("unknown argument `{arg}`")),
        };
        let value = args.next().ok_or(format!("`{arg}` needs a number"))?;
        *slot = value
            .parse()
            .map_err(|_| format!("`{arg}` needs a number, not `{value}`"))?;
    }
    if options.passes == 0 || options.rows == 0 {
        return Err(String::from("--rows and --passes must be at least 1"));
    }
    Ok(options)
}

/// Collects the records and reads every title: the work a caller of a query does.
fn hand_out<'a>(books: impl Iterator<Item = Book<'a>>) -> usize {
    let books: Vec<Book<'a>> = black_box(books.collect());
    books.iter().map(|book| book.title.len()).sum()
}

fn measure(options: &Options, mut pass: impl FnMut() -> usize) -> Figures {
    for _ in 0..options.warmup {
        black_box(pass());
    }
    let mut times = Vec::with_capacity(options.passes);
    let before = counters();
    for _ in 0..options.passes {
        let start = Instant::now();
        black_box(pass());
        times.push(start.elapsed());
    }
    let after = counters();
    // The list of times itself was allocated before the passes and does not grow.
    let passes = options.passes as u64;
    times.sort();
    Figures {
        time: times[times.len() / 2],
        allocations: (after.allocations - before.allocations) / passes,
        bytes: (after.bytes - before.bytes) / passes,
    }
}

fn report(name: &str, figures: &Figures) {
    println!(
        "{name:<24}{:>9.1} µs{:>14}{:>14}",
        figures.time.as_secs_f64() * 1e6,
        figures.allocations,
        figures.bytes
    );
}
