// Formatting Rust text with `rustfmt`, when it is on the PATH.
#pragma once

#include <string>
#include <string_view>

namespace shadecast::expand {

struct Formatted {
  enum class Status { Formatted, NotFound, Failed };
  Status status = Status::NotFound;
  std::string text;         // Formatted: the formatted source
  std::string diagnostics;  // Failed: what went wrong (rustfmt's standard error, or the reason)
};

// Runs `rustfmt --edition EDITION --emit stdout`, found through PATH, with `source` on its
// standard input, and collects its standard output and error. No shell is involved.
Formatted run_rustfmt(std::string_view source, std::string_view edition);

}  // namespace shadecast::expand
