// The derive runs on the compiler's thread, with the stack that thread has (8 MB on the
// compiler's main thread). The parser's nesting bound must end every input in an expansion or a
// compile error well within it: for every form that nests, the deepest input that expands and
// the one a level deeper that is refused both run on a thread with a quarter of that stack, and
// the deepest is far deeper than the compiler's own recursion limit (128) lets real code go.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "derive/lib.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHADECAST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SHADECAST_SANITIZED 1
#endif
#endif

namespace shadecast {
namespace {

constexpr std::size_t kStack = 2 * 1024 * 1024;

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

struct Run {
  std::string source;
  std::string output;  // the first characters of the canonical text, or "abort: ..."
};

void* expand(void* argument) {
  Run& run = *static_cast<Run*>(argument);
  tokens::Lexed lexed = tokens::lex(run.source);
  if (lexed.error) {
    run.output = "lex error: " + lexed.error->message;
    return nullptr;
  }
  derive::Expansion expansion = derive::sc_derive(lexed.tokens);
  run.output = expansion.abort_message ? "abort: " + *expansion.abort_message
                                       : tokens::to_canonical_text(expansion.tokens);
  return nullptr;
}

// Expands `source` on a thread of its own with a stack of kStack bytes.
std::string expand_on_small_stack(const std::string& source) {
  Run run{source, ""};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStack);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, expand, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return run.output;
}

struct Form {
  const char* name;
  // The item with the nesting form `depth` levels deep.
  std::string (*item)(int depth);
  int deepest;  // the deepest that expands: one more is refused
};

// An impl, not a compile error.
bool expands(const std::string& output) {
  return output.rfind("# [ automatically_derived ] impl <", 0) == 0;
}

// The forms that cost the most stack per level, among types, expressions, patterns and bounds,
// with the deepest nesting each expands at: an `Option<..>` takes two levels (the type and its
// arguments), the other forms one, and the item and field around them a few.
const Form kForms[] = {
    {"reference", [](int d) { return "struct S<'a> { f: " + repeat("&'a ", d) + "u8 }"; }, 1023},
    {"option",
     [](int d) {
       return "struct S<'a> { f: " + repeat("Option<", d) + "&'a u8" + repeat(">", d) + " }";
     },
     511},
    {"tuple",
     [](int d) {
       return "struct S<'a> { f: " + repeat("(", d) + "&'a u8" + repeat(",)", d) + " }";
     },
     1022},
    {"paren_expression",
     [](int d) {
       return "struct S<'a> { f: [&'a u8; " + repeat("(", d) + "1" + repeat(")", d) + "] }";
     },
     0},
    {"block_expression",
     [](int d) {
       return "struct S<'a> { f: [&'a u8; " + repeat("{", d) + "1" + repeat("}", d) + "] }";
     },
     0},
    {"pattern",
     [](int d) {
       return "struct S<'a> { f: [&'a u8; { match 0 { " + repeat("(", d) + "_" + repeat(")", d) +
              " => 1 } }] }";
     },
     0},
    {"bound",
     [](int d) {
       return "struct S<'a, T: " + repeat("(", d) + "Clone" + repeat(")", d) + "> { f: &'a T }";
     },
     0},
};

TEST(Stack, DeepNestingExpandsToTheBoundAndOneMoreIsRefusedOnASmallStack) {
#ifdef SHADECAST_SANITIZED
  GTEST_SKIP() << "sanitizers make every stack frame several times larger";
#endif
  for (const Form& form : kForms) {
    // The deepest nesting that expands (the bound counts levels of the whole item, so for the
    // forms without a figure above it is searched for).
    int deepest = form.deepest;
    if (deepest == 0) {
      int low = 1, high = 2048;  // expands at `low`, not at `high`
      while (high - low > 1) {
        int middle = (low + high) / 2;
        (expands(expand_on_small_stack(form.item(middle))) ? low : high) = middle;
      }
      deepest = low;
    }
    EXPECT_GT(deepest, 500) << form.name;
    std::string output = expand_on_small_stack(form.item(deepest));
    EXPECT_TRUE(expands(output)) << form.name << " at " << deepest << ": " << output.substr(0, 200);
    std::string deeper = expand_on_small_stack(form.item(deepest + 1));
    EXPECT_NE(deeper.find("compile_error ! { \"nesting too deep: more than 1024 levels\" }"),
              std::string::npos)
        << form.name << " at " << deepest + 1 << ": " << deeper.substr(0, 200);
  }
}

}  // namespace
}  // namespace shadecast
