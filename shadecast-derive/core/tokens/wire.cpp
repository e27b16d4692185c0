#include "tokens/wire.h"

#include <cstring>

#include "tokens/unicode.h"

namespace shadecast::tokens {
namespace {

using namespace wire_tag;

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

// Two walks: the first counts the records, the trees, the depth and the text's bytes, so that
// the second writes every record and text straight into place. Both run for every tree of every
// expansion, in the core's unoptimised build too, so they call as little as they can.
WireTokens encode_wire(const TokenStream& stream) {
  WireTokens out;
  std::size_t count = 0;
  std::size_t text_size = 0;
  std::size_t depth = 0;
  const TokenTree* closed;
  {
    TreeWalk walk(stream);
    for (;;) {
      const TokenTree* tree = walk.next(closed);
      if (!tree) {
        if (!closed) break;
        ++count;
        --depth;
        continue;
      }
      ++count;
      ++out.trees;
      if (tree->kind == TokenTree::Kind::Group) {
        if (++depth > out.depth) out.depth = depth;
      } else if (tree->kind != TokenTree::Kind::Punct) {
        text_size += tree->text.size();
      }
    }
  }
  out.records.resize(count);
  out.text.resize(text_size);
  WireRecord* at = out.records.data();
  char* text_at = out.text.data();
  TreeWalk walk(stream);
  for (;; ++at) {
    const TokenTree* tree = walk.next(closed);
    if (!tree) {
      if (!closed) break;
      at->tag = kGroupClose;
      continue;
    }
    at->span = tree->span.index;
    switch (tree->kind) {
      case TokenTree::Kind::Ident:
      case TokenTree::Kind::Literal: {
        std::string_view text = tree->text.view();
        if (tree->kind == TokenTree::Kind::Literal) {
          at->tag = kLiteral;
        } else {
          at->tag = tree->raw ? kRawIdent : kIdent;
          // The length first: the comparison is a call in the unoptimised build.
          at->flag = text.size() == 6 && text == "$crate" ? 1 : 0;
        }
        at->length = static_cast<std::uint32_t>(text.size());
        std::memcpy(text_at, text.data(), text.size());
        text_at += text.size();
        break;
      }
      case TokenTree::Kind::Punct:
        at->tag = kPunct;
        at->byte = static_cast<std::uint8_t>(tree->ch);
        at->flag = tree->spacing == Spacing::Joint ? 1 : 0;
        break;
      case TokenTree::Kind::Group:
        at->tag = kGroupOpen;
        at->byte = static_cast<std::uint8_t>(tree->delimiter);
        break;
    }
  }
  return out;
}

WireDecodeResult decode_wire(const WireRecord* records, std::size_t count, std::string_view text) {
  WireDecodeResult result;
  TreeBuilder trees;
  std::size_t text_at = 0;
  auto refuse = [&](std::size_t at, const char* what) {
    result.error =
        std::string("malformed token records at record ") + std::to_string(at) + ": " + what;
    return std::move(result);
  };
  // The next `length` bytes of the text; false when the text ends first.
  auto take_text = [&](std::uint32_t length, std::string_view& taken) {
    if (text.size() - text_at < length) return false;
    taken = text.substr(text_at, length);
    text_at += length;
    return true;
  };
  for (std::size_t at = 0; at < count; ++at) {
    const WireRecord& record = records[at];
    TokenStream& out = trees.out();
    std::uint8_t tag = record.tag;
    std::uint32_t span = record.span;
    switch (tag) {
      case kIdent:
      case kRawIdent: {
        std::string_view name;
        if (!take_text(record.length, name)) return refuse(at, "text past the end");
        bool raw = tag == kRawIdent;
        // The compiler prints a raw identifier with its prefix (`#` is no identifier character).
        if (!raw && name.size() >= 2 && name.data()[1] == '#' && name.data()[0] == 'r') {
          raw = true;
          name.remove_prefix(2);
        }
        if (name.empty()) return refuse(at, "empty identifier");
        if (!is_utf8(name)) return refuse(at, "identifier not UTF-8");
        out.push_ident(name, Span{span}, raw);
        break;
      }
      case kPunct: {
        std::uint8_t ch = record.byte;
        std::uint8_t spacing = record.flag;
        if (!is_punct_token_char(static_cast<char>(ch)))
          return refuse(at, "not a punctuation character");
        if (spacing > 1) return refuse(at, "unknown spacing");
        out.push_punct(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone,
                       Span{span});
        break;
      }
      case kLiteral: {
        std::string_view literal;
        if (!take_text(record.length, literal)) return refuse(at, "text past the end");
        if (literal.empty()) return refuse(at, "empty literal");
        if (!is_utf8(literal)) return refuse(at, "literal not UTF-8");
        out.push_back(TokenTree::literal(literal_kind_of(literal), literal, Span{span}));
        break;
      }
      case kGroupOpen: {
        std::uint8_t delimiter = record.byte;
        if (delimiter > 3) return refuse(at, "unknown delimiter");
        if (trees.depth() >= kMaxWireDepth) {
          result.too_deep = true;
          return refuse(at, "groups nested too deeply");
        }
        trees.open(static_cast<Delimiter>(delimiter), Span{span}, at);
        break;
      }
      case kGroupClose: {
        if (trees.depth() == 0) return refuse(at, "group closed but not open");
        trees.close();
        break;
      }
      default:
        return refuse(at, "unknown record tag");
    }
  }
  if (trees.depth() != 0) return refuse(count, "group not closed");
  if (text_at != text.size()) return refuse(count, "text left over");
  result.tokens = trees.take();
  return result;
}

}  // namespace shadecast::tokens
