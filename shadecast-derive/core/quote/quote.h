// Quasi-quoting: generated code written as the Rust it is, with splices.
//
// A template is Rust text in which `#name` splices a value and `#( ... ) sep *` repeats its body
// once per element of the lists named inside it, with the optional separator punctuation `sep`
// between repetitions:
//
//   Template impl_head("impl<'sc, #(#params),*> shadecast::ShadeCast<'sc, #ty> for #ty");
//   TokenStream out = impl_head.expand({Splice::list("params", params), Splice::node("ty", ty)});
//
// The template is lexed once, when the `Template` is made (a one-off `quote` expands straight
// from the lexed text, without trees of the template); every template token carries the
// call-site span, spliced tokens keep their own. Spacing is the template text's own, as the
// compiler's lexer gives it (`>>` is a joint `>` then an alone `>`), except that a template
// punctuation right before a splice, and every separator, is alone: those are never part of a
// multi-character operator.
//
// A template that does not lex, names a value it was not given, or repeats over lists of
// different lengths is a bug in the calling code, which throws std::logic_error: the
// `Template` constructor for a text that does not lex, `expand` for the rest (`quote` for
// either).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace shadecast::quote {

// A value a template refers to by name: a token stream, a tree or a node, or a list of them
// for a repetition. A splice only refers to its value, which must outlive the expansion: make
// splices in the braces of the `expand` or `quote` call that takes them, where even a temporary
// value lives long enough. Nodes are printed straight into the output.
class Splice {
 public:
  static Splice tokens(std::string_view name, const tokens::TokenStream& value);
  static Splice tree(std::string_view name, const tokens::TokenTree& value);
  static Splice node(std::string_view name, const syntax::Node& value);
  static Splice list(std::string_view name, const std::vector<tokens::TokenStream>& values);
  static Splice nodes(std::string_view name, const std::vector<syntax::Node>& values);
  static Splice trees(std::string_view name, const std::vector<tokens::TokenTree>& values);

  enum class Kind : std::uint8_t { Tokens, Tree, Node, TokensList, NodeList, TreeList };

  std::string_view name() const { return name_; }
  Kind kind() const { return kind_; }
  bool is_list() const { return kind_ >= Kind::TokensList; }
  // The number of elements of a list.
  std::size_t length() const;

  const tokens::TokenStream& stream() const { return *stream_; }
  const tokens::TokenTree& tree() const { return *tree_; }
  const syntax::Node& node() const { return *node_; }
  const std::vector<tokens::TokenStream>& streams() const { return *streams_; }
  const std::vector<syntax::Node>& nodes() const { return *nodes_; }
  const std::vector<tokens::TokenTree>& trees() const { return *trees_; }

 private:
  std::string_view name_;
  Kind kind_ = Kind::Tokens;
  // The one that `kind_` names is set.
  const tokens::TokenStream* stream_ = nullptr;
  const tokens::TokenTree* tree_ = nullptr;
  const syntax::Node* node_ = nullptr;
  const std::vector<tokens::TokenStream>* streams_ = nullptr;
  const std::vector<syntax::Node>* nodes_ = nullptr;
  const std::vector<tokens::TokenTree>* trees_ = nullptr;
};

class Template {
 public:
  // The template refers to `rust_text`, which must outlive it, as a string literal does.
  explicit Template(std::string_view rust_text);

  tokens::TokenStream expand(std::initializer_list<Splice> splices) const;
  void expand_into(tokens::TokenStream& out, std::initializer_list<Splice> splices) const;

 private:
  // The text, read into flat tokens that name their identifiers by place in it.
  std::string_view text_;
  std::vector<tokens::PlainToken> tokens_;
  std::size_t root_trees_ = 0;
  // A text that only the full lexer reads: its trees, and the identifiers and literals among
  // them that the tokens name by index.
  tokens::TokenStream lexed_;
  std::vector<const tokens::TokenTree*> leaves_;
};

// The template in `slot`, lexed from `rust_text` the first time it is asked for: for templates
// that a generator needs for some inputs only, or once for many parts of its output. The text
// must outlive the slot, as a string literal does.
const Template& lexed_once(std::optional<Template>& slot, std::string_view rust_text);

// A one-off template: lexes `rust_text` and expands it.
tokens::TokenStream quote(std::string_view rust_text, std::initializer_list<Splice> splices);

}  // namespace shadecast::quote
