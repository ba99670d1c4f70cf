/*
 * Holds one constant record per texture format and answers lookups into it by enumerator value.
 * Both lookups go through the same bounds check, so an unknown value gets the Undefined record,
 * whose internal format is 0, instead of reading past the table. The records are static data, so
 * the references and names handed out stay valid for the whole run.
 */
#include "kelv-gpu/format.hpp"

#include <array>

namespace gpu::detail {

namespace {

using F = TextureFormat;

// bgra8 formats are stored as RGBA; only their transfers swizzle, so a copy
// to a buffer gives the bytes in B, G, R, A order as WebGPU defines them.
constexpr std::array<FormatInfo, 11> TABLE = {{
    {F::Undefined, "undefined", 0, 0, 0, 0, false, false, false, false, false, false, F::Undefined},
    {F::R8Unorm, "r8unorm", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, true, true,
     false, F::Undefined},
    {F::Rg8Unorm, "rg8unorm", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, true, true,
     false, F::Undefined},
    {F::Rgba8Unorm, "rgba8unorm", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, true,
     true, true, F::Rgba8UnormSrgb},
    {F::Rgba8UnormSrgb, "rgba8unorm-srgb", GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false,
     true, false, true, true, false, F::Rgba8Unorm},
    {F::Bgra8Unorm, "bgra8unorm", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, true,
     true, false, F::Bgra8UnormSrgb},
    {F::Bgra8UnormSrgb, "bgra8unorm-srgb", GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false,
     true, false, true, true, false, F::Bgra8Unorm},
    {F::R32Uint, "r32uint", GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false, false, true, false,
     false, true, F::Undefined},
    {F::Rg16Float, "rg16float", GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, true, true,
     false, F::Undefined},
    {F::Rgba16Float, "rgba16float", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false,
     true, true, true, F::Undefined},
    {F::Depth32Float, "depth32float", GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true,
     false, false, false, false, false, F::Undefined},
}};

}  // namespace

// The enumerator's value is the row index and the row's own format field is not compared, so rows
// must stand in enumerator order. A new enumerator needs its row at the same position. With 11
// rows, a value of 11 or more answers row 0.
const FormatInfo& format_info(TextureFormat f) {
  auto i = static_cast<size_t>(f);
  return i < TABLE.size() ? TABLE[i] : TABLE[0];
}

}  // namespace gpu::detail

namespace gpu {

// A value outside the table yields "undefined", so the result can go straight into an error
// message without a null check.
const char* format_name(TextureFormat f) {
  return detail::format_info(f).name;
}

}  // namespace gpu
