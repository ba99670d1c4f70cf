// The remaster look's resources: its pipeline sets, the shadow maps and the
// SSAO, bloom and post sets are created without device errors and hold the
// pipelines their users look for.

#include <gtest/gtest.h>

#include <set>

#include "kelvview/render/pipelines.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

// A multiset keeps repeated labels, so a count of 1 proves that a pipeline was built exactly once;
// a plain set would hide a duplicate.
std::multiset<std::string> labels_of(const PipelineSet& set) {
  std::multiset<std::string> out;
  for (const auto& p : set.pipelines) out.insert(p.label);
  return out;
}

// A render pipeline must match the format and sample count of the target it draws to, so each of
// the four combinations is requested and checked as a set of its own.
TEST(RenderRemaster, SetsOfBothTargetsAndSampleCountsBuild) {
  Gpu& g = gpu();
  for (gpu::TextureFormat f : {g.format, HDR}) {
    for (uint32_t samples : {1u, 4u}) {
      const PipelineSet& set = g.init_pipelines_for(f, samples);
      // 24 by kind and "motion blur".
      ASSERT_EQ(set.pipelines.size(), 25u);
      auto labels = labels_of(set);
      for (const char* l : {"sky dome", "sky cube dome", "skid marks", "light walls"})
        EXPECT_EQ(labels.count(l), 1u) << l;
      for (const char* l : {"ghost car", "far silhouettes"}) EXPECT_EQ(labels.count(l), 0u) << l;
      const auto& water = set.find("water")->desc;
      EXPECT_EQ(water.vertex.entry_point, "vs_water");
      // The water shader has two modules: index 0 for single-sampled targets and index 1 for
      // multisampled ones. Pairing them the wrong way round fails here.
      EXPECT_EQ(water.vertex.module, g.init_water().modules[samples > 1 ? 1 : 0]);
      EXPECT_FALSE(water.multisample.alpha_to_coverage_enabled);
      const auto& grass = set.find("grass")->desc;
      EXPECT_EQ(grass.vertex.entry_point, "vs_grass");
      EXPECT_EQ(grass.fragment->entry_point, "fs_grass");
      EXPECT_EQ(grass.vertex.module, g.grass_shader());
      EXPECT_TRUE(grass.depth_stencil->depth_write_enabled);
      // These three turn alpha into sample coverage when there are several samples. At 4 samples
      // the write mask is therefore red, green and blue, which leaves the target's alpha alone; at
      // 1 sample coverage is off and all channels are written.
      for (const char* l : {"tris", "tris mirrored", "grass"}) {
        const auto& d = set.find(l)->desc;
        bool a2c = samples >= 2;
        EXPECT_EQ(d.multisample.alpha_to_coverage_enabled, a2c) << l;
        EXPECT_EQ(d.fragment->targets[0].write_mask,
                  a2c ? gpu::ColorWrite::Red | gpu::ColorWrite::Green | gpu::ColorWrite::Blue
                      : gpu::ColorWrite::All)
            << l;
      }
      for (const char* l : {"tris", "tris mirrored"}) {
        EXPECT_EQ(set.find(l)->desc.vertex.entry_point, "vs_remaster");
        EXPECT_EQ(set.find(l)->desc.fragment->entry_point, "fs_remaster");
      }
      EXPECT_EQ(set.find("halos")->desc.fragment->entry_point, "fs_halo_remaster");
      // The same cell on the next request.
      EXPECT_EQ(&g.init_pipelines_for(f, samples), &set);
    }
  }
  // The second index follows the power of two of the sample count: 4 samples land in cell 2. Cell
  // 1 stays empty because the loops ask for 1 and 4 samples only.
  EXPECT_TRUE(g.remaster_sets[1][2].filled());
  EXPECT_FALSE(g.remaster_sets[1][1].filled());
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Unlike the remaster sets, this one keeps alpha to coverage off in every pipeline although it has
// 4 samples.
TEST(RenderRemaster, StudioSetNeverCoversAlphaAndKeepsTheTargetsAlpha) {
  const PipelineSet& set = gpu().init_pipelines();
  for (const auto& p : set.pipelines) {
    EXPECT_FALSE(p.desc.multisample.alpha_to_coverage_enabled) << p.label;
    EXPECT_EQ(p.desc.multisample.count, 4u) << p.label;
  }
  for (const char* l : {"halos", "sparks", "light walls", "hologram edges", "hologram shell"}) {
    const auto& blend = *set.find(l)->desc.fragment->targets[0].blend;
    // With factors Zero and One an additive blend keeps the target's alpha: source 0.9 over target
    // 0.3 gives 0.9 * 0 + 0.3 * 1 = 0.3.
    EXPECT_EQ(blend.alpha.src_factor, gpu::BlendFactor::Zero) << l;
    EXPECT_EQ(blend.alpha.dst_factor, gpu::BlendFactor::One) << l;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderRemaster, ShadowMapsHaveTheirSizes) {
  Gpu& g = gpu();
  struct Case {
    ShadowQuality quality;
    uint32_t edge;
  };
  for (Case c : {Case{ShadowQuality::Low, 512}, Case{ShadowQuality::Medium, 1024},
                 Case{ShadowQuality::High, 2048}, Case{ShadowQuality::Ultra, 2048}}) {
    const LampShadowAtlas& a = g.init_lamp_shadows(atlas(c.quality));
    EXPECT_EQ(a.atlas.width(), c.edge);
    EXPECT_EQ(a.atlas.height(), c.edge);
    EXPECT_EQ(a.atlas.depth_or_array_layers(), SPOT_LAYERS);
    EXPECT_EQ(a.uniform.size(), sizeof(SpotU));
    // This check stops the test on a wrong count; with no layers the loop below would pass without
    // testing anything.
    ASSERT_EQ(a.layers.size(), SPOT_LAYERS);
    for (const auto& l : a.layers) EXPECT_EQ(l.uniform.size(), sizeof(ShadowU));
  }
  // High and Ultra share one atlas.
  EXPECT_EQ(&g.init_lamp_shadows(atlas(ShadowQuality::High)),
            &g.init_lamp_shadows(atlas(ShadowQuality::Ultra)));
  // The lamp atlas needs the car shadow map, which it made first.
  ASSERT_TRUE(g.shadow_pass.car.filled());
  // This call would make a missing map itself, so the check that the atlas already made it has to
  // come first.
  const ShadowMap& car = g.init_car_shadow();
  EXPECT_EQ(car.map.width(), SHADOW_SIZE);
  // The sizes are written as plain numbers, so a change to the uniform's layout shows up here.
  EXPECT_EQ(car.uniform.size(), 80u);
  EXPECT_EQ(car.dummy.texture.width(), 1u);
  EXPECT_EQ(car.dummy.uniform.size(), 672u);
  const FogShadowMap& fog = g.init_fog_shadow();
  EXPECT_EQ(fog.map.width(), SHAFT_SIZE);
  EXPECT_EQ(fog.uniform.size(), 80u);
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderRemasterDeath, AtlasBeyondTheThirdStops) {
  // Valid indices are 0 to 2, as High and Ultra share one. The call runs in a child process, which
  // must exit with status 101 and print the message to stderr; the test run itself goes on.
  EXPECT_EXIT(gpu().init_lamp_shadows(3), testing::ExitedWithCode(101), "lamp shadow atlas 3");
}

TEST(RenderRemaster, SsaoBloomAndPostSetsBuild) {
  Gpu& g = gpu();
  Ssao& s = g.init_ssao();
  EXPECT_EQ(s.uniform.size(), 64u);
  for (gpu::TextureFormat f : {g.format, HDR})
    for (uint32_t samples : {1u, 4u}) EXPECT_TRUE(bool(g.init_ssao_apply(samples, f)));
  // The cells are indexed as in the remaster pipeline sets, so 4 samples fill cell 2 and the
  // unrequested cell 1 stays empty.
  EXPECT_TRUE(g.effects_pass.ssao_apply[1][2].filled());
  EXPECT_FALSE(g.effects_pass.ssao_apply[0][1].filled());
  Bloom& b = g.init_bloom();
  EXPECT_EQ(b.uniform.size(), 16u);
  PostPipelines& p = g.init_post();
  EXPECT_EQ(p.uniform.size(), 32u);
  EXPECT_EQ(p.no_bloom.format(), HDR);
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
