// corpus_roundtrip: parses every struct, enum and union of real Rust sources as a derive input,
// by the full grammar and by the derive's (expressions read as tokens), and checks that printing
// each tree gives back exactly the item's tokens.
//
//   corpus_roundtrip [--if-exists] PATH...
//   corpus_roundtrip --crates LIST --registry DIR
//
// Each PATH is a `.rs` file or a directory searched recursively for them. With `--crates`, the
// sources are the `src/` trees of the crates that LIST names (one a line, `#` comments), each
// found in DIR as `<crate>-<version>`, as Debian installs them under /usr/share/cargo/registry:
// only those, since a registry holds other files named `.rs` too. Each crate's files are read in
// the edition its Cargo.toml gives (2015 when it gives none), PATHs in edition 2021. A listed
// crate that is not installed is skipped with a note. Items are found as tools/items/item_finder.h
// finds them: at the top level and nested in module, impl and trait bodies, function bodies and
// blocks, not in macro bodies or attributes.
//
// Prints each failure as `file:line:column: message`, then the summary line
// `N items in M files, K failed`, and exits non-zero when any item failed or a file did not lex
// (reported and counted apart). With `--if-exists`, a PATH that does not exist is skipped with a
// note. When no sources are found at all, the run says so and succeeds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "item_finder.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace {

namespace fs = std::filesystem;
using shadecast::items::FoundItem;
using shadecast::tokens::Edition;
using shadecast::tokens::Lexed;
using shadecast::tokens::SourceMap;
using shadecast::tokens::Span;
using shadecast::tokens::TokenStream;

struct Totals {
  std::size_t files = 0;
  std::size_t items = 0;
  std::size_t failed = 0;
  std::size_t unlexed = 0;
};

std::string where(const std::string& file, const SourceMap& map, Span span) {
  shadecast::tokens::Position pos = map.position(span);
  return file + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column);
}

void check_item(const std::string& file, const Lexed& lexed, const FoundItem& found,
                Totals& totals) {
  TokenStream item = found.tokens();
  ++totals.items;
  const struct {
    shadecast::syntax::Parsed (*parse)(const TokenStream&);
    const char* grammar;  // how a failure names it
  } grammars[] = {
      {shadecast::syntax::parse_derive_input, ""},
      {shadecast::syntax::parse_derive_input_with_expression_tokens, " (expressions as tokens)"},
  };
  for (const auto& [parse, grammar] : grammars) {
    shadecast::syntax::Parsed parsed = parse(item);
    if (parsed.error) {
      ++totals.failed;
      std::printf("%s: %s%s\n", where(file, lexed.source_map, parsed.error->span).c_str(),
                  parsed.error->message.c_str(), grammar);
      return;
    }
    if (!shadecast::tokens::same_tokens(shadecast::syntax::to_tokens(parsed.node), item, true)) {
      ++totals.failed;
      std::printf("%s: printed tokens differ from the item's%s\n",
                  where(file, lexed.source_map, item[0].span).c_str(), grammar);
      return;
    }
  }
}

// A source file and the edition of its crate.
struct Source {
  fs::path path;
  Edition edition;
  friend bool operator<(const Source& a, const Source& b) { return a.path < b.path; }
};

void check_file(const Source& source_file, Totals& totals) {
  const fs::path& path = source_file.path;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  ++totals.files;
  Lexed lexed = shadecast::tokens::lex(source, source_file.edition);
  std::string file = path.string();
  if (lexed.error) {
    ++totals.unlexed;
    std::printf("%s:%u:%u: not lexed: %s\n", file.c_str(), lexed.error->position.line,
                lexed.error->position.column, lexed.error->message.c_str());
    return;
  }
  for (const FoundItem& item : shadecast::items::find_items(lexed.tokens, source_file.edition)) {
    check_item(file, lexed, item, totals);
  }
}

// The `<crate>-<version>` folders of `crate` in `registry` (a version starts with a digit, so
// `regex` does not take `regex-syntax-0.6.27`).
std::vector<fs::path> installed_versions(const fs::path& registry, const std::string& crate) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(registry, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.size() > crate.size() + 1 && name.starts_with(crate) && name[crate.size()] == '-' &&
        name[crate.size() + 1] >= '0' && name[crate.size() + 1] <= '9' && it->is_directory(ec)) {
      found.push_back(it->path());
    }
  }
  return found;
}

// The crate names of a list: one a line, blanks and `#` comments skipped.
bool read_crate_list(const fs::path& list, std::vector<std::string>& crates) {
  std::ifstream in(list);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos || line[begin] == '#') continue;
    std::size_t end = line.find_last_not_of(" \t\r");
    crates.push_back(line.substr(begin, end - begin + 1));
  }
  return true;
}

// The edition that the `[package]` table of a crate's Cargo.toml names: `edition = "2018"`.
Edition edition_of_crate(const fs::path& crate_dir) {
  std::ifstream in(crate_dir / "Cargo.toml");
  std::string line;
  bool in_package = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) {
      in_package = line.starts_with("[package]");
      continue;
    }
    if (!in_package || !line.starts_with("edition")) continue;
    std::size_t open = line.find('"');
    std::size_t close = line.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::optional<Edition> edition =
        shadecast::tokens::edition_named(std::string_view(line).substr(open + 1, close - open - 1));
    if (edition) return *edition;
  }
  return Edition::k2015;
}

void collect(const fs::path& path, Edition edition, std::vector<Source>& files) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    for (fs::recursive_directory_iterator
             it(path, fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().extension() == ".rs") {
        files.push_back({it->path(), edition});
      }
    }
  } else {
    files.push_back({path, edition});
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: corpus_roundtrip [--if-exists] PATH...\n"
      "       corpus_roundtrip --crates LIST --registry DIR\n";
  bool if_exists = false;
  std::optional<fs::path> crate_list;
  std::optional<fs::path> registry;
  std::vector<fs::path> roots;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--if-exists") {
      if_exists = true;
    } else if ((arg == "--crates" || arg == "--registry") && a + 1 < argc) {
      (arg == "--crates" ? crate_list : registry) = fs::path(argv[++a]);
    } else if (arg == "-h" || arg == "--help") {
      std::printf("%s", kUsage);
      return 0;
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "corpus_roundtrip: unknown option `%s`\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      roots.emplace_back(arg);
    }
  }
  if (crate_list.has_value() != registry.has_value() || (crate_list && !roots.empty()) ||
      (!crate_list && roots.empty())) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::vector<Source> files;
  bool any = false;
  if (crate_list) {
    std::vector<std::string> crates;
    if (!read_crate_list(*crate_list, crates)) {
      std::fprintf(stderr, "corpus_roundtrip: cannot read %s\n", crate_list->string().c_str());
      return 2;
    }
    for (const std::string& crate : crates) {
      std::vector<fs::path> versions = installed_versions(*registry, crate);
      if (versions.empty()) std::printf("corpus: skipped %s (not installed)\n", crate.c_str());
      for (const fs::path& version : versions) {
        any = true;
        collect(version / "src", edition_of_crate(version), files);
      }
    }
  }
  for (const fs::path& root : roots) {
    std::error_code ec;
    if (!fs::exists(root, ec)) {
      if (if_exists) {
        std::printf("corpus: skipped %s (not found)\n", root.string().c_str());
        continue;
      }
      std::fprintf(stderr, "corpus_roundtrip: %s: not found\n", root.string().c_str());
      return 2;
    }
    any = true;
    collect(root, Edition::k2021, files);
  }
  if (!any) {
    std::printf("corpus: skipped, no sources\n");
    return 0;
  }
  std::sort(files.begin(), files.end());
  Totals totals;
  for (const Source& f : files) check_file(f, totals);
  if (totals.unlexed > 0) std::printf("%zu files not lexed\n", totals.unlexed);
  std::printf("%zu items in %zu files, %zu failed\n", totals.items, totals.files, totals.failed);
  return totals.failed == 0 && totals.unlexed == 0 ? 0 : 1;
}
