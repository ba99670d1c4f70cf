// Compile time of a 2,000-line WGSL module (also written with inferred
// constructor types): parsing and checking, GLSL emission of its fragment
// entry point, and (separately) the time the GL driver takes to compile and
// link that GLSL.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"

namespace {

// A module in the style of the scene shaders: a uniform record, textures,
// and many small shading functions that one entry point calls in turn.
std::string big_module(int functions) {
  std::string s = R"(
struct Globals { view_proj: mat4x4<f32>, cam_pos: vec4<f32>, sun: vec4<f32>, lights: array<vec4<f32>, 64>, }
@group(0) @binding(0) var<uniform> globals: Globals;
@group(0) @binding(1) var scene_tex: texture_2d_array<f32>;
@group(0) @binding(2) var scene_samp: sampler;
const TAPS = array<vec2<f32>, 4>(vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
)";
  for (int i = 0; i < functions; ++i) {
    s += fmt::format(R"(
// shading term {0}
fn term_{0}(p: vec3<f32>, n: vec3<f32>, uv: vec2<f32>) -> vec4<f32> {{
  var acc = vec4<f32>(0.0);
  let l = normalize(globals.lights[{1}u].xyz - p);
  let ndl = max(dot(n, l), 0.0);
  for (var k = 0u; k < 4u; k++) {{
    let o = TAPS[k] * {2}.0 / 1024.0;
    acc += textureSampleLevel(scene_tex, scene_samp, uv + o, {3}, 0.0) * 0.25;
  }}
  let h = normalize(l + normalize(globals.cam_pos.xyz - p));
  let spec = pow(max(dot(n, h), 0.0), 16.0 + f32({0}));
  if ndl <= 0.0 {{
    return acc * 0.1;
  }}
  let bits = (u32({0}) * 2654435761u) >> 3u;
  let tint = vec3<f32>(f32(bits & 255u), f32((bits >> 8u) & 255u), f32((bits >> 16u) & 255u)) / 255.0;
  return vec4<f32>(acc.rgb * tint * ndl + vec3<f32>(spec) * globals.sun.rgb, acc.a);
}}
)",
                     i, i % 64, i % 7 + 1, i % 16);
  }
  s += "@fragment fn fs_main(@location(0) p: vec3<f32>, @location(1) n: vec3<f32>, @location(2) "
       "uv: vec2<f32>) -> @location(0) vec4<f32> {\n";
  s += "  var c = vec4<f32>(0.0);\n";
  for (int i = 0; i < functions; ++i) s += fmt::format("  c += term_{}(p, n, uv);\n", i);
  s += "  return c;\n}\n";
  return s;
}

// The same module with the element types left for the compiler to infer:
// vec4(0.0), vec3(...), as most shaders are written.
std::string short_forms(std::string s) {
  for (size_t at = s.find("<f32>("); at != std::string::npos; at = s.find("<f32>(", at))
    s.erase(at, 5);
  return s;
}

size_t count_lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

void BM_WgslCompile2000Lines(benchmark::State& state) {
  std::string src = big_module(100);
  for (auto _ : state) {
    auto m = gpu::wgsl::Module::compile(src, "big.wgsl");
    if (!m) state.SkipWithError(m.error().c_str());
    benchmark::DoNotOptimize(m);
  }
  state.counters["lines"] = static_cast<double>(count_lines(src));
}
BENCHMARK(BM_WgslCompile2000Lines)->Unit(benchmark::kMillisecond);

void BM_WgslCompile2000LinesShortForms(benchmark::State& state) {
  std::string src = short_forms(big_module(100));
  for (auto _ : state) {
    auto m = gpu::wgsl::Module::compile(src, "big.wgsl");
    if (!m) state.SkipWithError(m.error().c_str());
    benchmark::DoNotOptimize(m);
  }
  state.counters["lines"] = static_cast<double>(count_lines(src));
}
BENCHMARK(BM_WgslCompile2000LinesShortForms)->Unit(benchmark::kMillisecond);

void BM_WgslCompileAndEmit2000Lines(benchmark::State& state) {
  std::string src = big_module(100);
  for (auto _ : state) {
    auto m = gpu::wgsl::Module::compile(src, "big.wgsl");
    if (!m) state.SkipWithError(m.error().c_str());
    auto p = gpu::wgsl::emit_program(*m, {"fs_main"});
    if (!p) state.SkipWithError(p.error().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.counters["lines"] = static_cast<double>(count_lines(src));
}
BENCHMARK(BM_WgslCompileAndEmit2000Lines)->Unit(benchmark::kMillisecond);

void BM_DriverGlslCompile2000Lines(benchmark::State& state) {
  // Mesa's on-disk shader cache would turn every compile after the first
  // into a lookup.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  auto gl = kelv_test::GlHeadless::create();
  if (!gl) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  auto m = gpu::wgsl::Module::compile(big_module(100), "big.wgsl");
  auto p = gpu::wgsl::emit_program(*m, {"fs_main"});
  for (auto _ : state) {
    auto prog = (*gl)->link({{GL_FRAGMENT_SHADER, p->stages[0].glsl}});
    if (!prog)
      state.SkipWithError(prog.error().c_str());
    else
      glDeleteProgram(*prog);
  }
  state.counters["glsl_lines"] = static_cast<double>(count_lines(p->stages[0].glsl));
}
BENCHMARK(BM_DriverGlslCompile2000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
