// Regression cases of the bridge from the runs through the real compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "tokens/canonical.h"
#include "tokens/wire.h"

namespace shadecast::bridge {
namespace {

// The compiler hands over items whose delimiters nest deeper than the wire decoder reads (it
// takes 5000 levels in a helper attribute); that aborted as an internal error about a
// malformed buffer. It is a compile error at the derive that names the limit.
TEST(BridgeRegression, NestingPastTheWireLimitIsACompileError) {
  for (std::uint32_t depth : {tokens::kMaxWireDepth + 1, tokens::kMaxWireDepth * 3}) {
    std::vector<std::uint8_t> wire;
    for (std::uint32_t i = 0; i < depth; ++i) wire.insert(wire.end(), {4, 1, 0, 0, 0, 0});
    wire.insert(wire.end(), depth, 5);
    ShadecastBuffer out{};
    ASSERT_EQ(shadecast_derive(wire.data(), wire.size(), &out), kStatusTokens);
    tokens::WireDecodeResult tokens = tokens::decode_wire(out.data, out.len);
    shadecast_free(out);
    ASSERT_FALSE(tokens.error);
    EXPECT_EQ(tokens::to_canonical_text(tokens.tokens),
              ":: core :: compile_error ! { \"derive(ShadeCast) cannot read this item: its "
              "delimiters nest deeper than 4096 levels\" }");
    EXPECT_EQ(tokens.tokens[0].span.location_index(), 0u);
  }
}

}  // namespace
}  // namespace shadecast::bridge
