#include "derive/options.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "syntax/derive_input.h"
#include "syntax/parse.h"
#include "tokens/keywords.h"
#include "tokens/lexer.h"

namespace shadecast::derive {

using syntax::Node;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

constexpr OptionInfo kOptions[] = {
#define SHADECAST_OPTION(Name, spelling, Place, Form, Attributes, takes)                         \
  {OptionId::Name, spelling, OptionPlace::Place, OptionForm::Form, OptionAttributes::Attributes, \
   takes},
#include "derive/options.def"
#undef SHADECAST_OPTION
};

// `A, B, C` with an optional trailing comma: adds the names to `names`, or says it is malformed.
bool read_identifier_list(const TokenStream& list, IdentMap& names) {
  std::size_t i = 0;
  while (i < list.size()) {
    if (!tokens::is_name(list[i])) return false;
    names.insert(list[i]);
    ++i;
    if (i == list.size()) break;
    if (!list[i].is_punct(',')) return false;
    ++i;
  }
  return true;
}

// Whether `segment` can follow `previous` in a path (`previous` null for the first segment, which
// `leading_colons` may precede): a name anywhere; `crate`, `self` and `super` first, and `super`
// after `self` or `super` (`super::super::shadecast`), as the compiler reads paths.
bool is_segment_at(const TokenTree& segment, const TokenTree* previous, bool leading_colons) {
  if (tokens::is_name(segment)) return true;
  if (!tokens::is_path_segment(segment) || leading_colons || segment.is_ident("Self")) {
    return false;
  }
  if (!previous) return true;
  return segment.is_ident("super") && (previous->is_ident("self") || previous->is_ident("super"));
}

// `a::b`, `::a::b`, `crate::a`: segments joined by `::`, with an optional leading `::`.
bool is_simple_path(const TokenStream& tokens) {
  std::size_t i = 0;
  bool expect_ident = false;
  const TokenTree* previous = nullptr;
  bool leading_colons = !tokens.empty() && tokens[0].is_punct(':');
  while (i < tokens.size()) {
    if (tokens[i].is_punct(':')) {
      // One `::` between names (`a::::b` names nothing).
      if (expect_ident || i + 1 >= tokens.size() || !tokens[i + 1].is_punct(':') ||
          tokens[i].spacing != Spacing::Joint) {
        return false;
      }
      i += 2;
      expect_ident = true;
      continue;
    }
    if (!tokens[i].is_ident() || (!expect_ident && i != 0) ||
        !is_segment_at(tokens[i], previous, leading_colons)) {
      return false;
    }
    previous = &tokens[i];
    expect_ident = false;
    ++i;
  }
  return !tokens.empty() && !expect_ident;
}

// `option = "value"` in `#[shadecast(...)]`: the value read as what the option takes, or the
// option's error reported.
void read_string_option(const Node& attribute, const OptionInfo& option, const TokenStream& list,
                        Options& options, Diagnostics& diagnostics) {
  std::string quoted = "`" + std::string(option.spelling) + "`";
  bool bound = option.id == OptionId::Bound;
  const TokenTree& value = list[2];
  if (bound ? options.has_bound : !options.crate_path.empty()) {
    diagnostics.error_at(attribute.span(), MessageId::OptionGivenTwice, {quoted});
    return;
  }
  if (list.size() > 3) {
    diagnostics.error_between(list[3].span, list.back().span, MessageId::OptionNotAlone, {quoted});
    return;
  }
  std::optional<std::string> text;
  if (!value.is_literal() || !(text = tokens::string_literal_value(value.text))) {
    diagnostics.error_at(value.span, MessageId::OptionNotAString, {quoted, option.takes});
    return;
  }
  tokens::Lexed lexed = tokens::lex_with_span(*text, value.span);
  if (lexed.error) {
    diagnostics.error_at(value.span, MessageId::OptionValueUnreadable,
                         {quoted, option.takes, lexed.error->message});
    return;
  }
  if (!bound) {
    if (!is_simple_path(lexed.tokens)) {
      diagnostics.error_at(value.span, MessageId::OptionValueMalformed, {quoted, option.takes});
      return;
    }
    options.crate_path = std::move(lexed.tokens);
    return;
  }
  TokenStream where;
  where.push_ident("where", value.span);
  where.append(lexed.tokens);
  syntax::Parsed clause = syntax::parse_where_clause_with_expression_tokens(where);
  if (clause.error) {
    diagnostics.error_at(value.span, MessageId::OptionValueUnreadable,
                         {quoted, option.takes, clause.error->message});
    return;
  }
  options.has_bound = true;
  for (Node& predicate : clause.node.children) {
    if (!predicate.is_token()) options.bound.push_back(std::move(predicate));
  }
}

// `#[shadecast(option)]` of a flag: given, or refused when anything follows it (`merge_lifetimes
// = 1`, `merge_lifetimes(a)`, `merge_lifetimes, clone`), since a flag takes nothing.
void read_flag_option(const OptionInfo& option, const TokenStream& list, Options& options,
                      Diagnostics& diagnostics) {
  if (list.size() == 1) {
    options.set(option.id);
    return;
  }
  std::string quoted = "`" + std::string(option.spelling) + "`";
  if (list[1].is_punct(',')) {
    diagnostics.error_between(list[1].span, list.back().span, MessageId::OptionNotAlone, {quoted});
    return;
  }
  diagnostics.error_between(list[0].span, list.back().span, MessageId::OptionTakesNoValue,
                            {quoted, option.spelling});
}

// ---- Options that are ignored, and said so ----

// The number of single-character edits between `a` and `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      std::size_t best = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      if (row[j] + 1 < best) best = row[j] + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      row[j] = best;
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool is_option_spelling(const TokenTree& word) {
  for (const OptionInfo& option : kOptions) {
    if (word.is_ident(option.spelling)) return true;
  }
  return false;
}

// "`clone`, `may_borrow`, `bound` and `crate`": each spelling once, in the order of the table.
std::string listed_options() {
  std::vector<std::string_view> spellings;
  for (const OptionInfo& option : kOptions) {
    bool listed = false;
    for (std::string_view spelling : spellings) listed = listed || spelling == option.spelling;
    if (!listed) spellings.push_back(option.spelling);
  }
  std::string out;
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    if (i > 0) out += i + 1 == spellings.size() ? " and " : ", ";
    out.append("`").append(spellings[i]).append("`");
  }
  return out;
}

// " (did you mean `clone`?)" for a word at most two edits from an option, else nothing.
std::string did_you_mean(std::string_view word) {
  std::string_view nearest;
  std::size_t best = 3;
  for (const OptionInfo& option : kOptions) {
    std::size_t distance = edit_distance(word, option.spelling);
    if (distance < best && distance * 2 <= option.spelling.size()) {
      best = distance;
      nearest = option.spelling;
    }
  }
  return nearest.empty() ? std::string() : " (did you mean `" + std::string(nearest) + "`?)";
}

std::string_view place_name(OptionPlace place) {
  switch (place) {
    case OptionPlace::Field:
      return "a field";
    case OptionPlace::TypeParam:
      return "a type parameter";
    case OptionPlace::Type:
      return "the type";
  }
  return "";
}

// Where an option of this spelling is written, when that is not `place`: "a field and the
// type"; nothing when it is an option of `place`.
std::string places_of(const TokenTree& word, OptionPlace place) {
  std::string places;
  bool here = false;
  for (OptionPlace candidate : {OptionPlace::Field, OptionPlace::TypeParam, OptionPlace::Type}) {
    bool spelled = false;
    for (const OptionInfo& option : kOptions) {
      spelled = spelled || (option.place == candidate && word.is_ident(option.spelling));
    }
    if (!spelled) continue;
    here = here || candidate == place;
    if (!places.empty()) places += " and ";
    places += place_name(candidate);
  }
  return here ? std::string() : places;
}

// "An unknown option has no effect": the derive does not fail on it, but warns at it, at an
// option that is ignored because others share its attribute (`#[shadecast(clone, skip)]`), and
// at one written where it means nothing (`may_borrow` on a field).
void warn_of_ignored_options(const TokenStream& list, OptionPlace place, Diagnostics& diagnostics) {
  std::vector<std::size_t> heads;
  bool at_head = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (at_head) heads.push_back(i);
    at_head = list[i].is_punct(',');
  }
  for (std::size_t head : heads) {
    const TokenTree& word = list[head];
    if (!word.is_ident() && !word.is_literal()) continue;
    if (!is_option_spelling(word)) {
      std::string written = written_name(word);
      diagnostics.warn_at(
          word.span, MessageId::UnknownOption,
          {written, listed_options(), word.is_ident() ? did_you_mean(written) : ""});
    } else if (heads.size() > 1) {
      diagnostics.warn_at(word.span, MessageId::OptionIgnoredBesideOthers, {word.text.view()});
    } else if (std::string elsewhere = places_of(word, place); !elsewhere.empty()) {
      diagnostics.warn_at(word.span, MessageId::OptionOfAnotherPlace,
                          {word.text.view(), place_name(place), elsewhere});
    }
  }
}

// The options that count only in `#[shadecast(...)]`: the bare ones (`clone` on the type), the
// flags (`merge_lifetimes`) and those with a string (`bound`, `crate`).
void read_shadecast_options(const std::vector<const Node*>& attributes, OptionPlace place,
                            Options& options, Diagnostics& diagnostics) {
  for (const Node* attribute : attributes) {
    const TokenTree* arguments = syntax::attribute_list(*attribute);
    if (!arguments || !is_helper_attribute(*attribute) || arguments->stream.empty()) continue;
    const TokenStream& list = arguments->stream;
    warn_of_ignored_options(list, place, diagnostics);
    bool assigned = list.size() >= 3 && list[1].is_punct('=') && list[1].spacing == Spacing::Alone;
    for (const OptionInfo& option : kOptions) {
      if (option.place != place || option.attributes != OptionAttributes::Shadecast ||
          !list[0].is_ident(option.spelling)) {
        continue;
      }
      if (option.form == OptionForm::Bare) {
        if (list.size() == 1) options.set(option.id, list[0].span);
      } else if (option.form == OptionForm::Flag) {
        read_flag_option(option, list, options, diagnostics);
      } else if (option.form == OptionForm::String && assigned) {
        read_string_option(*attribute, option, list, options, diagnostics);
      }
      if (diagnostics.ended()) return;
    }
  }
}

}  // namespace

Table<OptionInfo> all_options() { return table_of(kOptions); }

const OptionInfo& option_info(OptionId id) { return kOptions[static_cast<std::size_t>(id)]; }

bool is_helper_attribute(const Node& attribute) {
  const TokenTree* name = syntax::bare_identifier(syntax::attribute_path(attribute));
  return name && name->text == "shadecast";
}

bool has_attr(const std::vector<const Node*>& attributes, std::string_view name) {
  for (const Node* attribute : attributes) {
    const TokenTree* list = syntax::attribute_list(*attribute);
    if (!list || list->stream.size() != 1) continue;
    const TokenTree& option = list->stream[0];
    if (tokens::is_name(option) && !option.raw && option.text == name) return true;
  }
  return false;
}

MayBorrowSet get_may_borrow_attr(const std::vector<const Node*>& attributes) {
  MayBorrowSet set;
  for (const Node* attribute : attributes) {
    // Only `#[x(may_borrow(...))]`: the one nested list `may_borrow` followed by its group and
    // nothing else. Every other shape is not ours to judge.
    const TokenTree* arguments = syntax::attribute_list(*attribute);
    if (!arguments || arguments->stream.size() != 2) continue;
    const TokenTree& option = arguments->stream[0];
    const TokenTree& list = arguments->stream[1];
    if (!option.is_ident("may_borrow") || !list.is_group() || list.delimiter == Delimiter::None) {
      continue;
    }
    if (!read_identifier_list(list.stream, set.names)) {
      set.error_span = attribute->span();
      return set;
    }
  }
  return set;
}

Options read_options(const Node& node, OptionPlace place, Diagnostics& diagnostics) {
  Options options;
  std::vector<const Node*> attributes = syntax::attributes(node);
  if (attributes.empty()) return options;
  // "The first options count in an attribute of any name."
  for (const OptionInfo& option : kOptions) {
    if (option.place != place || option.attributes != OptionAttributes::AnyName) continue;
    if (option.form == OptionForm::Bare) {
      if (has_attr(attributes, option.spelling)) options.set(option.id);
      continue;
    }
    MayBorrowSet listed = get_may_borrow_attr(attributes);
    if (listed.error_span) {
      diagnostics.error_at(*listed.error_span, MessageId::MayBorrowListMalformed);
      return options;
    }
    options.may_borrow_list = std::move(listed.names);
  }
  read_shadecast_options(attributes, place, options, diagnostics);
  return options;
}

}  // namespace shadecast::derive
