// The docs say what the derive's tables say: the field rules, in their order and words, stand
// between markers in README.md and in the trait crate's documentation, generated from
// field_rules.def; and every message of messages.def is listed in the README's messages table,
// with what to do about it.
//
// Update mode: with SHADECAST_UPDATE_DOCS=1 in the environment, a generated table that differs is
// rewritten in place (then `git diff` shows the change). Messages are not generated: a message
// missing from the table fails until a row with its fix is written by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "derive/field_rules.h"
#include "derive/messages.h"

#ifndef SHADECAST_SOURCE_DIR
#error "SHADECAST_SOURCE_DIR names the repository (CMakeLists.txt)"
#endif

namespace shadecast::derive {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::string_view kBegin = "<!-- field rules: generated from field_rules.def -->";
constexpr std::string_view kEnd = "<!-- end of field rules -->";

// The field table, each line after `prefix` (`/// ` in the trait crate's documentation).
std::string field_table(std::string_view prefix) {
  std::string out;
  auto line = [&](std::string_view text) {
    out.append(prefix).append(text);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  };
  line(kBegin);
  line("| the field | becomes |");
  line("|---|---|");
  for (const FieldRuleInfo& rule : all_field_rules()) {
    line("| " + std::string(rule.when) + " | " + std::string(rule.becomes) + " |");
  }
  line(kEnd);
  return out;
}

// Checks the generated table between the markers of `file` (or rewrites it in update mode).
void check_field_table(const std::string& file, std::string_view prefix) {
  std::string path = std::string(SHADECAST_SOURCE_DIR) + "/" + file;
  std::string text = read_file(path);
  std::string begin = std::string(prefix) + std::string(kBegin);
  std::size_t from = text.find(begin);
  ASSERT_NE(from, std::string::npos) << file << " has no line `" << begin << "`";
  std::size_t end = text.find(kEnd, from);
  ASSERT_NE(end, std::string::npos) << file << " has no end marker after its field table";
  end = text.find('\n', end) + 1;
  std::string expected = field_table(prefix);
  std::string written = text.substr(from, end - from);
  if (written == expected) return;
  const char* update = std::getenv("SHADECAST_UPDATE_DOCS");
  if (update && std::string_view(update) == "1") {
    std::ofstream(path, std::ios::binary) << text.substr(0, from) << expected << text.substr(end);
    return;
  }
  ADD_FAILURE() << file << "'s field table is not field_rules.def's (SHADECAST_UPDATE_DOCS=1 "
                << "rewrites it):\n--- written\n"
                << written << "--- from field_rules.def\n"
                << expected;
}

TEST(Docs, TheFieldTablesAreTheFieldRules) {
  check_field_table("README.md", "");
  check_field_table("shadecast/src/lib.rs", "/// ");
}

// The messages table of the README: from its heading to the next heading.
std::string messages_section() {
  std::string readme = read_file(std::string(SHADECAST_SOURCE_DIR) + "/README.md");
  std::size_t from = readme.find("### Messages");
  if (from == std::string::npos) return std::string();
  std::size_t to = readme.find("\n#", from + 1);
  return readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A message's text as a pattern: its arguments match anything but a line break.
std::regex message_pattern(std::string_view text) {
  std::string pattern;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      pattern += ".*";
      i += 2;
      continue;
    }
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return std::regex(pattern);
}

TEST(Docs, EveryMessageIsInTheMessagesTable) {
  std::string section = messages_section();
  ASSERT_FALSE(section.empty()) << "README.md has no section `### Messages`";
  for (const MessageInfo& message : all_messages()) {
    // The parser's own messages are as many as its grammar; the table gives their one row.
    if (message.text == "{0}") continue;
    EXPECT_TRUE(std::regex_search(section, message_pattern(message.text)))
        << "README.md's messages table has no row for " << message.name << ": \"" << message.text
        << "\"";
  }
}

}  // namespace
}  // namespace shadecast::derive
