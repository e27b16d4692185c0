#include "tokens/wire.h"

#include <cstring>

#include "tokens/unicode.h"

namespace shadecast::tokens {
namespace {

enum Tag : std::uint8_t {
  kIdent = 0,
  kRawIdent = 1,
  kPunct = 2,
  kLiteral = 3,
  kGroupOpen = 4,
  kGroupClose = 5,
};

void store_u32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  at[2] = static_cast<std::uint8_t>(v >> 16);
  at[3] = static_cast<std::uint8_t>(v >> 24);
}

// A tag and a span; returns where the record's own fields go.
std::uint8_t* put_head(std::uint8_t* at, std::uint8_t tag, Span span) {
  at[0] = tag;
  store_u32(at + 1, span.index);
  return at + 5;
}

std::uint8_t* put_text_record(std::uint8_t* at, std::uint8_t tag, Span span,
                              std::string_view text) {
  at = put_head(at, tag, span);
  store_u32(at, static_cast<std::uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(at + 4, text.data(), text.size());
  return at + 4 + text.size();
}

// The bytes of the record of `tree` (its open record, for a group).
std::size_t record_size(const TokenTree& tree) {
  switch (tree.kind) {
    case TokenTree::Kind::Ident:
    case TokenTree::Kind::Literal:
      return 9 + tree.text.size();
    case TokenTree::Kind::Punct:
      return 7;
    case TokenTree::Kind::Group:
      return 6;
  }
  return 0;
}

// The trees in record order, with a stack of levels so that any depth is walked. The stack is
// read through a plain pointer: this runs for every tree of every expansion, twice.
class RecordWalk {
 public:
  explicit RecordWalk(const TokenStream& stream) : levels_(16) {
    top_ = levels_.data();
    *top_ = Level{stream.begin(), stream.end()};
  }
  // The next tree; null with `closed` set after a group's content, null without it at the end.
  const TokenTree* next(bool& closed) {
    closed = false;
    if (top_ == nullptr) return nullptr;
    if (top_->next == top_->end) {
      if (top_ == levels_.data()) {
        top_ = nullptr;
        return nullptr;
      }
      --top_;
      closed = true;
      return nullptr;
    }
    const TokenTree* tree = top_->next++;
    if (tree->kind == TokenTree::Kind::Group) {
      std::size_t depth = static_cast<std::size_t>(top_ - levels_.data()) + 1;
      if (depth == levels_.size()) {
        levels_.resize(2 * depth);
        top_ = levels_.data() + depth - 1;
      }
      ++top_;
      *top_ = Level{tree->stream.begin(), tree->stream.end()};
    }
    return tree;
  }

 private:
  struct Level {
    const TokenTree* next;
    const TokenTree* end;
  };
  std::vector<Level> levels_;
  Level* top_;
};

// Reads the buffer front to back; every read checks the bytes left first.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ == size_; }
  std::size_t offset() const { return pos_; }
  bool u8(std::uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool text(std::string_view& v) {
    std::uint32_t length;
    if (!u32(length) || size_ - pos_ < length) return false;
    v = std::string_view(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The kind of a literal the compiler handed over, read from its first characters alone: the
// compiler has checked the literal (and reported one it refuses, such as `0x1.5` or `0b102`,
// which still reaches the derive). For a valid literal this is the kind the lexer gives it. A
// number may carry a sign, as the compiler's constructors for negative values make it.
LiteralKind literal_kind_of(std::string_view text) {
  if (text.size() > 1 && text[0] == '-' && is_digit(text[1])) text.remove_prefix(1);
  char first = text[0];
  char second = text.size() > 1 ? text[1] : '\0';
  if (is_digit(first)) {
    bool hex = first == '0' && second == 'x';
    std::size_t i = first == '0' && (hex || second == 'o' || second == 'b') ? 2 : 0;
    while (i < text.size() &&
           (text[i] == '_' || (hex ? is_hex_digit(text[i]) : is_digit(text[i])))) {
      ++i;
    }
    bool is_float =
        i < text.size() && (text[i] == '.' || (!hex && (text[i] == 'e' || text[i] == 'E')));
    return is_float ? LiteralKind::Float : LiteralKind::Integer;
  }
  switch (first) {
    case '\'':
      return LiteralKind::Char;
    case 'b':
      return second == '\''  ? LiteralKind::Byte
             : second == 'r' ? LiteralKind::RawByteStr
                             : LiteralKind::ByteStr;
    case 'c':
      return second == 'r' ? LiteralKind::RawCStr : LiteralKind::CStr;
    case 'r':
      return LiteralKind::RawStr;
    default:
      return LiteralKind::Str;
  }
}

// Whether `text` is well-formed UTF-8, as every text of the wire form is.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = decode_utf8(text, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

// Two walks: the first adds up the size, so that the buffer is allocated once and the second
// writes every record straight into it.
std::vector<std::uint8_t> encode_wire(const TokenStream& stream) {
  std::size_t size = 0;
  bool closed;
  {
    RecordWalk walk(stream);
    for (;;) {
      const TokenTree* tree = walk.next(closed);
      if (tree) {
        size += record_size(*tree);
      } else if (closed) {
        size += 1;
      } else {
        break;
      }
    }
  }
  std::vector<std::uint8_t> out(size);
  std::uint8_t* at = out.data();
  RecordWalk walk(stream);
  for (;;) {
    const TokenTree* tree = walk.next(closed);
    if (!tree) {
      if (!closed) break;
      *at++ = kGroupClose;
      continue;
    }
    switch (tree->kind) {
      case TokenTree::Kind::Ident:
        at = put_text_record(at, tree->raw ? kRawIdent : kIdent, tree->span, tree->text);
        break;
      case TokenTree::Kind::Punct:
        at = put_head(at, kPunct, tree->span);
        at[0] = static_cast<std::uint8_t>(tree->ch);
        at[1] = tree->spacing == Spacing::Joint ? 1 : 0;
        at += 2;
        break;
      case TokenTree::Kind::Literal:
        at = put_text_record(at, kLiteral, tree->span, tree->text);
        break;
      case TokenTree::Kind::Group:
        at = put_head(at, kGroupOpen, tree->span);
        *at++ = static_cast<std::uint8_t>(tree->delimiter);
        break;
    }
  }
  return out;
}

WireDecodeResult decode_wire(const std::uint8_t* data, std::size_t size) {
  struct Open {
    Delimiter delimiter;
    Span span;
    TokenStream stream;
  };
  WireDecodeResult result;
  Reader in(data, size);
  TokenStream root;
  std::vector<Open> open;
  auto refuse = [&](std::size_t at, const char* what) {
    result.error =
        std::string("malformed token buffer at byte ") + std::to_string(at) + ": " + what;
    return std::move(result);
  };
  while (!in.done()) {
    std::size_t at = in.offset();
    TokenStream& out = open.empty() ? root : open.back().stream;
    std::uint8_t tag = 0;
    std::uint32_t span = 0;
    in.u8(tag);
    if (tag != kGroupClose && tag <= kGroupOpen && !in.u32(span)) {
      return refuse(at, "truncated record");
    }
    switch (tag) {
      case kIdent:
      case kRawIdent: {
        std::string_view name;
        if (!in.text(name)) return refuse(at, "truncated record");
        if (name.empty()) return refuse(at, "empty identifier");
        if (!is_utf8(name)) return refuse(at, "identifier not UTF-8");
        out.push_back(TokenTree::ident(name, Span{span}, tag == kRawIdent));
        break;
      }
      case kPunct: {
        std::uint8_t ch;
        std::uint8_t spacing;
        if (!in.u8(ch) || !in.u8(spacing)) return refuse(at, "truncated record");
        if (!is_punct_token_char(static_cast<char>(ch)))
          return refuse(at, "not a punctuation character");
        if (spacing > 1) return refuse(at, "unknown spacing");
        out.push_back(TokenTree::punct(static_cast<char>(ch),
                                       spacing == 1 ? Spacing::Joint : Spacing::Alone, Span{span}));
        break;
      }
      case kLiteral: {
        std::string_view text;
        if (!in.text(text)) return refuse(at, "truncated record");
        if (text.empty()) return refuse(at, "empty literal");
        if (!is_utf8(text)) return refuse(at, "literal not UTF-8");
        out.push_back(TokenTree::literal(literal_kind_of(text), text, Span{span}));
        break;
      }
      case kGroupOpen: {
        std::uint8_t delimiter;
        if (!in.u8(delimiter)) return refuse(at, "truncated record");
        if (delimiter > 3) return refuse(at, "unknown delimiter");
        if (open.size() >= kMaxWireDepth) {
          result.too_deep = true;
          return refuse(at, "groups nested too deeply");
        }
        open.push_back(Open{static_cast<Delimiter>(delimiter), Span{span}, TokenStream{}});
        break;
      }
      case kGroupClose: {
        if (open.empty()) return refuse(at, "group closed but not open");
        Open group = std::move(open.back());
        open.pop_back();
        TokenStream& parent = open.empty() ? root : open.back().stream;
        parent.push_back(TokenTree::group(group.delimiter, std::move(group.stream), group.span));
        break;
      }
      default:
        return refuse(at, "unknown record tag");
    }
  }
  if (!open.empty()) return refuse(size, "group not closed");
  result.tokens = std::move(root);
  return result;
}

}  // namespace shadecast::tokens
