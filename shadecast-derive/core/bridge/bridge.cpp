/*
 * Carries one derive call across the C boundary: the caller's records are decoded into token
 * trees, passed to the derive function, and its tokens encoded into a heap buffer. The output's
 * pointers look into that buffer, so the caller must finish reading them before giving the output
 * back to be freed.
 */
#include "bridge/bridge.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shadecast::bridge {
namespace {

constexpr std::string_view kInternalError = "internal error in the ShadeCast derive: ";
// Said without allocating, when even the message of a failure cannot be allocated.
constexpr std::string_view kOutOfMemory = "internal error in the ShadeCast derive: out of memory";

// Hands `wire` to the caller; `shadecast_free` deletes it.
ShadecastOutput hand_out(tokens::WireTokens wire) {
  // The pointers are taken after the move, from the heap object, because moving a short string can
  // relocate its characters.
  auto* owner = new tokens::WireTokens(std::move(wire));
  return ShadecastOutput{
      {owner->records.data(), owner->records.size(), owner->text.data(), owner->text.size()},
      owner->trees,
      owner->depth,
      owner};
}

ShadecastOutput hand_out_message(std::string message) {
  tokens::WireTokens wire;
  wire.text = std::move(message);
  return hand_out(std::move(wire));
}

// A message with static storage; freeing it frees nothing.
ShadecastOutput static_message(std::string_view text) {
  return ShadecastOutput{{nullptr, 0, text.data(), text.size()}, 0, 0, nullptr};
}

// Called from catch handlers inside a `noexcept` function, so the allocating steps stay within the
// `try`: an exception leaving here would end the process.
std::int32_t abort_with(ShadecastOutput* out, std::string_view detail) {
  try {
    std::string message(kInternalError);
    message += detail;
    *out = hand_out_message(std::move(message));
  } catch (...) {
    *out = static_message(kOutOfMemory);
  }
  return kStatusAbort;
}

std::int32_t expand(ShadecastTokens input, ShadecastOutput* out, DeriveFunction derive) {
  // Null is accepted with a length of zero; a null `records` with a count of 3 is refused before
  // the decoder could read through it.
  if ((input.records == nullptr && input.count != 0) ||
      (input.text == nullptr && input.text_len != 0)) {
    return abort_with(out, "the input tokens are null");
  }
  tokens::WireDecodeResult decoded =
      tokens::decode_wire(input.records, input.count, std::string_view(input.text, input.text_len));
  // Tested before `error`, so nesting that is too deep returns a compile error as ordinary tokens
  // instead of an abort.
  if (decoded.too_deep) {
    // The compiler accepts deeper nesting than the core reads: the user's item, not the core,
    // is at the limit, so it is told so at the derive.
    derive::Diagnostics diagnostics;
    diagnostics.error_at(tokens::Span::call_site(), derive::MessageId::NestedTooDeep,
                         {std::to_string(tokens::kMaxWireDepth)});
    *out = hand_out(tokens::encode_wire(diagnostics.error()->to_compile_error()));
    return kStatusTokens;
  }
  if (decoded.error) {
    return abort_with(out, "the compiler's tokens could not be read: " + *decoded.error);
  }
  derive::Expansion expansion = derive(decoded.tokens);
  if (expansion.abort_message) {
    *out = hand_out_message(std::move(*expansion.abort_message));
    return kStatusAbort;
  }
  *out = hand_out(tokens::encode_wire(expansion.tokens));
  return kStatusTokens;
}

}  // namespace

std::int32_t run_derive(ShadecastTokens input, ShadecastOutput* out,
                        DeriveFunction derive) noexcept {
  if (out == nullptr) return kStatusAbort;
  *out = ShadecastOutput{{nullptr, 0, nullptr, 0}, 0, 0, nullptr};
  try {
    // Each assignment to `*out` follows the last step that can throw, so the handlers below
    // overwrite no owned buffer.
    return expand(input, out, derive);
  } catch (const std::bad_alloc&) {
    *out = static_message(kOutOfMemory);
  } catch (const std::exception& error) {
    return abort_with(out, error.what());
  } catch (...) {
    return abort_with(out, "an unknown exception");
  }
  // Reached only from the out-of-memory handler; the other paths have returned.
  return kStatusAbort;
}

}  // namespace shadecast::bridge

extern "C" {

std::int32_t shadecast_derive(ShadecastTokens input, ShadecastOutput* out) noexcept {
  return shadecast::bridge::run_derive(input, out, &shadecast::derive::sc_derive);
}

void shadecast_free(ShadecastOutput output) noexcept {
  // The cast restores the type `hand_out` allocated, so the destructor releases both records and
  // text.
  delete static_cast<shadecast::tokens::WireTokens*>(output.owner);
}

}  // extern "C"
