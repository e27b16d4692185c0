#include "tokens/token.h"

#include <utility>

namespace shadecast::tokens {

const TokenTree* TokenStream::begin() const { return trees_ ? trees_->data() : nullptr; }
const TokenTree* TokenStream::end() const { return trees_ ? trees_->data() + trees_->size() : nullptr; }

std::vector<TokenTree>& TokenStream::mutable_trees() {
  if (!trees_) {
    trees_ = std::make_shared<std::vector<TokenTree>>();
  } else if (trees_.use_count() > 1) {
    trees_ = std::make_shared<std::vector<TokenTree>>(*trees_);
  }
  return *trees_;
}

TokenStream::~TokenStream() {
  // Storage that only this stream holds is taken apart level by level: the streams of its
  // groups are moved out to `pending` before it is freed, so each freeing finds them empty.
  // Storage shared with another stream is only let go; its last holder takes it apart.
  if (!trees_ || trees_.use_count() != 1) return;
  std::vector<std::shared_ptr<std::vector<TokenTree>>> pending;
  pending.push_back(std::move(trees_));
  while (!pending.empty()) {
    std::shared_ptr<std::vector<TokenTree>> trees = std::move(pending.back());
    pending.pop_back();
    if (trees.use_count() != 1) continue;
    for (TokenTree& tree : *trees) {
      if (tree.stream.trees_) pending.push_back(std::move(tree.stream.trees_));
    }
  }
}

void TokenStream::push_back(TokenTree tree) { mutable_trees().push_back(std::move(tree)); }

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    trees_ = other.trees_;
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
