// Fuzz target: the wire decoder and the C ABI, bytes in as the compiler's side would send them.
//
// A buffer is refused with a message or decodes into tokens that encode back into exactly the
// same bytes. The C ABI answers every buffer with an abort message or output records that
// decode, whose spans are the call site or spans of the input, and which the compiler's
// constructors accept whenever the input holds only what the compiler sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "properties.h"

using namespace shadecast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tokens::WireDecodeResult decoded = tokens::decode_wire(data, size);
  std::vector<std::uint32_t> input_spans{0};
  bool compiler_could_send = false;
  if (decoded.error) {
    fuzz::check(decoded.tokens.empty(), "tokens kept from a refused buffer");
  } else {
    std::vector<std::uint8_t> again = tokens::encode_wire(decoded.tokens);
    fuzz::check(again == std::vector<std::uint8_t>(data, data + size),
                "a decoded buffer does not encode back into the same bytes");
    // The decoder takes more than the compiler sends (a lone apostrophe); what the compiler
    // can send must come back as what it accepts.
    compiler_could_send = fuzz::compiler_refuses(decoded.tokens, true).empty();
    fuzz::for_each_tree(decoded.tokens, [&](const tokens::TokenStream& s, std::size_t i) {
      input_spans.push_back(s[i].span.location_index());
    });
  }

  std::sort(input_spans.begin(), input_spans.end());

  ShadecastBuffer buffer{};
  std::int32_t status = shadecast_derive(data, size, &buffer);
  fuzz::check(status == bridge::kStatusTokens || status == bridge::kStatusAbort,
              "unknown status from the C ABI");
  fuzz::check(buffer.len == 0 || buffer.data != nullptr, "a null buffer with a length");
  if (decoded.error) {
    fuzz::check(status == bridge::kStatusAbort, "a refused buffer expands");
  }
  if (status == bridge::kStatusTokens) {
    tokens::WireDecodeResult out = tokens::decode_wire(buffer.data, buffer.len);
    fuzz::check(!out.error, "the C ABI's output does not decode", out.error ? *out.error : "");
    if (compiler_could_send) fuzz::check_compiler_accepts(out.tokens, true);
    fuzz::for_each_tree(out.tokens, [&](const tokens::TokenStream& s, std::size_t i) {
      std::uint32_t span = s[i].span.location_index();
      fuzz::check(std::binary_search(input_spans.begin(), input_spans.end(), span),
                  "an output span that the input does not have", std::to_string(span));
    });
  }
  shadecast_free(buffer);
  return 0;
}
