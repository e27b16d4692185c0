// corpus_roundtrip: parses every struct, enum and union of real Rust sources as a derive input
// and checks that printing the tree gives back exactly the item's tokens.
//
//   corpus_roundtrip [--if-exists] PATH...
//
// Each PATH is a `.rs` file or a directory searched recursively for them. Items are found as
// tools/items/item_finder.h finds them: at the top level and nested in module, impl and trait
// bodies, function bodies and blocks, not in macro bodies or attributes.
//
// Prints each failure as `file:line:column: message`, then the summary line
// `N items in M files, K failed`, and exits non-zero when any item failed. A file that does not
// lex is reported and counted apart. With `--if-exists`, a PATH that does not exist is skipped
// with a note (and when none exists, the run says so and succeeds).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "item_finder.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace {

namespace fs = std::filesystem;
using shadecast::items::FoundItem;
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
  shadecast::syntax::Parsed parsed = shadecast::syntax::parse_derive_input(item);
  if (parsed.error) {
    ++totals.failed;
    std::printf("%s: %s\n", where(file, lexed.source_map, parsed.error->span).c_str(),
                parsed.error->message.c_str());
    return;
  }
  if (!shadecast::tokens::same_tokens(shadecast::syntax::to_tokens(parsed.node), item, true)) {
    ++totals.failed;
    std::printf("%s: printed tokens differ from the item's\n",
                where(file, lexed.source_map, item[0].span).c_str());
  }
}

void check_file(const fs::path& path, Totals& totals) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  ++totals.files;
  Lexed lexed = shadecast::tokens::lex(source);
  std::string file = path.string();
  if (lexed.error) {
    ++totals.unlexed;
    std::printf("%s:%u:%u: not lexed: %s\n", file.c_str(), lexed.error->position.line,
                lexed.error->position.column, lexed.error->message.c_str());
    return;
  }
  for (const FoundItem& item : shadecast::items::find_items(lexed.tokens)) {
    check_item(file, lexed, item, totals);
  }
}

void collect(const fs::path& path, std::vector<fs::path>& files) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied,
                                             ec),
         end;
         it != end; it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().extension() == ".rs") files.push_back(it->path());
    }
  } else {
    files.push_back(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool if_exists = false;
  std::vector<fs::path> roots;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--if-exists") {
      if_exists = true;
    } else if (arg == "-h" || arg == "--help") {
      std::printf("usage: corpus_roundtrip [--if-exists] PATH...\n");
      return 0;
    } else {
      roots.emplace_back(arg);
    }
  }
  if (roots.empty()) {
    std::fprintf(stderr, "usage: corpus_roundtrip [--if-exists] PATH...\n");
    return 2;
  }
  std::vector<fs::path> files;
  bool any = false;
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
    collect(root, files);
  }
  if (!any) {
    std::printf("corpus: skipped, no sources\n");
    return 0;
  }
  std::sort(files.begin(), files.end());
  Totals totals;
  for (const fs::path& f : files) check_file(f, totals);
  if (totals.unlexed > 0) std::printf("%zu files not lexed\n", totals.unlexed);
  std::printf("%zu items in %zu files, %zu failed\n", totals.items, totals.files, totals.failed);
  return totals.failed == 0 ? 0 : 1;
}
