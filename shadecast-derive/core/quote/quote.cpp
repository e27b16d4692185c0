#include "quote/quote.h"

#include <cstddef>
#include <stdexcept>
#include <string>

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

constexpr std::size_t kOutsideRepetition = static_cast<std::size_t>(-1);

// The stream one level of a template expands into. A splice can end in a punctuation that was
// joint with what followed it in the input; spacing only means something before another
// punctuation, so such a token becomes alone when no punctuation follows it here, and the
// stream reads the same as its canonical text lexed again.
class Output {
 public:
  explicit Output(TokenStream& out) : out_(out) {}
  ~Output() { settle(nullptr); }

  void push(TokenTree&& tree) {
    if (joint_splice_end_) settle(&tree);
    out_.push_back(std::move(tree));
  }
  void push(const TokenTree& tree) {
    if (joint_splice_end_) settle(&tree);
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
    settle(&value[0]);
    out_.append(value);
    note_splice_end();
  }
  void splice_tree(const TokenTree& tree) {
    settle(&tree);
    out_.push_back(tree);
    note_splice_end();
  }
  void splice_node(const syntax::Node& node) {
    const TokenTree* first = node.first_token();
    if (first == nullptr) return;
    settle(first);
    syntax::append_tokens(node, out_);
    note_splice_end();
  }
  void note_splice_end() {
    const TokenTree& last = out_.back();
    joint_splice_end_ = last.is_punct() && last.spacing == Spacing::Joint;
  }

  void settle(const TokenTree* next) {
    if (joint_splice_end_ && !(next && next->is_punct())) out_.back_mut().spacing = Spacing::Alone;
    joint_splice_end_ = false;
  }

  TokenStream& out_;
  bool joint_splice_end_ = false;
};

struct Expander {
  std::initializer_list<Splice> splices;

  const Splice& find(std::string_view name) const {
    for (const Splice& s : splices) {
      if (s.name() == name) return s;
    }
    throw std::logic_error("template names `#" + std::string(name) + "`, which was not given");
  }

  // `#name` or `#(` at `t`, in the trees up to `end`. Walks by pointer: this runs for every
  // template token.
  static bool is_splice_start(const TokenTree* t, const TokenTree* end) {
    if (end - t < 2 || t->kind != TokenTree::Kind::Punct || t->ch != '#') return false;
    const TokenTree& next = t[1];
    return next.kind == TokenTree::Kind::Ident ||
           (next.kind == TokenTree::Kind::Group &&
            next.delimiter == tokens::Delimiter::Parenthesis);
  }

  // The length shared by every list that `body` splices, for a repetition over it.
  std::size_t repetition_length(const TokenStream& body, std::size_t length) const {
    for (const TokenTree* t = body.begin(); t != body.end(); ++t) {
      if (t->is_group()) {
        length = repetition_length(t->stream, length);
      } else if (is_splice_start(t, body.end()) && t[1].is_ident()) {
        const Splice& s = find(t[1].text);
        if (!s.is_list()) continue;
        if (length != kOutsideRepetition && length != s.length()) {
          throw std::logic_error("repetition over lists of different lengths at `#" +
                                 std::string(s.name()) + "`");
        }
        length = s.length();
      }
    }
    return length;
  }

  void expand(const TokenStream& tpl, std::size_t repetition, Output& out) const {
    const TokenTree* const end = tpl.end();
    const TokenTree* t = tpl.begin();
    while (t != end) {
      if (is_splice_start(t, end)) {
        const TokenTree& what = t[1];
        if (what.is_ident()) {
          const Splice& s = find(what.text);
          if (!s.is_list()) {
            out.splice(s, 0);
          } else if (repetition != kOutsideRepetition) {
            out.splice(s, repetition);
          } else {
            throw std::logic_error("`#" + what.text + "` is a list: splice it inside `#(...)*`");
          }
          t += 2;
          continue;
        }
        // `#( body ) sep *` or `#( body ) *`.
        const TokenTree* star = t + 2;
        char separator = 0;
        if (star != end && star->is_punct() && !star->is_punct('*')) {
          separator = star->ch;
          ++star;
        }
        if (star == end || !star->is_punct('*')) {
          throw std::logic_error("a repetition `#(...)` must end in `*` or a separator and `*`");
        }
        std::size_t length = repetition_length(what.stream, kOutsideRepetition);
        if (length == kOutsideRepetition) {
          throw std::logic_error("a repetition `#(...)*` must splice a list");
        }
        for (std::size_t r = 0; r < length; ++r) {
          if (r > 0 && separator) out.push(TokenTree::punct(separator, Spacing::Alone));
          expand(what.stream, r, out);
        }
        t = star + 1;
        continue;
      }
      if (t->kind == TokenTree::Kind::Group) {
        // Room for the group's own tokens; splices may add more.
        TokenStream inner;
        inner.reserve(t->stream.size());
        {
          Output inner_out(inner);
          expand(t->stream, repetition, inner_out);
        }
        out.push(TokenTree::group(t->delimiter, std::move(inner), t->span));
      } else if (t->kind == TokenTree::Kind::Punct && is_splice_start(t + 1, end)) {
        out.push(TokenTree::punct(t->ch, Spacing::Alone, t->span));
      } else {
        out.push(*t);
      }
      ++t;
    }
  }
};

}  // namespace

Template::Template(std::string_view rust_text) {
  tokens::Lexed lexed = tokens::lex_with_span(rust_text, tokens::Span::call_site());
  if (lexed.error) throw std::logic_error("template does not lex: " + lexed.error->message);
  template_ = std::move(lexed.tokens);
}

TokenStream Template::expand(std::initializer_list<Splice> splices) const {
  TokenStream out;
  expand_into(out, splices);
  return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Splice> splices) const {
  out.reserve(out.size() + template_.size());
  Output output(out);
  Expander{splices}.expand(template_, kOutsideRepetition, output);
}

const Template& lexed_once(std::optional<Template>& slot, std::string_view rust_text) {
  if (!slot) slot.emplace(rust_text);
  return *slot;
}

TokenStream quote(std::string_view rust_text, std::initializer_list<Splice> splices) {
  return Template(rust_text).expand(splices);
}

}  // namespace shadecast::quote
