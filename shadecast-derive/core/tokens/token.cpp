#include "tokens/token.h"

#include <utility>

namespace shadecast::tokens {

const TokenTree* TokenStream::begin() const {
  return shared_ != nullptr ? shared_->trees.data() : nullptr;
}
const TokenTree* TokenStream::end() const {
  return shared_ != nullptr ? shared_->trees.data() + shared_->trees.size() : nullptr;
}

std::vector<TokenTree>& TokenStream::mutable_trees() {
  if (shared_ == nullptr) {
    shared_ = new Shared;
    // Most streams are short; room for a few trees spares their first reallocations.
    shared_->trees.reserve(4);
  } else if (shared_->holders > 1) {
    Shared* copy = new Shared{shared_->trees};
    --shared_->holders;
    shared_ = copy;
  }
  return shared_->trees;
}

void TokenStream::release() noexcept {
  Shared* shared = shared_;
  shared_ = nullptr;
  if (shared == nullptr || --shared->holders != 0) return;
  // Storage that this stream held alone is taken apart level by level: the streams of its groups
  // let go of their storage first, and what they held alone joins the list of storages to free,
  // so each freeing finds its groups empty. Storage shared with another stream is only let go.
  Shared* to_free = shared;
  while (to_free != nullptr) {
    Shared* current = to_free;
    to_free = current->next_to_free;
    for (TokenTree& tree : current->trees) {
      Shared* inner = tree.stream.shared_;
      tree.stream.shared_ = nullptr;
      if (inner != nullptr && --inner->holders == 0) {
        inner->next_to_free = to_free;
        to_free = inner;
      }
    }
    delete current;
  }
}

void TokenStream::push_back(const TokenTree& tree) { mutable_trees().push_back(tree); }
void TokenStream::push_back(TokenTree&& tree) { mutable_trees().push_back(std::move(tree)); }

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  std::vector<TokenTree>& trees = mutable_trees();
  trees.insert(trees.end(), other.begin(), other.end());
}

void TokenStream::reserve(std::size_t n) { mutable_trees().reserve(n); }

TokenTree& TokenStream::back_mut() { return mutable_trees().back(); }

TokenTree TokenTree::ident(std::string_view name, Span span, bool raw) {
  TokenTree t;
  t.kind = Kind::Ident;
  t.text = std::string(name);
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
  t.text = std::string(text);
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

// Compares the trees themselves; groups only by delimiter (their content is compared apart).
static bool same_tree_shallow(const TokenTree& a, const TokenTree& b, bool compare_spans) {
  if (a.kind != b.kind) return false;
  if (compare_spans && a.span != b.span) return false;
  switch (a.kind) {
    case TokenTree::Kind::Ident:
      return a.text == b.text && a.raw == b.raw;
    case TokenTree::Kind::Punct:
      return a.ch == b.ch && a.spacing == b.spacing;
    case TokenTree::Kind::Literal:
      return a.text == b.text && a.literal_kind == b.literal_kind;
    case TokenTree::Kind::Group:
      return a.delimiter == b.delimiter;
  }
  return false;
}

// With an explicit stack of the pairs of group contents still to compare, so any depth works.
bool same_tokens(const TokenStream& a, const TokenStream& b, bool compare_spans) {
  std::vector<std::pair<const TokenStream*, const TokenStream*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      const TokenTree& s = (*x)[i];
      const TokenTree& t = (*y)[i];
      if (!same_tree_shallow(s, t, compare_spans)) return false;
      if (s.is_group()) pending.emplace_back(&s.stream, &t.stream);
    }
  }
  return true;
}

}  // namespace shadecast::tokens
