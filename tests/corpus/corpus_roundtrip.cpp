// corpus_roundtrip: parses every struct, enum and union of real Rust sources as a derive input
// and checks that printing the tree gives back exactly the item's tokens.
//
//   corpus_roundtrip [--if-exists] PATH...
//
// Each PATH is a `.rs` file or a directory searched recursively for them. Items are found at the
// top level and nested in module, impl and trait bodies, function bodies and blocks; the bodies
// of `macro_rules!` definitions and of other macro invocations, and the contents of attributes,
// are skipped. `union` counts only where it is the weak keyword: followed by the item's name.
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

#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace {

namespace fs = std::filesystem;
using shadecast::tokens::Delimiter;
using shadecast::tokens::Lexed;
using shadecast::tokens::SourceMap;
using shadecast::tokens::Spacing;
using shadecast::tokens::Span;
using shadecast::tokens::TokenStream;
using shadecast::tokens::TokenTree;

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

// Whether the item keyword at `k` starts a struct, enum or union.
bool is_item_keyword(const TokenStream& s, std::size_t k) {
  const TokenTree& t = s[k];
  if (t.is_ident("struct") || t.is_ident("enum")) {
    return k + 1 < s.size() && s[k + 1].is_ident();
  }
  if (t.is_ident("union")) {
    // The weak keyword: followed by the name, and not itself a name (`fn union`, `.union`).
    if (k + 1 >= s.size() || !s[k + 1].is_ident() || shadecast::tokens::is_keyword(s[k + 1].text)) {
      return false;
    }
    return !(k > 0 && (s[k - 1].is_ident("fn") || s[k - 1].is_punct('.')));
  }
  return false;
}

// The first index of the item whose keyword is at `k`: back over a visibility and outer
// attributes.
std::size_t item_start(const TokenStream& s, std::size_t k) {
  std::size_t j = k;
  if (j >= 2 && s[j - 1].is_group(Delimiter::Parenthesis) && s[j - 2].is_ident("pub")) {
    j -= 2;
  } else if (j >= 1 && s[j - 1].is_ident("pub")) {
    j -= 1;
  }
  while (j >= 2 && s[j - 1].is_group(Delimiter::Bracket) && s[j - 2].is_punct('#')) j -= 2;
  return j;
}

// One past the last index of the item whose keyword is at `k`: through the first brace group
// outside generic brackets, or the first `;` outside them.
std::size_t item_end(const TokenStream& s, std::size_t k) {
  int angle = 0;
  for (std::size_t i = k + 2; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (t.is_punct('<')) {
      ++angle;
    } else if (t.is_punct('>')) {
      bool arrow = i > 0 && s[i - 1].is_punct('-') && s[i - 1].spacing == Spacing::Joint;
      if (!arrow && angle > 0) --angle;
    } else if (angle == 0 && (t.is_group(Delimiter::Brace) || t.is_punct(';'))) {
      return i + 1;
    }
  }
  return s.size();
}

void check_item(const std::string& file, const Lexed& lexed, const TokenStream& s,
                std::size_t begin, std::size_t end, Totals& totals) {
  TokenStream item;
  item.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) item.push_back(s[i]);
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
                where(file, lexed.source_map, s[begin].span).c_str());
  }
}

// Walks one token stream: checks the items in it and goes on into every group that is not a
// macro body or an attribute.
void scan(const std::string& file, const Lexed& lexed, const TokenStream& s, Totals& totals) {
  std::size_t i = 0;
  while (i < s.size()) {
    const TokenTree& t = s[i];
    // `macro_rules! name { ... }`
    if (t.is_ident("macro_rules") && i + 2 < s.size() && s[i + 1].is_punct('!') &&
        s[i + 2].is_ident()) {
      i += 3;
      if (i < s.size() && s[i].is_group()) ++i;
      continue;
    }
    // `path!(...)`, `path![...]`, `path! { ... }`
    if (t.is_ident() && !shadecast::tokens::is_keyword(t.text) && i + 2 < s.size() &&
        s[i + 1].is_punct('!') && s[i + 2].is_group()) {
      i += 3;
      continue;
    }
    // `#[...]`, `#![...]`
    if (t.is_punct('#')) {
      std::size_t j = i + 1;
      if (j < s.size() && s[j].is_punct('!')) ++j;
      if (j < s.size() && s[j].is_group(Delimiter::Bracket)) {
        i = j + 1;
        continue;
      }
    }
    if (t.is_ident() && is_item_keyword(s, i)) {
      std::size_t end = item_end(s, i);
      check_item(file, lexed, s, item_start(s, i), end, totals);
      i = end;
      continue;
    }
    if (t.is_group()) scan(file, lexed, t.stream, totals);
    ++i;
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
  scan(file, lexed, lexed.tokens, totals);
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
