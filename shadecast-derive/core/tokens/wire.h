// The wire form of a token stream: how token trees cross between the Rust bridge and the core.
//
// A stream is an array of fixed records, one per token tree, groups as an open record, their
// content and a close record, and one text of all identifiers and literals, back to back in
// record order. A record is twelve bytes, laid out as `WireRecord` below in the machine's own
// byte order (both sides run in one process): the Rust side writes and reads the records as
// plain structs, without a byte of encoding per token, and the text without a separator.
//
//   tag 0  identifier      span; `length` bytes of text, its name as the compiler prints it (a
//                          raw one with its `r#`, which marks it raw)
//   tag 1  raw identifier  span; `length` bytes of text, its name without `r#`
//   tag 2  punctuation     span; `byte` the character (ASCII), `flag` the spacing (0 alone,
//                          1 joint)
//   tag 3  literal         span; `length` bytes of text, exactly as written
//   tag 4  group open      span; `byte` the delimiter (0 parenthesis, 1 brace, 2 bracket, 3 none)
//   tag 5  group close     nothing
//
// Spans travel as `u32` indices into a table that only the Rust side holds; index 0 is the call
// site. A span index with its top bit set (`Span::kCallSiteResolution`) means: resolve names at
// the call site, point messages at the span that the remaining bits index
// (`Span::call_site().located_at(...)` on the Rust side). In the core's output an identifier
// that is `$crate` has `flag` 1: the Rust side gives back the input's own token, which older
// compilers refuse to make anew.
//
// The core writes identifiers as tag 1 when raw, and every field it does not use as zero.
// Decoding never trusts the records' structure: an unknown tag, spacing or delimiter, a text
// past the end of the text (or text left over), an unbalanced group, an empty text or one that
// is not UTF-8, a character that no punctuation token holds, or nesting past `kMaxWireDepth` is
// refused. Identifiers and literals are taken as they are: the compiler has checked them
// already, by its rules (identifiers of a newer Unicode than the lexer's tables, `$crate`,
// negative numbers, and literals it has refused and reported itself, such as `0b102`, which
// reach a macro all the same).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/token.h"

namespace shadecast::tokens {

inline constexpr std::size_t kMaxWireDepth = 4096;

struct WireRecord {
  std::uint8_t tag;
  std::uint8_t byte;
  std::uint8_t flag;
  std::uint8_t unused;
  std::uint32_t span;
  std::uint32_t length;

  friend bool operator==(const WireRecord&, const WireRecord&) = default;
};
static_assert(sizeof(WireRecord) == 12 && alignof(WireRecord) == 4);

namespace wire_tag {
inline constexpr std::uint8_t kIdent = 0;
inline constexpr std::uint8_t kRawIdent = 1;
inline constexpr std::uint8_t kPunct = 2;
inline constexpr std::uint8_t kLiteral = 3;
inline constexpr std::uint8_t kGroupOpen = 4;
inline constexpr std::uint8_t kGroupClose = 5;
}  // namespace wire_tag

// A stream in the wire form, with what the reader needs to build it without regrowing anything.
struct WireTokens {
  std::vector<WireRecord> records;
  std::string text;
  std::size_t trees = 0;  // records other than closes
  std::size_t depth = 0;  // groups open at once, at most

  friend bool operator==(const WireTokens&, const WireTokens&) = default;
};

WireTokens encode_wire(const TokenStream& stream);

struct WireDecodeResult {
  TokenStream tokens;
  std::optional<std::string> error;  // set when the records are refused
  // Set with `error` when the records were refused for nesting past kMaxWireDepth, which the
  // compiler's own tokens can do: the bridge reports that to the user as a compile error.
  bool too_deep = false;
};

WireDecodeResult decode_wire(const WireRecord* records, std::size_t count, std::string_view text);
inline WireDecodeResult decode_wire(const WireTokens& wire) {
  return decode_wire(wire.records.data(), wire.records.size(), wire.text);
}

}  // namespace shadecast::tokens
