#include "bridge/bridge.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/wire.h"

namespace shadecast::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kInternalError = "internal error in the ShadeCast derive: ";
// Said without allocating, when even the message of a failure cannot be allocated.
constexpr std::string_view kOutOfMemory = "internal error in the ShadeCast derive: out of memory";

// Hands `bytes` to the caller; `shadecast_free` deletes them.
ShadecastBuffer hand_out(Bytes bytes) {
  Bytes* owner = new Bytes(std::move(bytes));
  return ShadecastBuffer{owner->data(), owner->size(), owner};
}

ShadecastBuffer hand_out(std::string_view text) {
  return hand_out(Bytes(text.begin(), text.end()));
}

// A buffer over text with static storage; freeing it frees nothing.
ShadecastBuffer static_text(std::string_view text) {
  return ShadecastBuffer{reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), nullptr};
}

std::int32_t abort_with(ShadecastBuffer* out, std::string_view detail) {
  try {
    std::string message(kInternalError);
    message += detail;
    *out = hand_out(message);
  } catch (...) {
    *out = static_text(kOutOfMemory);
  }
  return kStatusAbort;
}

std::int32_t expand(const std::uint8_t* input, std::size_t len, ShadecastBuffer* out,
                    DeriveFunction derive) {
  if (input == nullptr && len != 0) {
    return abort_with(out, "the input token buffer is null");
  }
  tokens::WireDecodeResult decoded = tokens::decode_wire(input, len);
  if (decoded.too_deep) {
    // The compiler accepts deeper nesting than the core reads: the user's item, not the core,
    // is at the limit, so it is told so at the derive.
    std::string message =
        "derive(ShadeCast) cannot read this item: its delimiters nest deeper than " +
        std::to_string(tokens::kMaxWireDepth) + " levels";
    derive::Error error = derive::Error::at(tokens::Span::call_site(), std::move(message));
    *out = hand_out(tokens::encode_wire(error.to_compile_error()));
    return kStatusTokens;
  }
  if (decoded.error) {
    return abort_with(out, "the compiler's tokens could not be read: " + *decoded.error);
  }
  derive::Expansion expansion = derive(decoded.tokens);
  if (expansion.abort_message) {
    *out = hand_out(*expansion.abort_message);
    return kStatusAbort;
  }
  *out = hand_out(tokens::encode_wire(expansion.tokens));
  return kStatusTokens;
}

}  // namespace

std::int32_t run_derive(const std::uint8_t* input, std::size_t len, ShadecastBuffer* out,
                        DeriveFunction derive) noexcept {
  if (out == nullptr) return kStatusAbort;
  *out = ShadecastBuffer{nullptr, 0, nullptr};
  try {
    return expand(input, len, out, derive);
  } catch (const std::bad_alloc&) {
    *out = static_text(kOutOfMemory);
  } catch (const std::exception& error) {
    return abort_with(out, error.what());
  } catch (...) {
    return abort_with(out, "an unknown exception");
  }
  return kStatusAbort;
}

}  // namespace shadecast::bridge

extern "C" {

std::int32_t shadecast_derive(const std::uint8_t* input, std::size_t len,
                              ShadecastBuffer* out) noexcept {
  return shadecast::bridge::run_derive(input, len, out, &shadecast::derive::sc_derive);
}

void shadecast_free(ShadecastBuffer buffer) noexcept {
  delete static_cast<shadecast::bridge::Bytes*>(buffer.owner);
}

}  // extern "C"
