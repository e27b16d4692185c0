// The Unicode facts the lexer needs: UTF-8 decoding and the character classes of Rust tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shadecast::tokens {

// One decoded character: its scalar value and how many bytes it took; `length` 0 when the
// bytes at that place are not well-formed UTF-8 (overlong forms and surrogates included).
struct Decoded {
  char32_t ch = 0;
  std::size_t length = 0;
};

// Decodes the character that starts at `text[at]`; `at` must be inside `text`.
Decoded decode_utf8(std::string_view text, std::size_t at);

void append_utf8(std::string& out, char32_t ch);

// The version of Unicode whose XID_Start and XID_Continue `is_id_start` and `is_id_continue`
// follow (the compiler may follow a newer one; the tokens it hands over are taken as they are).
std::string_view identifier_unicode_version();

// XID_Start or `_`: may begin an identifier, a lifetime name or a literal suffix.
bool is_id_start(char32_t ch);
// XID_Continue: may follow the first character of an identifier.
bool is_id_continue(char32_t ch);

// Pattern_White_Space: what separates tokens.
bool is_whitespace(char32_t ch);

// Whether the compiler spells `ch` as `\u{...}` when it escapes text into a string literal
// (control and format characters, unassigned ones, grapheme extenders, non-blank separators).
bool is_unicode_escaped(char32_t ch);

}  // namespace shadecast::tokens
