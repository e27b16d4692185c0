// The token model: Rust token trees as the compiler hands them to a procedural macro.
//
// A token tree is an identifier, a single punctuation character, a literal, or a delimited group
// holding a token stream. Multi-character operators (`::`, `->`, `>>=`) are runs of punctuation
// characters of which all but the last are `Joint`; a lifetime is a joint `'` followed by an
// identifier. Every tree carries a `Span`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shadecast::tokens {

// An opaque source location. Whoever made the tokens knows what the number means: for tokens
// that came from the compiler it indexes the bridge's table of compiler spans, for tokens from
// the lexer it indexes the `SourceMap` the lexer returned. Index 0 is always the call site:
// the span of the derive invocation, and the span of every token we generate.
//
// A span can also resolve names as the call site does while pointing at another place in
// messages (`call_site_located_at`): the top bit of the index marks that, the rest is the place.
struct Span {
  static constexpr std::uint32_t kCallSiteResolution = 0x80000000u;

  std::uint32_t index = 0;

  static constexpr Span call_site() { return Span{}; }
  // Names resolve at the call site; messages point at `location`.
  static constexpr Span call_site_located_at(Span location) {
    return Span{location.location_index() | kCallSiteResolution};
  }
  // The index of the place this span points at.
  constexpr std::uint32_t location_index() const { return index & ~kCallSiteResolution; }
  constexpr bool resolves_at_call_site() const { return (index & kCallSiteResolution) != 0; }
  friend constexpr bool operator==(Span, Span) = default;
};

enum class Delimiter : std::uint8_t {
  Parenthesis,  // ( ... )
  Brace,        // { ... }
  Bracket,      // [ ... ]
  None,         // invisible: what a macro_rules substitution of `$t:ty` arrives in
};

// Joint: the next token is a punctuation character that continues this operator.
enum class Spacing : std::uint8_t { Alone, Joint };

enum class LiteralKind : std::uint8_t {
  Integer,     // 1, 0x1F, 1_000u64
  Float,       // 1.0, 1e10, 2.5f32
  Char,        // 'a'
  Byte,        // b'a'
  Str,         // "a"
  RawStr,      // r#"a"#
  ByteStr,     // b"a"
  RawByteStr,  // br"a"
  CStr,        // c"a"
  RawCStr,     // cr"a"
};

struct TokenTree;

// An ordered sequence of token trees. Copies share their storage until one of them is changed
// (copy on write), so passing streams around is cheap; appending is amortised constant time.
// The count of a storage's holders is a plain integer: a stream and its copies stay with the
// one use of the derive that made them, on its thread.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(const TokenStream& other) noexcept;
  TokenStream(TokenStream&& other) noexcept;
  TokenStream& operator=(const TokenStream& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  // Frees nested groups one after another instead of recursively, so that the deepest nesting
  // the lexer and the wire decoder accept cannot run out of stack.
  ~TokenStream() { release(); }

  bool empty() const;
  std::size_t size() const;
  const TokenTree& operator[](std::size_t i) const;
  const TokenTree* begin() const;
  const TokenTree* end() const;
  const TokenTree& back() const;

  void push_back(const TokenTree& tree);
  void push_back(TokenTree&& tree);
  void append(const TokenStream& other);
  void reserve(std::size_t n);
  // Mutable access to the last tree, e.g. to fix the spacing of a punctuation already appended.
  TokenTree& back_mut();

 private:
  // The trees, the number of streams holding them, and the link of the list of storages that
  // `release` still has to take apart.
  struct Shared;

  std::vector<TokenTree>& mutable_trees();
  // Lets go of the storage; its last holder takes it apart.
  void release() noexcept;

  Shared* shared_ = nullptr;
};

struct TokenTree {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Group };

  Kind kind = Kind::Ident;
  Span span;
  // Ident: the name, without any `r#`. Literal: the literal exactly as written, suffix included.
  std::string text;
  // Punct: the character and whether the next punctuation continues it.
  char ch = 0;
  Spacing spacing = Spacing::Alone;
  // Ident: written `r#name`.
  bool raw = false;
  LiteralKind literal_kind = LiteralKind::Integer;
  // Group: the delimiter and the trees between the delimiters.
  Delimiter delimiter = Delimiter::Parenthesis;
  TokenStream stream;

  static TokenTree ident(std::string_view name, Span span = {}, bool raw = false);
  static TokenTree punct(char ch, Spacing spacing, Span span = {});
  static TokenTree literal(LiteralKind kind, std::string_view text, Span span = {});
  static TokenTree group(Delimiter delimiter, TokenStream stream, Span span = {});

  bool is_ident() const { return kind == Kind::Ident; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_group() const { return kind == Kind::Group; }
  // An identifier with this text, not raw (so `r#type` is not `type`).
  bool is_ident(std::string_view name) const { return kind == Kind::Ident && !raw && text == name; }
  bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  bool is_group(Delimiter d) const { return kind == Kind::Group && delimiter == d; }
};

// Defined here, where `TokenTree` is complete (the standard library requires that for
// `std::vector<TokenTree>` members to be used).
struct TokenStream::Shared {
  std::vector<TokenTree> trees;
  std::size_t holders = 1;
  Shared* next_to_free = nullptr;
};

inline TokenStream::TokenStream(const TokenStream& other) noexcept : shared_(other.shared_) {
  if (shared_ != nullptr) ++shared_->holders;
}
inline TokenStream::TokenStream(TokenStream&& other) noexcept : shared_(other.shared_) {
  other.shared_ = nullptr;
}
// Both assignments take hold of the new storage before letting go of the old one, which may be
// what holds `other`.
inline TokenStream& TokenStream::operator=(const TokenStream& other) noexcept {
  Shared* incoming = other.shared_;
  if (incoming != nullptr) ++incoming->holders;
  release();
  shared_ = incoming;
  return *this;
}
inline TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  Shared* incoming = other.shared_;
  other.shared_ = nullptr;
  release();
  shared_ = incoming;
  return *this;
}
inline bool TokenStream::empty() const { return shared_ == nullptr || shared_->trees.empty(); }
inline std::size_t TokenStream::size() const {
  return shared_ != nullptr ? shared_->trees.size() : 0;
}
inline const TokenTree& TokenStream::operator[](std::size_t i) const { return shared_->trees[i]; }
inline const TokenTree& TokenStream::back() const { return shared_->trees.back(); }

// Structural equality: same kinds, texts, characters, spacing, delimiters and nesting.
// Spans are compared only when `compare_spans` is set.
bool same_tokens(const TokenStream& a, const TokenStream& b, bool compare_spans = false);

}  // namespace shadecast::tokens
