// The token model: Rust token trees as the compiler hands them to a procedural macro.
//
// A token tree is an identifier, a single punctuation character, a literal, or a delimited group
// holding a token stream. Multi-character operators (`::`, `->`, `>>=`) are runs of punctuation
// characters of which all but the last are `Joint`; a lifetime is a joint `'` followed by an
// identifier. Every tree carries a `Span`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The characters of the compiler's operators and separators: `+-*/%^!&|=<>@.,;:#$?~`.
constexpr bool is_operator_char(char c) {
  switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '!':
    case '&':
    case '|':
    case '=':
    case '<':
    case '>':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '~':
      return true;
    default:
      return false;
  }
}

// The characters a punctuation token can hold: an operator character, or the apostrophe that
// starts a lifetime.
constexpr bool is_punct_token_char(char c) { return is_operator_char(c) || c == '\''; }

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

// The text of an identifier or a literal, never changed once made. Texts of up to
// `kInlineSize` bytes (nearly every identifier) live inside the value; longer ones live in
// storage that the copies share, with a plain count of its holders as token streams keep one.
class TokenText {
 public:
  static constexpr std::size_t kInlineSize = 15;

  TokenText() noexcept : bytes_{} {}
  explicit TokenText(std::string_view text);
  TokenText(const TokenText& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    if (is_shared()) ++shared()->holders;
  }
  TokenText(TokenText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTagByte] = 0;
  }
  // Both assignments take hold of the incoming text before letting go of their own, which may
  // be the same.
  TokenText& operator=(const TokenText& other) noexcept {
    char incoming[sizeof bytes_];
    std::memcpy(incoming, other.bytes_, sizeof incoming);
    if (other.is_shared()) ++other.shared()->holders;
    if (is_shared()) release();
    std::memcpy(bytes_, incoming, sizeof bytes_);
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    char incoming[sizeof bytes_];
    std::memcpy(incoming, other.bytes_, sizeof incoming);
    other.bytes_[kTagByte] = 0;
    if (is_shared()) release();
    std::memcpy(bytes_, incoming, sizeof bytes_);
    return *this;
  }
  ~TokenText() {
    if (is_shared()) release();
  }

  std::string_view view() const {
    if (!is_shared()) return std::string_view(bytes_, static_cast<unsigned char>(bytes_[kTagByte]));
    const Shared* s = shared();
    return std::string_view(reinterpret_cast<const char*>(s + 1), s->size);
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }

  friend bool operator==(const TokenText& a, const TokenText& b) { return a.view() == b.view(); }
  // Most comparisons are of texts of different lengths, which an inline text keeps in its tag.
  friend bool operator==(const TokenText& a, std::string_view b) {
    if (!a.is_shared() && static_cast<unsigned char>(a.bytes_[kTagByte]) != b.size()) return false;
    std::string_view v = a.view();
    return v.size() == b.size() && (v.empty() || std::memcmp(v.data(), b.data(), v.size()) == 0);
  }
  friend std::string operator+(std::string_view a, const TokenText& b);

 private:
  // The last byte tells the form: the length of an inline text, or kSharedTag; a shared text
  // keeps the address of its storage in the first bytes.
  static constexpr std::size_t kTagByte = kInlineSize;
  static constexpr unsigned char kSharedTag = 0xFF;
  // The count of holders and the length; the bytes follow.
  struct Shared {
    std::size_t holders;
    std::size_t size;
  };

  bool is_shared() const { return static_cast<unsigned char>(bytes_[kTagByte]) == kSharedTag; }
  Shared* shared() const {
    Shared* s;
    std::memcpy(&s, bytes_, sizeof s);
    return s;
  }
  // Lets go of the shared storage; the last holder frees it.
  void release() noexcept;

  char bytes_[kInlineSize + 1];
};

struct TokenTree;

// An ordered sequence of token trees. Copies share their storage until one of them is changed
// (copy on write), so passing streams around is cheap; appending is amortised constant time.
// The count of a storage's holders is a plain integer: a stream and its copies stay with the
// one use of the derive that made them, on its thread. A storage is one allocation: the count,
// the sizes and the trees.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(const TokenStream& other) noexcept;
  TokenStream(TokenStream&& other) noexcept;
  TokenStream& operator=(const TokenStream& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  // Frees nested groups one after another instead of recursively, so that the deepest nesting
  // the lexer and the wire decoder accept cannot run out of stack.
  ~TokenStream() {
    if (shared_ != nullptr) release();
  }

  bool empty() const;
  std::size_t size() const;
  const TokenTree& operator[](std::size_t i) const;
  const TokenTree* begin() const;
  const TokenTree* end() const;
  const TokenTree& back() const;

  void push_back(const TokenTree& tree);
  void push_back(TokenTree&& tree);
  // The same as pushing `TokenTree::ident(...)`, `TokenTree::punct(...)` and
  // `TokenTree::group(...)`, made in place.
  void push_ident(std::string_view name, Span span, bool raw = false);
  void push_punct(char ch, Spacing spacing, Span span);
  void push_group(Delimiter delimiter, TokenStream&& stream, Span span);
  void append(const TokenStream& other);
  void reserve(std::size_t n);
  // Mutable access to the last tree, e.g. to fix the spacing of a punctuation already appended.
  TokenTree& back_mut();

 private:
  // The number of streams holding the trees, how many there are and fit, the link of the list
  // of storages that `release` still has to take apart; the trees follow.
  struct Shared {
    std::size_t holders;
    std::size_t size;
    std::size_t capacity;
    Shared* next_to_free;
  };

  static Shared* allocate(std::size_t capacity);
  static TokenTree* trees_of(Shared* shared);
  static const TokenTree* trees_of(const Shared* shared);
  // Storage of its own with room for `extra` more trees.
  Shared* unique(std::size_t extra);
  // Storage of its own with room for one more tree.
  Shared* room_for_one();
  // A new default tree at the end.
  TokenTree& emplace_back();
  // Whether one more tree fits in storage this stream holds alone.
  bool has_room() const;
  // Lets go of the storage; its last holder takes it apart.
  void release() noexcept;

  Shared* shared_ = nullptr;
};

struct TokenTree {
  enum class Kind : std::uint8_t { Ident, Punct, Literal, Group };

  Kind kind = Kind::Ident;
  Span span;
  // Ident: the name, without any `r#`. Literal: the literal exactly as written, suffix included.
  TokenText text{};
  // Punct: the character and whether the next punctuation continues it.
  char ch = 0;
  Spacing spacing = Spacing::Alone;
  // Ident: written `r#name`.
  bool raw = false;
  LiteralKind literal_kind = LiteralKind::Integer;
  // Group: the delimiter and the trees between the delimiters.
  Delimiter delimiter = Delimiter::Parenthesis;
  TokenStream stream{};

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
  if (shared_ != nullptr) release();
  shared_ = incoming;
  return *this;
}
inline TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  Shared* incoming = other.shared_;
  other.shared_ = nullptr;
  if (shared_ != nullptr) release();
  shared_ = incoming;
  return *this;
}
inline TokenTree* TokenStream::trees_of(Shared* shared) {
  return reinterpret_cast<TokenTree*>(shared + 1);
}
inline const TokenTree* TokenStream::trees_of(const Shared* shared) {
  return reinterpret_cast<const TokenTree*>(shared + 1);
}
inline bool TokenStream::empty() const { return shared_ == nullptr || shared_->size == 0; }
inline std::size_t TokenStream::size() const { return shared_ != nullptr ? shared_->size : 0; }
inline const TokenTree& TokenStream::operator[](std::size_t i) const {
  return trees_of(shared_)[i];
}
inline const TokenTree* TokenStream::begin() const {
  return shared_ != nullptr ? trees_of(shared_) : nullptr;
}
inline const TokenTree* TokenStream::end() const {
  return shared_ != nullptr ? trees_of(shared_) + shared_->size : nullptr;
}
inline const TokenTree& TokenStream::back() const { return trees_of(shared_)[shared_->size - 1]; }

// The trees of a stream in the order they are written, each group before its content, with an
// explicit stack of the groups open, so that any depth is walked: what the wire form, the
// canonical text and the structural comparison all walk.
class TreeWalk {
 public:
  explicit TreeWalk(const TokenStream& stream);
  ~TreeWalk();
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;

  // The next tree. Null after the content of a group, with `closed` the group; null with `closed`
  // null at the end of the stream.
  const TokenTree* next(const TokenTree*& closed);

 private:
  struct Level {
    const TokenTree* next;
    const TokenTree* end;
    const TokenTree* group;  // null for the stream itself
  };
  // The levels are reached through a plain pointer: this runs for every tree of every
  // expansion.
  std::vector<Level> levels_;
  Level* top_;
};

// Builds a stream from trees read in written order, each group as its opening and its closing:
// what TreeWalk walks, built again, with an explicit stack of the groups open, so that any depth
// is built. Readers of text and of records build their trees with it.
class TreeBuilder {
 public:
  TreeBuilder();
  ~TreeBuilder();
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  // The stream the next tree goes into: the innermost open group's, or the outermost one.
  TokenStream& out();
  // Opens a group. `opened_at` is where the reader found its opening (an offset in a text, the
  // index of a record), kept for the reader's messages.
  void open(Delimiter delimiter, Span span, std::size_t opened_at);
  // Closes the innermost open group, which goes as one tree into the stream around it.
  void close();

  // How many groups are open, and where the innermost one opened.
  std::size_t depth() const;
  std::size_t innermost_opened_at() const;

  // The outermost stream, once every group is closed.
  TokenStream take();

 private:
  struct Open {
    Delimiter delimiter;
    Span span;
    std::size_t opened_at;
    TokenStream stream;
  };
  TokenStream root_;
  std::vector<Open> open_;
};

// Structural equality: same kinds, texts, characters, spacing, delimiters and nesting.
// Spans are compared only when `compare_spans` is set.
bool same_tokens(const TokenStream& a, const TokenStream& b, bool compare_spans = false);

}  // namespace shadecast::tokens
