/*
 * Drives the bridge between the C ABI token form and the derive, in both directions. Most cases
 * lay out wire tokens, hand a view of them to run_derive together with a small stand-alone derive
 * function, and read back the status and the buffer; others go through shadecast_derive, which
 * takes no derive function. A status of kStatusTokens means that the buffer decodes as tokens,
 * while kStatusAbort means that its text is the message. The buffer has to be given back with
 * shadecast_free after the last read, which Answer does in its destructor.
 */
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
  // Value-initialised, so that the destructor hands over defined fields even when a test leaves
  // before a call has filled them.
  ShadecastOutput output{};

  Answer() = default;
  // A copy would hold the same buffer pointers, and both destructors would free them.
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { shadecast_free(output); }

  // Copies the bytes, so the string stays usable after the buffer has been given back.
  std::string text() const { return std::string(text_of(output.tokens)); }
  tokens::WireDecodeResult tokens() const { return decode(output.tokens); }
};

// `input` may be a temporary: it lives until the caller's full expression ends, which is after
// run_derive has returned.
void run(const tokens::WireTokens& input, DeriveFunction derive, Answer& answer) {
  answer.status = run_derive(view(input), &answer.output, derive);
}

// Hands the input back as the output, so any difference a test finds between the two arose in the
// crossing and not in a derive.
derive::Expansion echo(const TokenStream& input) { return derive::Expansion{input, std::nullopt}; }
// The message holds quotes, a backslash and a non-ASCII letter, the characters that an escaping or
// re-encoding step would alter.
derive::Expansion refuse(const TokenStream&) {
  return derive::Expansion{{}, "refused: \"union\" \\ é"};
}
derive::Expansion throw_runtime_error(const TokenStream&) {
  throw std::runtime_error("the generator broke");
}
// Together with its neighbours this covers three kinds of throw: an exception with a message,
// std::bad_alloc, and a value that is no std::exception and so has no what() to read.
derive::Expansion throw_bad_alloc(const TokenStream&) { throw std::bad_alloc(); }
derive::Expansion throw_int(const TokenStream&) { throw 42; }

// `struct r#S<'a> { x: [u8; 0x1F] }` with a span of its own on every token and group, and an
// invisible group around the field type.
TokenStream sample_input() {
  // The streams are built from the inside out, because a group takes its finished content when it
  // is made.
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
  // A lifetime is two trees, a Joint quote and an identifier, and both carry span 4.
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
  // With an echoing derive the input itself is the expected output; comparing spans too catches a
  // crossing that keeps the tokens but loses their places.
  EXPECT_TRUE(tokens::same_tokens(output.tokens, input, /*compare_spans=*/true));
  // What the rebuild sizes its vectors by: 14 trees, at most 3 groups open at once.
  EXPECT_EQ(answer.output.trees, 14u);
  // The trees are 7 at the top level, 3 in the braces, 1 in the invisible group and 3 in the
  // brackets. The depth is brace, invisible, bracket, so a group without delimiters counts as a
  // level like the others.
  EXPECT_EQ(answer.output.depth, 3u);
}

// Null pointers are accepted here because both lengths are zero; the same pointers with a length
// of 3 are refused as null input further down.
TEST(Bridge, EmptyInputAndOutput) {
  Answer answer;
  answer.status = run_derive({nullptr, 0, nullptr, 0}, &answer.output, &echo);
  EXPECT_EQ(answer.status, kStatusTokens);
  EXPECT_EQ(answer.output.tokens.count, 0u);
  EXPECT_EQ(answer.output.tokens.text_len, 0u);
}

TEST(Bridge, EntryAnswersWhatTheDeriveReturns) {
  TokenStream input = sample_input();
  // The direct call supplies the expected result, so this test checks that the ABI entry agrees
  // with the derive, whichever way the derive answers, and does not pin the expansion itself.
  derive::Expansion expected = derive::sc_derive(input);
  tokens::WireTokens wire = tokens::encode_wire(input);
  Answer answer;
  answer.status = shadecast_derive(view(wire), &answer.output);
  if (expected.abort_message) {
    ASSERT_EQ(answer.status, kStatusAbort);
    EXPECT_EQ(answer.text(), *expected.abort_message);
  } else {
    ASSERT_EQ(answer.status, kStatusTokens);
    EXPECT_TRUE(tokens::same_tokens(answer.tokens().tokens, expected.tokens, true));
  }
}

// A message that the derive returns arrives bare, whereas one made from an exception gets the
// `internal error in the ShadeCast derive: ` prefix.
TEST(Bridge, DeriveAbortPassesItsMessageUnchanged) {
  Answer answer;
  run(tokens::encode_wire(sample_input()), &refuse, answer);
  EXPECT_EQ(answer.status, kStatusAbort);
  EXPECT_EQ(answer.text(), "refused: \"union\" \\ é");
}

// An exception must not leave run_derive: each throw has to come back as an abort status with a
// readable text.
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
  using namespace tokens::wire_tag;
  auto records = [](std::initializer_list<tokens::WireRecord> list) {
    return tokens::WireTokens{list, "", 0, 0};
  };
  const tokens::WireTokens cases[] = {
      records({{9, 0, 0, 0, 0, 0}}),            // unknown tag
      records({{kIdent, 0, 0, 0, 0, 1}}),       // text past the end
      records({{kGroupOpen, 0, 0, 0, 0, 0}}),   // group never closed
      records({{kGroupClose, 0, 0, 0, 0, 0}}),  // close without open
      records({{kPunct, 0xC3, 0, 0, 0, 0}}),    // non-ASCII punctuation
  };
  for (const tokens::WireTokens& input : cases) {
    Answer answer;
    run(input, &echo, answer);
    EXPECT_EQ(answer.status, kStatusAbort);
    // rfind with position 0 can match only at the start, so this is a prefix test. The decoder's
    // own reason follows the prefix and is left open here.
    EXPECT_EQ(
        answer.text().rfind(
            "internal error in the ShadeCast derive: the compiler's tokens could not be read: ", 0),
        0u)
        << answer.text();
  }

  // One null pointer with a nonzero length is enough for a refusal, whether it is the records or
  // the text.
  for (ShadecastTokens null_input :
       {ShadecastTokens{nullptr, 3, nullptr, 0}, ShadecastTokens{nullptr, 0, nullptr, 3}}) {
    Answer answer;
    answer.status = run_derive(null_input, &answer.output, &echo);
    EXPECT_EQ(answer.status, kStatusAbort);
    EXPECT_EQ(answer.text(), "internal error in the ShadeCast derive: the input tokens are null");
  }
}

// Without an output struct there is nowhere to put a message, so the status is all the caller
// gets, and neither entry may write through the null pointer.
TEST(Bridge, FailNoPlaceForTheAnswer) {
  tokens::WireRecord input{9, 0, 0, 0, 0, 0};
  EXPECT_EQ(run_derive({&input, 1, nullptr, 0}, nullptr, &echo), kStatusAbort);
  EXPECT_EQ(shadecast_derive({&input, 1, nullptr, 0}, nullptr), kStatusAbort);
}

// The compiler hands over items whose delimiters nest deeper than the wire decoder reads (it
// takes 5000 levels in a helper attribute); that aborted as an internal error about a
// malformed buffer. It is a compile error at the derive that names the limit.
TEST(Bridge, DeepNestingPastTheWireLimitIsACompileError) {
  // One level past the limit checks the boundary itself; three times the limit checks that far
  // deeper input ends the same way.
  for (std::uint32_t depth : {tokens::kMaxWireDepth + 1, tokens::kMaxWireDepth * 3}) {
    std::vector<tokens::WireRecord> records(depth, {tokens::wire_tag::kGroupOpen, 1, 0, 0, 0, 0});
    // resize keeps the opening records and appends as many closing ones, so the groups balance and
    // their depth is the only thing to object to.
    records.resize(2 * depth, {tokens::wire_tag::kGroupClose, 0, 0, 0, 0, 0});
    ShadecastOutput out{};
    ASSERT_EQ(shadecast_derive({records.data(), records.size(), nullptr, 0}, &out), kStatusTokens);
    // Decoding has to come before the free, and the decoded tokens are read after it, so they must
    // not point into the buffer.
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
