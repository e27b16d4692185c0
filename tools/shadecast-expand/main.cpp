// shadecast-expand: prints what `#[derive(ShadeCast)]` makes of the items of a Rust source file.
//
//   shadecast-expand [--tokens | --explain] [--all] [--item NAME] [--edition YEAR] FILE|-
//
// Each struct, enum and union whose derive attributes name ShadeCast (every one with `--all`)
// is handed to the derive as the compiler would hand it (derive_input.h), and the expansions
// are printed in source order: as readable Rust through rustfmt when it is on the PATH, else as
// canonical token text, each after a comment naming the item; with `--tokens`, as canonical
// token text, one line per item.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "derive/lib.h"
#include "derive_input.h"
#include "explain.h"
#include "edition.h"
#include "item_finder.h"
#include "rustfmt.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/unicode.h"

#ifndef SHADECAST_VERSION
#error "SHADECAST_VERSION must be defined by the build"
#endif

namespace {

using shadecast::items::FoundItem;
using shadecast::tokens::Position;
using shadecast::tokens::SourceMap;
using shadecast::tokens::TokenStream;
using shadecast::tokens::TokenTree;

// The exit statuses the help text promises. Help and version requests also end with kExpanded.
constexpr int kExpanded = 0;
constexpr int kAborted = 1;
constexpr int kBadInput = 2;

constexpr std::string_view kUsage =
    "usage: shadecast-expand [--tokens | --explain] [--all] [--item NAME] [--edition YEAR] FILE\n";

// Printed between the usage line and identifiers_help(), whose text opens with a line break to set
// its paragraph apart.
constexpr std::string_view kHelp =
    R"(Prints what #[derive(ShadeCast)] makes of the structs, enums and unions of a
Rust source file, each handed to the derive as the compiler hands it.

FILE is a path, or `-` for standard input.

Options:
  --tokens       print each expansion as canonical token text, one line per item
  --explain      print, in place of each expansion, the rules that shape it: the
                 impl's, each type parameter's role, each field's form (copied,
                 cloned, converted) with the rule that chose it, and where each
                 bound of the where clause comes from
  --all          expand every struct, enum and union, not only those whose derive
                 attributes name ShadeCast
  --item NAME    expand only the item NAME; `m::NAME` picks it by the inline modules
                 it is in (the trailing part of its path is enough)
  --edition YEAR read the file as Rust of that edition, its keywords and how it
                 lexes: 2015, 2018, 2021 or 2024. Without it, the edition of
                 the package whose Cargo.toml is nearest above the file: its
                 `edition`, its workspace's with `edition.workspace = true`, or
                 2015 when it names none; 2021 for a file of no package and for
                 standard input
  -h, --help     print this help
  -V, --version  print the version

Without --tokens the output starts with a comment naming the edition the file
was read as and where it came from, and each expansion follows a comment naming
the item and its line, formatted by `rustfmt` when it is on the PATH (as
canonical token text otherwise).

Items are found at the top level, in inline modules and in function bodies and
blocks, not inside macro_rules! bodies or other macro invocations. `cfg` and
`cfg_attr` are not evaluated: they reach the derive as written, and a derive named
only inside `cfg_attr` is not seen (--all expands such an item too).

Exit status: 0 when every item expanded (an expansion that is a compile error
counts), 1 when a derive aborted, 2 when the input cannot be read or lexed or the
arguments are wrong.
)";

// The last paragraph of the help, which names the Unicode version of the lexer's tables.
std::string identifiers_help() {
  // Asks the lexer for its Unicode version at run time, so the help follows the tables in use;
  // this is why it is not part of the constant above.
  return "\nIdentifiers are read as Unicode " +
         std::string(shadecast::tokens::identifier_unicode_version()) +
         " defines them (XID_Start, XID_Continue).\n";
}

// What the command line asked for. After a successful parse `input` has been given, an `item` that
// is set is not empty, and `tokens` and `explain` are not both true.
struct Options {
  bool tokens = false;
  bool explain = false;
  bool all = false;
  std::optional<std::string> item;
  std::optional<shadecast::tokens::Edition> edition;  // --edition
  std::string input;
};

// Parses the command line; prints help, version or a usage error itself and then gives the
// exit status in `exit`.
std::optional<Options> parse_arguments(int argc, char** argv, int& exit) {
  // Arguments are handled strictly from left to right and the first one that ends the run wins:
  // `--help --bogus` prints the help, `--bogus --help` is an error. `exit` is left alone when
  // options are returned.
  Options options;
  bool have_input = false;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage << '\n' << kHelp << identifiers_help();
      exit = kExpanded;
      return std::nullopt;
    }
    if (arg == "-V" || arg == "--version") {
      std::cout << "shadecast-expand " << SHADECAST_VERSION << '\n';
      exit = kExpanded;
      return std::nullopt;
    }
    std::string error;
    if (arg == "--tokens") {
      options.tokens = true;
    } else if (arg == "--explain") {
      options.explain = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--item" || arg.starts_with("--item=")) {
      if (arg == "--item" && a + 1 >= argc) {
        error = "--item needs a name";
      } else {
        // The next argument is taken as it stands, even one that starts with a dash. In the joined
        // form, 7 is the length of `--item=`.
        options.item = arg == "--item" ? std::string(argv[++a]) : std::string(arg.substr(7));
        if (options.item->empty()) error = "--item needs a name";
      }
    } else if (arg == "--edition" || arg.starts_with("--edition=")) {
      std::string_view year;
      if (arg == "--edition") {
        // A missing year stays empty, and the error message then leaves out its `got` part.
        if (a + 1 < argc) year = argv[++a];
      } else {
        // 10 is the length of `--edition=`.
        year = arg.substr(10);
      }
      std::optional<shadecast::tokens::Edition> edition = shadecast::tokens::edition_named(year);
      if (edition) {
        options.edition = *edition;
      } else {
        error = "--edition needs 2015, 2018, 2021 or 2024" +
                (year.empty() ? std::string() : " (got `" + std::string(year) + "`)");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone `-` is only one character long, so it passes this test and becomes the input.
      error = "unknown option `" + std::string(arg) + "`";
    } else if (have_input) {
      error = "one input only (got `" + options.input + "` and `" + std::string(arg) + "`)";
    } else {
      options.input = arg;
      have_input = true;
    }
    // Checked after each argument, so the clash is found whichever of the two comes first.
    if (error.empty() && options.tokens && options.explain) {
      error = "--tokens and --explain print different things: give one";
    }
    if (!error.empty()) {
      std::cerr << "shadecast-expand: " << error << '\n' << kUsage;
      exit = kBadInput;
      return std::nullopt;
    }
  }
  if (!have_input) {
    std::cerr << "shadecast-expand: no input (give a file, or `-` for standard input)\n" << kUsage;
    exit = kBadInput;
    return std::nullopt;
  }
  return options;
}

// Says that `what` cannot be read, and the system's reason.
bool cannot_read(const std::string& what, const std::error_code& reason) {
  // The constant false lets read_input report and fail in a single return statement.
  std::cerr << "shadecast-expand: cannot read " << what << ": " << reason.message() << '\n';
  return false;
}

// Must be called before any other library call that could change errno.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Reads the whole input into `text`; false (after saying why) when it cannot be read.
bool read_input(const std::string& input, std::string& text) {
  if (input == "-") {
    // Cleared so that a failure does not report an error left over from earlier.
    errno = 0;
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) return cannot_read("standard input", last_error());
    return true;
  }
  std::string what = "`" + input + "`";
  std::error_code error;
  // Tested up front because on POSIX systems fopen can open a directory for reading and fail only
  // at the first read. An error from the test itself is ignored; fopen then gives the reason.
  if (std::filesystem::is_directory(input, error)) {
    return cannot_read(what, std::make_error_code(std::errc::is_a_directory));
  }
  errno = 0;
  std::FILE* file = std::fopen(input.c_str(), "rb");
  if (file == nullptr) return cannot_read(what, last_error());
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // The loop above ends the same way at the end of the file and on an error, so ferror tells them
  // apart. Both results are saved before fclose, which may change errno.
  bool failed = std::ferror(file) != 0;
  std::error_code reason = last_error();
  std::fclose(file);
  if (failed) return cannot_read(what, reason);
  return true;
}

// The value of a string literal as the derive wrote it (`"..."` with escapes, or raw).
std::string string_value(const TokenTree& literal) {
  // Expects a complete string literal, with its quotes; the index arithmetic below depends on
  // them.
  std::string_view text = literal.text;
  if (text.starts_with('r')) {
    // The hashes stand between the `r` and the first quote. For `r##"ab"##`, 9 characters long,
    // the quote is at 3, so there are 2 hashes and the value is the 9 - 4 - 3 = 2 characters from
    // index 4.
    std::size_t hashes = text.find('"') - 1;
    return std::string(text.substr(hashes + 2, text.size() - 2 * hashes - 3));
  }
  std::string value;
  // Starts after the opening quote and stops before the closing one.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') {
      value += text[i];
      continue;
    }
    // Moves onto the character that names the escape. A longer escape must leave `i` on its own
    // last character, since the loop then steps past it.
    char e = text[++i];
    switch (e) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case '0':
        value += '\0';
        break;
      case 'x':
        // Exactly two hex digits follow the `x`: `\x41` gives 0x41, the letter A.
        value += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
        break;
      case 'u': {
        std::size_t close = text.find('}', i);
        unsigned long c = std::stoul(std::string(text.substr(i + 2, close - i - 2)), nullptr, 16);
        // The code point is written as UTF-8 in one to four bytes, six bits to each continuation
        // byte. 0xE9 takes two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
          value += static_cast<char>(c);
        } else if (c < 0x800) {
          value += static_cast<char>(0xC0 | (c >> 6));
          value += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          // For 0x2014 the three bytes are 0xE2, 0x80 and 0x94.
          value += static_cast<char>(0xE0 | (c >> 12));
          value += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          value += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          value += static_cast<char>(0xF0 | (c >> 18));
          value += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          value += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          value += static_cast<char>(0x80 | (c & 0x3F));
        }
        i = close;
        break;
      }
      case '\n':  // a line continuation skips the line break and the blanks after it
        while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t' ||
                                       text[i + 1] == '\n' || text[i + 1] == '\r')) {
          ++i;
        }
        break;
      default:
        value += e;
        break;  // \\ \" \'
    }
  }
  return value;
}

// A compile error in an expansion: `compile_error ! { "message" }`.
struct CompileError {
  // Points into the expansion that was searched, which must outlive this.
  const TokenTree* head;
  std::string message;
};

// Slides a three-token window over the top level of the expansion and does not descend into
// groups. Any delimiter is accepted around the message, but the group must hold a single literal.
std::vector<CompileError> compile_errors(const TokenStream& expansion) {
  std::vector<CompileError> errors;
  // Written as an addition because `size() - 2` would wrap around for a stream of fewer than two
  // tokens.
  for (std::size_t i = 0; i + 2 < expansion.size(); ++i) {
    const TokenTree& group = expansion[i + 2];
    if (!expansion[i].is_ident("compile_error") || !expansion[i + 1].is_punct('!') ||
        !group.is_group() || group.stream.size() != 1 || !group.stream[0].is_literal()) {
      continue;
    }
    errors.push_back({&expansion[i], string_value(group.stream[0])});
  }
  return errors;
}

// Where diagnostics about `input` point.
class Reporter {
 public:
  // The map is held by reference, so it must outlive the reporter; in main it belongs to `lexed`.
  Reporter(std::string file, const SourceMap& map) : file_(std::move(file)), map_(map) {}

  Position position(const TokenTree& t) const { return map_.position(t.span); }
  // `file:line:column`, at `t`, or at `fallback` when `t` has no place in the file (the call
  // site, or a token the derive made).
  std::string at(const TokenTree& t, const TokenTree& fallback) const {
    Position p = position(t);
    if (p.line == 0) p = position(fallback);
    return file_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
  }
  std::string line_of(const FoundItem& item) const {
    return file_ + ":" + std::to_string(position(item.keyword_token()).line);
  }
  // `file:line:column` of the item's keyword.
  std::string at(const FoundItem& item) const {
    return at(item.keyword_token(), item.keyword_token());
  }
  // The keyword's line and not that of the first token, which may be an attribute or doc comment
  // further up.
  unsigned line(const FoundItem& item) const { return position(item.keyword_token()).line; }

 private:
  std::string file_;
  const SourceMap& map_;
};

// An item's expansion that goes to the output.
struct Expanded {
  // Points into the vector of found items in main, which must stay unchanged while this is in use.
  const FoundItem* item;
  std::string text;  // canonical token text
};

std::string header(const Expanded& e, const Reporter& reporter) {
  // Written as a Rust line comment, so it can pass through rustfmt together with the code it
  // introduces.
  return "// ShadeCast for " + e.item->path() + " (line " + std::to_string(reporter.line(*e.item)) +
         ")\n";
}

// Prints the expansions as readable Rust of `edition`: all through one rustfmt run, or, when
// that fails, each through its own, so that only the ones rustfmt refuses stay canonical text.
void print_formatted(const std::vector<Expanded>& expanded, const Reporter& reporter,
                     std::string_view edition) {
  // Spares starting rustfmt for nothing.
  if (expanded.empty()) return;
  std::string all;
  for (const Expanded& e : expanded) {
    // Leaves an empty line between one item's expansion and the next item's comment.
    if (!all.empty()) all += '\n';
    all += header(e, reporter) + e.text + '\n';
  }
  shadecast::expand::Formatted formatted = shadecast::expand::run_rustfmt(all, edition);
  using Status = shadecast::expand::Formatted::Status;
  // Trying the items one by one would not help when there is no rustfmt to run, so the joined text
  // is printed as it is.
  if (formatted.status == Status::NotFound) {
    std::cout << all;
    return;
  }
  if (formatted.status == Status::Formatted) {
    std::cout << formatted.text;
    return;
  }
  // rustfmt ran but refused the joined text, and one bad expansion is enough for that. Nothing has
  // been printed yet, so the output can start over item by item.
  bool first = true;
  for (const Expanded& e : expanded) {
    if (!first) std::cout << '\n';
    first = false;
    // Printed directly instead of being sent to rustfmt, so the item is named whether or not its
    // formatting succeeds.
    std::cout << header(e, reporter);
    formatted = shadecast::expand::run_rustfmt(e.text + '\n', edition);
    if (formatted.status == Status::Formatted) {
      std::cout << formatted.text;
      continue;
    }
    // The expansion still reaches standard output; the reason goes to standard error and the exit
    // status does not change.
    std::cout << e.text << '\n';
    std::string why = formatted.diagnostics;
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    std::cerr << reporter.line_of(*e.item) << ": note: rustfmt could not format the expansion of `"
              << e.item->path() << "`, printed as tokens" << (why.empty() ? "" : ":\n") << why
              << '\n';
  }
}

// Whether the `--item` name picks `item`: its segments are the trailing ones of the item's path.
bool picks(const std::string& name, const FoundItem& item) {
  std::string path = item.path();
  if (path == name) return true;
  // The size test keeps the subtraction from wrapping and leaves room for a segment before the
  // `::`. For the path `outer::inner::Name`, `inner::Name` matches, while `ner::Name` does not,
  // because the two characters before it are `in`.
  return path.size() > name.size() + 2 && path.ends_with(name) &&
         path.compare(path.size() - name.size() - 2, 2, "::") == 0;
}

// The message for an `--item` name that picks none of the `candidates`; `elsewhere` when it
// picks an item that does not derive ShadeCast.
std::string unknown_item(const std::string& name, bool all, bool elsewhere,
                         const std::vector<const FoundItem*>& candidates) {
  // `candidates` are the items the name was matched against, so the list shows what could have
  // been typed. It is left out when empty, and the message says why there is nothing to choose
  // from.
  std::string message = "shadecast-expand: no item `" + name + "`";
  if (elsewhere) message += " that derives ShadeCast (--all expands it)";
  if (candidates.empty()) {
    return message +
           (all ? "; the file holds no struct, enum or union" : "; no item derives ShadeCast");
  }
  message += all ? "; the items are: " : "; the items that derive ShadeCast are: ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    message += (i == 0 ? "" : ", ") + candidates[i]->path();
  }
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  // Stays kExpanded unless parsing ends the run or a derive aborts. Failures that stop everything
  // return kBadInput directly. Results go to standard output, and errors and notes to standard
  // error.
  int exit = kExpanded;
  std::optional<Options> parsed = parse_arguments(argc, argv, exit);
  if (!parsed) return exit;
  const Options& options = *parsed;

  std::string source;
  if (!read_input(options.input, source)) return kBadInput;
  // This name is for messages only; the edition lookup still needs the `-` itself.
  std::string file = options.input == "-" ? "<stdin>" : options.input;
  // Settled before lexing, because the lexer and the item finder both depend on the edition.
  shadecast::expand::EditionLookup lookup =
      shadecast::expand::choose_edition(options.edition, options.input);
  if (!lookup.choice) {
    std::cerr << "shadecast-expand: " << lookup.error << '\n';
    return kBadInput;
  }
  const shadecast::tokens::Edition edition = lookup.choice->edition;

  shadecast::tokens::Lexed lexed = shadecast::tokens::lex(source, edition);
  if (lexed.error) {
    std::cerr << file << ':' << lexed.error->position.line << ':' << lexed.error->position.column
              << ": " << lexed.error->message << '\n';
    // The edition may have been inferred wrongly and so be the cause of the error; the note is
    // pointless when the user chose it.
    if (!options.edition) {
      std::cerr << file << ": note: read as edition " << shadecast::expand::edition_year(edition)
                << ", " << lookup.choice->origin << "; --edition YEAR reads it as another\n";
    }
    return kBadInput;
  }
  Reporter reporter(file, lexed.source_map);

  // From here on pointers lead into `found`, and its items lead into the token tree in `lexed`, so
  // neither may change or go away before the output is done.
  std::vector<FoundItem> found = shadecast::items::find_items(lexed.tokens, edition);
  std::vector<const FoundItem*> candidates;
  for (const FoundItem& item : found) {
    // The copy of the tokens is temporary, which does no harm: the result holds an index and a
    // flag, not pointers into it.
    shadecast::expand::DeriveUse use = shadecast::expand::find_derive_use(item.tokens());
    if (options.all || use.attribute) {
      candidates.push_back(&item);
    } else if (use.only_under_cfg_attr && !options.item) {
      // Kept quiet with `--item`, where notes about other items would be noise. If the named item
      // is such a one, unknown_item points to `--all` instead.
      std::cerr << reporter.line_of(item) << ": note: `" << item.path()
                << "` derives ShadeCast only through `cfg_attr`, which is not evaluated; "
                   "--all expands it\n";
    }
  }

  std::vector<const FoundItem*> selected = candidates;
  if (options.item) {
    selected.clear();
    for (const FoundItem* item : candidates) {
      if (picks(*options.item, *item)) selected.push_back(item);
    }
    if (selected.empty()) {
      bool elsewhere = false;
      // Looks through every item found, not just the candidates, to tell a name that does not
      // exist from one whose item does not derive ShadeCast.
      for (const FoundItem& item : found) elsewhere = elsewhere || picks(*options.item, item);
      std::cerr << unknown_item(*options.item, options.all, elsewhere, candidates) << '\n';
      return kBadInput;
    }
  } else if (selected.empty()) {
    // An empty selection without `--item` is a note, not a failure: the run goes on and still ends
    // with kExpanded.
    std::cerr << file << ": note: "
              << (options.all ? "no struct, enum or union found"
                              : "no struct, enum or union derives ShadeCast (--all expands them)")
              << '\n';
  }

  // This mode returns before any expansion. A refused type is part of the explanation text, so it
  // does not change the exit status.
  if (options.explain) {
    for (const FoundItem* item : selected) {
      std::cout << "// " << reporter.line_of(*item) << ": " << item->path() << '\n'
                << shadecast::expand::explain(shadecast::expand::derive_input(item->tokens()))
                << '\n';
    }
    std::cout.flush();
    return exit;
  }

  std::vector<Expanded> expanded;
  for (const FoundItem* item : selected) {
    shadecast::derive::Expansion expansion =
        shadecast::derive::sc_derive(shadecast::expand::derive_input(item->tokens()));
    if (expansion.abort_message) {
      // An aborted item is left out of the output, but the remaining ones are still expanded. The
      // status is not set back by later successes.
      std::cerr << reporter.at(*item) << ": derive aborted: " << *expansion.abort_message << '\n';
      exit = kAborted;
      continue;
    }
    // These are reported with a position in the source, yet the expansion is kept and the status
    // stays as it was. The item's keyword serves as the place when the error's own token has none.
    for (const CompileError& error : compile_errors(expansion.tokens)) {
      std::cerr << reporter.at(*error.head, item->keyword_token()) << ": error: " << error.message
                << '\n';
    }
    // Converted to text now, because `expansion` is gone after this round of the loop.
    expanded.push_back({item, shadecast::tokens::to_canonical_text(expansion.tokens)});
  }

  if (options.tokens) {
    for (const Expanded& e : expanded) std::cout << e.text << '\n';
  } else {
    // The two line breaks end the header and leave an empty line after it. Without any expansion
    // standard output stays empty.
    if (!expanded.empty()) std::cout << shadecast::expand::edition_header(*lookup.choice) << "\n\n";
    print_formatted(expanded, reporter, shadecast::expand::edition_year(edition));
  }
  std::cout.flush();
  return exit;
}
