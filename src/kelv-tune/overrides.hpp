#pragma once
// The shader-constant override store: one per process, a map from (shader
// file, constant) to the replacement value text, behind one lock. Filled by
// the tune text during start-up and read whenever a shader source is handed
// to the GPU layer (wgsl::apply_overrides). Nothing is saved.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelv_tune::tune {

struct WgslOverride {
  std::string file;      // the shader file's last path component: "shader.wgsl"
  std::string constant;  // the declared name: "SHADOW_WORLD"
  std::string value;     // the replacement, trimmed: "0.8"
};

// Stores value (trimmed of white space) under (last component of file,
// constant), replacing an earlier value; without a value, removes the entry
// if there is one.
void set_wgsl_override(std::string_view file, std::string_view constant,
                       std::optional<std::string_view> value);

// A copy of every entry, ordered by file and then constant, byte by byte.
std::vector<WgslOverride> wgsl_overrides();

// The (constant, value) pairs stored for one file (already cut to its last
// component), in constant order. The lock is held only while copying.
std::vector<std::pair<std::string, std::string>> wgsl_overrides_of(std::string_view file);

}  // namespace kelv_tune::tune
