// Splicing shared WGSL functions into shader files: the text that comes out
// for each kind of splice line, and every failure with its exact message.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kelv-gpu/wgsl/splice.hpp"

namespace {

using Libraries = std::map<std::string, std::string, std::less<>>;

std::expected<std::string, std::string> run(std::string_view text, const Libraries& libs) {
  return gpu::wgsl::splice(text, "s.wgsl",
                           [&](std::string_view path) -> std::optional<std::string> {
                             auto it = libs.find(path);
                             if (it == libs.end()) return std::nullopt;
                             return it->second;
                           });
}

const Libraries LIBS = {
    {"lib/one.wgsl",
     "// Header for the reader.\n\n// Doc of one.\nfn one() -> f32 {\n  return 1.0;\n}\n"},
    {"lib/bare.wgsl", "fn bare() -> u32 {\n  return 2u;\n}"},
    {"lib/take.wgsl",
     "// Reads U's array.\n// takes: ARR N\n\nfn f() -> f32 {\n  return ARR[N] + ARR_X + X_ARR + "
     "N2;\n}\n"},
};

TEST(WgslSplice, ReplacesEachSpliceLineWithTheLibraryBody) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      // No splice line: the text itself, final line feed or not.
      {"fn a() {}\n// splice lib/one.wgsl\n", "fn a() {}\n// splice lib/one.wgsl\n"},
      {"fn a() {}", "fn a() {}"},
      // The header and its empty line stay out; the body's own comments stay in.
      {"fn a() {}\n// splice: lib/one.wgsl\n\nfn b() {}\n",
       "fn a() {}\n// Doc of one.\nfn one() -> f32 {\n  return 1.0;\n}\n\nfn b() {}\n"},
      // A library without a header is all body; it ends its line.
      {"// splice: lib/bare.wgsl\nfn b() {}\n", "fn bare() -> u32 {\n  return 2u;\n}\nfn b() {}\n"},
      // Parameters replace whole identifiers only; values are not spliced again.
      {"// splice: lib/take.wgsl with ARR = g.arr;N = min(g.n, 16u)  \n",
       "fn f() -> f32 {\n  return g.arr[min(g.n, 16u)] + ARR_X + X_ARR + N2;\n}\n"},
      {"// splice: lib/take.wgsl with N = ARR; ARR = N\n",
       "fn f() -> f32 {\n  return N[ARR] + ARR_X + X_ARR + N2;\n}\n"},
      // Only a line at column 0 splices.
      {"  // splice: lib/one.wgsl\n", "  // splice: lib/one.wgsl\n"},
      // Two splices in one file.
      {"// splice: lib/bare.wgsl\n// splice: lib/bare.wgsl\n",
       "fn bare() -> u32 {\n  return 2u;\n}\nfn bare() -> u32 {\n  return 2u;\n}\n"},
  };
  for (const Case& c : cases) {
    auto out = run(c.text, LIBS);
    ASSERT_TRUE(out) << c.text << ": " << out.error();
    EXPECT_EQ(*out, c.want) << c.text;
  }
}

TEST(WgslSplice, FailuresNameTheFileAndLine) {
  Libraries libs = LIBS;
  libs["lib/nohead.wgsl"] = "// Header.\nfn x() {}\n";
  libs["lib/const.wgsl"] = "// Header.\n\nfn x() {}\nconst K: f32 = 1.0;\n";
  libs["lib/override.wgsl"] = "  override K: f32 = 1.0;\n";
  libs["lib/nested.wgsl"] = "// H.\n\n\n// splice: lib/one.wgsl\n";
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"fn a() {}\n// splice: lib/none.wgsl\n", "s.wgsl:2: no library lib/none.wgsl"},
      {"// splice: lib/take.wgsl with ARR\n", "s.wgsl:1: expected 'KEY = VALUE' after 'with'"},
      {"// splice: lib/take.wgsl with ARR = \n", "s.wgsl:1: expected 'KEY = VALUE' after 'with'"},
      {"// splice: lib/take.wgsl with 1A = x\n", "s.wgsl:1: expected 'KEY = VALUE' after 'with'"},
      {"// splice: lib/take.wgsl with N = 1; N = 2\n",
       "s.wgsl:1: expected 'KEY = VALUE' after 'with'"},
      {"\n// splice: lib/take.wgsl with ARR = a\n",
       "s.wgsl:2: lib/take.wgsl takes {ARR N}, given {ARR}"},
      {"// splice: lib/take.wgsl\n", "s.wgsl:1: lib/take.wgsl takes {ARR N}, given {}"},
      {"// splice: lib/one.wgsl with N = 1\n", "s.wgsl:1: lib/one.wgsl takes {}, given {N}"},
      {"// splice: lib/take.wgsl with ARR = a; N = 1; M = 2\n",
       "s.wgsl:1: lib/take.wgsl takes {ARR N}, given {ARR M N}"},
      {"// splice: lib/nohead.wgsl\n", "lib/nohead.wgsl: no empty line after the header"},
      {"// splice: lib/const.wgsl\n", "lib/const.wgsl:4: a library declares no constants"},
      {"// splice: lib/override.wgsl\n", "lib/override.wgsl:1: a library declares no constants"},
      {"// splice: lib/nested.wgsl\n", "lib/nested.wgsl:4: a library splices no other library"},
  };
  for (const Case& c : cases) {
    auto out = run(c.text, libs);
    ASSERT_FALSE(out) << c.text;
    EXPECT_EQ(out.error(), c.error) << c.text;
  }
}

}  // namespace
