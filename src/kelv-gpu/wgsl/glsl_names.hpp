#pragma once
// Identifiers of WGSL that cannot be used as they are in GLSL: keywords,
// reserved words and built-in function names of GLSL 4.50, names starting
// "gl_", and names with "__". The emitter renames those (prefix "w_").

#include <string>
#include <string_view>

namespace gpu::wgsl {

bool glsl_reserved(std::string_view name);
// `name` itself when GLSL accepts it, else a renamed form that cannot clash
// with another WGSL identifier or with the emitter's own "wgsl_" names.
std::string glsl_name(std::string_view name);

}  // namespace gpu::wgsl
