// Fuzz target: the wire decoder and the C ABI, records in as the compiler's side would send
// them. The fuzz input is two bytes that tell how many bytes at its end are the text
// (little-endian), then the records' bytes (a whole number of records; the rest is dropped).
//
// Records are refused with a message or decode into tokens that encode into records which
// decode into the same tokens again. The C ABI answers all of them with an abort message or output
// records that decode, whose spans are the call site or spans of the input, and which the
// compiler's constructors accept whenever the input holds only what the compiler sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "properties.h"

using namespace shadecast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t text_len = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  std::size_t record_bytes = size - 2 - text_len;
  tokens::WireTokens input;
  input.records.resize(record_bytes / sizeof(tokens::WireRecord));
  if (!input.records.empty()) {
    std::memcpy(input.records.data(), data + 2, input.records.size() * sizeof(tokens::WireRecord));
  }
  input.text.assign(reinterpret_cast<const char*>(data + 2 + record_bytes), text_len);
  tokens::WireDecodeResult decoded = tokens::decode_wire(input);
  std::vector<std::uint32_t> input_spans{0};
  bool compiler_could_send = false;
  if (decoded.error) {
    fuzz::check(decoded.tokens.empty(), "tokens kept from a refused buffer");
  } else {
    // Not the same records: the decoder reads a raw identifier either way, and does not look at
    // the fields a record does not use.
    tokens::WireDecodeResult again = tokens::decode_wire(tokens::encode_wire(decoded.tokens));
    fuzz::check(!again.error && tokens::same_tokens(again.tokens, decoded.tokens, true),
                "decoded records do not encode into records of the same tokens");
    // The decoder takes more than the compiler sends (a lone apostrophe); what the compiler
    // can send must come back as what it accepts.
    compiler_could_send = fuzz::compiler_refuses(decoded.tokens, true).empty();
    fuzz::for_each_tree(decoded.tokens, [&](const tokens::TokenStream& s, std::size_t i) {
      input_spans.push_back(s[i].span.location_index());
    });
  }

  std::sort(input_spans.begin(), input_spans.end());

  ShadecastOutput output{};
  std::int32_t status = shadecast_derive(bridge::view(input), &output);
  fuzz::check(status == bridge::kStatusTokens || status == bridge::kStatusAbort,
              "unknown status from the C ABI");
  fuzz::check(output.tokens.text_len == 0 || output.tokens.text != nullptr,
              "a null text with a length");
  fuzz::check(output.tokens.count == 0 || output.tokens.records != nullptr,
              "null records with a count");
  if (decoded.error) {
    fuzz::check(status == bridge::kStatusAbort, "a refused buffer expands");
  }
  if (status == bridge::kStatusTokens) {
    tokens::WireDecodeResult out = bridge::decode(output.tokens);
    fuzz::check(!out.error, "the C ABI's output does not decode", out.error ? *out.error : "");
    if (compiler_could_send) fuzz::check_compiler_accepts(out.tokens, true);
    fuzz::for_each_tree(out.tokens, [&](const tokens::TokenStream& s, std::size_t i) {
      std::uint32_t span = s[i].span.location_index();
      fuzz::check(std::binary_search(input_spans.begin(), input_spans.end(), span),
                  "an output span that the input does not have", std::to_string(span));
    });
  }
  shadecast_free(output);
  return 0;
}
