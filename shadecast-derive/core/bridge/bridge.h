// The C ABI through which the proc-macro crate calls the core: one call per use of the derive,
// and one call to give the answer's buffer back.
//
// Token trees cross in the wire form (tokens/wire.h) in both directions. Nothing that the core
// allocates is freed by the caller, and no C++ exception leaves these functions: every failure
// inside the core comes back as an abort message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "derive/lib.h"
#include "tokens/token.h"
#include "tokens/wire.h"

extern "C" {

// Token trees in the wire form (tokens/wire.h): `count` records and the text of their
// identifiers and literals.
struct ShadecastTokens {
  const shadecast::tokens::WireRecord* records;
  std::size_t count;
  const char* text;
  std::size_t text_len;
};

// What the core hands to the caller: the output records, or an abort message (UTF-8) as the
// text with no records; `trees` and `depth` as in `WireTokens`. `owner` is the core's own; give
// the answer back with `shadecast_free` exactly once.
struct ShadecastOutput {
  ShadecastTokens tokens;
  std::size_t trees;
  std::size_t depth;
  void* owner;
};

// Expands the derive on `input`. Fills `*out` and returns `shadecast::bridge::kStatusTokens`
// when it holds the output records, or `shadecast::bridge::kStatusAbort` when it holds the
// message of an abort: the derive refused its input, the input records were refused, or the
// core failed. A null `out` gets nothing written and `kStatusAbort`.
std::int32_t shadecast_derive(ShadecastTokens input, ShadecastOutput* out) noexcept;

// Frees what `shadecast_derive` handed out.
void shadecast_free(ShadecastOutput output) noexcept;

}  // extern "C"

namespace shadecast::bridge {

inline constexpr std::int32_t kStatusTokens = 0;
inline constexpr std::int32_t kStatusAbort = 1;

// The derive that `shadecast_derive` runs.
using DeriveFunction = derive::Expansion (*)(const tokens::TokenStream& input);

// The C ABI's view of `wire`, which must outlive it.
inline ShadecastTokens view(const tokens::WireTokens& wire) {
  return ShadecastTokens{wire.records.data(), wire.records.size(), wire.text.data(),
                         wire.text.size()};
}

// The text of `tokens`: an abort message, when the records are none.
inline std::string_view text_of(const ShadecastTokens& tokens) {
  return std::string_view(tokens.text, tokens.text_len);
}

inline tokens::WireDecodeResult decode(const ShadecastTokens& tokens) {
  return tokens::decode_wire(tokens.records, tokens.count, text_of(tokens));
}

// `shadecast_derive` with the derive passed in, so that tests can stand in for it.
std::int32_t run_derive(ShadecastTokens input, ShadecastOutput* out,
                        DeriveFunction derive) noexcept;

}  // namespace shadecast::bridge
