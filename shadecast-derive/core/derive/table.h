// A read-only view of one of the derive's tables (messages.def, options.def, the rule tables),
// for walking every row in the order the table lists them.
#pragma once

#include <cstddef>

namespace shadecast::derive {

template <typename Row>
struct Table {
  const Row* rows;
  std::size_t count;

  const Row* begin() const { return rows; }
  const Row* end() const { return rows + count; }
  std::size_t size() const { return count; }
  const Row& operator[](std::size_t i) const { return rows[i]; }
};

template <typename Row, std::size_t N>
constexpr Table<Row> table_of(const Row (&rows)[N]) {
  return Table<Row>{rows, N};
}

}  // namespace shadecast::derive
