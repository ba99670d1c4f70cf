// The build-time scan: what it refuses, and its ordering and text helpers.
#include "kelv-tune/scan.hpp"

#include <gtest/gtest.h>

#include "kelv-tune/catalogue.hpp"

namespace scan = kelv_tune::scan;

namespace {

// Scans a single file as one group, with no expected shader rows, so an error or row can come only
// from the given text.
kelv_data::Result<scan::Program> scan_one(std::string path, std::string text) {
  return scan::scan_program({{scan::SourceFile{std::move(path), std::move(text)}}}, {});
}

}  // namespace

TEST(Scan, RefusesBadTunableDeclarations) {
  struct Case {
    const char* path;
    const char* text;
    const char* error;
  } cases[] = {
      {"src/a/m.cpp", "namespace a::m {\n// what\nKELV_TUNABLE_F32(X, 1.0f);\n}\n",
       "src/a/m.cpp:3: tunable X needs a documentation line \"range: LO..HI\" (decimal numbers, "
       "LO <= HI)"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 2..1\nKELV_TUNABLE_F32(X, 1.0f);\n}\n",
       "src/a/m.cpp:3: tunable X needs a documentation line \"range: LO..HI\" (decimal numbers, "
       "LO <= HI)"},
      {"src/a/m.hpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f);\n}\n",
       "src/a/m.hpp:3: tunable X must be declared in a .cpp file"},
      {"src/a/m.cpp", "// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f);\n",
       "src/a/m.cpp:2: tunable X is not inside a `namespace a::b {` block"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f)\n}\n",
       "src/a/m.cpp:3: a tunable is declared as KELV_TUNABLE_F32(NAME, default);"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F32(X);\n}\n",
       "src/a/m.cpp:3: a tunable is declared as KELV_TUNABLE_F32(NAME, default);"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f) x;\n}\n",
       "src/a/m.cpp:3: a tunable is declared as KELV_TUNABLE_F32(NAME, default);"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_USIZE(lower, 1);\n}\n",
       "src/a/m.cpp:3: tunable name lower is not upper snake case"},
      {"src/a/m.cpp", "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F64(X, );\n}\n",
       "src/a/m.cpp:3: tunable X has no default"},
      {"s/x.wgsl", "const A: f32 = 1.0;\nconst B: f32 =\n  2.0;\n",
       "s/x.wgsl:2: a shader constant stands on one line: const NAME: TYPE = VALUE;"},
  };
  for (const Case& c : cases) {
    auto r = scan_one(c.path, c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(Scan, RefusesADuplicateKey) {
  // The key is built from the namespace and the name, not from the file, so the same text in two
  // files collides.
  std::string decl = "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f);\n}\n";
  auto r = scan::scan_program(
      {{{"src/a/m.cpp", decl}, {"src/a/n.cpp", "\n" + decl}}, {{"src/b/o.cpp", decl}}}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "tunable a::m::X is declared twice: src/a/m.cpp:3 and src/a/n.cpp:4");
  // The same name in two modules is two keys.
  EXPECT_TRUE(scan::scan_program(
      {{{"src/a/m.cpp", decl},
        {"src/a/n.cpp", "namespace a::n {\n// range: 0..1\nKELV_TUNABLE_F32(X, 1.0f);\n}\n"}}},
      {}));
}

TEST(Scan, TunableOverSeveralLines) {
  auto r =
      scan_one("src/a/m.cpp",
               "namespace a::m {\n// range: 0..1\nKELV_TUNABLE_F64(\n    LONG_NAME,\n"
               "    std::max(0.5,\n             0.25));  // why\nconstexpr int AFTER = 1;\n}\n");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->tunables.size(), 1u);
  EXPECT_EQ(r->tunables[0].name, "LONG_NAME");
  // The line break and indentation inside the default shrink to one space. The comma inside
  // std::max belongs to the default and does not split it.
  EXPECT_EQ(r->tunables[0].value, "std::max(0.5, 0.25)");
  // A tunable appears both in the tunables and as a row of its own, so the constant after it is
  // the second row.
  ASSERT_EQ(r->rows.size(), 2u);
  EXPECT_EQ(r->rows[1].name, "AFTER");
  // The shared flag depends on where the declaration above ends, not on where it starts: the
  // tunable covers four lines and AFTER stands right below the last.
  EXPECT_EQ(r->rows[1].kind, 2u | kelv_tune::catalogue::SHARED_DOC);  // right below the tunable
}

TEST(Scan, ModulePathIsTheNearestNamedNamespace) {
  // The unnamed namespace is closed again before the tunable, and the alias opens no block, so
  // neither may change the module path.
  auto r = scan_one("src/a/m.cpp",
                    "namespace a::m {\nnamespace {\nint f();\n}  // namespace\n"
                    "namespace alias = a;\n// range: 0..1\nKELV_TUNABLE_USIZE(N, 3);\n}\n");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->tunables.size(), 1u);
  EXPECT_EQ(r->tunables[0].module_path, "a::m");
  EXPECT_EQ(r->tunables[0].ty, "usize");
  // A tunable's documentation keeps the space after the slashes and a line feed after each line.
  EXPECT_EQ(r->tunables[0].doc, " range: 0..1\n");
}

TEST(Scan, IgnoresWhatIsNotAConstant) {
  // The first seven lines must give no row: a lower-case name, a function, a declaration without a
  // value, text in a string, a constant behind another statement, a macro and a comment. The quote
  // in 1'000 is a digit separator; read as the start of a character literal, it could hide the
  // lines that follow.
  auto r = scan_one("src/a/m.hpp",
                    "constexpr float lower = 1;\n"
                    "constexpr int FN(int x) { return x; }\n"
                    "extern const int DECLARED;\n"
                    "const char* s = \"constexpr int IN_STRING = 1;\";\n"
                    "int n = 1'000; constexpr int AFTER_SEPARATOR = 2;\n"
                    "#define MACRO 3\n"
                    "// constexpr int COMMENTED = 4;\n"
                    "inline constexpr std::array<float, 2> PAIR{1.0f, 2.0f};\n");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(r->rows[0].name, "PAIR");
  EXPECT_EQ(r->rows[0].ty, "std::array<float, 2>");
  // With brace initialisation there is no equals sign, and the braces stay part of the value.
  EXPECT_EQ(r->rows[0].value, "{1.0f, 2.0f}");
}

TEST(Scan, ExpectedShaderRowsOnlyForFilesNotInTheTree) {
  auto expected = scan::parse_expected("# comment\naa.wgsl A\n\nbb.wgsl B\nbb.wgsl C\n");
  ASSERT_TRUE(expected);
  // The source is matched to the expected list by its last path component. Once bb.wgsl is
  // present, both B and C go, although the source declares only D.
  auto r = scan::scan_program({{{"src/v/bb.wgsl", "const D = 1;\n"}}}, *expected);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 2u);
  EXPECT_EQ(r->rows[0].name, "D");
  EXPECT_EQ(r->rows[1].file, "aa.wgsl");
  EXPECT_EQ(r->rows[1].line, 0u);
  // A line with a file but no constant name fails the whole parse.
  EXPECT_FALSE(scan::parse_expected("aa.wgsl\n"));
}

TEST(Scan, PathOrderIsComponentByComponent) {
  // As plain strings the order would be the reverse, because '.' sorts before '/'. By components,
  // menu_modern is a prefix of menu_modern.cpp and comes first.
  EXPECT_TRUE(scan::path_less("src/menu_modern/a.cpp", "src/menu_modern.cpp"));
  EXPECT_FALSE(scan::path_less("src/menu_modern.cpp", "src/menu_modern/a.cpp"));
  EXPECT_TRUE(scan::path_less("src/a.cpp", "src/b.cpp"));
  EXPECT_TRUE(scan::path_less("src/a", "src/a/b"));
  // Equal paths are not less than each other, as a sort's comparison must have it.
  EXPECT_FALSE(scan::path_less("src/a.cpp", "src/a.cpp"));
}

TEST(Scan, Groups) {
  EXPECT_EQ(scan::group_of("SKY_CLASSIC_TINT", ""), "CLASSIC");
  EXPECT_EQ(scan::group_of("X", "Only for the REMASTER look."), "REMASTER");
  // REMASTER wins when both words occur, even if CLASSIC comes first.
  EXPECT_EQ(scan::group_of("X", "CLASSIC and REMASTER"), "REMASTER");
  EXPECT_EQ(scan::group_of("X", "the CLASSIC look"), "CLASSIC");
  // Only whole words in capitals count.
  EXPECT_EQ(scan::group_of("X", "REMASTERED, CLASSICS, Classic"), "");
}

TEST(Scan, CppLiteralEscapes) {
  EXPECT_EQ(scan::cpp_literal("a\"b\\c\nd\te"), "\"a\\\"b\\\\c\\nd\\te\"");
  // Bytes outside ASCII become three-digit octal escapes. These end after the third digit, so the
  // 1 that follows stays a character of its own, where a hex escape would swallow it. The question
  // mark is escaped too, so no trigraph can form.
  EXPECT_EQ(scan::cpp_literal("\xc2\xb2"
                              "1?"),
            "\"\\302\\2621\\077\"");
}
