// The derive's golden tests: tests/unit/derive/goldens/*.golden, one file per behaviour, each a
// table of cases, an input and the output the derive must give for it. Every case is a test of
// its own, `DeriveGolden.<file>/<case>`.
//
// Update mode: with SHADECAST_UPDATE_GOLDENS=1 in the environment, a case whose output differs
// rewrites its expectation in the file instead of failing, so that a change of output is one
// command and then a reviewed diff:
//   SHADECAST_UPDATE_GOLDENS=1 ctest --test-dir build -R DeriveGolden   (or build/unit_tests)
//   git diff tests/unit/derive/goldens
// A new case is written with an empty expectation and filled the same way.
//
// A file: free text up to the first case, then cases:
//   === name          (letters, digits, `_`; without a name the case is named after its input)
//   <input lines>
//   ---
//   <expected output lines>
// The input is Rust source: a derive input, or with the line `kind: field` in the file's head a
// field type, derived as the first field of `struct S<'a, T, #[shadecast(may_borrow)] B>(...)`.
// The output is the canonical token text (tokens/canonical.h), laid out in lines; the lines'
// indentation and breaks carry no meaning, their words joined by single blanks are compared. A
// lone compile error shows as `error at <line>:<column>: "<message>"` (or `at L:C to L:C` when
// it underlines from the token at one place to the token at the other), an abort as
// `abort: <message>`, a field as its expression in the arm and `where <the predicates it adds>`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand_helpers.h"
#include "table_rows.h"

#ifndef SHADECAST_DERIVE_GOLDENS
#error "SHADECAST_DERIVE_GOLDENS names the folder of the golden files (CMakeLists.txt)"
#endif

namespace shadecast::derive {
namespace {

// ---- Canonical text laid out in lines ----------------------------------------------------------

// The end of the literal that begins at `at`, or npos when none does. Only literals can hold
// blanks, so only they need reading whole.
std::size_t literal_end(std::string_view s, std::size_t at) {
  std::size_t i = at;
  if (i < s.size() && (s[i] == 'b' || s[i] == 'c')) ++i;
  bool raw = i < s.size() && s[i] == 'r';
  if (raw) ++i;
  std::size_t hashes = 0;
  while (raw && i < s.size() && s[i] == '#') ++hashes, ++i;
  if (i < s.size() && s[i] == '\'' && !raw && hashes == 0) {
    // A character literal, or a lifetime when no closing quote follows its character.
    std::size_t j = i + 1;
    if (j < s.size() && s[j] == '\\') ++j;
    if (j < s.size()) ++j;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return j < s.size() && s[j] == '\'' ? j + 1 : std::string_view::npos;
  }
  if (i >= s.size() || s[i] != '"') return std::string_view::npos;
  for (++i; i < s.size(); ++i) {
    if (!raw && s[i] == '\\') {
      ++i;
    } else if (s[i] == '"' && s.substr(i + 1, hashes) == std::string(hashes, '#')) {
      return i + 1 + hashes;
    }
  }
  return std::string_view::npos;
}

// The words of canonical text: what the blanks outside literals separate.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t end = literal_end(s, i);
    if (end == std::string_view::npos) end = i;
    end = std::min(s.find(' ', end), s.size());
    words.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// A word, or a delimited group of nodes.
struct Node {
  std::string_view word;  // the word, or the group's opening delimiter
  std::string_view close;
  std::vector<Node> children;
  bool is_group() const { return !close.empty(); }
  bool is_brace() const { return word == "{"; }
};

bool is_punctuation(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), tokens::is_operator_char);
}

// Nodes from `words[at...]` up to the word `close` (empty: to the end); false when the
// delimiters do not match.
bool read_nodes(const std::vector<std::string_view>& words, std::size_t& at, std::string_view close,
                std::vector<Node>& out) {
  while (at < words.size()) {
    std::string_view w = words[at++];
    if (w == close) return true;
    if (w == ")" || w == "]" || w == "}") return false;
    Node node{w, {}, {}};
    if (w == "(" || w == "[" || w == "{") {
      node.close = w == "(" ? ")" : w == "[" ? "]" : "}";
      if (!read_nodes(words, at, node.close, node.children)) return false;
    }
    out.push_back(std::move(node));
  }
  return close.empty();
}

std::size_t flat_size(const Node& node) {
  if (!node.is_group()) return node.word.size();
  std::size_t size = node.word.size() + node.close.size() + 1;
  for (const Node& child : node.children) size += flat_size(child) + 1;
  return size;
}

// Lays nodes out in the manner of rustfmt, closely enough to read: a brace group that does not
// fit on its line is opened at the line's end, its items one a line, and closed on a line of its
// own; a long impl puts its where clause's predicates one a line.
class Layout {
 public:
  static constexpr std::size_t kWidth = 100;

  std::string lay_out(const std::vector<Node>& nodes) {
    // Items end after a brace group or a `;` at the top.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].is_brace() || nodes[i].word == ";" || i + 1 == nodes.size()) {
        if (begin) new_line(0);
        item(nodes, begin, i + 1);
        begin = i + 1;
      }
    }
    return std::move(out_);
  }

 private:
  void new_line(std::size_t indent) {
    out_ += '\n';
    out_.append(2 * indent, ' ');
    column_ = 2 * indent;
    fresh_ = true;
  }

  void put(std::string_view text) {
    if (!fresh_) out_ += ' ', ++column_;
    out_ += text;
    column_ += text.size();
    fresh_ = false;
  }

  void flat(const Node& node) {
    put(node.word);
    for (const Node& child : node.children) flat(child);
    if (node.is_group()) put(node.close);
  }

  bool fits(const Node& node) const { return column_ + 1 + flat_size(node) <= kWidth; }

  // Outer attributes on lines of their own, then the item on one line if it fits, else its head,
  // its where clause's predicates one a line, and its body.
  void item(const std::vector<Node>& nodes, std::size_t begin, std::size_t end) {
    while (end - begin > 2 && nodes[begin].word == "#" && nodes[begin + 1].word == "[") {
      flat(nodes[begin]);
      flat(nodes[begin + 1]);
      new_line(0);
      begin += 2;
    }
    std::size_t size = 0;
    for (std::size_t i = begin; i < end; ++i) size += flat_size(nodes[i]) + 1;
    std::size_t body = nodes[end - 1].is_brace() ? end - 1 : end;
    if (size <= kWidth || body == end) {
      for (std::size_t i = begin; i < end; ++i) line_node(nodes[i], 0);
      return;
    }
    std::size_t where = begin;
    while (where < body && nodes[where].word != "where") ++where;
    for (std::size_t i = begin; i < where; ++i) flat(nodes[i]);
    if (where + 1 < body) {
      new_line(0);
      put("where");
      lines(nodes, where + 1, body, 1);
      new_line(0);
    } else if (where < body) {
      put("where");
    }
    broken(nodes[body], 0);
  }

  // Nodes `[begin, end)` as lines at `indent`, each line begun on a new line: a line ends after
  // a `,` outside angle brackets, a `;`, or a brace group that no `,`, `;`, `=>` or `.` follows.
  void lines(const std::vector<Node>& nodes, std::size_t begin, std::size_t end,
             std::size_t indent) {
    int angles = 0;
    bool start = true;
    for (std::size_t i = begin; i < end; ++i) {
      const Node& node = nodes[i];
      if (start) new_line(indent);
      start = false;
      line_node(node, indent);
      if (node.is_group()) {
        std::string_view next = i + 1 < end ? nodes[i + 1].word : "";
        start = node.is_brace() && next != "," && next != ";" && next != "=>" && next != ".";
        continue;
      }
      if (!is_punctuation(node.word)) continue;
      for (std::size_t c = 0; c < node.word.size(); ++c) {
        bool arrow = c > 0 && (node.word[c - 1] == '-' || node.word[c - 1] == '=');
        if (node.word[c] == '<') ++angles;
        if (node.word[c] == '>' && !arrow) angles = std::max(angles - 1, 0);
      }
      start = node.word == ";" || (node.word.back() == ',' && angles == 0);
    }
  }

  // A node within a line at `indent`: a brace group that does not fit broken, all else flat.
  void line_node(const Node& node, std::size_t indent) {
    if (node.is_brace() && !node.children.empty() && !fits(node)) {
      broken(node, indent);
    } else {
      flat(node);
    }
  }

  void broken(const Node& group, std::size_t indent) {
    put(group.word);
    lines(group.children, 0, group.children.size(), indent + 1);
    new_line(indent);
    put(group.close);
  }

  std::string out_;
  std::size_t column_ = 0;
  bool fresh_ = true;
};

// The words of laid-out text joined by single blanks: what a comparison compares.
std::string joined(std::string_view text) {
  std::string out;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::size_t last = line.find_last_not_of(' ');
    if (!out.empty()) out += ' ';
    out += line.substr(first, last - first + 1);
  }
  return out;
}

// Canonical text laid out in lines; on one line if the layout cannot give it back exactly.
std::string laid_out(const std::string& canonical) {
  std::vector<std::string_view> words = words_of(canonical);
  std::vector<Node> nodes;
  std::size_t at = 0;
  if (!read_nodes(words, at, "", nodes)) return canonical;
  std::string text = Layout{}.lay_out(nodes);
  return joined(text) == canonical ? text : canonical;
}

// ---- What a case shows -------------------------------------------------------------------------

enum class Kind { DeriveInput, FieldType };

std::string place(const tokens::SourceMap& map, tokens::Span span) {
  tokens::Position p = map.position(span);
  if (p.line == 0) return "the call site";
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

std::string show_expansion(std::string_view source) {
  tokens::Lexed lexed = tokens::lex(source);
  if (lexed.error) return "lex error: " + lexed.error->message;
  Expansion expansion = sc_derive(lexed.tokens);
  if (expansion.abort_message) return "abort: " + *expansion.abort_message;
  std::string text = tokens::to_canonical_text(expansion.tokens);
  const tokens::TokenStream& out = expansion.tokens;
  // `:: core :: compile_error ! { "message" }`, its head at the cause's first token, its group
  // and message at the last.
  constexpr std::string_view head = ":: core :: compile_error ! { ";
  if (out.size() == 8 && out[7].is_group() && out[7].delimiter == tokens::Delimiter::Brace &&
      out[7].stream.size() == 1 && out[7].stream[0].kind == tokens::TokenTree::Kind::Literal) {
    std::string message = tokens::to_canonical_text(out[7].stream);
    if (text == std::string(head) + message + " }") {
      std::string from = place(lexed.source_map, out[0].span);
      std::string to = place(lexed.source_map, out[7].stream[0].span);
      return "error at " + from + (to == from ? "" : " to " + to) + ": " + message;
    }
  }
  if (text.find('\n') != std::string::npos) return "output with a line break: " + text;
  return laid_out(text);
}

// The field's expression in the arm, and the predicates it adds, of the field type derived as
// the first field of a type with a lifetime, a plain and a borrowing parameter.
std::string show_field(std::string_view field_type) {
  // On lines of its own, so that the case may hold comments; the line break keeps a `>` that
  // ends the field type alone, as it would be in isolation.
  std::string source = "struct S<'a, T, #[shadecast(may_borrow)] B>(\n" + std::string(field_type) +
                       "\n, PhantomData<(T, B)>);";
  std::string expanded = testing::expand(source);
  std::string arms = testing::between(expanded, "match * this {", "} } }");
  std::string conversion = testing::between(arms, "=> { S (", ", < PhantomData");
  std::string predicates =
      testing::between(" " + testing::between(expanded, " where", "{ fn shade_cast"), " ",
                       "PhantomData < ( T , B ) > :");
  if (conversion.starts_with("<no ") || predicates.starts_with("<no ")) {
    return show_expansion(source);
  }
  return predicates.empty() ? conversion : conversion + "\nwhere " + predicates;
}

// ---- Golden files ------------------------------------------------------------------------------

struct Case {
  std::string name;  // as written; empty: named after the input
  std::string input;
  std::vector<std::string> expected;  // the lines as written
  std::size_t line = 0;               // of the `===`
};

struct GoldenFile {
  std::vector<std::string> head;
  Kind kind = Kind::DeriveInput;
  std::vector<Case> cases;
  std::string error;  // why the file cannot be read, if it cannot
};

bool is_case_start(const std::string& line) { return line == "===" || line.starts_with("=== "); }

void drop_trailing_blank_lines(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) {
    lines.pop_back();
  }
}

GoldenFile parse_golden(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  GoldenFile file;
  std::size_t i = 0;
  for (; i < lines.size() && !is_case_start(lines[i]); ++i) {
    file.head.push_back(lines[i]);
    if (lines[i] == "kind: field") file.kind = Kind::FieldType;
  }
  while (i < lines.size()) {
    Case c;
    c.line = i + 1;
    std::string_view name = std::string_view(lines[i]).substr(3);
    c.name = std::string(name.substr(std::min(name.find_first_not_of(' '), name.size())));
    std::vector<std::string> input;
    for (++i; i < lines.size() && lines[i] != "---"; ++i) input.push_back(lines[i]);
    if (i == lines.size()) {
      file.error = "the case at line " + std::to_string(c.line) + " has no `---` line";
      return file;
    }
    drop_trailing_blank_lines(input);
    for (const std::string& line : input) c.input += (c.input.empty() ? "" : "\n") + line;
    for (++i; i < lines.size() && !is_case_start(lines[i]); ++i) c.expected.push_back(lines[i]);
    drop_trailing_blank_lines(c.expected);
    file.cases.push_back(std::move(c));
  }
  return file;
}

std::string print_golden(const GoldenFile& file) {
  std::string out;
  for (const std::string& line : file.head) out += line + '\n';
  for (std::size_t i = 0; i < file.cases.size(); ++i) {
    const Case& c = file.cases[i];
    if (i) out += '\n';
    out += c.name.empty() ? "===\n" : "=== " + c.name + '\n';
    out += c.input + "\n---\n";
    for (const std::string& line : c.expected) out += line + '\n';
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string expected_text(const Case& c) {
  std::string out;
  for (const std::string& line : c.expected) out += line + '\n';
  return out;
}

bool update_mode() {
  const char* value = std::getenv("SHADECAST_UPDATE_GOLDENS");
  return value && *value && std::string_view(value) != "0";
}

// Rewrites case `index` of the file at `path` with the expectation `lines`, under a lock on the
// file, since ctest runs the cases of one file in processes of their own at once. Returns why it
// could not, or "".
std::string rewrite_case(const std::string& path, std::size_t index, const Case& loaded,
                         const std::vector<std::string>& lines) {
  int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return "cannot open " + path + " for writing";
  std::string why;
  if (::flock(fd, LOCK_EX) != 0) why = "cannot lock " + path;
  std::string text;
  char buffer[4096];
  for (ssize_t n; why.empty() && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) why = "cannot read " + path;
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  GoldenFile file = parse_golden(text);
  if (why.empty() &&
      (!file.error.empty() || index >= file.cases.size() || file.cases[index].name != loaded.name ||
       file.cases[index].input != loaded.input)) {
    why = path + " changed since the test read it: run again";
  }
  if (why.empty()) {
    file.cases[index].expected = lines;
    std::string printed = print_golden(file);
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, printed.data(), printed.size(), 0) != static_cast<ssize_t>(printed.size())) {
      why = "cannot write " + path;
    }
  }
  ::close(fd);
  return why;
}

class GoldenCase : public ::testing::Test {
 public:
  GoldenCase(std::string path, Kind kind, std::size_t index, Case c, std::string problem)
      : path_(std::move(path)),
        kind_(kind),
        index_(index),
        case_(std::move(c)),
        problem_(std::move(problem)) {}

  void TestBody() override {
    ASSERT_TRUE(problem_.empty()) << path_ << ": " << problem_;
    std::string actual =
        kind_ == Kind::FieldType ? show_field(case_.input) : show_expansion(case_.input);
    std::string expected = expected_text(case_);
    if (update_mode()) {
      if (expected != actual + '\n') {
        std::string why = rewrite_case(path_, index_, case_, lines_of(actual));
        EXPECT_EQ(why, "") << path_ << ":" << case_.line;
        if (why.empty()) std::cout << path_ << ":" << case_.line << ": expectation rewritten\n";
      }
      return;
    }
    if (joined(expected) != joined(actual)) {
      EXPECT_EQ(expected, actual + '\n')
          << path_ << ":" << case_.line << ": the output of\n"
          << case_.input << "\ndiffers (SHADECAST_UPDATE_GOLDENS=1 takes the new output)";
    }
  }

 private:
  std::string path_;
  Kind kind_;
  std::size_t index_;
  Case case_;
  std::string problem_;
};

// The lines of `input` that are not `//` comments.
std::string without_comments(const std::string& input) {
  std::string out;
  for (const std::string& line : lines_of(input)) {
    if (!line.starts_with("//")) out += line + '\n';
  }
  return out;
}

bool is_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

void register_case(const std::string& path, Kind kind, std::size_t index, Case c,
                   std::string test_name, std::string problem) {
  int line = static_cast<int>(c.line);
  ::testing::RegisterTest(
      "DeriveGolden", test_name.c_str(), nullptr, nullptr, path.c_str(), line,
      [=]() -> ::testing::Test* { return new GoldenCase(path, kind, index, c, problem); });
}

// Every case of every golden file, registered before the test run. A file that cannot be read
// gives one failing test; a case named twice, or an input that another case of the same kind
// already has, fails.
bool register_goldens() {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(SHADECAST_DERIVE_GOLDENS, error)) {
    if (entry.path().extension() == ".golden") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) {
    register_case(SHADECAST_DERIVE_GOLDENS, Kind::DeriveInput, 0, {}, "no_golden_files",
                  "no .golden files here");
  }
  std::map<std::pair<Kind, std::string>, std::string> inputs;  // to the case that has it
  for (const fs::path& p : paths) {
    std::string path = p.string(), stem = p.stem().string();
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GoldenFile file = parse_golden(text);
    if (!file.error.empty() || file.cases.empty()) {
      register_case(path, file.kind, 0, {}, stem + "/unreadable",
                    file.error.empty() ? "no cases" : file.error);
      continue;
    }
    std::map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < file.cases.size(); ++i) {
      Case& c = file.cases[i];
      std::string name = c.name.empty() ? tables::row_name(i, without_comments(c.input)) : c.name;
      std::string problem;
      if (!is_name(name)) problem = "a case's name takes letters, digits and `_`: " + name;
      if (!names.emplace(name, c.line).second) {
        problem = "the name " + name + " is the case's at line " + std::to_string(names[name]);
        name += "_line" + std::to_string(c.line);
      }
      auto [other, fresh] = inputs.emplace(std::pair{file.kind, c.input}, stem + "/" + name);
      if (!fresh) problem = "the same input as " + other->second;
      register_case(path, file.kind, i, c, stem + "/" + name, problem);
    }
  }
  return true;
}

[[maybe_unused]] const bool registered = register_goldens();

}  // namespace
}  // namespace shadecast::derive
