#pragma once
// Compiles every entry point of a WGSL module through the WGSL compiler and
// then through the local GL driver (headless EGL context). Header-only so
// that only suites that include it need kelv_gpu. Use it for every module
// the program builds: a shader that stops compiling fails CI.

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"

namespace kelv_test {

// One message per failure ("label: entry: driver log"); empty when every
// entry point compiled and linked. `label` names the module in messages.
inline std::vector<std::string> check_wgsl_on_gl(GlHeadless& gl, const std::string& text,
                                                 const std::string& label,
                                                 const gpu::wgsl::OverrideValues& overrides = {}) {
  std::vector<std::string> errors;
  auto mod = gpu::wgsl::Module::compile(text, label);
  if (!mod) return {mod.error()};
  for (auto& ep : mod->entry_points()) {
    auto prog = gpu::wgsl::emit_program(*mod, {ep.name}, overrides);
    if (!prog) {
      errors.push_back(prog.error());
      continue;
    }
    auto& st = prog->stages[0];
    GLenum type = st.stage == gpu::wgsl::Stage::Vertex     ? GL_VERTEX_SHADER
                  : st.stage == gpu::wgsl::Stage::Fragment ? GL_FRAGMENT_SHADER
                                                           : GL_COMPUTE_SHADER;
    auto linked = gl.link({{type, st.glsl}});
    if (linked)
      glDeleteProgram(*linked);
    else
      errors.push_back(fmt::format("{}: {}: {}", label, ep.name, linked.error()));
  }
  return errors;
}

}  // namespace kelv_test
