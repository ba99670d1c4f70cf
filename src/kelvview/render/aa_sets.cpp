/*
 * Turns a strength stop into the numbers the anti-aliasing shaders read, and builds the pipelines
 * of the three sets. In each builder one shader module and one bind group layout serve all the
 * pipelines, so the passes of a set differ only in fragment entry point and output format. The
 * uniform buffers are created here but not filled. The init methods put the builders behind the
 * Gpu's cells, so a set that no frame asks for costs nothing.
 */
#include "kelvview/render/aa_sets.hpp"

#include <algorithm>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/set_parts.hpp"

namespace kelvview::render {

using gpu::TextureSampleType;
using namespace set_parts;

// The + 1 keeps the lowest stop above zero: stop 0 gives 0.25, stop 2 gives 3 x 0.25 = 0.75, and
// stop 3 or more gives 1.
float fxaa_quality(uint32_t stop) {
  return float(std::min(stop, 3u) + 1) * 0.25f;
}

SmaaU smaa_preset(uint32_t stop) {
  // One row per stop, in SmaaU's field order. Higher stops lower the threshold or lengthen the
  // search; corner rounding starts at stop 2.
  static constexpr std::array<SmaaU, 4> PRESETS = {
      {{0.15f, 8, 0, 0}, {0.1f, 16, 0, 0}, {0.1f, 32, 0, 0.75f}, {0.05f, 64, 0, 0.75f}}};
  // The clamp keeps the index inside the table: stop 7 reads the last row.
  return PRESETS[std::min(stop, 3u)];
}

float taa_history_weight(uint32_t stop) {
  // Linear from 0.85 at stop 0 to 0.95 at stop 3; stop 1 gives about 0.883.
  return 0.85f + float(std::min(stop, 3u)) * 0.1f / 3;
}

AaPipelines aa_pipelines(const gpu::Device& d, gpu::TextureFormat format) {
  AaPipelines a;
  a.module = module(d, "aa.wgsl", "aa shader");
  a.layout = d.create_bind_group_layout({.label = "aa",
                                         .entries = {texture_entry(0, TextureSampleType::Float),
                                                     sampler_entry(1), uniform_entry(2)}});
  a.sampler = clamped_linear(d, "aa");
  a.uniform = uniform_buffer(d, "aa globals", sizeof(AaU));
  std::array<gpu::TextureFormat, 2> formats = {format, HDR};
  // A render pipeline is tied to the format it draws into, so the downsample needs one for each
  // target it may meet.
  for (size_t i = 0; i < 2; ++i)
    a.down[i] = fullscreen_pipeline(d, "ssaa down", a.module, a.layout, "vs_aa", "fs_down",
                                    formats[i], std::nullopt);
  a.fxaa =
      fullscreen_pipeline(d, "fxaa", a.module, a.layout, "vs_aa", "fs_fxaa", format, std::nullopt);
  return a;
}

SmaaPipelines smaa_pipelines(const gpu::Device& d, gpu::TextureFormat format) {
  SmaaPipelines s;
  s.module = module(d, "smaa.wgsl", "smaa shader");
  s.layout = d.create_bind_group_layout(
      {.label = "smaa",
       .entries = {texture_entry(0, TextureSampleType::Float),
                   texture_entry(1, TextureSampleType::Float),
                   texture_entry(2, TextureSampleType::Float), uniform_entry(3)}});
  s.uniform = uniform_buffer(d, "smaa preset", sizeof(SmaaU));
  // The three passes share one layout, so each bind group must fill all three texture slots, even
  // for a pass that samples fewer.
  s.edges = fullscreen_pipeline(d, "smaa edges", s.module, s.layout, "vs_smaa", "fs_edges",
                                SMAA_EDGES, std::nullopt);
  s.weights = fullscreen_pipeline(d, "smaa weights", s.module, s.layout, "vs_smaa", "fs_weights",
                                  SMAA_WEIGHTS, std::nullopt);
  s.blend = fullscreen_pipeline(d, "smaa blend", s.module, s.layout, "vs_smaa", "fs_blend", format,
                                std::nullopt);
  return s;
}

TaaPipelines taa_pipelines(const gpu::Device& d, gpu::TextureFormat format) {
  TaaPipelines t;
  t.module = module(d, "taa.wgsl", "taa shader");
  t.layout = d.create_bind_group_layout({.label = "taa",
                                         .entries = {texture_entry(0, TextureSampleType::Float),
                                                     texture_entry(1, TextureSampleType::Float),
                                                     texture_entry(2, TextureSampleType::Float),
                                                     sampler_entry(3), uniform_entry(4)}});
  t.sampler = clamped_linear(d, "taa");
  t.uniform = uniform_buffer(d, "taa globals", sizeof(TaaU));
  std::array<gpu::TextureFormat, 2> formats = {format, HDR};
  for (size_t i = 0; i < 2; ++i) {
    t.resolve[i] = fullscreen_pipeline(d, "taa resolve", t.module, t.layout, "vs_taa", "fs_taa",
                                       formats[i], std::nullopt);
    t.sharpen[i] = fullscreen_pipeline(d, "taa sharpen", t.module, t.layout, "vs_taa", "fs_sharpen",
                                       formats[i], std::nullopt);
  }
  return t;
}

AaPipelines& Gpu::init_aa() {
  // The builder runs only while the cell is empty, so the set keeps the format of the first call.
  // It must not call init_aa itself, or the cell stops the program.
  return post_pass.aa.get([&] { return aa_pipelines(device, format); });
}

SmaaPipelines& Gpu::init_smaa() {
  return post_pass.smaa.get([&] { return smaa_pipelines(device, format); });
}

TaaPipelines& Gpu::init_taa() {
  return post_pass.taa.get([&] { return taa_pipelines(device, format); });
}

}  // namespace kelvview::render
