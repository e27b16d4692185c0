#include "tokens/keywords.h"

namespace shadecast::tokens {
namespace {

// The flags as keywords.def writes them.
constexpr int kPathSegment = Keyword::kPathSegment;
constexpr int kNoRaw = Keyword::kNoRaw;
constexpr int kStartsExpr = Keyword::kStartsExpr;

constexpr Keyword kKeywords[] = {
#define SC_KEYWORD(spelling, use, since, flags)                                    \
  {std::string_view(spelling, sizeof(spelling) - 1), Keyword::use, Edition::since, \
   static_cast<std::uint8_t>(flags)},
#include "tokens/keywords.def"
#undef SC_KEYWORD
};

constexpr std::size_t kKeywordCount = std::size(kKeywords);
constexpr std::size_t kLongest = 8;

// The spellings one after another, those of each length together (keywords.def is grouped by
// length): the parser asks about nearly every identifier it looks at and most are no keyword,
// so a lookup compares a word byte by byte with the keywords of its length only.
constexpr char kSpellings[] =
#define SC_KEYWORD(spelling, use, since, flags) spelling
#include "tokens/keywords.def"
#undef SC_KEYWORD
    ;

// Where the keywords of each length start: kKeywords[first[n]] and kSpellings[offset[n]].
struct ByLength {
  std::uint8_t first[kLongest + 2];
  std::uint16_t offset[kLongest + 2];
};

constexpr ByLength make_by_length() {
  ByLength index{};
  std::size_t n = 0;
  std::size_t offset = 0;
  for (std::size_t k = 0; k <= kKeywordCount; ++k) {
    std::size_t length = k < kKeywordCount ? kKeywords[k].spelling.size() : kLongest + 1;
    while (n < length) {
      ++n;
      index.first[n] = static_cast<std::uint8_t>(k);
      index.offset[n] = static_cast<std::uint16_t>(offset);
    }
    offset += length;
  }
  return index;
}

constexpr bool grouped_by_length() {
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    std::size_t length = kKeywords[k].spelling.size();
    if (length == 0 || length > kLongest) return false;
    if (k > 0 && length < kKeywords[k - 1].spelling.size()) return false;
  }
  return true;
}
static_assert(grouped_by_length(), "keywords.def must be grouped by length, each up to kLongest");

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
  const char* first = kSpellings + kByLength.offset[n];
  const char* end = kSpellings + kByLength.offset[n + 1];
  for (const char* spelling = first; spelling != end; spelling += n) {
    std::size_t i = 0;
    while (i < n && spelling[i] == word[i]) ++i;
    if (i == n) return &kKeywords[kByLength.first[n] + (spelling - first) / n];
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
