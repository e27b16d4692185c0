#include "quote/quote.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "tokens/lexer.h"

namespace shadecast::quote {

using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

Splice Splice::tokens(std::string_view name, const TokenStream& value) {
  Splice s;
  s.name_ = name;
  s.stream_ = &value;
  return s;
}

Splice Splice::tree(std::string_view name, const TokenTree& value) {
  Splice s;
  s.name_ = name;
  s.kind_ = Kind::Tree;
  s.tree_ = &value;
  return s;
}

Splice Splice::node(std::string_view name, const syntax::Node& value) {
  Splice s;
  s.name_ = name;
  s.kind_ = Kind::Node;
  s.node_ = &value;
  return s;
}

Splice Splice::list(std::string_view name, const std::vector<TokenStream>& values) {
  Splice s;
  s.name_ = name;
  s.kind_ = Kind::TokensList;
  s.streams_ = &values;
  return s;
}

Splice Splice::nodes(std::string_view name, const std::vector<syntax::Node>& values) {
  Splice s;
  s.name_ = name;
  s.kind_ = Kind::NodeList;
  s.nodes_ = &values;
  return s;
}

Splice Splice::trees(std::string_view name, const std::vector<TokenTree>& values) {
  Splice s;
  s.name_ = name;
  s.kind_ = Kind::TreeList;
  s.trees_ = &values;
  return s;
}

std::size_t Splice::length() const {
  switch (kind_) {
    case Kind::TokensList:
      return streams_->size();
    case Kind::NodeList:
      return nodes_->size();
    case Kind::TreeList:
      return trees_->size();
    default:
      return 0;
  }
}

namespace {

using tokens::PlainToken;

constexpr std::size_t kOutsideRepetition = static_cast<std::size_t>(-1);

// The stream one level of a template expands into. A splice can end in a punctuation that was
// joint with what followed it in the input; spacing only means something before another
// punctuation, so such a token becomes alone when no punctuation follows it here, and the
// stream reads the same as its canonical text lexed again.
class Output {
 public:
  explicit Output(TokenStream& out) : out_(out) {}
  ~Output() { settle(false); }

  void push_ident(std::string_view name) {
    if (joint_splice_end_) settle(false);
    out_.push_ident(name, tokens::Span::call_site());
  }
  void push_punct(char ch, Spacing spacing) {
    if (joint_splice_end_) settle(true);
    out_.push_punct(ch, spacing, tokens::Span::call_site());
  }
  void push_group(tokens::Delimiter delimiter, TokenStream&& stream) {
    if (joint_splice_end_) settle(false);
    out_.push_group(delimiter, std::move(stream), tokens::Span::call_site());
  }
  void reserve_more(std::size_t extra) { out_.reserve(out_.size() + extra); }
  void push(const TokenTree& tree) {
    if (joint_splice_end_) settle(tree.is_punct());
    out_.push_back(tree);
  }
  // The whole value of a splice that is not a list, or the element `index` of a list.
  void splice(const Splice& s, std::size_t index) {
    switch (s.kind()) {
      case Splice::Kind::Tokens:
        splice_stream(s.stream());
        return;
      case Splice::Kind::Tree:
        splice_tree(s.tree());
        return;
      case Splice::Kind::Node:
        splice_node(s.node());
        return;
      case Splice::Kind::TokensList:
        splice_stream(s.streams()[index]);
        return;
      case Splice::Kind::NodeList:
        splice_node(s.nodes()[index]);
        return;
      case Splice::Kind::TreeList:
        splice_tree(s.trees()[index]);
        return;
    }
  }

 private:
  void splice_stream(const TokenStream& value) {
    if (value.empty()) return;
    settle(value[0].is_punct());
    out_.append(value);
    note_splice_end();
  }
  void splice_tree(const TokenTree& tree) {
    settle(tree.is_punct());
    out_.push_back(tree);
    note_splice_end();
  }
  void splice_node(const syntax::Node& node) {
    const TokenTree* first = node.first_token();
    if (first == nullptr) return;
    settle(first->is_punct());
    syntax::append_tokens(node, out_);
    note_splice_end();
  }
  void note_splice_end() {
    const TokenTree& last = out_.back();
    joint_splice_end_ = last.is_punct() && last.spacing == Spacing::Joint;
  }

  void settle(bool punct_follows) {
    if (joint_splice_end_ && !punct_follows) out_.back_mut().spacing = Spacing::Alone;
    joint_splice_end_ = false;
  }

  TokenStream& out_;
  bool joint_splice_end_ = false;
};

// Expands a template read into flat tokens (a group is its opening token, its content and its
// closing token). Identifiers are named in the template text; a template that only the full
// lexer reads has its identifiers and literals as trees instead, `Leaf` tokens naming
// `leaves[leaf]`.
struct Expander {
  const PlainToken* tokens;
  const char* text;
  const TokenTree* const* leaves;
  std::initializer_list<Splice> splices;

  bool is_ident(const PlainToken& t) const {
    return t.kind == PlainToken::Kind::Ident ||
           (t.kind == PlainToken::Kind::Leaf && leaves[t.leaf]->is_ident());
  }
  // The name of a token that `is_ident`.
  std::string_view name_of(const PlainToken& t) const {
    return t.kind == PlainToken::Kind::Ident ? std::string_view(text + t.name.offset, t.name.length)
                                             : leaves[t.leaf]->text.view();
  }

  const Splice& find(std::string_view name) const {
    // Names differ mostly in their first byte or their length: those are compared first.
    for (const Splice& s : splices) {
      std::string_view candidate = s.name();
      if (candidate.size() == name.size() && candidate[0] == name[0] &&
          std::memcmp(candidate.data(), name.data(), name.size()) == 0) {
        return s;
      }
    }
    throw std::logic_error("template names `#" + std::string(name) + "`, which was not given");
  }

  // `#name` or `#(` at `i`, in the tokens before `end`. Runs for every template token.
  bool is_splice_start(std::size_t i, std::size_t end) const {
    if (i + 1 >= end) return false;
    const PlainToken& t = tokens[i];
    if (t.kind != PlainToken::Kind::Punct || t.ch != '#') return false;
    const PlainToken& next = tokens[i + 1];
    return is_ident(next) || (next.kind == PlainToken::Kind::Open &&
                              next.delimiter == tokens::Delimiter::Parenthesis);
  }

  // The length shared by every list spliced between `begin` and `end`, nested groups and
  // repetitions included, for a repetition over them.
  std::size_t repetition_length(std::size_t begin, std::size_t end) const {
    std::size_t length = kOutsideRepetition;
    for (std::size_t i = begin; i + 1 < end; ++i) {
      if (tokens[i].ch != '#' || !is_splice_start(i, end) || !is_ident(tokens[i + 1])) continue;
      const Splice& s = find(name_of(tokens[i + 1]));
      if (!s.is_list()) continue;
      if (length != kOutsideRepetition && length != s.length()) {
        throw std::logic_error("repetition over lists of different lengths at `#" +
                               std::string(s.name()) + "`");
      }
      length = s.length();
    }
    return length;
  }

  // The tokens from `begin` up to `end`, one level of the template.
  void expand(std::size_t begin, std::size_t end, std::size_t repetition, Output& out) const {
    std::size_t i = begin;
    while (i < end) {
      const PlainToken& t = tokens[i];
      // Only a punctuation has a character `#`.
      if (t.ch == '#' && is_splice_start(i, end)) {
        const PlainToken& what = tokens[i + 1];
        if (what.kind != PlainToken::Kind::Open) {
          const Splice& s = find(name_of(what));
          if (!s.is_list()) {
            out.splice(s, 0);
          } else if (repetition != kOutsideRepetition) {
            out.splice(s, repetition);
          } else {
            throw std::logic_error("`#" + std::string(name_of(what)) +
                                   "` is a list: splice it inside `#(...)*`");
          }
          i += 2;
          continue;
        }
        // `#( body ) sep *` or `#( body ) *`.
        std::size_t close = what.group.close;
        std::size_t star = close + 1;
        char separator = 0;
        if (star < end && tokens[star].kind == PlainToken::Kind::Punct && tokens[star].ch != '*') {
          separator = tokens[star].ch;
          ++star;
        }
        if (star >= end || tokens[star].kind != PlainToken::Kind::Punct || tokens[star].ch != '*') {
          throw std::logic_error("a repetition `#(...)` must end in `*` or a separator and `*`");
        }
        std::size_t length = repetition_length(i + 2, close);
        if (length == kOutsideRepetition) {
          throw std::logic_error("a repetition `#(...)*` must splice a list");
        }
        // Room for the body's own trees and a separator, each time.
        out.reserve_more(length * (what.group.trees + 1));
        for (std::size_t r = 0; r < length; ++r) {
          if (r > 0 && separator) out.push_punct(separator, Spacing::Alone);
          expand(i + 2, close, r, out);
        }
        i = star + 1;
        continue;
      }
      switch (t.kind) {
        case PlainToken::Kind::Open: {
          // Room for the group's own trees; splices may add more.
          TokenStream inner;
          inner.reserve(t.group.trees * 2);
          {
            Output inner_out(inner);
            expand(i + 1, t.group.close, repetition, inner_out);
          }
          out.push_group(t.delimiter, std::move(inner));
          i = t.group.close + 1;
          continue;
        }
        case PlainToken::Kind::Punct:
          // Most template tokens are punctuation.
          [[likely]] out.push_punct(
              t.ch, i + 1 < end && tokens[i + 1].ch == '#' && is_splice_start(i + 1, end)
                        ? Spacing::Alone
                        : t.spacing);
          break;
        case PlainToken::Kind::Ident:
          out.push_ident(std::string_view(text + t.name.offset, t.name.length));
          break;
        case PlainToken::Kind::Leaf: {
          // A fresh copy of the text: a template may be expanded by several threads at once,
          // and a copy of a long text would share its holder count with theirs.
          const tokens::TokenTree& leaf = *leaves[t.leaf];
          out.push(leaf.is_ident()
                       ? TokenTree::ident(leaf.text.view(), leaf.span, leaf.raw)
                       : TokenTree::literal(leaf.literal_kind, leaf.text.view(), leaf.span));
          break;
        }
        case PlainToken::Kind::Close:
          break;
      }
      ++i;
    }
  }
};

// The flat tokens of trees that the full lexer made: identifiers and literals go to `leaves`.
void flatten(const TokenStream& trees, std::vector<PlainToken>& out,
             std::vector<const TokenTree*>& leaves, std::size_t& root_trees) {
  root_trees = trees.size();
  // The groups being flattened, chained through their opening tokens: until a group closes, the
  // `close` of its opening token is the index of the opening token of the group around it.
  constexpr std::uint32_t kNoGroup = UINT32_MAX;
  std::uint32_t innermost = kNoGroup;
  tokens::TreeWalk walk(trees);
  for (;;) {
    const TokenTree* closed;
    const TokenTree* t = walk.next(closed);
    if (!t) {
      if (!closed) return;
      // The group's `trees` were set at its opening token.
      PlainToken::Group& group = out[innermost].group;
      innermost = group.close;
      group.close = static_cast<std::uint32_t>(out.size());
      out.push_back(PlainToken{PlainToken::Kind::Close, Spacing::Alone, 0, closed->delimiter, {}});
      continue;
    }
    switch (t->kind) {
      case TokenTree::Kind::Group:
        out.push_back(PlainToken{PlainToken::Kind::Open, Spacing::Alone, 0, t->delimiter, {}});
        out.back().group =
            PlainToken::Group{innermost, static_cast<std::uint32_t>(t->stream.size())};
        innermost = static_cast<std::uint32_t>(out.size() - 1);
        break;
      case TokenTree::Kind::Punct:
        out.push_back(
            PlainToken{PlainToken::Kind::Punct, t->spacing, t->ch, tokens::Delimiter::None, {}});
        break;
      case TokenTree::Kind::Ident:
      case TokenTree::Kind::Literal:
        out.push_back(
            PlainToken{PlainToken::Kind::Leaf, Spacing::Alone, 0, tokens::Delimiter::None, {}});
        out.back().leaf = static_cast<std::uint32_t>(leaves.size());
        leaves.push_back(t);
        break;
    }
  }
}

}  // namespace

Template::Template(std::string_view rust_text) : text_(rust_text) {
  // A short plain text is read into room on the stack, so that `tokens_` gets exactly its
  // tokens; a longer one in place.
  if (text_.size() <= tokens::PlainTokenRoom::kCapacity) {
    tokens::PlainTokenRoom room;
    if (std::optional<tokens::PlainScan> scan = room.scan(text_)) {
      tokens_.assign(room.tokens, room.tokens + scan->tokens);
      root_trees_ = scan->root_trees;
      return;
    }
  } else {
    tokens_.resize(text_.size());
    if (std::optional<tokens::PlainScan> scan =
            tokens::scan_plain(text_, tokens_.data(), tokens_.size())) {
      tokens_.resize(scan->tokens);
      root_trees_ = scan->root_trees;
      return;
    }
    tokens_.clear();
  }
  tokens::Lexed lexed = tokens::lex_with_span(rust_text, tokens::Span::call_site());
  if (lexed.error) throw std::logic_error("template does not lex: " + lexed.error->message);
  lexed_ = std::move(lexed.tokens);
  flatten(lexed_, tokens_, leaves_, root_trees_);
}

TokenStream Template::expand(std::initializer_list<Splice> splices) const {
  TokenStream out;
  expand_into(out, splices);
  return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Splice> splices) const {
  out.reserve(out.size() + root_trees_ * 2);
  Output output(out);
  Expander{tokens_.data(), text_.data(), leaves_.empty() ? nullptr : leaves_.data(), splices}
      .expand(0, tokens_.size(), kOutsideRepetition, output);
}

const Template& lexed_once(std::optional<Template>& slot, std::string_view rust_text) {
  if (!slot) slot.emplace(rust_text);
  return *slot;
}

TokenStream quote(std::string_view rust_text, std::initializer_list<Splice> splices) {
  // A short plain text expands from the room it is read into, without a `Template`.
  tokens::PlainTokenRoom room;
  if (std::optional<tokens::PlainScan> scan = room.scan(rust_text)) {
    TokenStream out;
    out.reserve(scan->root_trees * 2);
    {
      Output output(out);
      Expander{room.tokens, rust_text.data(), nullptr, splices}.expand(0, scan->tokens,
                                                                       kOutsideRepetition, output);
    }
    return out;
  }
  return Template(rust_text).expand(splices);
}

}  // namespace shadecast::quote
