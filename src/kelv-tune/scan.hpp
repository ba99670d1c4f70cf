#pragma once
// The build-time scan behind the generated registry and constant catalogue
// (run by kelv_tunegen, see cmake/kelv_registry.cmake).
//
// From C++ sources (.cpp, .hpp, .h):
// - tunables: lines starting with KELV_TUNABLE_F32( / _F64( / _USIZE( (see
//   tune.hpp for the rules a declaration follows);
// - constants: declarations starting with [static|inline]* constexpr or const
//   whose name is upper snake case and that have an initializer
//   (`constexpr float MAP_R = 8.0f;`, `static constexpr int TABLE[3] = {..};`).
// From shader sources (.wgsl): every line starting with "const " or
// "override " (module-level constants, one line each: NAME[: TYPE] = VALUE;).
//
// Documentation is the run of line comments directly above a declaration. A
// declaration without one, on the line right after a documented declaration,
// shares that documentation (flag SHARED_DOC). Strings, character literals,
// raw strings and block comments are skipped when looking for declarations.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_tune::scan {

struct SourceFile {
  std::string path;  // from the repository root, '/'-separated: "src/kelv-sim/car.cpp"
  std::string text;
};

struct TunableDecl {
  std::string name;         // "MAX_STEPS"
  std::string ty;           // "f32", "f64" or "usize"
  std::string value;        // the default as written
  std::string module_path;  // "kelv_sim::car"
  std::string doc;          // registry form: " line\n" per line
  std::string file;         // '/'-separated, as SourceFile::path
  uint32_t line = 0;
};

struct ConstRow {
  std::string name, ty, value, doc, file, group;
  uint32_t line = 0;
  uint32_t kind = 0;       // catalogue::ConstKind, SHARED_DOC flag
  uint32_t last_line = 0;  // where the declaration ends (its ';'); not in the catalogue
};

struct FileScan {
  std::vector<TunableDecl> tunables;
  std::vector<ConstRow> rows;  // in line order, tunables included (kind 0)
};

// Scans one file by its extension; other extensions give nothing. Errors are
// "{path}:{line}: {what}".
kelv_data::Result<FileScan> scan_file(const SourceFile& file);

// A shader constant expected from a source not in the tree yet.
struct ExpectedWgsl {
  std::string file;  // last path component: "shader.wgsl"
  std::string name;
};

// Parses the expected-shader-constant list: "FILE NAME" per line, '#' comments.
kelv_data::Result<std::vector<ExpectedWgsl>> parse_expected(std::string_view text);

struct Program {
  std::vector<TunableDecl> tunables;
  std::vector<ConstRow> rows;
};

// Scans the libraries in the order given, each library's files in path order
// (component by component), and appends a row for every expected shader
// constant whose file has no shader source among them. Fails on a scan error
// or a tunable key declared twice.
kelv_data::Result<Program> scan_program(std::vector<std::vector<SourceFile>> libraries,
                                        const std::vector<ExpectedWgsl>& expected);

// The generated C++ source defining kelv_tune::TUNABLES and kelv_tune::CONSTANTS.
std::string emit_cpp(const Program& program);

// Helpers with rules of their own, exposed for tests.
bool path_less(std::string_view a, std::string_view b);             // component by component
std::string group_of(std::string_view name, std::string_view doc);  // "CLASSIC", "REMASTER" or ""
std::string cpp_literal(std::string_view s);                        // a C++ string literal

}  // namespace kelv_tune::scan
