#include "tokens/canonical.h"

namespace shadecast::tokens {
namespace {

char opening(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Brace ? '{' : '[';
}

char closing(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']';
}

}  // namespace

// A blank goes before every token except the first and those right after a joint punctuation;
// a closing delimiter always has a blank before it.
std::string to_canonical_text(const TokenStream& stream) {
  std::string out;
  bool blank = false;
  TreeWalk walk(stream);
  for (;;) {
    const TokenTree* closed;
    const TokenTree* tree = walk.next(closed);
    if (!tree) {
      if (!closed) return out;
      if (closed->delimiter != Delimiter::None) {
        out += ' ';
        out += closing(closed->delimiter);
        blank = true;
      }
      continue;
    }
    if (tree->is_group() && tree->delimiter == Delimiter::None) continue;
    if (blank) out += ' ';
    blank = true;
    switch (tree->kind) {
      case TokenTree::Kind::Ident:
        if (tree->raw) out += "r#";
        out += tree->text;
        break;
      case TokenTree::Kind::Punct:
        out += tree->ch;
        blank = tree->spacing == Spacing::Alone;
        break;
      case TokenTree::Kind::Literal:
        out += tree->text;
        break;
      case TokenTree::Kind::Group:
        out += opening(tree->delimiter);
        break;
    }
  }
}

}  // namespace shadecast::tokens
