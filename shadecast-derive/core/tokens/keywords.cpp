#include "tokens/keywords.h"

namespace shadecast::tokens {
namespace {

// The flags as keywords.def writes them.
constexpr int kPathSegment = Keyword::kPathSegment;
constexpr int kNoRaw = Keyword::kNoRaw;
constexpr int kStartsExpr = Keyword::kStartsExpr;

constexpr Keyword kKeywords[] = {
#define SC_KEYWORD(spelling, use, since, flags) \
  {spelling, Keyword::use, Edition::since, static_cast<std::uint8_t>(flags)},
#include "tokens/keywords.def"
#undef SC_KEYWORD
};

constexpr std::size_t kKeywordCount = std::size(kKeywords);
constexpr std::size_t kLongest = 8;

constexpr std::size_t total_length() {
  std::size_t total = 0;
  for (const Keyword& k : kKeywords) total += k.spelling.size();
  return total;
}

// The spellings grouped by length, those of each length written one after another, so that a
// lookup compares a word byte by byte with the keywords of its length only: the parser asks
// about nearly every identifier it looks at, and most are no keyword.
struct ByLength {
  std::uint16_t text_start[kLongest + 2];  // the spellings of length n: text[text_start[n]...]
  std::uint8_t first[kLongest + 2];        // and which[first[n]...] the keywords they spell
  char text[total_length()];
  std::uint8_t which[kKeywordCount];
};

constexpr ByLength make_by_length() {
  ByLength index{};
  std::size_t count[kLongest + 2]{};
  for (const Keyword& k : kKeywords) ++count[k.spelling.size()];
  for (std::size_t n = 1; n < kLongest + 2; ++n) {
    index.first[n] = static_cast<std::uint8_t>(index.first[n - 1] + count[n - 1]);
    index.text_start[n] =
        static_cast<std::uint16_t>(index.text_start[n - 1] + count[n - 1] * (n - 1));
  }
  std::size_t placed[kLongest + 2]{};
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    std::string_view spelling = kKeywords[i].spelling;
    std::size_t n = spelling.size();
    std::size_t slot = placed[n]++;
    index.which[index.first[n] + slot] = static_cast<std::uint8_t>(i);
    for (std::size_t c = 0; c < n; ++c)
      index.text[index.text_start[n] + slot * n + c] = spelling[c];
  }
  return index;
}

constexpr bool spellings_fit() {
  for (const Keyword& k : kKeywords) {
    if (k.spelling.empty() || k.spelling.size() > kLongest) return false;
  }
  return true;
}
static_assert(spellings_fit(), "a keyword longer than kLongest");

constexpr ByLength kByLength = make_by_length();

}  // namespace

std::optional<Edition> edition_named(std::string_view year) {
  if (year == "2015") return Edition::k2015;
  if (year == "2018") return Edition::k2018;
  if (year == "2021") return Edition::k2021;
  if (year == "2024") return Edition::k2024;
  return std::nullopt;
}

const Keyword* find_keyword(std::string_view word) {
  std::size_t n = word.size();
  if (n == 0 || n > kLongest) return nullptr;
  const char* spelling = kByLength.text + kByLength.text_start[n];
  const char* end = kByLength.text + kByLength.text_start[n + 1];
  for (std::size_t k = kByLength.first[n]; spelling != end; spelling += n, ++k) {
    std::size_t i = 0;
    while (i < n && spelling[i] == word[i]) ++i;
    if (i == n) return &kKeywords[kByLength.which[k]];
  }
  return nullptr;
}

bool is_keyword(std::string_view word, Edition edition) {
  const Keyword* k = find_keyword(word);
  return k != nullptr && k->since <= edition;
}

bool can_be_raw(std::string_view name) {
  if (name == "_") return false;
  const Keyword* k = find_keyword(name);
  return k == nullptr || k->can_be_raw();
}

bool is_name(const TokenTree& t) {
  if (!t.is_ident()) return false;
  if (t.raw) return true;
  std::string_view text = t.text;
  return !(text.size() == 1 && text[0] == '_') && !is_keyword(text, Edition::k2015);
}

bool is_path_segment(const TokenTree& t) {
  if (is_name(t)) return true;
  const Keyword* k = t.is_ident() ? find_keyword(t.text) : nullptr;
  return k != nullptr && k->path_segment();
}

}  // namespace shadecast::tokens
