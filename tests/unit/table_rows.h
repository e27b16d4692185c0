// Tables of cases run as parameterised tests: every row a test of its own, named after its
// source text, so that the test list and a failure name the form and not only the table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace shadecast::tables {

// The name of row `index` whose source text is `source`: the index, then the source's letters,
// digits and underscores with every run of other characters written `_`, cut at 48 characters
// (`&'a str` in row 7 is `7_a_str`).
inline std::string row_name(std::size_t index, std::string_view source) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (char c : source) {
    bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) {
      gap = true;
      continue;
    }
    if (name.size() >= 48) break;
    if (gap) name += '_';
    name += c;
    gap = false;
  }
  return name;
}

// The name generator of `INSTANTIATE_TEST_SUITE_P` for rows that have a `source`.
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return row_name(info.index, info.param.source);
  }
};

}  // namespace shadecast::tables
