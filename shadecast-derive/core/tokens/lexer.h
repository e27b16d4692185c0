// The lexer: Rust source text to token trees, as the compiler would hand them to a macro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tokens/keywords.h"
#include "tokens/source_map.h"
#include "tokens/token.h"

namespace shadecast::tokens {

struct LexError {
  std::string message;
  Position position;
};

struct Lexed {
  TokenStream tokens;
  SourceMap source_map;           // gives the tokens' spans their positions
  std::optional<LexError> error;  // set when the text is not valid Rust tokens; tokens then empty
};

// Lexes a whole source text. Comments vanish, doc comments become `#[doc = "..."]` and
// `#![doc = "..."]` attributes, groups are matched. Every token gets a span of its own in the
// returned source map. A leading byte order mark and a first `#!` line that is not an inner
// attribute are skipped; a CR LF line break inside a literal reads as LF, as the compiler reads
// it. Identifiers are kept as written (the compiler also brings them to NFC). The edition
// decides what some text lexes as: before 2021, `kind#x` is three tokens and `c"a"` two, and
// raw lifetimes do not exist; since 2024, `#"a"#` and `##` are refused.
Lexed lex(std::string_view source, Edition edition = Edition::k2021);

// Lexes a text whose tokens all carry one given span, e.g. the call site for the templates of
// generated code, as edition 2021 does. No source map is kept.
Lexed lex_with_span(std::string_view source, Span span);

// A token of plain text as `scan_plain` reads it: flat, a group being its opening token, the
// tokens inside it and its closing token. A lifetime is a joint `'` followed by its name. A
// text that only the full lexer reads can be flattened the same way, its identifiers and
// literals becoming `Leaf` tokens that name the lexed trees by index (`scan_plain` makes none).
struct PlainToken {
  enum class Kind : std::uint8_t { Ident, Punct, Open, Close, Leaf };

  // Ident: where the name is in the text.
  struct Name {
    std::uint32_t offset;
    std::uint32_t length;
  };
  // Open: the index of the group's closing token, and the number of trees in the group.
  struct Group {
    std::uint32_t close;
    std::uint32_t trees;
  };

  Kind kind;
  Spacing spacing;      // Punct: joint when a punctuation character follows at once
  char ch;              // Punct, Open, Close: the character (none for a flattened group)
  Delimiter delimiter;  // Open, Close
  // The one that `kind` names, if any.
  union {
    Name name;           // Ident (first, so that it is the one a brace list sets)
    Group group;         // Open
    std::uint32_t leaf;  // Leaf: the index of its tree
  };
};

// What `scan_plain` read: how many tokens, and how many trees outside every group.
struct PlainScan {
  std::size_t tokens;
  std::size_t root_trees;
};

// Groups nest at most this deep in plain text.
inline constexpr std::size_t kMaxPlainDepth = 16;

// Reads plain text, such as the templates of generated code, into tokens at `out`: text made
// only of ASCII identifiers, lifetimes, punctuation, matched delimiters and blanks, read as
// `lex_with_span` reads it. A text never needs more tokens than it has bytes: `capacity` must
// be at least the text's size. Nothing when the text holds anything else (a literal, a comment,
// a prefix, a raw identifier, non-ASCII text, an unmatched or deep delimiter), or when
// `capacity` is smaller.
std::optional<PlainScan> scan_plain(std::string_view text, PlainToken* out, std::size_t capacity);

// Room for the plain tokens of a short text, in the frame of whoever holds it: most templates
// of generated code fit, and are read without an allocation.
struct PlainTokenRoom {
  // The longest text that fits, in bytes.
  static constexpr std::size_t kCapacity = 512;

  // `scan_plain` of `text` into `tokens`; nothing also for a text longer than `kCapacity`.
  std::optional<PlainScan> scan(std::string_view text) {
    return scan_plain(text, tokens, kCapacity);
  }

  PlainToken tokens[kCapacity];
};

// The kind of a literal written as `text`, when `text` is exactly one Rust literal token
// (suffix included); nothing otherwise.
std::optional<LiteralKind> classify_literal(std::string_view text);

// The value of `text` when it is one string literal without suffix: `"..."` with its escapes
// read, `r#"..."#` as it stands between its quotes; nothing for any other text.
std::optional<std::string> string_literal_value(std::string_view text);

// A string literal token whose value is `value`, escaped as the compiler escapes it.
TokenTree string_literal(std::string_view value, Span span = {});

// Whether `text` is a Rust identifier: XID_Start or `_` followed by XID_Continue characters,
// and not `_` alone. Keywords count (they are identifier tokens); see keywords.h.
bool is_identifier_text(std::string_view text);

}  // namespace shadecast::tokens
