// What the derive tells its user, and the one way it reports it.
//
// Every text comes from messages.def. A stage of the derive that finds a fault in the input
// reports it to the `Diagnostics` of the call and returns; the entry looks at the sink after
// each stage. The first error ends the derive: its compile error is the whole output, and
// nothing reported after it counts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "derive/table.h"
#include "syntax/node.h"
#include "tokens/token.h"

namespace shadecast::derive {

enum class MessageId : std::uint8_t {
#define SHADECAST_MESSAGE(Name, Kind, points_at, text) Name,
#include "derive/messages.def"
#undef SHADECAST_MESSAGE
};

enum class MessageKind : std::uint8_t { Error, Warning, Abort };

struct MessageInfo {
  std::string_view name;  // "MultipleLifetimes"
  MessageKind kind;
  std::string_view points_at;
  std::string_view text;  // with `{0}`, `{1}` for the arguments
};

const MessageInfo& message_info(MessageId id);
// Every message, in the order of messages.def.
Table<MessageInfo> all_messages();

// The text of `id` with its arguments in place of `{0}`, `{1}`, ...
std::string message_text(MessageId id, std::initializer_list<std::string_view> arguments = {});

// A failure reported to the user as a compile error. The head of the emitted invocation
// carries `start`, its group and message carry `end`, so the compiler underlines from one to
// the other.
struct Error {
  std::string message;
  tokens::Span start;
  tokens::Span end;

  static Error at(tokens::Span span, std::string message);
  // From the first to the last token that `node` prints; the call site if it prints none.
  static Error over(const syntax::Node& node, std::string message);

  // Appends `::core::compile_error! { "<message>" }`, which resolves in every edition: its
  // tokens resolve at the call site, and are located at `start` (the head) and `end`.
  void append_compile_error(tokens::TokenStream& out) const;
  tokens::TokenStream to_compile_error() const;
};

// A name as the user wrote it, for a message: `r#type` for a raw identifier.
std::string written_name(const tokens::TokenTree& name);

// A warning beside the impl, which stays: the compiler reports a use of a deprecated constant
// the derive emits, located at `at`, with the message as its note. It honours the user's lint
// levels (`deny(warnings)` makes it an error), as any deprecation does.
struct Warning {
  std::string message;
  tokens::Span at;

  // Appends `const _: () = { #[deprecated(note = "<message>")] const IGNORED_OPTION: () = ();
  // let _ = IGNORED_OPTION; };`, the use carrying `at` itself: a use located at the call site
  // would be inside the derive's expansion, where the compiler reports no deprecation.
  void append_to(tokens::TokenStream& out) const;
};

// The sink of one derive call.
class Diagnostics {
 public:
  void error_at(tokens::Span span, MessageId id, std::initializer_list<std::string_view> args = {});
  void error_over(const syntax::Node& node, MessageId id,
                  std::initializer_list<std::string_view> args = {});
  void error_between(tokens::Span start, tokens::Span end, MessageId id,
                     std::initializer_list<std::string_view> args = {});
  // A warning beside the impl; it does not end the derive.
  void warn_at(tokens::Span span, MessageId id, std::initializer_list<std::string_view> args = {});
  // The derive panics with this text: only for what no compile error can stand for.
  void abort(MessageId id, std::initializer_list<std::string_view> args = {});

  // Whether the derive has to stop: an error or an abort was reported.
  bool ended() const { return error_.has_value() || abort_.has_value(); }
  const std::optional<Error>& error() const { return error_; }
  const std::optional<std::string>& abort_message() const { return abort_; }
  const std::vector<Warning>& warnings() const { return warnings_; }

 private:
  void report(Error error);

  std::optional<Error> error_;
  std::optional<std::string> abort_;
  std::vector<Warning> warnings_;
};

}  // namespace shadecast::derive
