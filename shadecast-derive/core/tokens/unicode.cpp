/*
 * Converts between UTF-8 and code points and classifies characters for reading and printing source
 * text. Decoding checks each sequence fully before handing out a character, while encoding trusts
 * its argument. The classifiers answer ASCII directly where they can and otherwise search sorted
 * range tables.
 */
#include "tokens/unicode.h"

namespace shadecast::tokens {
namespace {

// Both ends are inclusive. The search needs a table's ranges in ascending order without overlap.
struct CharRange {
  char32_t lo;
  char32_t hi;
};

#include "tokens/unicode_tables.inc"

bool in_table(const CharRange* table, std::size_t size, char32_t ch) {
  std::size_t lo = 0;
  std::size_t hi = size;
  // The candidates are the indices from `lo` up to but excluding `hi`; an empty table gives false.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (table[mid].hi < ch) {
      lo = mid + 1;
    } else if (table[mid].lo > ch) {
      hi = mid;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

Decoded decode_utf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `at` must lie inside the text, as this byte is read unchecked.
  unsigned char b0 = byte(at);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t length;
  char32_t ch;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, ch = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, ch = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, ch = b0 & 0x07, min = 0x10000;
  } else {
    return Decoded{};
  }
  // Checked before the loop, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (text.size() - at < length) return Decoded{};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return Decoded{};
    // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    ch = (ch << 6) | (b & 0x3F);
  }
  // `min` refuses overlong forms such as E0 80 80; the other tests refuse F4 90 80 80 (0x110000)
  // and the surrogate ED A0 80 (0xD800).
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return Decoded{};
  return Decoded{ch, length};
}

// The caller must pass a scalar value, as nothing is checked. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string_view identifier_unicode_version() { return kIdentifierUnicodeVersion; }

bool is_id_start(char32_t ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
  return in_table(kXidStart, sizeof kXidStart / sizeof *kXidStart, ch);
}

bool is_id_continue(char32_t ch) {
  if (ch < 0x80) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
  }
  return in_table(kXidContinue, sizeof kXidContinue / sizeof *kXidContinue, ch);
}

// A fixed set, narrower than Unicode's general white space: the no-break space U+00A0 is not in
// it.
bool is_whitespace(char32_t ch) {
  switch (ch) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

bool is_unicode_escaped(char32_t ch) {
  // Printable ASCII is never escaped; most text is made of it.
  if (ch >= 0x20 && ch < 0x7F) return false;
  return in_table(kUnicodeEscaped, sizeof kUnicodeEscaped / sizeof *kUnicodeEscaped, ch);
}

}  // namespace shadecast::tokens
