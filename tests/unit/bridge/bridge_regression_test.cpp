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
    std::vector<tokens::WireRecord> records(depth, {tokens::wire_tag::kGroupOpen, 1, 0, 0, 0, 0});
    records.resize(2 * depth, {tokens::wire_tag::kGroupClose, 0, 0, 0, 0, 0});
    ShadecastOutput out{};
    ASSERT_EQ(shadecast_derive({records.data(), records.size(), nullptr, 0}, &out), kStatusTokens);
    tokens::WireDecodeResult tokens = decode(out.tokens);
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
