/*
 * Picks the Rust edition for a source file by climbing from its folder to the nearest Cargo.toml
 * and reading the keys that decide it. edition_of drives the climb: a Search tests each folder and
 * loads the manifest there, a TomlReader fills a Manifest from its text, and named turns the year
 * into an edition or a message. A package that defers to its workspace goes through inherited,
 * which looks further with the same Search. Failures travel back as text in an EditionLookup
 * without a choice; nothing here prints.
 */
#include "edition.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace shadecast::expand {
namespace {

namespace fs = std::filesystem;
using Key = std::vector<std::string>;

// The part of TOML that a manifest's tables and keys are written in. Every `key = value` is
// handed to `set` with the key in full (the table's key, then the pair's), inline tables as
// their pairs; arrays are passed over. Text that is not TOML is passed over to the end of its
// line: the edition of a manifest that cargo would refuse matters little.
class TomlReader {
 public:
  // Keeps a view of the text and a reference to the manifest, so both must outlive the reader.
  explicit TomlReader(std::string_view text, Manifest& manifest) : s_(text), manifest_(manifest) {}

  void read() {
    Key table;
    // The comma operator skips blanks and comments before the end test, so trailing empty lines
    // end the loop rather than reach pair().
    while (skip_space_and_lines(), i_ < s_.size()) {
      if (s_[i_] == '[') {
        bool array = i_ + 1 < s_.size() && s_[i_ + 1] == '[';
        i_ += array ? 2 : 1;
        std::optional<Key> name = key();
        if (name && expect(']') && (!array || expect(']'))) {
          table = std::move(*name);
          note_table(table);
        }
        skip_line();
        continue;
      }
      // After a failed pair the rest of its line is dropped. This also guarantees progress when
      // pair() consumed nothing, as on a line that starts with `=`.
      if (!pair(table)) skip_line();
    }
  }

 private:
  // Blanks, comments and line breaks.
  void skip_space_and_lines() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i_;
      } else if (c == '#') {
        skip_line();
      } else {
        break;
      }
    }
  }
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  void skip_line() {
    while (i_ < s_.size() && s_[i_] != '\n') ++i_;
  }
  // Skips blanks but not line breaks, so whatever is expected must stand on the same line. The
  // blanks stay consumed on a mismatch.
  bool expect(char c) {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  // key = simple-key *( "." simple-key ), with blanks around the dots.
  std::optional<Key> key() {
    // A key that is returned has at least one part, which note_table relies on when it reads
    // key[0]. `a . "b.c"` gives the two parts `a` and `b.c`.
    Key parts;
    for (;;) {
      skip_blanks();
      std::optional<std::string> part = simple_key();
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
      skip_blanks();
      if (i_ >= s_.size() || s_[i_] != '.') return parts;
      ++i_;
    }
  }
  std::optional<std::string> simple_key() {
    if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'')) return quoted();
    std::size_t start = i_;
    while (i_ < s_.size()) {
      char c = s_[i_];
      bool bare = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
      if (!bare) break;
      ++i_;
    }
    // An empty bare key is refused, while an empty quoted one counts as a part.
    if (i_ == start) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  // A string on one line, `"..."` with escapes or `'...'` as written; at its opening quote.
  std::optional<std::string> quoted() {
    char quote = s_[i_++];
    std::string value;
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      // The character after a backslash is taken here, so an escaped quote does not close the
      // string: `"a\"b"` gives a"b.
      if (quote == '"' && s_[i_] == '\\' && i_ + 1 < s_.size()) {
        char e = s_[++i_];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;  // enough for the values read here
      } else {
        value += s_[i_];
      }
      ++i_;
    }
    if (i_ >= s_.size() || s_[i_] != quote) return std::nullopt;
    ++i_;
    return value;
  }

  // key = value, under `table`; false when it is not one.
  bool pair(const Key& table) {
    std::optional<Key> name = key();
    if (!name || !expect('=')) return false;
    Key full = table;
    full.insert(full.end(), name->begin(), name->end());
    // Noted before the value is read, so a dotted key at the top level, such as
    // `workspace.package.edition`, marks its table as present without a `[workspace]` header.
    note_table(full);
    skip_blanks();
    return value(full);
  }

  bool value(const Key& key) {
    if (i_ >= s_.size()) return false;
    // Has to come before the one-quote case, which would take the first two quotes of `"""` as an
    // empty string. The text is passed over without a set(), and an unclosed one runs to the end
    // of the manifest.
    if (s_.substr(i_).starts_with("\"\"\"") || s_.substr(i_).starts_with("'''")) {
      std::string_view close = s_.substr(i_, 3);
      std::size_t end = s_.find(close, i_ + 3);
      i_ = end == std::string_view::npos ? s_.size() : end + 3;
      return true;
    }
    char c = s_[i_];
    if (c == '"' || c == '\'') {
      std::optional<std::string> text = quoted();
      if (!text) return false;
      set(key, true, std::move(*text));
      return true;
    }
    if (c == '[') return skip_array();
    if (c == '{') return inline_table(key);
    // A bare value such as `2021` or `true` runs up to a blank, a comma, a closing bracket or a
    // comment, so `{ workspace = true }` yields `true`.
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != '\r' &&
           s_[i_] != '\n' && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']' && s_[i_] != '#') {
      ++i_;
    }
    if (i_ == start) return false;
    set(key, false, std::string(s_.substr(start, i_ - start)));
    return true;
  }

  // { key = value, ... }, at its brace.
  bool inline_table(const Key& prefix) {
    // Each pair goes back through pair() with the outer key as its table, so `edition = {
    // workspace = true }` under `[package]` reaches set() with the same key as `edition.workspace
    // = true`. Pairs read before a failure stay set.
    ++i_;
    if (expect('}')) return true;
    for (;;) {
      if (!pair(prefix)) return false;
      skip_blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      return expect('}');
    }
  }

  // [ ... ], at its bracket, over lines, with strings and comments inside.
  bool skip_array() {
    // Square and curly brackets share one counter: `[{ a = [1] }]` goes 1, 2, 3, 2, 1, 0 and ends
    // there. Strings and comments are consumed whole, so brackets inside them do not count.
    int depth = 0;
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '"' || c == '\'') {
        if (!quoted()) return false;
        continue;
      }
      if (c == '#') {
        skip_line();
        continue;
      }
      ++i_;
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && --depth == 0) return true;
    }
    return false;
  }

  // The first part alone decides, so `[package.metadata]` marks the package as well. The key must
  // not be empty.
  void note_table(const Key& key) {
    if (key[0] == "package") manifest_.package = true;
    if (key[0] == "workspace") manifest_.workspace = true;
  }

  // `string` tells quoted values from bare ones: `edition.workspace` takes effect only as a bare
  // `true`, and `package.workspace` only as a string. A key given twice keeps its last value.
  void set(const Key& key, bool string, std::string value) {
    if (key == Key{"package", "edition"}) {
      manifest_.edition = std::move(value);
    } else if (key == Key{"package", "edition", "workspace"}) {
      manifest_.edition_from_workspace = !string && value == "true";
    } else if (key == Key{"package", "workspace"} && string) {
      manifest_.workspace_path = std::move(value);
    } else if (key == Key{"workspace", "package", "edition"}) {
      manifest_.workspace_edition = std::move(value);
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Manifest& manifest_;
};

// Reads a manifest found on the way up; its path as the messages show it.
struct Found {
  fs::path path;
  std::string shown;
  Manifest manifest;
};

// Loads manifests and phrases their paths for messages. The current directory is kept only for a
// relative input; without it, or when it cannot be determined, paths are shown in full.
class Search {
 public:
  explicit Search(bool relative) {
    std::error_code error;
    if (relative) cwd_ = fs::current_path(error);
  }

  // `Cargo.toml` in `dir`, when it is there; `error` says why it cannot be read.
  std::optional<Found> at(const fs::path& dir, std::string& error) const {
    fs::path path = dir / "Cargo.toml";
    std::error_code ec;
    // A path that cannot be examined counts as having no manifest, so the climb goes on. One that
    // is there but will not open sets `error`, which stops it.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      error = "cannot read " + shown(path);
      return std::nullopt;
    }
    return Found{path, shown(path), read_manifest(text)};
  }

  std::string shown(const fs::path& path) const {
    fs::path p = path;
    if (!cwd_.empty()) {
      // This works on the text of the paths: from `/w/app`, `/w/Cargo.toml` becomes
      // `../Cargo.toml`. The result is empty when no relative form exists, as between different
      // roots, and the full path is then kept.
      fs::path relative = path.lexically_relative(cwd_);
      if (!relative.empty()) p = relative;
    }
    return "`" + p.generic_string() + "`";
  }

 private:
  fs::path cwd_;
};

// The edition a manifest names, or the message for one this tool does not read.
EditionLookup named(const std::string& year, const std::string& where, std::string origin) {
  std::optional<tokens::Edition> edition = tokens::edition_named(year);
  if (!edition) {
    return {std::nullopt, where + " names edition `" + year +
                              "`, which shadecast-expand does not read; --edition 2015, 2018, "
                              "2021 or 2024 reads the file as one of those"};
  }
  return {EditionChoice{*edition, std::move(origin)}, {}};
}

// The workspace of the package in `package`, for `edition.workspace = true`.
EditionLookup inherited(const Search& search, const Found& package) {
  std::string error;
  std::optional<Found> root;
  // A package that is its own workspace root comes first, then the path it names, then the search
  // upwards.
  if (package.manifest.workspace) {
    root = package;
  } else if (package.manifest.workspace_path) {
    // The path is taken from the package's folder: `../..` in `/w/crates/a/Cargo.toml` leads to
    // `/w`. An absolute path replaces the folder.
    fs::path dir = (package.path.parent_path() / *package.manifest.workspace_path).lexically_normal();
    root = search.at(dir, error);
    if (!root && error.empty()) {
      error = package.shown + " names its workspace `" + *package.manifest.workspace_path +
              "`, which holds no Cargo.toml";
    }
  } else {
    // Steps up before looking, so the package's own manifest is not read again. The root folder is
    // still tested, since the condition is checked before the step that reaches it.
    for (fs::path dir = package.path.parent_path(); dir.has_relative_path();) {
      dir = dir.parent_path();
      root = search.at(dir, error);
      if (!error.empty() || (root && root->manifest.workspace)) break;
      // Without this, a manifest that has no `[workspace]` table would be left as the result when
      // the climb ends.
      root.reset();
    }
    if (!root && error.empty()) {
      error = package.shown +
              " takes its edition from its workspace (`edition.workspace = true`), but no "
              "Cargo.toml above it has a [workspace] table";
    }
  }
  if (!root) return {std::nullopt, error};
  if (!root->manifest.workspace_edition) {
    return {std::nullopt, package.shown + " takes its edition from its workspace, " + root->shown +
                              ", whose [workspace.package] names none"};
  }
  std::string origin = root->path == package.path
                           ? "from " + package.shown + "'s [workspace.package]"
                           : "from " + package.shown + ", which inherits it from its workspace's " +
                                 root->shown;
  // The workspace's manifest is passed as the place, so an unknown edition is blamed on the file
  // that states it.
  return named(*root->manifest.workspace_edition, root->shown, origin);
}

}  // namespace

Manifest read_manifest(std::string_view text) {
  Manifest manifest;
  TomlReader(text, manifest).read();
  return manifest;
}

std::string_view edition_year(tokens::Edition edition) {
  switch (edition) {
    case tokens::Edition::k2015:
      return "2015";
    case tokens::Edition::k2018:
      return "2018";
    case tokens::Edition::k2021:
      return "2021";
    case tokens::Edition::k2024:
      return "2024";
  }
  // Reached only for a value outside the enumerators.
  return "2021";
}

EditionLookup choose_edition(std::optional<tokens::Edition> given, const std::string& input) {
  // The manifest is not read at all in this case, so a broken Cargo.toml does not get in the way
  // of `--edition`.
  if (given) return {EditionChoice{*given, "from --edition"}, {}};
  return edition_of(input);
}

std::string edition_header(const EditionChoice& choice) {
  // Returned without a line break, which the caller adds.
  return "// Edition " + std::string(edition_year(choice.edition)) + ", " + choice.origin;
}

EditionLookup edition_of(const std::string& input) {
  constexpr tokens::Edition kDefault = tokens::Edition::k2021;
  if (input == "-") return {EditionChoice{kDefault, "the default for standard input"}, {}};
  std::error_code ec;
  // Made absolute first, since a bare `main.rs` has an empty parent and the climb would end at
  // once. Normalizing removes `..` parts, on which parent_path() would step down rather than up.
  fs::path file = fs::absolute(input, ec).lexically_normal();
  if (ec) return {EditionChoice{kDefault, "the default: the file's folder is unknown"}, {}};
  Search search(fs::path(input).is_relative());
  std::string error;
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    std::optional<Found> found = search.at(dir, error);
    if (!error.empty()) return {std::nullopt, error};
    if (found) {
      const Manifest& m = found->manifest;
      if (!m.package) {
        return {EditionChoice{kDefault, "the default: the nearest Cargo.toml, " + found->shown +
                                            ", has no [package]"},
                {}};
      }
      // An edition stated outright wins over the workspace's; 2015 is left for a package that has
      // neither.
      if (m.edition) return named(*m.edition, found->shown, "from " + found->shown);
      if (m.edition_from_workspace) return inherited(search, *found);
      return {EditionChoice{tokens::Edition::k2015,
                            "cargo's default for " + found->shown + ", which names no edition"},
              {}};
    }
    // The root is its own parent, so without this stop the loop would not end.
    if (!dir.has_relative_path()) break;  // the root
  }
  return {EditionChoice{kDefault, "the default: no Cargo.toml above the file"}, {}};
}

}  // namespace shadecast::expand
