// The derive from many threads at once: the compiler chooses the thread each expansion runs
// on, and may run several at the same time, so nothing may be shared between calls. Every
// thread expands its own inputs, through the C++ entry and through the C ABI, over and over,
// and must get what one thread alone gets. Run under ThreadSanitizer (tests/sanitize.sh), a
// data race is a failure even when the outputs happen to agree.
//
// As in the compiler, every call has tokens of its own: a thread lexes its input itself (or the
// C ABI decodes it from bytes that all threads only read). Token streams count their holders
// without atomics, so one stream is never handed to two threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "derive/lib.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/wire.h"

namespace shadecast {
namespace {

// Every kind of outcome: both impl shapes, helper attributes, a compile error from the parser
// and from the generator, and the abort of a union.
const char* const kInputs[] = {
    "struct S<'a, T> { a: &'a str, b: u32, c: T }",
    "#[derive(Clone)] struct P(u8, #[shadecast(clone)] String);",
    "enum E<'a> { A(&'a [u8]), B { x: std::borrow::Cow<'a, str> }, C }",
    "#[shadecast(may_borrow(A))] struct M<A: ?Sized, B>(Box<A>, B);",
    "struct W<#[shadecast(may_borrow)] T>(T) where T: Clone;",
    "struct Two<'a, 'b>(&'a u8, &'b u8);",
    "#[shadecast(may_borrow(1))] struct Bad<T>(T);",
    "struct Broken { a: }",
    "union U { a: u8 }",
    "pub(crate) struct Unit;",
};

struct Outcome {
  std::string text;  // canonical text of the tokens, or "abort: <message>"
  tokens::WireTokens wire;
  std::int32_t status;
};

// Lexes `source` and expands it directly, and expands `wire` (its tokens' wire form) through
// the C ABI.
Outcome expand(const char* source, const tokens::WireTokens& wire) {
  Outcome outcome;
  derive::Expansion expansion = derive::sc_derive(tokens::lex(source).tokens);
  outcome.text = expansion.abort_message ? "abort: " + *expansion.abort_message
                                         : tokens::to_canonical_text(expansion.tokens);
  ShadecastOutput output{};
  outcome.status = shadecast_derive(bridge::view(wire), &output);
  outcome.wire.records.assign(output.tokens.records, output.tokens.records + output.tokens.count);
  outcome.wire.text = bridge::text_of(output.tokens);
  shadecast_free(output);
  return outcome;
}

TEST(Concurrency, ManyThreadsExpandDifferentInputsAtOnce) {
  constexpr std::size_t kInputCount = sizeof(kInputs) / sizeof(kInputs[0]);
  std::vector<tokens::WireTokens> wires;
  std::vector<Outcome> expected;
  for (const char* source : kInputs) {
    tokens::Lexed lexed = tokens::lex(source);
    ASSERT_FALSE(lexed.error) << source;
    wires.push_back(tokens::encode_wire(lexed.tokens));
    expected.push_back(expand(source, wires.back()));
  }

  constexpr std::size_t kThreads = 16;
  constexpr std::size_t kRounds = 20;
  // One slot per thread, written only by that thread and read after it is joined.
  std::vector<std::string> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t round = 0; round < kRounds; ++round) {
        // Each thread walks the inputs from its own starting point, so that at any moment the
        // threads are on different inputs.
        std::size_t i = (t + round) % kInputCount;
        Outcome got = expand(kInputs[i], wires[i]);
        if (got.text != expected[i].text || got.wire != expected[i].wire ||
            got.status != expected[i].status) {
          mismatches[t] = std::string("thread ") + std::to_string(t) + " on `" + kInputs[i] +
                          "` got: " + got.text;
          return;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& mismatch : mismatches) EXPECT_EQ(mismatch, "");
}

}  // namespace
}  // namespace shadecast
