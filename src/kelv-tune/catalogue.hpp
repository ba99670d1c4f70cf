#pragma once
// The constant catalogue: one row for every named constant of the program's
// sources (tunables, shader constants, C++ constants), generated when the
// program is built (kelv_registry() in cmake/kelv_registry.cmake) and carried
// as read-only data. The program itself asks it one thing: whether a shader
// constant named by the tune text exists in the shader file it names.

#include <cstdint>
#include <span>
#include <string_view>

namespace kelv_tune::catalogue {

enum class ConstKind : uint32_t {
  Tunable = 0,   // a tunable: ty is f32, f64 or usize, value its default as written
  Wgsl = 1,      // a module-level "const" / "override" of a shader source
  Scalar = 2,    // a C++ constant of a plain number type or bool
  Compound = 3,  // any other C++ constant (text, array, struct, ...)
};

// Bit 8 of ConstInfo::kind: the documentation is taken over from the
// declaration on the line above (a block of constants under one comment).
inline constexpr uint32_t SHARED_DOC = 0x100;

struct ConstInfo {
  std::string_view name;   // as declared
  std::string_view ty;     // the type as written; empty when none is given
  std::string_view value;  // the value expression as written
  std::string_view doc;    // the comment above, markers and one leading space removed,
                           // lines joined by '\n', no final line feed
  std::string_view file;   // from the repository root, '/'-separated, with extension
  std::string_view group;  // "CLASSIC", "REMASTER" or empty
  uint32_t line;           // of the declaration, from 1 (0: the source is not in the tree yet)
  uint32_t kind;           // ConstKind in the low byte, SHARED_DOC flag

  ConstKind const_kind() const { return static_cast<ConstKind>(kind & 0xff); }
};

using Catalogue = std::span<const ConstInfo>;

// Whether some shader-constant row (kind 1, either flag) has this name and a
// file whose last path component is `file`; both compared byte for byte.
bool is_wgsl_constant(Catalogue rows, std::string_view file, std::string_view name);

}  // namespace kelv_tune::catalogue
