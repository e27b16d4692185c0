/*
 * Builds, shares, walks and compares Rust token trees. Long texts and all streams keep their
 * contents behind a counted heap header, so a copy only raises a plain count, and a stream gets
 * storage of its own before its trees change. Appending therefore secures an unshared slot,
 * constructs the tree in it and only then raises the size. TreeBuilder folds each finished group
 * into the stream around it, TreeWalk takes such nesting apart in written order, and the equality
 * check steps two walks together. Explicit stacks and lists replace recursion throughout.
 */
#include "tokens/token.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace shadecast::tokens {

// ---- TokenText ----------------------------------------------------------------------------------

TokenText::TokenText(std::string_view text) : bytes_{} {
  // An inline text has its length as its tag: "derive" takes six bytes and tag 6. The empty check
  // keeps a possibly null data pointer away from memcpy.
  if (text.size() <= kInlineSize) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTagByte] = static_cast<char>(text.size());
    return;
  }
  // From 16 bytes on, header and text share one allocation, held once by this value. The tag 0xFF
  // cannot be taken for an inline length, which ends at 15.
  void* storage = ::operator new(sizeof(Shared) + text.size());
  Shared* shared = new (storage) Shared{1, text.size()};
  std::memcpy(reinterpret_cast<char*>(shared + 1), text.data(), text.size());
  std::memcpy(bytes_, &shared, sizeof shared);
  bytes_[kTagByte] = static_cast<char>(kSharedTag);
}

// Call it only on a shared text, since the first bytes are read as an address. Clearing the tag
// leaves an empty inline text, so the same hold cannot be given up twice.
void TokenText::release() noexcept {
  Shared* s = shared();
  bytes_[kTagByte] = 0;
  if (--s->holders == 0) ::operator delete(s);
}

std::string operator+(std::string_view a, const TokenText& b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out += a;
  out += b.view();
  return out;
}

// ---- TokenStream --------------------------------------------------------------------------------

TokenStream::Shared* TokenStream::allocate(std::size_t capacity) {
  // The tree area starts as raw memory: only slots below `size` hold constructed trees, and
  // `capacity` counts the slots.
  void* storage = ::operator new(sizeof(Shared) + capacity * sizeof(TokenTree));
  return new (storage) Shared{1, 0, capacity, nullptr};
}

TokenStream::Shared* TokenStream::unique(std::size_t extra) {
  Shared* old = shared_;
  if (old == nullptr) {
    // Most streams are short; room for a few trees spares their first reallocations.
    shared_ = allocate(extra > 4 ? extra : 4);
    return shared_;
  }
  std::size_t needed = old->size + extra;
  // Storage held alone with enough room is returned untouched, so pointers into it stay valid; on
  // the other paths they do not.
  if (old->holders == 1 && needed <= old->capacity) return old;
  std::size_t capacity = old->capacity;
  // Doubling keeps appends cheap, but a larger request wins: with 4 full slots, one more tree
  // gives 8, while ten more give 14. Shared storage that is big enough is copied at its present
  // capacity.
  if (capacity < needed) capacity = capacity * 2 > needed ? capacity * 2 : needed;
  Shared* fresh = allocate(capacity);
  TokenTree* from = trees_of(old);
  TokenTree* to = trees_of(fresh);
  if (old->holders == 1) {
    // The trees move over; the old storage is freed empty.
    for (std::size_t i = 0; i < old->size; ++i) {
      new (to + i) TokenTree(std::move(from[i]));
      from[i].~TokenTree();
    }
    fresh->size = old->size;
    ::operator delete(old);
  } else {
    // Other streams still read the old trees, so these are copied; nested streams and long texts
    // only gain a holder. At least one holder remains after the decrement below, so nothing is
    // freed here.
    for (std::size_t i = 0; i < old->size; ++i) new (to + i) TokenTree(from[i]);
    fresh->size = old->size;
    --old->holders;
  }
  shared_ = fresh;
  return fresh;
}

// Requires non-null storage; the callers check that first.
void TokenStream::release() noexcept {
  Shared* shared = shared_;
  shared_ = nullptr;
  if (--shared->holders != 0) return;
  // Storage that this stream held alone is taken apart level by level: the streams of its groups
  // let go of their storage first, and what they held alone joins the list of storages to free,
  // so each freeing finds its groups empty. Storage shared with another stream is only let go.
  Shared* to_free = shared;
  while (to_free != nullptr) {
    Shared* current = to_free;
    // The link is read before the loop pushes inner storages onto the list and before `current` is
    // freed.
    to_free = current->next_to_free;
    TokenTree* trees = trees_of(current);
    for (std::size_t i = 0; i < current->size; ++i) {
      TokenTree& tree = trees[i];
      Shared* inner = tree.stream.shared_;
      // Detaching the inner storage keeps the tree's destructor from releasing it again, which
      // would also bring the recursion back.
      tree.stream.shared_ = nullptr;
      if (inner != nullptr && --inner->holders == 0) {
        inner->next_to_free = to_free;
        to_free = inner;
      }
      tree.~TokenTree();
    }
    ::operator delete(current);
  }
}

bool TokenStream::has_room() const {
  return shared_ != nullptr && shared_->holders == 1 && shared_->size < shared_->capacity;
}

// A tree of this very stream stays valid while the stream has room; else it is taken out
// before the storage changes.
void TokenStream::push_back(const TokenTree& tree) {
  if (!has_room()) {
    push_back(TokenTree(tree));
    return;
  }
  new (trees_of(shared_) + shared_->size) TokenTree(tree);
  ++shared_->size;
}

void TokenStream::push_back(TokenTree&& tree) {
  if (!has_room()) {
    TokenTree taken(std::move(tree));
    Shared* shared = unique(1);
    new (trees_of(shared) + shared->size) TokenTree(std::move(taken));
    ++shared->size;
    return;
  }
  new (trees_of(shared_) + shared_->size) TokenTree(std::move(tree));
  ++shared_->size;
}

TokenStream::Shared* TokenStream::room_for_one() {
  // Storage held alone with room is the common case: every token of a template comes here.
  Shared* shared = shared_;
  // Null, shared and full storage all go through `unique`. The slot at index `size` is still raw,
  // so the caller must construct a tree there before raising the size.
  if (shared == nullptr || shared->holders != 1 || shared->size == shared->capacity) {
    shared = unique(1);
  }
  return shared;
}

TokenTree& TokenStream::emplace_back() {
  Shared* shared = room_for_one();
  TokenTree* tree = new (trees_of(shared) + shared->size) TokenTree;
  ++shared->size;
  return *tree;
}

// The tree is made in place, its text built right where it stays.
void TokenStream::push_ident(std::string_view name, Span span, bool raw) {
  Shared* shared = room_for_one();
  new (trees_of(shared) + shared->size)
      TokenTree{.kind = TokenTree::Kind::Ident, .span = span, .text = TokenText(name), .raw = raw};
  ++shared->size;
}

void TokenStream::push_punct(char ch, Spacing spacing, Span span) {
  Shared* shared = room_for_one();
  new (trees_of(shared) + shared->size)
      TokenTree{.kind = TokenTree::Kind::Punct, .span = span, .ch = ch, .spacing = spacing};
  ++shared->size;
}

void TokenStream::push_group(Delimiter delimiter, TokenStream&& stream, Span span) {
  // The content is taken out before the slot is made, because `stream` may be this very stream or
  // sit in storage that is about to move. Pushing a stream into itself thus leaves one group
  // holding its former trees.
  TokenStream content = std::move(stream);
  TokenTree& tree = emplace_back();
  tree.kind = TokenTree::Kind::Group;
  tree.span = span;
  tree.delimiter = delimiter;
  tree.stream = std::move(content);
}

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  // An empty stream just joins the other's storage, which also drops any room it had reserved.
  if (empty()) {
    *this = other;
    return;
  }
  // `other` may be this very stream: its storage stays held while the trees are copied.
  TokenStream source = other;
  // When a stream is appended to itself, `source` makes the holder count at least 2, so `unique`
  // copies and `from` stays readable. Three trees in four slots become six in eight.
  Shared* shared = unique(source.size());
  TokenTree* to = trees_of(shared) + shared->size;
  const TokenTree* from = source.begin();
  for (std::size_t i = 0; i < source.size(); ++i) new (to + i) TokenTree(from[i]);
  shared->size += source.size();
}

void TokenStream::reserve(std::size_t n) {
  // `n` is the total wanted, not the number to add. A smaller `n` changes nothing.
  if (n > size()) unique(n - size());
}

TokenTree& TokenStream::back_mut() {
  // Asking for no extra room still separates shared storage, so copies do not see the edit. The
  // stream must not be empty, as the index is `size - 1`.
  Shared* shared = unique(0);
  return trees_of(shared)[shared->size - 1];
}

TokenTree TokenTree::ident(std::string_view name, Span span, bool raw) {
  TokenTree t;
  t.kind = Kind::Ident;
  t.text = TokenText(name);
  t.span = span;
  t.raw = raw;
  return t;
}

TokenTree TokenTree::punct(char ch, Spacing spacing, Span span) {
  TokenTree t;
  t.kind = Kind::Punct;
  t.ch = ch;
  t.spacing = spacing;
  t.span = span;
  return t;
}

TokenTree TokenTree::literal(LiteralKind kind, std::string_view text, Span span) {
  TokenTree t;
  t.kind = Kind::Literal;
  t.literal_kind = kind;
  t.text = TokenText(text);
  t.span = span;
  return t;
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span span) {
  TokenTree t;
  t.kind = Kind::Group;
  t.delimiter = delimiter;
  t.stream = std::move(stream);
  t.span = span;
  return t;
}

// ---- TreeWalk -----------------------------------------------------------------------------------

TreeWalk::TreeWalk(const TokenStream& stream) : levels_(16) {
  top_ = levels_.data();
  *top_ = Level{stream.begin(), stream.end(), nullptr};
}

TreeWalk::~TreeWalk() = default;

// For `a(b)` the calls give `a`, the group, `b`, null with `closed` set to the group, then null
// with `closed` null. Calls after the end repeat that last answer.
const TokenTree* TreeWalk::next(const TokenTree*& closed) {
  closed = nullptr;
  if (top_ == nullptr) return nullptr;
  if (top_->next == top_->end) {
    if (top_ == levels_.data()) {
      top_ = nullptr;
      return nullptr;
    }
    closed = top_->group;
    --top_;
    return nullptr;
  }
  // The level moves past the tree before a group is entered, so the walk resumes behind the group
  // once it closes.
  const TokenTree* tree = top_->next++;
  if (tree->kind == TokenTree::Kind::Group) {
    std::size_t depth = static_cast<std::size_t>(top_ - levels_.data()) + 1;
    // Resizing may move the levels, so `top_` is set anew: with 16 in use the vector grows to 32
    // and `top_` returns to index 15 before stepping to 16.
    if (depth == levels_.size()) {
      levels_.resize(2 * depth);
      top_ = levels_.data() + depth - 1;
    }
    ++top_;
    *top_ = Level{tree->stream.begin(), tree->stream.end(), tree};
  }
  return tree;
}

// ---- TreeBuilder --------------------------------------------------------------------------------

TreeBuilder::TreeBuilder() = default;
TreeBuilder::~TreeBuilder() = default;

// The reference lasts only until the next `open` or `close`, which change the stack it may point
// into.
TokenStream& TreeBuilder::out() { return open_.empty() ? root_ : open_.back().stream; }

void TreeBuilder::open(Delimiter delimiter, Span span, std::size_t opened_at) {
  open_.push_back(Open{delimiter, span, opened_at, TokenStream()});
}

void TreeBuilder::close() {
  // The group leaves the stack first, so that `out()` then names the stream around it. At least
  // one group must be open.
  Open group = std::move(open_.back());
  open_.pop_back();
  out().push_group(group.delimiter, std::move(group.stream), group.span);
}

std::size_t TreeBuilder::depth() const { return open_.size(); }
std::size_t TreeBuilder::innermost_opened_at() const { return open_.back().opened_at; }

// Groups still open are not part of the result, as they join the root only on closing.
TokenStream TreeBuilder::take() { return std::move(root_); }

// ---- Structural equality ------------------------------------------------------------------------

// Compares the trees themselves; groups only by delimiter (their content is compared apart).
static bool same_tree_shallow(const TokenTree& a, const TokenTree& b, bool compare_spans) {
  if (a.kind != b.kind) return false;
  // The whole index is compared, so two spans at one place differ if only one resolves at the call
  // site.
  if (compare_spans && a.span != b.span) return false;
  switch (a.kind) {
    case TokenTree::Kind::Ident:
      return a.text == b.text && a.raw == b.raw;
    case TokenTree::Kind::Punct:
      return a.ch == b.ch && a.spacing == b.spacing;
    case TokenTree::Kind::Literal:
      // Literals compare as written: `10` and `1_0` differ.
      return a.text == b.text && a.literal_kind == b.literal_kind;
    case TokenTree::Kind::Group:
      return a.delimiter == b.delimiter;
  }
  return false;
}

// Both streams walked side by side: equal when every tree matches and every group ends at the
// same place.
bool same_tokens(const TokenStream& a, const TokenStream& b, bool compare_spans) {
  TreeWalk walk_a(a);
  TreeWalk walk_b(b);
  for (;;) {
    const TokenTree* closed_a;
    const TokenTree* closed_b;
    const TokenTree* tree_a = walk_a.next(closed_a);
    const TokenTree* tree_b = walk_b.next(closed_b);
    if (!tree_a || !tree_b) {
      // Comparing `(a) b` with `(a b)`, the first walk closes its group where the second yields
      // `b`, so they differ here.
      if (tree_a || tree_b || !closed_a != !closed_b) return false;
      if (!closed_a) return true;
    } else if (!same_tree_shallow(*tree_a, *tree_b, compare_spans)) {
      return false;
    }
  }
}

}  // namespace shadecast::tokens
