// Micro benchmarks of the C++ core, built with the optimisation level the derive's build script
// uses (see the benchmark block of CMakeLists.txt).
//
//   core_bench [Google Benchmark flags]
//
// - Example: the borrowing impl's whole-output example struct through the derive, tokens in and
//   tokens out (no lexing), and the same through the C entry (wire records in and out); one
//   type of the compiler-level expansion benchmark through the C entry.
// - Scaling: structs of 10 to 10,000 fields, enums of 10 to 5,000 variants, a field type nested
//   1 to 1,000 deep in tuples and 1 to 500 deep in generic arguments (each such level counts
//   twice towards the parser's nesting bound), each through the C entry. `per_item` is the time per
//   field, variant or level, `peak_kB` the growth of the peak resident memory of one derive
//   (measured in a forked child, so the figure is one derive's alone), `B_per_item` that memory per
//   item; the BigO and RMS rows are Google Benchmark's fit of the times to N (a small RMS: linear).
// - Throughput: the lexer over the real-world corpus (MB/s of source text), and the derive-input
//   parser over every struct, enum and union in it (found by the item finder of tools/items)
//   that parses (MB/s of the items' canonical
//   token text). The corpus is the `.rs` files under SHADECAST_BENCH_CORPUS (default Debian's
//   /usr/share/cargo/registry), in path order, up to SHADECAST_BENCH_CORPUS_MB megabytes
//   (default 16); without it the throughput benchmarks report an error and are skipped.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "derive/lib.h"
#include "item_finder.h"
#include "syntax/parse.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"
#include "tokens/wire.h"

namespace {

using shadecast::tokens::TokenStream;
using shadecast::tokens::TokenTree;

// The borrowing impl's whole-output example.
constexpr std::string_view kExample = "struct S<'a, T> { a: &'a str, b: u32, c: T }";

// Field types that the scaling inputs cycle through: borrowed, copied, converted, nested.
constexpr std::string_view kFieldTypes[] = {
    "&'a str",       "u64",      "Cow<'a, str>", "Option<&'a [u8]>", "T", "Vec<&'a str>",
    "(u8, &'a str)", "[u16; 4]", "bool",         "Box<T>",
};

TokenStream lex_or_die(std::string_view source) {
  shadecast::tokens::Lexed lexed = shadecast::tokens::lex(source);
  if (lexed.error) {
    std::fprintf(stderr, "core_bench: input does not lex: %s\n", lexed.error->message.c_str());
    std::exit(1);
  }
  return lexed.tokens;
}

std::string struct_with_fields(std::int64_t n) {
  std::string s = "pub struct Wide<'a, T> {\n";
  for (std::int64_t i = 0; i < n; ++i) {
    s += "    pub f" + std::to_string(i) + ": ";
    s += kFieldTypes[i % std::size(kFieldTypes)];
    s += ",\n";
  }
  return s + "}\n";
}

// Variants alternate between named, tuple and unit forms.
std::string enum_with_variants(std::int64_t n) {
  std::string s = "pub enum Many<'a, T> {\n";
  for (std::int64_t i = 0; i < n; ++i) {
    std::string name = "V" + std::to_string(i);
    switch (i % 3) {
      case 0:
        s += "    " + name + " { name: &'a str, value: T },\n";
        break;
      case 1:
        s += "    " + name + "(u32, Cow<'a, str>),\n";
        break;
      default:
        s += "    " + name + ",\n";
        break;
    }
  }
  return s + "}\n";
}

// A field type nested `depth` deep: in one-element tuples, each one level of the type and of
// the token trees.
std::string nested_tuples(std::int64_t depth) {
  std::string type = "&'a str";
  for (std::int64_t i = 0; i < depth; ++i) type = "(" + type + ",)";
  return "pub struct Deep<'a> {\n    pub value: " + type + ",\n}\n";
}

// A field type nested `depth` deep in generic arguments. Each such level is two levels of the
// parser's nesting bound (the type and its argument list), so this series stops at 500.
std::string nested_generics(std::int64_t depth) {
  std::string type = "&'a str";
  for (std::int64_t i = 0; i < depth; ++i) type = "Option<" + type + ">";
  return "pub struct Deep<'a> {\n    pub value: " + type + ",\n}\n";
}

// Runs the C entry once; dies when the derive does not give tokens back.
void derive_once(const shadecast::tokens::WireTokens& wire) {
  ShadecastOutput out;
  std::int32_t status = shadecast_derive(shadecast::bridge::view(wire), &out);
  if (status != shadecast::bridge::kStatusTokens) {
    std::fprintf(stderr, "core_bench: the derive aborted: %.*s\n",
                 static_cast<int>(out.tokens.text_len), out.tokens.text);
    std::exit(1);
  }
  benchmark::DoNotOptimize(out.tokens.records);
  shadecast_free(out);
}

std::int64_t status_kb(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return -1;
  char line[256];
  std::int64_t value = -1;
  std::size_t len = std::string_view(field).size();
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::string_view(line).substr(0, len) == field) value = std::atoll(line + len);
  }
  std::fclose(file);
  return value;
}

// The growth of the peak resident memory while one derive runs on `wire`, in kB; measured in a
// forked child whose free heap is first given back and whose peak is reset, so that the figure
// is the derive's alone. -1 when it cannot be measured.
std::int64_t peak_growth_kb(const shadecast::tokens::WireTokens& wire) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    malloc_trim(0);
    std::int64_t growth = -1;
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr) {
      // "5" resets the peak resident set size to the current one.
      bool reset = std::fputs("5", clear) >= 0;
      reset = std::fclose(clear) == 0 && reset;
      std::int64_t before = status_kb("VmRSS:");
      derive_once(wire);
      std::int64_t peak = status_kb("VmHWM:");
      if (reset && before >= 0 && peak >= 0) growth = peak - before;
    }
    ssize_t written = write(fds[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  std::int64_t growth = -1;
  if (child < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return growth;
}

void BM_DeriveExampleTokens(benchmark::State& state) {
  TokenStream input = lex_or_die(kExample);
  for (auto _ : state) {
    shadecast::derive::Expansion expansion = shadecast::derive::sc_derive(input);
    benchmark::DoNotOptimize(expansion.tokens.begin());
  }
}
BENCHMARK(BM_DeriveExampleTokens);

void BM_DeriveExampleWire(benchmark::State& state) {
  shadecast::tokens::WireTokens wire = shadecast::tokens::encode_wire(lex_or_die(kExample));
  for (auto _ : state) derive_once(wire);
}
BENCHMARK(BM_DeriveExampleWire);

// One type of the compiler-level expansion benchmark, from the file that bench/compiler_bench.py
// reads too.
void BM_DeriveExpansionRowWire(benchmark::State& state) {
  std::ifstream in(SHADECAST_BENCH_EXPANSION_ROW, std::ios::binary);
  std::string row((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (row.empty()) {
    state.SkipWithError("cannot read " SHADECAST_BENCH_EXPANSION_ROW);
    return;
  }
  shadecast::tokens::WireTokens wire = shadecast::tokens::encode_wire(lex_or_die(row));
  for (auto _ : state) derive_once(wire);
}
BENCHMARK(BM_DeriveExpansionRowWire);

// One series of the scaling goal: `make(N)` is the source of the input with N items. The input
// must expand into an impl, not into a compile error.
void scaling(benchmark::State& state, std::string (*make)(std::int64_t)) {
  std::int64_t n = state.range(0);
  TokenStream input = lex_or_die(make(n));
  shadecast::derive::Expansion expansion = shadecast::derive::sc_derive(input);
  if (expansion.abort_message ||
      shadecast::tokens::to_canonical_text(expansion.tokens).find("compile_error") !=
          std::string::npos) {
    state.SkipWithError("the input does not expand into an impl");
    return;
  }
  shadecast::tokens::WireTokens wire = shadecast::tokens::encode_wire(input);
  std::int64_t peak = peak_growth_kb(wire);
  for (auto _ : state) derive_once(wire);
  state.SetComplexityN(n);
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["peak_kB"] = static_cast<double>(peak);
  state.counters["B_per_item"] =
      peak < 0 ? -1.0 : static_cast<double>(peak) * 1024.0 / static_cast<double>(n);
}

void BM_Fields(benchmark::State& state) { scaling(state, struct_with_fields); }
BENCHMARK(BM_Fields)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_Variants(benchmark::State& state) { scaling(state, enum_with_variants); }
BENCHMARK(BM_Variants)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Complexity(benchmark::oN);

void BM_NestingTuples(benchmark::State& state) { scaling(state, nested_tuples); }
BENCHMARK(BM_NestingTuples)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

void BM_NestingGenerics(benchmark::State& state) { scaling(state, nested_generics); }
BENCHMARK(BM_NestingGenerics)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Complexity(benchmark::oN);

// ---- Throughput over the corpus ----

struct Corpus {
  std::vector<std::string> files;
  std::size_t bytes = 0;
  std::string error;  // set when there is no corpus
};

Corpus load_corpus() {
  namespace fs = std::filesystem;
  Corpus corpus;
  const char* root = std::getenv("SHADECAST_BENCH_CORPUS");
  const char* limit_mb = std::getenv("SHADECAST_BENCH_CORPUS_MB");
  fs::path path = root != nullptr ? root : "/usr/share/cargo/registry";
  std::size_t limit = static_cast<std::size_t>(limit_mb != nullptr ? std::atoll(limit_mb) : 16)
                      << 20;
  std::error_code error;
  if (!fs::is_directory(path, error)) {
    corpus.error = "no corpus at " + path.string() + " (set SHADECAST_BENCH_CORPUS)";
    return corpus;
  }
  std::vector<fs::path> paths;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".rs") paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& file : paths) {
    if (corpus.bytes >= limit) break;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only files that lex: the benchmark measures the lexer's work, not its refusals.
    if (shadecast::tokens::lex(text).error) continue;
    corpus.bytes += text.size();
    corpus.files.push_back(std::move(text));
  }
  if (corpus.files.empty()) corpus.error = "no .rs files under " + path.string();
  return corpus;
}

const Corpus& corpus() {
  // Loaded once for the benchmarks that read it; read-only afterwards.
  static const Corpus loaded = load_corpus();
  return loaded;
}

void BM_LexCorpus(benchmark::State& state) {
  const Corpus& c = corpus();
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  for (auto _ : state) {
    for (const std::string& file : c.files) {
      shadecast::tokens::Lexed lexed = shadecast::tokens::lex(file);
      benchmark::DoNotOptimize(lexed.tokens.begin());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(c.bytes));
  state.counters["files"] = static_cast<double>(c.files.size());
}
BENCHMARK(BM_LexCorpus)->Unit(benchmark::kMillisecond);

void BM_ParseCorpusItems(benchmark::State& state) {
  const Corpus& c = corpus();
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  std::vector<TokenStream> items;
  std::size_t bytes = 0;
  for (const std::string& file : c.files) {
    TokenStream tokens = shadecast::tokens::lex(file).tokens;
    for (const shadecast::items::FoundItem& found : shadecast::items::find_items(tokens)) {
      TokenStream item = found.tokens();
      if (shadecast::syntax::parse_derive_input(item).error) continue;
      bytes += shadecast::tokens::to_canonical_text(item).size();
      items.push_back(std::move(item));
    }
  }
  for (auto _ : state) {
    for (const TokenStream& item : items) {
      shadecast::syntax::Parsed parsed = shadecast::syntax::parse_derive_input(item);
      benchmark::DoNotOptimize(&parsed);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_ParseCorpusItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
