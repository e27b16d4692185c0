// Positions behind the spans that the lexer makes.
#pragma once

#include <cstdint>
#include <vector>

#include "tokens/token.h"

namespace shadecast::tokens {

// A place in a source text. Line and column count from 1; the column counts Unicode scalar
// values, as the compiler's diagnostics do; the offset counts bytes from 0.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t offset = 0;
  friend constexpr bool operator==(const Position&, const Position&) = default;
};

// The table that gives the spans of lexed tokens their meaning: span index i names position i.
// Index 0 is the call site and has no position (all zero). A map that holds the call site
// alone allocates nothing, as for every text lexed without positions.
class SourceMap {
 public:
  SourceMap() = default;

  Span add(const Position& position) {
    if (positions_.empty()) positions_.push_back(kCallSite);
    positions_.push_back(position);
    return Span{static_cast<std::uint32_t>(positions_.size() - 1)};
  }
  // The position of a span; the call site, and any span this map did not make, give all zeros.
  Position position(Span span) const {
    std::uint32_t i = span.location_index();
    return i < positions_.size() ? positions_[i] : Position{};
  }
  // The number of spans the map names, the call site included.
  std::size_t size() const { return positions_.empty() ? 1 : positions_.size(); }

 private:
  static constexpr Position kCallSite{};
  std::vector<Position> positions_;
};

}  // namespace shadecast::tokens
