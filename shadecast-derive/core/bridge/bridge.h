// The C ABI through which the proc-macro crate calls the core: one call per use of the derive,
// and one call to give the answer's buffer back.
//
// Token trees cross in the wire form (tokens/wire.h) in both directions. Nothing that the core
// allocates is freed by the caller, and no C++ exception leaves these functions: every failure
// inside the core comes back as an abort message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "derive/lib.h"
#include "tokens/token.h"

extern "C" {

// Bytes that the core hands to the caller. `owner` is the core's own; give the buffer back with
// `shadecast_free` exactly once.
struct ShadecastBuffer {
  const std::uint8_t* data;
  std::size_t len;
  void* owner;
};

// Expands the derive on the wire records `input[0, len)`. Fills `*out` and returns
// `shadecast::bridge::kStatusTokens` when it holds the output records, or
// `shadecast::bridge::kStatusAbort` when it holds the message (UTF-8) of an abort: the derive
// refused its input, the input records were refused, or the core failed. A null `out` gets
// nothing written and `kStatusAbort`.
std::int32_t shadecast_derive(const std::uint8_t* input, std::size_t len,
                              ShadecastBuffer* out) noexcept;

// Frees a buffer that `shadecast_derive` filled.
void shadecast_free(ShadecastBuffer buffer) noexcept;

}  // extern "C"

namespace shadecast::bridge {

inline constexpr std::int32_t kStatusTokens = 0;
inline constexpr std::int32_t kStatusAbort = 1;

// The derive that `shadecast_derive` runs.
using DeriveFunction = derive::Expansion (*)(const tokens::TokenStream& input);

// `shadecast_derive` with the derive passed in, so that tests can stand in for it.
std::int32_t run_derive(const std::uint8_t* input, std::size_t len, ShadecastBuffer* out,
                        DeriveFunction derive) noexcept;

}  // namespace shadecast::bridge
