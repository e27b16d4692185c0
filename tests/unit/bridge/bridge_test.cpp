#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "derive/lib.h"
#include "tokens/canonical.h"
#include "tokens/wire.h"

namespace shadecast::bridge {
namespace {

using tokens::Delimiter;
using tokens::LiteralKind;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

// One answer of the bridge; gives the buffer back when it goes out of scope.
struct Answer {
  std::int32_t status = -1;
  ShadecastBuffer buffer{nullptr, 0, nullptr};

  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { shadecast_free(buffer); }

  std::string text() const {
    return std::string(reinterpret_cast<const char*>(buffer.data), buffer.len);
  }
  tokens::WireDecodeResult tokens() const { return tokens::decode_wire(buffer.data, buffer.len); }
};

void run(const std::vector<std::uint8_t>& input, DeriveFunction derive, Answer& answer) {
  answer.status = run_derive(input.data(), input.size(), &answer.buffer, derive);
}

derive::Expansion echo(const TokenStream& input) { return derive::Expansion{input, std::nullopt}; }
derive::Expansion refuse(const TokenStream&) {
  return derive::Expansion{{}, "refused: \"union\" \\ é"};
}
derive::Expansion throw_runtime_error(const TokenStream&) {
  throw std::runtime_error("the generator broke");
}
derive::Expansion throw_bad_alloc(const TokenStream&) { throw std::bad_alloc(); }
derive::Expansion throw_int(const TokenStream&) { throw 42; }

// `struct r#S<'a> { x: [u8; 0x1F] }` with a span of its own on every token and group, and an
// invisible group around the field type.
TokenStream sample_input() {
  TokenStream array;
  array.push_back(TokenTree::ident("u8", Span{9}));
  array.push_back(TokenTree::punct(';', Spacing::Alone, Span{10}));
  array.push_back(TokenTree::literal(LiteralKind::Integer, "0x1F", Span{11}));
  TokenStream invisible;
  invisible.push_back(TokenTree::group(Delimiter::Bracket, array, Span{8}));
  TokenStream fields;
  fields.push_back(TokenTree::ident("x", Span{6}));
  fields.push_back(TokenTree::punct(':', Spacing::Alone, Span{7}));
  fields.push_back(TokenTree::group(Delimiter::None, invisible, Span{12}));
  TokenStream input;
  input.push_back(TokenTree::ident("struct", Span{1}));
  input.push_back(TokenTree::ident("S", Span{2}, /*raw=*/true));
  input.push_back(TokenTree::punct('<', Spacing::Alone, Span{3}));
  input.push_back(TokenTree::punct('\'', Spacing::Joint, Span{4}));
  input.push_back(TokenTree::ident("a", Span{4}));
  input.push_back(TokenTree::punct('>', Spacing::Alone, Span{5}));
  input.push_back(TokenTree::group(Delimiter::Brace, fields, Span{13}));
  return input;
}

TEST(Bridge, TokensCrossBothWaysWithTheirSpans) {
  TokenStream input = sample_input();
  Answer answer;
  run(tokens::encode_wire(input), &echo, answer);
  ASSERT_EQ(answer.status, kStatusTokens);
  tokens::WireDecodeResult output = answer.tokens();
  ASSERT_FALSE(output.error) << *output.error;
  EXPECT_TRUE(tokens::same_tokens(output.tokens, input, /*compare_spans=*/true));
}

TEST(Bridge, EmptyInputAndOutput) {
  Answer answer;
  answer.status = run_derive(nullptr, 0, &answer.buffer, &echo);
  EXPECT_EQ(answer.status, kStatusTokens);
  EXPECT_EQ(answer.buffer.len, 0u);
}

TEST(Bridge, EntryAnswersWhatTheDeriveReturns) {
  TokenStream input = sample_input();
  derive::Expansion expected = derive::sc_derive(input);
  std::vector<std::uint8_t> wire = tokens::encode_wire(input);
  Answer answer;
  answer.status = shadecast_derive(wire.data(), wire.size(), &answer.buffer);
  if (expected.abort_message) {
    ASSERT_EQ(answer.status, kStatusAbort);
    EXPECT_EQ(answer.text(), *expected.abort_message);
  } else {
    ASSERT_EQ(answer.status, kStatusTokens);
    EXPECT_TRUE(tokens::same_tokens(answer.tokens().tokens, expected.tokens, true));
  }
}

TEST(Bridge, DeriveAbortPassesItsMessageUnchanged) {
  Answer answer;
  run(tokens::encode_wire(sample_input()), &refuse, answer);
  EXPECT_EQ(answer.status, kStatusAbort);
  EXPECT_EQ(answer.text(), "refused: \"union\" \\ é");
}

TEST(Bridge, FailuresInsideTheCoreBecomeAborts) {
  struct Case {
    DeriveFunction derive;
    std::string message;
  };
  const Case cases[] = {
      {&throw_runtime_error, "internal error in the ShadeCast derive: the generator broke"},
      {&throw_bad_alloc, "internal error in the ShadeCast derive: out of memory"},
      {&throw_int, "internal error in the ShadeCast derive: an unknown exception"},
  };
  for (const Case& c : cases) {
    Answer answer;
    run(tokens::encode_wire(sample_input()), c.derive, answer);
    EXPECT_EQ(answer.status, kStatusAbort);
    EXPECT_EQ(answer.text(), c.message);
  }
}

TEST(Bridge, FailRefusedInputIsAnAbort) {
  const std::vector<std::uint8_t> cases[] = {
      {9},                       // unknown tag
      {0, 1, 0},                 // span cut short
      {4, 0, 0, 0, 0, 0},        // group never closed
      {5},                       // close without open
      {2, 0, 0, 0, 0, 0xC3, 0},  // non-ASCII punctuation
  };
  for (const std::vector<std::uint8_t>& input : cases) {
    Answer answer;
    run(input, &echo, answer);
    EXPECT_EQ(answer.status, kStatusAbort);
    EXPECT_EQ(
        answer.text().rfind(
            "internal error in the ShadeCast derive: the compiler's tokens could not be read: ", 0),
        0u)
        << answer.text();
  }

  Answer null_input;
  null_input.status = run_derive(nullptr, 3, &null_input.buffer, &echo);
  EXPECT_EQ(null_input.status, kStatusAbort);
  EXPECT_EQ(null_input.text(),
            "internal error in the ShadeCast derive: the input token buffer is null");
}

TEST(Bridge, FailNoPlaceForTheAnswer) {
  std::uint8_t input = 9;
  EXPECT_EQ(run_derive(&input, 1, nullptr, &echo), kStatusAbort);
  EXPECT_EQ(shadecast_derive(&input, 1, nullptr), kStatusAbort);
}

// The compiler hands over items whose delimiters nest deeper than the wire decoder reads (it
// takes 5000 levels in a helper attribute); that aborted as an internal error about a
// malformed buffer. It is a compile error at the derive that names the limit.
TEST(Bridge, DeepNestingPastTheWireLimitIsACompileError) {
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
