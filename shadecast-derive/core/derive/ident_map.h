// A hash map keyed by identifier text, for the names of type parameters.
//
// Keys compare by their text alone (spans never count; `r#T` and `T` are the same name, as in
// Rust). Each key maps to an optional identifier. Used as a set, the values stay empty.
// Entries keep the order in which their keys were first inserted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tokens/token.h"

namespace shadecast::derive {

class IdentMap {
 public:
  struct Entry {
    tokens::TokenTree key;
    std::optional<tokens::TokenTree> value;
  };

  // Adds `key` with `value`, or replaces the value of an equal key already present.
  void insert(const tokens::TokenTree& key, std::optional<tokens::TokenTree> value = std::nullopt);
  const Entry* find(std::string_view text) const;
  bool contains(std::string_view text) const { return find(text) != nullptr; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // Whether some key maps to an identifier.
  bool any_value() const;
  // In the order they were first inserted.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static std::uint32_t hash(std::string_view text);
  void rehash(std::size_t bucket_count);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> buckets_;  // index + 1 into entries_, 0 when free
};

}  // namespace shadecast::derive
