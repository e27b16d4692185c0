// The wire form of a token stream: how token trees cross between the Rust bridge and the core.
//
// A buffer is a sequence of records, one per token tree, groups as an open record, their
// content, and a close record. Integers are little-endian. Spans travel as `u32` indices into a
// table that only the Rust side holds; index 0 is the call site. A span index with its top bit
// set (`Span::kCallSiteResolution`) means: resolve names at the call site, point messages at the
// span that the remaining bits index (`Span::call_site().located_at(...)` on the Rust side).
//
//   tag 0  identifier      u32 span, u32 length, UTF-8 name (without `r#`)
//   tag 1  raw identifier  u32 span, u32 length, UTF-8 name (without `r#`)
//   tag 2  punctuation     u32 span, u8 character (ASCII), u8 spacing (0 alone, 1 joint)
//   tag 3  literal         u32 span, u32 length, UTF-8 text exactly as written
//   tag 4  group open      u32 span, u8 delimiter (0 parenthesis, 1 brace, 2 bracket, 3 none)
//   tag 5  group close
//
// The same form serves both directions. Decoding never trusts the buffer's structure: a
// truncated record, an unknown tag, spacing or delimiter, an unbalanced group, an empty text or
// one that is not UTF-8, a character that no punctuation token holds, or nesting past
// `kMaxWireDepth` is refused. Identifiers and literals are taken as they are: the compiler has
// checked them already, by its rules (identifiers of a newer Unicode than the lexer's tables,
// `$crate`, negative numbers, and literals it has refused and reported itself, such as `0b102`,
// which reach a macro all the same).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tokens/token.h"

namespace shadecast::tokens {

inline constexpr std::uint32_t kMaxWireDepth = 4096;

std::vector<std::uint8_t> encode_wire(const TokenStream& stream);

struct WireDecodeResult {
  TokenStream tokens;
  std::optional<std::string> error;  // set when the buffer is refused
  // Set with `error` when the buffer was refused for nesting past kMaxWireDepth, which the
  // compiler's own tokens can do: the bridge reports that to the user as a compile error.
  bool too_deep = false;
};

WireDecodeResult decode_wire(const std::uint8_t* data, std::size_t size);

}  // namespace shadecast::tokens
