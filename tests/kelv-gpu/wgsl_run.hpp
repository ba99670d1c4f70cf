#pragma once
// Runs a WGSL compute shader on the headless GL driver and reads its output
// buffer back, for suites that check what emitted GLSL computes. Inputs come
// from a buffer so that the driver, not the compiler's constant folding,
// computes the results.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"

namespace kelv_test::wgsl_run {

inline kelv_test::GlHeadless* gl() {
  return kelv_test::GlHeadless::shared();
}

#define REQUIRE_GL() \
  if (!gl()) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error()

// A buffer object of 32-bit words bound to a shader storage binding.
struct Buffer {
  GLuint id = 0;
  explicit Buffer(const std::vector<uint32_t>& words) {
    glCreateBuffers(1, &id);
    glNamedBufferData(id, words.size() * 4, words.data(), GL_DYNAMIC_COPY);
  }
  ~Buffer() { glDeleteBuffers(1, &id); }
  std::vector<uint32_t> read(size_t n) const {
    std::vector<uint32_t> out(n);
    glGetNamedBufferSubData(id, 0, n * 4, out.data());
    return out;
  }
};

inline uint32_t unit_of(const gpu::wgsl::Program& p, uint32_t group, uint32_t binding) {
  for (auto& b : p.bindings)
    if (b.group == group && b.binding == binding) return b.units.at(0);
  ADD_FAILURE() << "no binding " << group << "," << binding;
  return 0;
}

// Compiles `src`, runs its compute entry point `main` over `groups`
// workgroups with @group(0) @binding(0) = input words and @binding(1) =
// output words, and returns the first `n` output words.
inline std::vector<uint32_t> run(const std::string& src, const std::vector<uint32_t>& input,
                                 size_t n, const gpu::wgsl::OverrideValues& ov = {},
                                 uint32_t groups = 1,
                                 const std::function<void(const gpu::wgsl::Program&)>& bind = {}) {
  auto m = gpu::wgsl::Module::compile(src, "sem.wgsl");
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error());
  if (!m) return {};
  auto p = gpu::wgsl::emit_program(*m, {"main"}, ov);
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error());
  if (!p) return {};
  auto prog = gl()->link({{GL_COMPUTE_SHADER, p->stages[0].glsl}});
  EXPECT_TRUE(prog.has_value()) << (prog ? "" : prog.error()) << "\n" << p->stages[0].glsl;
  if (!prog) return {};
  Buffer in(input.empty() ? std::vector<uint32_t>{0} : input);
  Buffer out(std::vector<uint32_t>(n, 0xdeadbeefu));
  for (auto& b : p->bindings) {
    if (b.group == 0 && b.binding == 0)
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.units[0], in.id);
    if (b.group == 0 && b.binding == 1)
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.units[0], out.id);
  }
  if (bind) bind(*p);
  glUseProgram(*prog);
  glDispatchCompute(groups, 1, 1);
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  auto r = out.read(n);
  glUseProgram(0);
  glDeleteProgram(*prog);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return r;
}

inline uint32_t fbits(float f) {
  return std::bit_cast<uint32_t>(f);
}
inline float bitsf(uint32_t u) {
  return std::bit_cast<float>(u);
}

inline const char* const IO_DECLS = R"(
@group(0) @binding(0) var<storage, read> inp: array<u32>;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
fn fin(i: u32) -> f32 { return bitcast<f32>(inp[i]); }
fn iin(i: u32) -> i32 { return bitcast<i32>(inp[i]); }
)";

}  // namespace kelv_test::wgsl_run
