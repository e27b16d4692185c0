#include "tokens/token.h"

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

static bool same_tree(const TokenTree& a, const TokenTree& b, bool compare_spans) {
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
      return a.delimiter == b.delimiter && same_tokens(a.stream, b.stream, compare_spans);
  }
  return false;
}

bool same_tokens(const TokenStream& a, const TokenStream& b, bool compare_spans) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_tree(a[i], b[i], compare_spans)) return false;
  }
  return true;
}

}  // namespace shadecast::tokens
