#include "tokens/canonical.h"

#include <vector>

namespace shadecast::tokens {
namespace {

char opening(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Brace ? '{' : '[';
}

char closing(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']';
}

}  // namespace

// Walks the trees with an explicit stack, so any depth prints. A blank goes before every
// token except the first and those right after a joint punctuation; a closing delimiter
// always has a blank before it.
std::string to_canonical_text(const TokenStream& stream) {
  struct Level {
    const TokenTree* next;
    const TokenTree* end;
    Delimiter delimiter;
  };
  std::string out;
  bool blank = false;
  std::vector<Level> levels;
  levels.push_back(Level{stream.begin(), stream.end(), Delimiter::None});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.end) {
      Delimiter delimiter = level.delimiter;
      levels.pop_back();
      if (delimiter != Delimiter::None) {
        out += ' ';
        out += closing(delimiter);
        blank = true;
      }
      continue;
    }
    const TokenTree& tree = *level.next++;
    if (tree.is_group() && tree.delimiter == Delimiter::None) {
      levels.push_back(Level{tree.stream.begin(), tree.stream.end(), Delimiter::None});
      continue;
    }
    if (blank) out += ' ';
    blank = true;
    switch (tree.kind) {
      case TokenTree::Kind::Ident:
        if (tree.raw) out += "r#";
        out += tree.text;
        break;
      case TokenTree::Kind::Punct:
        out += tree.ch;
        blank = tree.spacing == Spacing::Alone;
        break;
      case TokenTree::Kind::Literal:
        out += tree.text;
        break;
      case TokenTree::Kind::Group:
        out += opening(tree.delimiter);
        levels.push_back(Level{tree.stream.begin(), tree.stream.end(), tree.delimiter});
        break;
    }
  }
  return out;
}

}  // namespace shadecast::tokens
