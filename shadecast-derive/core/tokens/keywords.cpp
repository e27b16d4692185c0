#include "tokens/keywords.h"

#include <cstring>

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
constexpr std::size_t kLetters = 26;

// The slot of a word's first byte: 0 to 25 for a letter, either case; kLetters or more for any
// other byte.
constexpr std::size_t letter_slot(std::string_view word) {
  return static_cast<std::size_t>(static_cast<unsigned char>(word[0]) | 0x20) - 'a';
}

// The keywords of each length and first letter: the parser asks about nearly every identifier
// it looks at and most are no keyword, so a lookup compares a word only with the keywords of
// its length and first letter (one or two), and most words with none. Those of length `n`
// whose first letter has slot `b` are kKeywords[first[cell]] up to kKeywords[first[cell + 1]],
// where `cell` is `n * kRow + b`.
constexpr std::size_t kRow = kLetters + 1;
struct Index {
  std::uint8_t first[(kLongest + 1) * kRow];
};

constexpr std::size_t cell_of(std::string_view word) {
  return word.size() * kRow + letter_slot(word);
}

// Each keyword counted in the cell after its own, then the counts added up.
constexpr Index make_index() {
  Index index{};
  for (const Keyword& k : kKeywords) ++index.first[cell_of(k.spelling) + 1];
  for (std::size_t i = 1; i < std::size(index.first); ++i) index.first[i] += index.first[i - 1];
  return index;
}

constexpr bool sorted_by_length_and_first_letter() {
  for (std::size_t k = 0; k < kKeywordCount; ++k) {
    std::string_view spelling = kKeywords[k].spelling;
    if (spelling.empty() || spelling.size() > kLongest) return false;
    if (letter_slot(spelling) >= kLetters) return false;
    if (k > 0 && cell_of(kKeywords[k - 1].spelling) > cell_of(spelling)) return false;
  }
  return true;
}
static_assert(sorted_by_length_and_first_letter(),
              "keywords.def must be grouped by length, each up to kLongest, and sorted within a "
              "length, each starting with a letter");

constexpr Index kIndex = make_index();

// Whether an identifier that is not raw and not `_`, and is the keyword `k` or none, can name
// something: it is no keyword of edition 2015.
bool names(const Keyword* k) { return k == nullptr || k->since > Edition::k2015; }

bool is_underscore(std::string_view text) { return text.size() == 1 && text[0] == '_'; }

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
  if (letter_slot(word) >= kLetters) return nullptr;
  std::size_t cell = cell_of(word);
  for (std::size_t k = kIndex.first[cell]; k != kIndex.first[cell + 1]; ++k) {
    if (std::memcmp(kKeywords[k].spelling.data(), word.data(), n) == 0) {
      return &kKeywords[k];
    }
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
  return !is_underscore(text) && names(find_keyword(text));
}

bool is_path_segment(const TokenTree& t) {
  if (!t.is_ident()) return false;
  if (t.raw) return true;
  std::string_view text = t.text;
  if (is_underscore(text)) return false;
  const Keyword* k = find_keyword(text);
  return names(k) || k->path_segment();
}

}  // namespace shadecast::tokens
