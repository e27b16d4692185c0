// The lexer follows the compiler's own: one forward pass over the bytes, groups matched with an
// explicit stack (so deep nesting is an error, never a deep recursion), every token checked the
// way the compiler checks it before a macro sees it (escapes, digits of a base, prefixes).
#include "tokens/lexer.h"

#include "tokens/unicode.h"

namespace shadecast::tokens {
namespace {

constexpr std::size_t kMaxGroupDepth = 4096;
constexpr std::size_t kMaxRawHashes = 255;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char closing_of(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

Delimiter delimiter_of(char open) {
  return open == '(' ? Delimiter::Parenthesis : open == '[' ? Delimiter::Bracket : Delimiter::Brace;
}

// Line and column of offsets asked for in increasing order, in time linear in the text.
class PositionTracker {
 public:
  PositionTracker(std::string_view text, std::size_t start)
      : text_(text), start_(start), offset_(start) {}

  Position at(std::size_t offset) {
    if (offset < offset_) *this = PositionTracker(text_, start_);
    for (; offset_ < offset; ++offset_) {
      unsigned char b = static_cast<unsigned char>(text_[offset_]);
      if (b == '\n') {
        ++line_;
        column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return Position{line_, column_, static_cast<std::uint32_t>(offset)};
  }

 private:
  std::string_view text_;
  std::size_t start_;
  std::size_t offset_;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
};

// What an escape may be in: chars and strings allow `\x` up to 7F and `\u{...}`; bytes allow
// `\x` up to FF and no `\u`; C strings allow both but no NUL.
enum class Quoted : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

class Lexer {
 public:
  Lexer(std::string_view text, bool keep_positions, Span fixed_span, Edition edition)
      : text_(text),
        keep_positions_(keep_positions),
        fixed_span_(fixed_span),
        edition_(edition),
        tracker_(text, 0) {}

  Lexed lex_source();
  std::optional<LiteralKind> lex_single_literal();
  // The value of the one string literal that is the text, as `string_literal_value` says.
  std::optional<std::string> lex_string_value();

 private:
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  bool fail(std::size_t offset, std::string_view message);
  // Since edition 2021 an identifier or lifetime directly followed by `#`, `"` or `'` is a
  // prefix reserved for later use, an error; before, the identifier stands alone.
  bool prefixes_reserved() const { return edition_ >= Edition::k2021; }
  bool decode(std::size_t at, Decoded& out);
  Span span_at(std::size_t offset);
  TokenStream& out() { return trees_.out(); }

  void skip_bom_and_shebang();
  bool skip_trivia();
  bool skip_block_comment(std::size_t& p);
  bool lex_token();
  bool lex_punct();
  bool lex_word();
  bool lex_quote(std::size_t start);
  bool lex_char(std::size_t start, std::size_t body, Quoted quoted);
  bool lex_string(std::size_t start, std::size_t quote, Quoted quoted);
  bool lex_raw_string(std::size_t start, std::size_t hashes, LiteralKind kind);
  bool lex_number();
  bool lex_escape(std::size_t& p, Quoted quoted);
  bool lex_doc_comment();
  bool eat_suffix(std::size_t& p);
  bool eat_identifier(std::size_t& p);
  void push_literal(LiteralKind kind, std::size_t start, std::size_t end);
  bool open_group(char open);
  bool close_group(char close);

  std::string_view text_;
  std::size_t pos_ = 0;
  bool keep_positions_;
  Span fixed_span_;
  Edition edition_;
  PositionTracker tracker_;
  SourceMap source_map_;
  // The groups open, each with the offset of its opening delimiter.
  TreeBuilder trees_;
  std::optional<LexError> error_;
  // Where the value of a string literal goes while it is read, when one is asked for.
  std::string* value_ = nullptr;
};

bool Lexer::fail(std::size_t offset, std::string_view message) {
  if (!error_) error_ = LexError{std::string(message), tracker_.at(offset)};
  return false;
}

bool Lexer::decode(std::size_t at, Decoded& out) {
  out = decode_utf8(text_, at);
  return out.length != 0 || fail(at, "invalid UTF-8 in source text");
}

Span Lexer::span_at(std::size_t offset) {
  return keep_positions_ ? source_map_.add(tracker_.at(offset)) : fixed_span_;
}

Lexed Lexer::lex_source() {
  skip_bom_and_shebang();
  bool ok = true;
  while (ok && skip_trivia() && pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '(' || c == '[' || c == '{') {
      ok = open_group(c);
    } else if (c == ')' || c == ']' || c == '}') {
      ok = close_group(c);
    } else {
      ok = lex_token();
    }
  }
  if (!error_ && trees_.depth() != 0) {
    std::size_t open = trees_.innermost_opened_at();
    fail(open, std::string("unclosed delimiter `") + text_[open] + "`");
  }
  Lexed result;
  if (error_) {
    result.error = std::move(error_);
  } else {
    result.tokens = trees_.take();
    result.source_map = std::move(source_map_);
  }
  return result;
}

std::optional<LiteralKind> Lexer::lex_single_literal() {
  if (text_.empty()) return std::nullopt;
  char c = text_[0];
  if (c == '(' || c == '[' || c == '{' || c == ')' || c == ']' || c == '}') return std::nullopt;
  // No literal starts with `/`, and `lex_token` reads any `//` or `/*` as a doc comment (it is
  // otherwise called after `skip_trivia` has taken the plain comments).
  if (c == '/') return std::nullopt;
  // No group is open: the one token went into the outermost stream.
  if (!lex_token() || pos_ != text_.size() || out().size() != 1 || !out()[0].is_literal()) {
    return std::nullopt;
  }
  return out()[0].literal_kind;
}

std::optional<std::string> Lexer::lex_string_value() {
  std::string value;
  value_ = &value;
  std::optional<LiteralKind> kind = lex_single_literal();
  if (!kind || (*kind != LiteralKind::Str && *kind != LiteralKind::RawStr)) return std::nullopt;
  char last = text_.back();
  if (last != '"' && last != '#') return std::nullopt;  // a suffix
  return value;
}

// A byte order mark is dropped; so is a first line `#!...`, unless what follows `#!` (past
// blanks and comments) is `[`, which makes it an inner attribute.
void Lexer::skip_bom_and_shebang() {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  tracker_ = PositionTracker(text_, pos_);
  if (text_.substr(pos_, 2) != "#!") return;
  std::size_t line_start = pos_;
  pos_ += 2;
  bool attribute = skip_trivia() && at(pos_) == '[';
  error_.reset();
  pos_ = line_start;
  if (attribute) return;
  std::size_t newline = text_.find('\n', pos_);
  pos_ = newline == std::string_view::npos ? text_.size() : newline;
}

// Skips whitespace and ordinary comments; stops at a token, a doc comment or the end.
bool Lexer::skip_trivia() {
  while (pos_ < text_.size()) {
    unsigned char b = static_cast<unsigned char>(text_[pos_]);
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f') {
      ++pos_;
    } else if (b == '/' && at(pos_ + 1) == '/') {
      char third = at(pos_ + 2);
      if (third == '!' || (third == '/' && at(pos_ + 3) != '/')) return true;
      std::size_t p = pos_ + 2;
      while (p < text_.size() && text_[p] != '\n') {
        Decoded d;
        if (static_cast<unsigned char>(text_[p]) < 0x80) {
          ++p;
        } else if (decode(p, d)) {
          p += d.length;
        } else {
          return false;
        }
      }
      pos_ = p;
    } else if (b == '/' && at(pos_ + 1) == '*') {
      char third = at(pos_ + 2);
      char fourth = at(pos_ + 3);
      if (third == '!' || (third == '*' && fourth != '*' && fourth != '/')) return true;
      std::size_t p = pos_;
      if (!skip_block_comment(p)) return false;
      pos_ = p;
    } else if (b >= 0x80) {
      Decoded d;
      if (!decode(pos_, d)) return false;
      if (!is_whitespace(d.ch)) return true;
      pos_ += d.length;
    } else {
      return true;
    }
  }
  return true;
}

// From `/*` at `p` to just past its matching `*/`, nested comments included.
bool Lexer::skip_block_comment(std::size_t& p) {
  std::size_t start = p;
  std::size_t depth = 0;
  while (p < text_.size()) {
    char c = text_[p];
    if (c == '/' && at(p + 1) == '*') {
      ++depth;
      p += 2;
    } else if (c == '*' && at(p + 1) == '/') {
      p += 2;
      if (--depth == 0) return true;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++p;
    } else {
      Decoded d;
      if (!decode(p, d)) return false;
      p += d.length;
    }
  }
  return fail(start, "unterminated block comment");
}

bool Lexer::open_group(char open) {
  if (trees_.depth() >= kMaxGroupDepth) {
    return fail(pos_, "delimiters nested deeper than 4096 levels");
  }
  trees_.open(delimiter_of(open), span_at(pos_), pos_);
  ++pos_;
  return true;
}

bool Lexer::close_group(char close) {
  if (trees_.depth() == 0) {
    return fail(pos_, std::string("unexpected closing delimiter: `") + close + "`");
  }
  std::size_t open = trees_.innermost_opened_at();
  if (closing_of(text_[open]) != close) {
    return fail(open, std::string("mismatched closing delimiter: `") + close +
                          "` for the unclosed `" + text_[open] + "`");
  }
  trees_.close();
  ++pos_;
  return true;
}

// Any token but a delimiter, at `pos_`.
bool Lexer::lex_token() {
  char c = text_[pos_];
  if (c == '/' && (at(pos_ + 1) == '/' || at(pos_ + 1) == '*')) return lex_doc_comment();
  if (c == '\'') return lex_quote(pos_);
  if (c == '"') return lex_string(pos_, pos_, Quoted::Str);
  if (is_digit(static_cast<unsigned char>(c))) return lex_number();
  if (c == '#' && edition_ >= Edition::k2024 && (at(pos_ + 1) == '"' || at(pos_ + 1) == '#')) {
    // Reserved since edition 2024 for strings guarded by `#`s.
    return fail(pos_, at(pos_ + 1) == '"' ? "invalid string literal"
                                          : "reserved multi-hash token is forbidden");
  }
  if (is_operator_char(c)) return lex_punct();
  Decoded d;
  if (!decode(pos_, d)) return false;
  if (is_id_start(d.ch)) return lex_word();
  if (c == '\\') return fail(pos_, "unknown start of token: `\\`");
  std::string message = "unknown start of token: ";
  if (d.ch < 0x20 || d.ch == 0x7F || d.ch >= 0x80) {
    static constexpr char kHex[] = "0123456789abcdef";
    message += "\\u{";
    std::string digits;
    for (char32_t v = d.ch; v != 0 || digits.empty(); v >>= 4) digits.insert(0, 1, kHex[v & 0xF]);
    message += digits + "}";
  } else {
    message += std::string("`") + c + "`";
  }
  return fail(pos_, std::move(message));
}

// A punctuation character is joint when another one follows at once. A `'` never counts (it
// starts a lifetime or a char), nor does the `/` of a comment, which is whitespace.
bool Lexer::lex_punct() {
  char c = text_[pos_];
  char next = at(pos_ + 1);
  bool joint =
      is_operator_char(next) && !(next == '/' && (at(pos_ + 2) == '/' || at(pos_ + 2) == '*'));
  out().push_back(TokenTree::punct(c, joint ? Spacing::Joint : Spacing::Alone, span_at(pos_)));
  ++pos_;
  return true;
}

// From an identifier start at `p`, past the identifier.
bool Lexer::eat_identifier(std::size_t& p) {
  Decoded d;
  while (p < text_.size()) {
    if (static_cast<unsigned char>(text_[p]) < 0x80) {
      if (!is_id_continue(static_cast<unsigned char>(text_[p]))) break;
      ++p;
      continue;
    }
    if (!decode(p, d)) return false;
    if (!is_id_continue(d.ch)) break;
    p += d.length;
  }
  return true;
}

bool Lexer::eat_suffix(std::size_t& p) {
  if (p >= text_.size()) return true;
  Decoded d;
  if (!decode(p, d)) return false;
  if (!is_id_start(d.ch)) return true;
  return eat_identifier(p);
}

// An identifier, a raw identifier, or a literal with a letter prefix (`b'x'`, `r"..."`).
bool Lexer::lex_word() {
  std::size_t start = pos_;
  std::size_t end = start;
  if (!eat_identifier(end)) return false;
  std::string_view word = text_.substr(start, end - start);
  char next = at(end);
  if (word == "r" && next == '#') {
    Decoded d = end + 1 < text_.size() ? decode_utf8(text_, end + 1) : Decoded{};
    if (d.length == 0 || !is_id_start(d.ch)) return lex_raw_string(start, end, LiteralKind::RawStr);
    std::size_t name_end = end + 1;
    if (!eat_identifier(name_end)) return false;
    std::string_view name = text_.substr(end + 1, name_end - end - 1);
    if (!can_be_raw(name)) {
      return fail(start, "`" + std::string(name) + "` cannot be a raw identifier");
    }
    out().push_back(TokenTree::ident(name, span_at(start), true));
    pos_ = name_end;
    return true;
  }
  if (word == "r" && next == '"') return lex_raw_string(start, end, LiteralKind::RawStr);
  if (word == "br" && (next == '"' || next == '#')) {
    return lex_raw_string(start, end, LiteralKind::RawByteStr);
  }
  if (word == "b" && next == '\'') return lex_char(start, end + 1, Quoted::Byte);
  if (word == "b" && next == '"') return lex_string(start, end, Quoted::ByteStr);
  // C strings came with edition 2021; before, `c"a"` is `c` and `"a"`, and `cr"a"` is `c` and
  // the raw string `r"a"`.
  bool c_string = word == "c" ? next == '"' : word == "cr" && (next == '"' || next == '#');
  if (c_string && edition_ >= Edition::k2021) {
    return word == "c" ? lex_string(start, end, Quoted::CStr)
                       : lex_raw_string(start, end, LiteralKind::RawCStr);
  }
  if (c_string) {
    end = start + 1;
  } else if ((next == '#' || next == '"' || next == '\'') && prefixes_reserved()) {
    return fail(start, "prefix `" + std::string(word) + "` is unknown");
  }
  word = text_.substr(start, end - start);
  out().push_back(TokenTree::ident(word, span_at(start)));
  pos_ = end;
  return true;
}

// At `'`: a lifetime (`'a`, `'r#a`) or a char literal. A lifetime is taken when an identifier
// start follows that is not itself closed by `'` at once (`'a'` is a char).
bool Lexer::lex_quote(std::size_t start) {
  std::size_t p = start + 1;
  if (p >= text_.size()) return fail(start, "unterminated character literal");
  Decoded first;
  if (!decode(p, first)) return false;
  std::size_t after = p + first.length;
  bool starts_with_digit = is_digit(first.ch);
  if (at(after) == '\'' || !(is_id_start(first.ch) || starts_with_digit)) {
    return lex_char(start, p, Quoted::Char);
  }
  // Raw lifetimes came with edition 2021; before, `'r#a` is `'r`, `#` and `a`.
  if (first.ch == 'r' && at(after) == '#' && after + 1 < text_.size() && prefixes_reserved()) {
    Decoded d = decode_utf8(text_, after + 1);
    if (d.length != 0 && is_id_start(d.ch)) {
      std::size_t name_end = after + 1;
      if (!eat_identifier(name_end)) return false;
      std::string_view name = text_.substr(after + 1, name_end - after - 1);
      if (!can_be_raw(name)) {
        return fail(start, "`" + std::string(name) + "` cannot be a raw lifetime");
      }
      out().push_back(TokenTree::punct('\'', Spacing::Joint, span_at(start)));
      out().push_back(TokenTree::ident(name, span_at(p), true));
      pos_ = name_end;
      return true;
    }
  }
  std::size_t end = after;
  if (!eat_identifier(end)) return false;
  if (at(end) == '\'') return fail(start, "character literal may only contain one codepoint");
  if (starts_with_digit) return fail(start, "lifetimes cannot start with a number");
  if (at(end) == '#' && prefixes_reserved()) {
    return fail(start, "prefix `" + std::string(text_.substr(start, end - start)) + "` is unknown");
  }
  out().push_back(TokenTree::punct('\'', Spacing::Joint, span_at(start)));
  out().push_back(TokenTree::ident(text_.substr(p, end - p), span_at(p)));
  pos_ = end;
  return true;
}

// A char or byte literal whose content starts at `body`, just past the opening `'`.
bool Lexer::lex_char(std::size_t start, std::size_t body, Quoted quoted) {
  const char* what = quoted == Quoted::Byte ? "byte" : "character";
  std::size_t p = body;
  if (p >= text_.size()) return fail(start, std::string("unterminated ") + what + " literal");
  char c = text_[p];
  if (c == '\'') return fail(start, std::string("empty ") + what + " literal");
  if (c == '\\') {
    if (!lex_escape(p, quoted)) return false;
  } else {
    Decoded d;
    if (!decode(p, d)) return false;
    if (d.ch == '\n' || d.ch == '\r' || d.ch == '\t') {
      const char* name = d.ch == '\n' ? "\\n" : d.ch == '\r' ? "\\r" : "\\t";
      return fail(p, std::string(what) + " constant must be escaped: `" + name + "`");
    }
    if (quoted == Quoted::Byte && d.ch >= 0x80) {
      return fail(p, "non-ASCII character in byte literal");
    }
    p += d.length;
  }
  if (at(p) != '\'') {
    std::size_t line_end = text_.find('\n', p);
    bool closed_later =
        text_.substr(p, line_end == std::string_view::npos ? line_end : line_end - p).find('\'') !=
        std::string_view::npos;
    return fail(start, closed_later ? std::string(what) + " literal may only contain one codepoint"
                                    : std::string("unterminated ") + what + " literal");
  }
  ++p;
  if (!eat_suffix(p)) return false;
  push_literal(quoted == Quoted::Byte ? LiteralKind::Byte : LiteralKind::Char, start, p);
  pos_ = p;
  return true;
}

// A string, byte string or C string whose opening `"` is at `quote`.
bool Lexer::lex_string(std::size_t start, std::size_t quote, Quoted quoted) {
  std::size_t p = quote + 1;
  for (;;) {
    if (p >= text_.size()) {
      return fail(start, quoted == Quoted::ByteStr ? "unterminated double quote byte string"
                         : quoted == Quoted::CStr  ? "unterminated C string"
                                                   : "unterminated double quote string");
    }
    char c = text_[p];
    if (c == '"') break;
    std::size_t from = p;
    if (c == '\\') {
      if (!lex_escape(p, quoted)) return false;
      continue;
    } else if (c == '\r') {
      if (at(p + 1) != '\n') return fail(p, "bare CR not allowed in string, use `\\r` instead");
      ++p;
    } else if (c == '\0' && quoted == Quoted::CStr) {
      return fail(p, "null characters in C string literals are not supported");
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++p;
    } else {
      Decoded d;
      if (!decode(p, d)) return false;
      if (quoted == Quoted::ByteStr) return fail(p, "non-ASCII character in byte string literal");
      p += d.length;
    }
    if (value_) value_->append(text_.substr(from, p - from));
  }
  ++p;
  if (!eat_suffix(p)) return false;
  LiteralKind kind = quoted == Quoted::ByteStr ? LiteralKind::ByteStr
                     : quoted == Quoted::CStr  ? LiteralKind::CStr
                                               : LiteralKind::Str;
  push_literal(kind, start, p);
  pos_ = p;
  return true;
}

// A raw string literal: its prefix starts at `start`, its `#`s (if any) and `"` at `hashes`.
bool Lexer::lex_raw_string(std::size_t start, std::size_t hashes, LiteralKind kind) {
  std::size_t p = hashes;
  while (at(p) == '#') ++p;
  std::size_t count = p - hashes;
  if (count > kMaxRawHashes) {
    return fail(start,
                "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  }
  if (at(p) != '"') {
    return fail(p, "found invalid character; only `#` is allowed in raw string delimitation");
  }
  ++p;
  std::size_t body = p;
  for (;;) {
    if (p >= text_.size()) return fail(start, "unterminated raw string");
    char c = text_[p];
    if (c == '"') {
      std::size_t q = p + 1;
      while (q - p - 1 < count && at(q) == '#') ++q;
      if (q - p - 1 == count) {
        if (value_) value_->append(text_.substr(body, p - body));
        p = q;
        break;
      }
      p = q;
    } else if (c == '\r') {
      if (at(p + 1) != '\n') return fail(p, "bare CR not allowed in raw string");
      ++p;
    } else if (c == '\0' && kind == LiteralKind::RawCStr) {
      return fail(p, "null characters in C string literals are not supported");
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++p;
    } else {
      Decoded d;
      if (!decode(p, d)) return false;
      if (kind == LiteralKind::RawByteStr) {
        return fail(p, "non-ASCII character in raw byte string literal");
      }
      p += d.length;
    }
  }
  if (!eat_suffix(p)) return false;
  push_literal(kind, start, p);
  pos_ = p;
  return true;
}

// At `\` inside a quoted literal; moves `p` past the escape.
bool Lexer::lex_escape(std::size_t& p, Quoted quoted) {
  std::size_t start = p;
  bool in_string = quoted == Quoted::Str || quoted == Quoted::ByteStr || quoted == Quoted::CStr;
  bool in_bytes = quoted == Quoted::Byte || quoted == Quoted::ByteStr;
  const char* null_message = "null characters in C string literals are not supported";
  char c = at(p + 1);
  switch (c) {
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '\'':
    case '"':
      if (value_) *value_ += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      p += 2;
      return true;
    case '0':
      if (quoted == Quoted::CStr) return fail(start, null_message);
      if (value_) *value_ += '\0';
      p += 2;
      return true;
    case 'x': {
      int high = hex_value(at(p + 2));
      int low = high < 0 ? -1 : hex_value(at(p + 3));
      if (low < 0) return fail(start, "numeric character escape is too short");
      int value = high * 16 + low;
      if (value > 0x7F && (quoted == Quoted::Char || quoted == Quoted::Str)) {
        return fail(start, "out of range hex escape");
      }
      if (value == 0 && quoted == Quoted::CStr) return fail(start, null_message);
      if (value_) append_utf8(*value_, static_cast<char32_t>(value));
      p += 4;
      return true;
    }
    case 'u': {
      if (in_bytes) return fail(start, "unicode escape in byte string");
      if (at(p + 2) != '{') return fail(start, "incorrect unicode escape sequence");
      std::size_t q = p + 3;
      if (at(q) == '_') return fail(start, "invalid start of unicode escape: `_`");
      if (at(q) == '}') return fail(start, "empty unicode escape");
      std::uint32_t value = 0;
      int digits = 0;
      for (;; ++q) {
        char d = at(q);
        if (d == '_') continue;
        int v = hex_value(d);
        if (v < 0) break;
        if (++digits <= 6) value = value * 16 + static_cast<std::uint32_t>(v);
      }
      if (at(q) != '}') return fail(start, "unterminated unicode escape");
      if (digits > 6) return fail(start, "overlong unicode escape");
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return fail(start, "invalid unicode character escape");
      }
      if (value == 0 && quoted == Quoted::CStr) return fail(start, null_message);
      if (value_) append_utf8(*value_, static_cast<char32_t>(value));
      p = q + 1;
      return true;
    }
    case '\n':
    case '\r':
      if (in_string && (c == '\n' || at(p + 2) == '\n')) {
        // A line continuation: the line break and the blanks after it are not in the value.
        p += 2;
        while (at(p) == ' ' || at(p) == '\t' || at(p) == '\n' || at(p) == '\r') {
          if (at(p) == '\r' && at(p + 1) != '\n') {
            return fail(p, "bare CR not allowed in string, use `\\r` instead");
          }
          ++p;
        }
        return true;
      }
      break;
    default:
      break;
  }
  if (p + 1 >= text_.size()) return fail(start, "unterminated escape");
  Decoded d;
  if (!decode(p + 1, d)) return false;
  std::string shown;
  append_utf8(shown, d.ch);
  return fail(p + 1, "unknown character escape: `" + shown + "`");
}

// An integer or float literal. `1.` is a float, but `1..2`, `1.foo` and `1._x` keep the `.`
// apart; only decimal numbers may be floats.
bool Lexer::lex_number() {
  std::size_t start = pos_;
  std::size_t p = pos_ + 1;
  auto eat_digits = [&](bool hex) {
    bool any = false;
    for (;; ++p) {
      char c = at(p);
      if (c == '_') continue;
      if (hex ? hex_value(c) < 0 : !is_digit(static_cast<unsigned char>(c))) break;
      any = true;
    }
    return any;
  };
  int base = 10;
  bool plain_zero = false;
  if (text_[start] == '0') {
    char c = at(p);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
      ++p;
      if (!eat_digits(base == 16)) return fail(start, "no valid digits found for number");
    } else if (is_digit(static_cast<unsigned char>(c)) || c == '_') {
      eat_digits(false);
    } else if (c != '.' && c != 'e' && c != 'E') {
      plain_zero = true;
    }
  } else {
    eat_digits(false);
  }
  bool is_float = false;
  if (!plain_zero) {
    char c = at(p);
    if (c == '.' && at(p + 1) != '.' &&
        !(p + 1 < text_.size() && is_id_start(decode_utf8(text_, p + 1).ch))) {
      ++p;
      is_float = true;
      if (is_digit(static_cast<unsigned char>(at(p)))) {
        eat_digits(false);
        c = at(p);
      } else {
        c = '\0';
      }
    }
    if (c == 'e' || c == 'E') {
      ++p;
      is_float = true;
      if (at(p) == '+' || at(p) == '-') ++p;
      if (!eat_digits(false)) return fail(start, "expected at least one digit in exponent");
    }
  }
  if (is_float && base != 10) {
    return fail(start, base == 2   ? "binary float literal is not supported"
                       : base == 8 ? "octal float literal is not supported"
                                   : "hexadecimal float literal is not supported");
  }
  if (base == 2 || base == 8) {
    for (std::size_t i = start + 2; i < p; ++i) {
      if (text_[i] != '_' && text_[i] - '0' >= base) {
        return fail(i, base == 2 ? "invalid digit for a base 2 literal"
                                 : "invalid digit for a base 8 literal");
      }
    }
  }
  if (!eat_suffix(p)) return false;
  push_literal(is_float ? LiteralKind::Float : LiteralKind::Integer, start, p);
  pos_ = p;
  return true;
}

// The compiler spells text as a string literal this way: `str::escape_debug`'s escapes applied
// to every character (so grapheme extenders are escaped anywhere, not only first).
std::string quote_text(std::string_view value, bool escape_single_quote) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < value.size()) {
    Decoded d = decode_utf8(value, i);
    if (d.length == 0) d = Decoded{0xFFFD, 1};
    char32_t ch = d.ch;
    switch (ch) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += escape_single_quote ? "\\'" : "'";
        break;
      default:
        if (is_unicode_escaped(ch)) {
          out += "\\u{";
          int shift = 20;
          while (shift > 0 && ((ch >> shift) & 0xF) == 0) shift -= 4;
          for (; shift >= 0; shift -= 4) out.push_back(kHex[(ch >> shift) & 0xF]);
          out.push_back('}');
        } else {
          out.append(value.substr(i, d.length));
        }
    }
    i += d.length;
  }
  out.push_back('"');
  return out;
}

// `///`, `//!`, `/** */`, `/*! */` become `#[doc = "..."]` or `#![doc = "..."]`, every token
// alone and at the comment's place, the text escaped as the compiler escapes it.
bool Lexer::lex_doc_comment() {
  std::size_t start = pos_;
  bool inner = at(start + 2) == '!';
  std::size_t body = start + 3;
  std::size_t body_end;
  std::size_t end;
  if (at(start + 1) == '/') {
    end = text_.find('\n', body);
    if (end == std::string_view::npos) end = text_.size();
    body_end = end;
    if (body_end > body && text_[body_end - 1] == '\r' && body_end < text_.size()) --body_end;
  } else {
    end = start;
    if (!skip_block_comment(end)) {
      error_.reset();
      return fail(start, "unterminated block doc-comment");
    }
    body_end = end - 2;
  }
  std::string text;
  text.reserve(body_end - body);
  for (std::size_t p = body; p < body_end;) {
    unsigned char c = static_cast<unsigned char>(text_[p]);
    if (c == '\r') {
      if (at(p + 1) != '\n' || p + 1 >= body_end) {
        return fail(p, "bare CR not allowed in doc-comment");
      }
      ++p;
    } else if (c < 0x80) {
      text.push_back(static_cast<char>(c));
      ++p;
    } else {
      Decoded d;
      if (!decode(p, d)) return false;
      text.append(text_.substr(p, d.length));
      p += d.length;
    }
  }
  Span span = span_at(start);
  out().push_back(TokenTree::punct('#', Spacing::Alone, span));
  if (inner) out().push_back(TokenTree::punct('!', Spacing::Alone, span));
  TokenStream attribute;
  attribute.push_back(TokenTree::ident("doc", span));
  attribute.push_back(TokenTree::punct('=', Spacing::Alone, span));
  attribute.push_back(TokenTree::literal(LiteralKind::Str, quote_text(text, true), span));
  out().push_back(TokenTree::group(Delimiter::Bracket, std::move(attribute), span));
  pos_ = end;
  return true;
}

// A literal keeps its text as written, except that a CR LF line break reads as LF, as the
// compiler reads the file.
void Lexer::push_literal(LiteralKind kind, std::size_t start, std::size_t end) {
  std::string_view written = text_.substr(start, end - start);
  Span span = span_at(start);
  if (written.find('\r') == std::string_view::npos) {
    out().push_back(TokenTree::literal(kind, written, span));
    return;
  }
  std::string text;
  text.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')) {
      text.push_back(written[i]);
    }
  }
  out().push_back(TokenTree::literal(kind, text, span));
}

// How the fast path below reads each ASCII character.
enum class PlainClass : std::uint8_t { Other, Blank, WordStart, Digit, Punct, Open, Close, Quote };
// Indexed by the byte: non-ASCII bytes are `Other`.
struct PlainClasses {
  PlainClass of[256];
};
constexpr PlainClasses make_plain_classes() {
  PlainClasses classes{};
  for (int c = 0; c < 128; ++c) {
    char ch = static_cast<char>(c);
    PlainClass k = PlainClass::Other;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') {
      k = PlainClass::Blank;
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_') {
      k = PlainClass::WordStart;
    } else if (ch >= '0' && ch <= '9') {
      k = PlainClass::Digit;
    } else if (ch == '(' || ch == '[' || ch == '{') {
      k = PlainClass::Open;
    } else if (ch == ')' || ch == ']' || ch == '}') {
      k = PlainClass::Close;
    } else if (ch == '\'') {
      k = PlainClass::Quote;
    } else if (is_operator_char(ch) && ch != '/') {
      // `/` may start a comment: the full lexer's.
      k = PlainClass::Punct;
    }
    classes.of[c] = k;
  }
  return classes;
}
constexpr PlainClasses kPlainClasses = make_plain_classes();

// The fast path of `lex_with_span`: makes the trees of what `scan_plain` read, every stream with
// its exact room.
class PlainLexer {
 public:
  PlainLexer(std::string_view text, Span span) : text_(text), span_(span) {}

  bool lex(TokenStream& out) {
    std::optional<PlainScan> scan = room_.scan(text_);
    if (!scan) return false;
    build(scan->tokens, scan->root_trees);
    out = std::move(streams_[0]);
    return true;
  }

 private:
  void build(std::size_t count, std::size_t root_trees) {
    const char* const text = text_.data();
    std::size_t depth = 0;
    streams_[0].reserve(root_trees);
    const PlainToken* const end = room_.tokens + count;
    for (const PlainToken* t = room_.tokens; t != end; ++t) {
      switch (t->kind) {
        case PlainToken::Kind::Open:
          ++depth;
          streams_[depth].reserve(t->group.trees);
          break;
        case PlainToken::Kind::Close:
          streams_[depth - 1].push_group(t->delimiter, std::move(streams_[depth]), span_);
          --depth;
          break;
        case PlainToken::Kind::Ident:
          streams_[depth].push_ident(std::string_view(text + t->name.offset, t->name.length),
                                     span_);
          break;
        case PlainToken::Kind::Punct:
          streams_[depth].push_punct(t->ch, t->spacing, span_);
          break;
        case PlainToken::Kind::Leaf:
          break;  // not made by `scan_plain`
      }
    }
  }

  std::string_view text_;
  Span span_;
  PlainTokenRoom room_;
  TokenStream streams_[kMaxPlainDepth + 1];
};

}  // namespace

std::optional<PlainScan> scan_plain(std::string_view text, PlainToken* out, std::size_t capacity) {
  // The full lexer may take a first line `#!` for a shebang. With a token at most per byte, no
  // token below needs a check for room.
  if (text.starts_with("#!") || capacity < text.size()) return std::nullopt;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  PlainToken* token = out;
  std::size_t depth = 0;
  char closes[kMaxPlainDepth + 1];
  // The index of each open group's opening token, and the trees of each enclosing level while
  // a group inside it is read; `trees` counts those of the level being read.
  std::uint32_t opens[kMaxPlainDepth + 1];
  std::uint32_t outer_trees[kMaxPlainDepth + 1];
  std::uint32_t trees = 0;
  // The loop reads classes from the table itself: it runs for every character of every template.
  const PlainClass* const class_of = kPlainClasses.of;
  while (p != end) {
    char c = *p;
    switch (class_of[static_cast<unsigned char>(c)]) {
      case PlainClass::Blank:
        ++p;
        continue;
      case PlainClass::WordStart: {
        const char* word = p++;
        while (p != end) {
          PlainClass k = class_of[static_cast<unsigned char>(*p)];
          if (k != PlainClass::WordStart && k != PlainClass::Digit) break;
          ++p;
        }
        // Not a prefix (`b"`, `r#`, `x'`) nor followed by non-ASCII text.
        if (p != end &&
            (*p == '#' || *p == '"' || *p == '\'' || static_cast<unsigned char>(*p) >= 0x80)) {
          return std::nullopt;
        }
        *token++ = PlainToken{PlainToken::Kind::Ident,
                              Spacing::Alone,
                              0,
                              Delimiter::None,
                              {PlainToken::Name{static_cast<std::uint32_t>(word - begin),
                                                static_cast<std::uint32_t>(p - word)}}};
        ++trees;
        continue;
      }
      case PlainClass::Punct: {
        ++p;
        bool joint = p != end && class_of[static_cast<unsigned char>(*p)] == PlainClass::Punct;
        *token++ = PlainToken{PlainToken::Kind::Punct,
                              joint ? Spacing::Joint : Spacing::Alone,
                              c,
                              Delimiter::None,
                              {}};
        ++trees;
        continue;
      }
      case PlainClass::Quote:
        // `'name`, not closed by a `'` (a char) nor raw: the name is read next.
        if (p + 1 == end || class_of[static_cast<unsigned char>(p[1])] != PlainClass::WordStart) {
          return std::nullopt;
        }
        *token++ = PlainToken{PlainToken::Kind::Punct, Spacing::Joint, '\'', Delimiter::None, {}};
        ++trees;
        ++p;
        continue;
      case PlainClass::Open:
        if (depth == kMaxPlainDepth) return std::nullopt;
        outer_trees[depth] = trees + 1;  // the group is a tree of its parent
        ++depth;
        opens[depth] = static_cast<std::uint32_t>(token - out);
        closes[depth] = closing_of(c);
        trees = 0;
        // Its `group` is set at the closing token.
        *token++ = PlainToken{PlainToken::Kind::Open, Spacing::Alone, c, delimiter_of(c), {}};
        ++p;
        continue;
      case PlainClass::Close: {
        if (depth == 0 || closes[depth] != c) return std::nullopt;
        PlainToken& open = out[opens[depth]];
        open.group = PlainToken::Group{static_cast<std::uint32_t>(token - out), trees};
        *token++ = PlainToken{PlainToken::Kind::Close, Spacing::Alone, c, open.delimiter, {}};
        --depth;
        trees = outer_trees[depth];
        ++p;
        continue;
      }
      default:
        return std::nullopt;
    }
  }
  if (depth != 0) return std::nullopt;
  return PlainScan{static_cast<std::size_t>(token - out), trees};
}

Lexed lex(std::string_view source, Edition edition) {
  return Lexer(source, true, Span{}, edition).lex_source();
}

Lexed lex_with_span(std::string_view source, Span span) {
  Lexed plain;
  if (PlainLexer(source, span).lex(plain.tokens)) return plain;
  return Lexer(source, false, span, Edition::k2021).lex_source();
}

std::optional<LiteralKind> classify_literal(std::string_view text) {
  return Lexer(text, false, Span{}, Edition::k2021).lex_single_literal();
}

std::optional<std::string> string_literal_value(std::string_view text) {
  return Lexer(text, false, Span{}, Edition::k2021).lex_string_value();
}

TokenTree string_literal(std::string_view value, Span span) {
  return TokenTree::literal(LiteralKind::Str, quote_text(value, false), span);
}

bool is_identifier_text(std::string_view text) {
  if (text.empty() || text == "_") return false;
  std::size_t i = 0;
  while (i < text.size()) {
    Decoded d = decode_utf8(text, i);
    if (d.length == 0 || !(i == 0 ? is_id_start(d.ch) : is_id_continue(d.ch))) return false;
    i += d.length;
  }
  return true;
}

}  // namespace shadecast::tokens
