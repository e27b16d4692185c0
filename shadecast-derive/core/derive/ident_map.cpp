/*
 * Keeps entries in a vector and finds them through an open-addressed table of indices with linear
 * probing. `insert` appends an entry, then links it or rebuilds the table. Positions in `entries_`
 * must not shift, since the buckets refer to them.
 */
#include "derive/ident_map.h"

namespace shadecast::derive {

std::uint32_t IdentMap::hash(std::string_view text) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

void IdentMap::rehash(std::size_t bucket_count) {
  buckets_.assign(bucket_count, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Masking stands in for modulo because bucket counts are powers of two: 8, then doubled.
    std::size_t b = hash(entries_[i].key.text) & (bucket_count - 1);
    while (buckets_[b] != 0) b = (b + 1) & (bucket_count - 1);
    buckets_[b] = static_cast<std::uint32_t>(i + 1);
  }
}

const IdentMap::Entry* IdentMap::find(std::string_view text) const {
  if (buckets_.empty()) return nullptr;
  std::size_t mask = buckets_.size() - 1;
  // The probe ends because at least half of the buckets are free.
  for (std::size_t b = hash(text) & mask; buckets_[b] != 0; b = (b + 1) & mask) {
    const Entry& e = entries_[buckets_[b] - 1];
    if (e.key.text == text) return &e;
  }
  return nullptr;
}

void IdentMap::insert(const tokens::TokenTree& key, std::optional<tokens::TokenTree> value) {
  if (const Entry* existing = find(key.text)) {
    entries_[static_cast<std::size_t>(existing - entries_.data())].value = std::move(value);
    return;
  }
  entries_.push_back(Entry{key, std::move(value)});
  // Keep the table at most half full.
  if (buckets_.size() < 2 * entries_.size()) {
    // The fifth entry finds 8 < 10 and grows the table to 16; `rehash` also links the entry just
    // pushed.
    rehash(buckets_.empty() ? 8 : buckets_.size() * 2);
  } else {
    std::size_t mask = buckets_.size() - 1;
    std::size_t b = hash(key.text) & mask;
    while (buckets_[b] != 0) b = (b + 1) & mask;
    buckets_[b] = static_cast<std::uint32_t>(entries_.size());
  }
}

bool IdentMap::any_value() const {
  for (const Entry& e : entries_) {
    if (e.value) return true;
  }
  return false;
}

}  // namespace shadecast::derive
