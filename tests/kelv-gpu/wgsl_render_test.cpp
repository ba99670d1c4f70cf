// Vertex and fragment entry points linked into one GL program and drawn
// into a small framebuffer with WebGPU's conventions
// (glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE)): clip-space +y lands in
// row 0, the first row in memory, as it does in WebGPU.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"

namespace {

using gpu::wgsl::Module;

kelv_test::GlHeadless* gl() {
  return kelv_test::GlHeadless::shared();
}

// Draws `count` vertices (instances from `base_instance`) with the program
// of `vs` and `fs` into a 4x4 RGBA8 target cleared to zero; returns the
// pixels, row 0 first.
std::vector<uint8_t> draw(const std::string& src, GLsizei count, GLuint base_instance,
                          const std::function<void(const gpu::wgsl::Program&)>& bind = {}) {
  auto m = Module::compile(src, "draw.wgsl");
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error());
  if (!m) return {};
  auto p = gpu::wgsl::emit_program(*m, {"vs", "fs"});
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error());
  if (!p) return {};
  auto prog =
      gl()->link({{GL_VERTEX_SHADER, p->stages[0].glsl}, {GL_FRAGMENT_SHADER, p->stages[1].glsl}});
  EXPECT_TRUE(prog.has_value()) << (prog ? "" : prog.error()) << p->stages[0].glsl
                                << p->stages[1].glsl;
  if (!prog) return {};
  GLuint tex, fbo, vao;
  glCreateTextures(GL_TEXTURE_2D, 1, &tex);
  glTextureStorage2D(tex, 1, GL_RGBA8, 4, 4);
  glCreateFramebuffers(1, &fbo);
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, tex, 0);
  glCreateVertexArrays(1, &vao);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glViewport(0, 0, 4, 4);
  const float clear[4] = {0, 0, 0, 0};
  glClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
  glUseProgram(*prog);
  glBindVertexArray(vao);
  if (bind) bind(*p);
  glDrawArraysInstancedBaseInstance(GL_TRIANGLES, 0, count, 1, base_instance);
  std::vector<uint8_t> px(4 * 4 * 4);
  glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteVertexArrays(1, &vao);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glDeleteProgram(*prog);
  return px;
}

TEST(WgslRender, TopHalfLandsInFirstRowsWithoutFlip) {
  if (!gl()) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  const char* src = R"(
struct V {
  @builtin(position) pos: vec4<f32>,
  @location(0) @interpolate(flat) inst: u32,
  @location(1) shade: f32,
}
const XS = array<f32, 6>(-1.0, 1.0, -1.0, -1.0, 1.0, 1.0);
const YS = array<f32, 6>(0.0, 0.0, 1.0, 1.0, 0.0, 1.0);
@vertex fn vs(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32) -> V {
  var o: V;
  o.pos = vec4<f32>(XS[vi], YS[vi], 0.5, 1.0);
  o.inst = ii;
  o.shade = 1.0;
  return o;
}
@fragment fn fs(v: V) -> @location(0) vec4<f32> {
  return vec4<f32>(v.pos.y / 4.0, f32(v.inst) / 255.0, v.shade, v.pos.z);
}
)";
  auto px = draw(src, 6, 7);
  ASSERT_EQ(px.size(), 64u);
  auto at = [&](int x, int y, int c) { return px[(y * 4 + x) * 4 + c]; };
  // Row 0 (top): pixel centre y = 0.5, instance 7, depth 0.5.
  EXPECT_EQ(at(0, 0, 0), 32);
  EXPECT_EQ(at(3, 1, 0), 96);
  EXPECT_EQ(at(0, 0, 1), 7);
  EXPECT_EQ(at(2, 0, 2), 255);
  EXPECT_EQ(at(2, 0, 3), 128);
  // The lower half stays clear.
  EXPECT_EQ(at(0, 2, 2), 0);
  EXPECT_EQ(at(3, 3, 2), 0);
}

TEST(WgslRender, CombinedSamplersFollowTheBindingMap) {
  if (!gl()) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  const char* src = R"(
@group(0) @binding(0) var colors: texture_2d<f32>;
@group(0) @binding(1) var nearest: sampler;
@group(0) @binding(2) var shadow: texture_depth_2d;
@group(0) @binding(3) var shadow_layers: texture_depth_2d_array;
@group(0) @binding(4) var less: sampler_comparison;
@vertex fn vs(@builtin(vertex_index) vi: u32) -> @builtin(position) vec4<f32> {
  let p = array<vec2<f32>, 3>(vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  return vec4<f32>(p[vi], 0.0, 1.0);
}
@fragment fn fs(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  let uv = pos.xy / 4.0;
  let c = textureSample(colors, nearest, uv);
  let s = textureSampleCompare(shadow, less, uv, 0.5);
  let l = textureSampleCompareLevel(shadow_layers, less, uv, 1, 0.5);
  let raw = textureLoad(shadow, vec2<i32>(pos.xy / 2.0), 0);
  return vec4<f32>(c.r, s, l, raw);
}
)";
  // colors: 2x2, red = 50 top-left, 200 elsewhere. shadow: depth 0.2 on the
  // left column, 0.8 on the right. layers: layer 1 holds 0.9 everywhere.
  GLuint tex[3], samplers[2];
  glCreateTextures(GL_TEXTURE_2D, 1, &tex[0]);
  glTextureStorage2D(tex[0], 1, GL_RGBA8, 2, 2);
  const uint8_t texels[16] = {50, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255};
  glTextureSubImage2D(tex[0], 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glCreateTextures(GL_TEXTURE_2D, 1, &tex[1]);
  glTextureStorage2D(tex[1], 1, GL_DEPTH_COMPONENT32F, 2, 2);
  const float depth[4] = {0.2f, 0.8f, 0.2f, 0.8f};
  glTextureSubImage2D(tex[1], 0, 0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &tex[2]);
  glTextureStorage3D(tex[2], 1, GL_DEPTH_COMPONENT32F, 2, 2, 2);
  const float layers[8] = {0.1f, 0.1f, 0.1f, 0.1f, 0.9f, 0.9f, 0.9f, 0.9f};
  glTextureSubImage3D(tex[2], 0, 0, 0, 0, 2, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, layers);
  glCreateSamplers(2, samplers);
  for (GLuint s : samplers) {
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glSamplerParameteri(samplers[1], GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glSamplerParameteri(samplers[1], GL_TEXTURE_COMPARE_FUNC, GL_LESS);
  auto px = draw(src, 3, 0, [&](const gpu::wgsl::Program& p) {
    // What the device layer does: each unit gets its texture and the
    // sampler object of its WGSL sampler (a plain nearest one otherwise).
    EXPECT_EQ(p.texture_units.size(), 4u);
    for (auto& u : p.texture_units) {
      GLuint t = u.texture_binding == 0 ? tex[0] : u.texture_binding == 2 ? tex[1] : tex[2];
      glBindTextureUnit(u.unit, t);
      glBindSampler(u.unit, u.has_sampler && u.sampler_binding == 4 ? samplers[1] : samplers[0]);
    }
  });
  glDeleteTextures(3, tex);
  glDeleteSamplers(2, samplers);
  ASSERT_EQ(px.size(), 64u);
  auto at = [&](int x, int y, int c) { return px[(y * 4 + x) * 4 + c]; };
  EXPECT_EQ(at(0, 0, 0), 50);
  EXPECT_EQ(at(3, 0, 0), 200);
  EXPECT_EQ(at(0, 3, 0), 200);
  EXPECT_EQ(at(0, 0, 1), 0);    // 0.5 < 0.2 fails
  EXPECT_EQ(at(3, 0, 1), 255);  // 0.5 < 0.8 passes
  EXPECT_EQ(at(1, 2, 2), 255);  // layer 1: 0.5 < 0.9
  EXPECT_EQ(at(0, 0, 3), 51);   // raw depth 0.2
  EXPECT_EQ(at(3, 3, 3), 204);  // raw depth 0.8
}

}  // namespace
