#include "derive/messages.h"

#include <stdexcept>
#include <utility>

#include "quote/quote.h"
#include "tokens/lexer.h"

namespace shadecast::derive {

using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

constexpr MessageInfo kMessages[] = {
#define SHADECAST_MESSAGE(Name, Kind, points_at, text) {#Name, MessageKind::Kind, points_at, text},
#include "derive/messages.def"
#undef SHADECAST_MESSAGE
};

}  // namespace

const MessageInfo& message_info(MessageId id) { return kMessages[static_cast<std::size_t>(id)]; }

Table<MessageInfo> all_messages() { return table_of(kMessages); }

std::string message_text(MessageId id, std::initializer_list<std::string_view> arguments) {
  std::string_view text = message_info(id).text;
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' &&
        text[i + 1] <= '9') {
      std::size_t index = static_cast<std::size_t>(text[i + 1] - '0');
      if (index >= arguments.size()) {
        throw std::logic_error("message " + std::string(message_info(id).name) +
                               " is missing its argument {" + std::to_string(index) + "}");
      }
      out += arguments.begin()[index];
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

Error Error::at(Span span, std::string message) { return Error{std::move(message), span, span}; }

Error Error::over(const syntax::Node& node, std::string message) {
  const TokenTree* first = node.first_token();
  const TokenTree* last = node.last_token();
  if (!first) return at(Span::call_site(), std::move(message));
  return Error{std::move(message), first->span, last->span};
}

// Every token resolves names as the call site does, and is located where the error points. A
// leading `::` names the extern prelude, where `core` is, in code of edition 2018 and later; with
// the user's own spans, in an edition 2015 crate, it would be a path from the crate root, which
// has no `core`. The call site has the derive crate's edition, so `::core` resolves in every
// edition, `no_std` crates included. (The compiler then adds its note that the error comes from
// the derive.) All tokens share the one resolution, so that the compiler still joins `start` and
// `end` into one range.
void Error::append_compile_error(TokenStream& out) const {
  Span head = Span::call_site_located_at(start);
  Span tail = Span::call_site_located_at(end);
  out.push_back(TokenTree::punct(':', Spacing::Joint, head));
  out.push_back(TokenTree::punct(':', Spacing::Alone, head));
  out.push_back(TokenTree::ident("core", head));
  out.push_back(TokenTree::punct(':', Spacing::Joint, head));
  out.push_back(TokenTree::punct(':', Spacing::Alone, head));
  out.push_back(TokenTree::ident("compile_error", head));
  out.push_back(TokenTree::punct('!', Spacing::Alone, head));
  TokenStream message_literal;
  message_literal.push_back(tokens::string_literal(message, tail));
  out.push_back(TokenTree::group(Delimiter::Brace, std::move(message_literal), tail));
}

TokenStream Error::to_compile_error() const {
  TokenStream out;
  append_compile_error(out);
  return out;
}

std::string written_name(const TokenTree& name) { return (name.raw ? "r#" : "") + name.text.str(); }

void Diagnostics::report(Error error) {
  if (!ended()) error_ = std::move(error);
}

void Diagnostics::error_at(Span span, MessageId id, std::initializer_list<std::string_view> args) {
  report(Error::at(span, message_text(id, args)));
}

void Diagnostics::error_over(const syntax::Node& node, MessageId id,
                             std::initializer_list<std::string_view> args) {
  report(Error::over(node, message_text(id, args)));
}

void Diagnostics::error_between(Span start, Span end, MessageId id,
                                std::initializer_list<std::string_view> args) {
  report(Error{message_text(id, args), start, end});
}

void Diagnostics::warn_at(Span span, MessageId id, std::initializer_list<std::string_view> args) {
  warnings_.push_back({message_text(id, args), span});
}

void Warning::append_to(TokenStream& out) const {
  static const quote::Template kWarning(
      "const _: () = {"
      "    #[deprecated(note = #message)]"
      "    const IGNORED_OPTION: () = ();"
      "    let _ = #use;"
      "};");
  TokenTree message_literal = tokens::string_literal(message);
  TokenTree use = TokenTree::ident("IGNORED_OPTION", at);
  kWarning.expand_into(
      out, {quote::Splice::tree("message", message_literal), quote::Splice::tree("use", use)});
}

void Diagnostics::abort(MessageId id, std::initializer_list<std::string_view> args) {
  if (!ended()) abort_ = message_text(id, args);
}

}  // namespace shadecast::derive
