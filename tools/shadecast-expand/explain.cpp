/*
 * Turns the decisions behind one expansion into indented text. The token overload parses the
 * derive input and passes the node to the other, which reads a model from it and runs an impl
 * builder for the trace it leaves, not for its result. The rules named in the model and the trace
 * are then looked up in the rule tables and printed: impl, parameters, fields, where clause,
 * warnings. A refusal at any stage replaces the whole text.
 */
#include "explain.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "derive/impls.h"
#include "derive/model.h"
#include "syntax/derive_input.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"

namespace shadecast::expand {

using namespace derive;
using syntax::Node;
using syntax::NodeKind;

namespace {

// A type or predicate as a user writes it (`Cow<'sc, T>: Debug`): the canonical text without the
// blanks around brackets, `::`, `&` and before `,` and `:`. For reading only; never parsed.
std::string text_of(const Node& node) {
  std::string canonical = tokens::to_canonical_text(syntax::to_tokens(node));
  std::string out;
  out.reserve(canonical.size());
  // The cast is needed because std::isalnum is undefined for a negative char.
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    char c = canonical[i];
    if (c == ' ') {
      // The left neighbour is taken from the output and the right one from the input, so the
      // choice rests on what has already been kept. `Vec < T > : Debug` becomes `Vec<T>: Debug`.
      char before = out.empty() ? ' ' : out.back();
      char after = i + 1 < canonical.size() ? canonical[i + 1] : ' ';
      // A blank before `::` goes only when a path continues there, after a word or `>`. `T : ::
      // std :: X` becomes `T: ::std::X`, with the blank before the leading `::` kept.
      bool path = after == ':' && i + 2 < canonical.size() && canonical[i + 2] == ':' &&
                  (is_word(before) || before == '>');
      bool drop = before == '<' || before == '(' || before == '[' || before == '&' ||
                  after == '>' || after == ')' || after == ']' || after == ',' || path ||
                  (after == ':' && canonical.compare(i + 1, 2, "::") != 0) ||
                  (after == '<' && is_word(before)) || (after == '(' && is_word(before)) ||
                  (before == ':' && out.size() >= 2 && out[out.size() - 2] == ':') ||
                  (before == '*' && (canonical.compare(i + 1, 4, "mut ") == 0 ||
                                     canonical.compare(i + 1, 6, "const ") == 0));
      if (drop) continue;
    }
    out += c;
  }
  return out;
}

std::string_view form_name(FieldForm form) {
  switch (form) {
    case FieldForm::Clone:
      return "cloned";
    case FieldForm::CopyOfType:
    case FieldForm::Copy:
      return "copied";
    case FieldForm::Convert:
      return "converted";
    case FieldForm::Refused:
      return "refused";
  }
  return "";
}

// A rule's two lines: `<head>: <rule>`, then what it states, four blanks further in.
void rule_line(std::string& out, std::string_view indent, std::string_view head,
               std::string_view rule, std::string_view statement) {
  out.append(indent).append(head).append(": ").append(rule).append("\n");
  out.append(indent).append("    ").append(statement).append("\n");
}

}  // namespace

std::string explain(const Node& input) {
  std::string out;
  Diagnostics diagnostics;
  Model model = read_model(input, diagnostics);
  std::string name = syntax::name_of(input).text.str();
  // Call this only once diagnostics.ended() holds, as it dereferences error() when there is no
  // abort message. Both calls come while `out` is still empty, so the refusal is all that is
  // returned.
  auto refused = [&]() {
    out += name + ": refused\n    ";
    out +=
        diagnostics.abort_message() ? *diagnostics.abort_message() : diagnostics.error()->message;
    out += "\n";
    return out;
  };
  if (diagnostics.ended()) return refused();

  // The impl is built before anything is printed, because the field and where lines come from the
  // trace it fills.
  ImplTrace trace;
  if (model.borrows()) {
    borrowing_impl(model, diagnostics, &trace);
    if (diagnostics.ended()) return refused();
  } else {
    copy_impl(model, &trace);
  }
  const ImplRuleInfo& shape = impl_rule_info(model.shape);
  rule_line(out, "", name, shape.name, shape.statement);
  if (model.deprecated) {
    const ImplRuleInfo& allow = impl_rule_info(ImplRule::AllowDeprecated);
    rule_line(out, "  ", "#[allow(deprecated)]", allow.name, allow.statement);
  }
  for (const GenericParam& param : model.params) {
    // A parameter without a role has no rule to show.
    if (!param.role) continue;
    const ImplRuleInfo& role = impl_rule_info(*param.role);
    std::string head = "parameter " + param.name->text.str();
    if (param.replacement) head += " (source: " + param.replacement->text.str() + ")";
    rule_line(out, "  ", head, role.name, role.statement);
  }
  for (const ImplTrace::Field& field : trace.fields) {
    const FieldRuleInfo& rule = field_rule_info(field.rule);
    std::string head = "field " + field_label(*field.field) + ": " +
                       text_of(*field.field->declared_type) + ", " +
                       std::string(form_name(rule.form));
    std::string statement =
        "the field " + std::string(rule.when) + ": " + std::string(rule.becomes);
    rule_line(out, "  ", head, rule.name, statement);
  }
  const std::vector<Node>& predicates = trace.where.predicates();
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    // Origins run parallel to the predicates, so the same index gives the rule behind each one.
    const PredicateOrigin& origin = trace.where.origins()[i];
    const ImplRuleInfo& rule = impl_rule_info(origin.rule);
    std::string head = "where " + text_of(predicates[i]);
    std::string from(rule.name);
    // A bound that a field brought in names that field and the field's rule too, which answers
    // where it comes from.
    if (origin.field) {
      from += " (field " + field_label(*origin.field) + ", by " +
              std::string(field_rule_info(origin.field_rule).name) + ")";
    }
    rule_line(out, "  ", head, from, rule.statement);
  }
  for (const Warning& warning : diagnostics.warnings()) {
    out += "  warning: " + warning.message + "\n";
  }
  return out;
}

std::string explain(const tokens::TokenStream& input) {
  syntax::Parsed parsed = syntax::parse_derive_input(input);
  // No name is available before parsing succeeds, so this refusal stands without one.
  if (parsed.error) return "refused\n    " + parsed.error->message + "\n";
  return explain(parsed.node);
}

}  // namespace shadecast::expand
