// The renderer's construction, pipeline sets, device limits and sample counts.

#include <gtest/gtest.h>

#include <set>

#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/shaders.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

// Checks what the constructor makes at once against what stays empty until first use. The
// emptiness checks depend on order: they describe a Gpu on which no lazy initialiser, such as the
// init_glow() and init_dissolve() called further down, has run yet.
TEST(RenderGpu, ConstructionBuildsTheClassicLookOnly) {
  Gpu& g = gpu();
  EXPECT_TRUE(render_test::env().errors.empty());
  EXPECT_EQ(g.sample_counts, (std::vector<uint32_t>{1, 4}));  // llvmpipe reports no more
  EXPECT_EQ(g.globals.size(), 7744u);
  // One entry per possible car, so this follows MAX_CARS when it changes, unlike the literal sizes
  // around it.
  EXPECT_EQ(g.car_globals.size(), MAX_CARS);
  EXPECT_EQ(g.prop_lights.size(), 1179648u);
  EXPECT_EQ(g.prop_of.size(), 4194304u);
  EXPECT_EQ(g.ui_globals.size(), 32u);
  EXPECT_EQ(g.rev_look.size(), 256u);
  EXPECT_EQ(g.anisotropic.size(), ANISOTROPY_LEVELS.size());
  EXPECT_EQ(g.probe_pass.textures.faces.size(), 6u);
  EXPECT_EQ(g.probe_pass.textures.texture.depth_or_array_layers(), 6u);
  EXPECT_EQ(g.probe_pass.textures.texture.width(), PROBE_SIZE);
  // Nothing of the remaster look, the glow or the dissolve is made yet.
  for (auto& by_format : g.remaster_sets)
    for (auto& cell : by_format) EXPECT_FALSE(cell.filled());
  EXPECT_FALSE(g.studio_set.filled());
  EXPECT_FALSE(g.ui_pass.sharp.filled());
  EXPECT_FALSE(g.ui_pass.dissolve.filled());
  EXPECT_FALSE(g.globals_groups.has_value());
}

TEST(RenderGpu, ClassicSetHasItsTwentyTwoPipelines) {
  const PipelineSet& set = gpu().classic;
  ASSERT_EQ(set.pipelines.size(), 22u);
  // A multiset keeps duplicates, so a label used twice counts as 2 where a plain set would hide
  // it.
  std::multiset<std::string> labels;
  for (const auto& p : set.pipelines) {
    labels.insert(p.label);
    EXPECT_TRUE(bool(p.pipeline)) << p.label;
  }
  EXPECT_EQ(labels.count("water"), 0u);
  EXPECT_EQ(labels.count("grass"), 0u);
  EXPECT_EQ(labels.count("far silhouettes"), 2u);
  // These 20 labels, once each, plus the two "far silhouettes" make up the full 22. A new pipeline
  // therefore needs both the total and this list changed, and a renamed one fails here by name.
  for (const char* l : {"tris",
                        "tris mirrored",
                        "lines",
                        "sky",
                        "hell sky",
                        "sky cube",
                        "shadows",
                        "skid marks flat",
                        "halos",
                        "smoke",
                        "sparks",
                        "debug x-ray lines",
                        "debug x-ray solids",
                        "wire edges",
                        "wire fill",
                        "wire x-ray edges",
                        "hologram edges",
                        "hologram shell",
                        "ghost car",
                        "motion blur"})
    EXPECT_EQ(labels.count(l), 1u) << l;
  // The two share one label, so a lookup by name can't separate them; this makes sure they are
  // different pipelines and not one returned twice.
  auto far = set.far_silhouettes();
  EXPECT_FALSE(far[0] == far[1]);
}

// Only the front face tells "tris mirrored" from "tris"; the classic world
// pipelines take the depth fog through D3D_WORLD, the others take nothing.
TEST(RenderGpu, ClassicPipelineDescriptors) {
  const PipelineSet& set = gpu().classic;
  // Plain auto copies the descriptors, so the edits to the mirrored one below leave the shared set
  // untouched. The result of find() is dereferenced directly, so the labels used in this test must
  // exist in the set.
  auto tris = set.find("tris")->desc;
  auto mirrored = set.find("tris mirrored")->desc;
  EXPECT_EQ(tris.primitive.front_face, gpu::FrontFace::Ccw);
  EXPECT_EQ(mirrored.primitive.front_face, gpu::FrontFace::Cw);
  mirrored.primitive.front_face = gpu::FrontFace::Ccw;
  mirrored.label = tris.label;
  EXPECT_EQ(mirrored.vertex.entry_point, tris.vertex.entry_point);
  EXPECT_EQ(mirrored.fragment->entry_point, tris.fragment->entry_point);
  EXPECT_EQ(mirrored.primitive.cull_mode, tris.primitive.cull_mode);
  EXPECT_EQ(mirrored.depth_stencil->depth_compare, tris.depth_stencil->depth_compare);

  struct Case {
    const char* label;
    const char* vs;
    const char* fs;
    bool d3d_world;
    bool depth_write;
  };
  // The entry point alone doesn't decide the depth fog: "tris" and "lines" both run vs_main, yet
  // only "tris" expects a vertex constant.
  const Case cases[] = {
      {"tris", "vs_main", "fs_main", true, true},
      {"lines", "vs_main", "fs_main", false, true},
      {"sky", "vs_sky", "fs_sky", false, false},
      {"halos", "vs_main", "fs_halo", false, false},
      {"skid marks flat", "vs_skid", "fs_skid_flat", false, false},
      {"ghost car", "vs_ghost", "fs_ghost", false, false},
      {"wire fill", "vs_flat", "fs_flat", false, true},
  };
  for (const Case& c : cases) {
    const auto& d = set.find(c.label)->desc;
    EXPECT_EQ(d.vertex.entry_point, c.vs) << c.label;
    EXPECT_EQ(d.fragment->entry_point, c.fs) << c.label;
    EXPECT_EQ(!d.vertex.constants.empty(), c.d3d_world) << c.label;
    EXPECT_TRUE(d.fragment->constants.empty()) << c.label;
    EXPECT_EQ(d.depth_stencil->depth_write_enabled, c.depth_write) << c.label;
  }
  // With no vertex buffers, vs_sky has no vertex attributes to read.
  EXPECT_TRUE(set.find("sky")->desc.vertex.buffers.empty());
  // The biases have opposite signs: a positive one raises the depth value of what is drawn, a
  // negative one lowers it.
  EXPECT_EQ(set.find("wire fill")->desc.depth_stencil->depth_bias, 2);
  EXPECT_EQ(set.find("shadows")->desc.depth_stencil->depth_bias, -8);
}

// Remaster sets: alpha to coverage on "tris" and "grass" from 2 samples, never
// in the studio set, whose additive pipelines keep the target's alpha.
TEST(RenderGpu, RemasterAndStudioRules) {
  const Layouts& L = gpu().layouts;
  gpu::ShaderModule grass = L.shader;  // stands in for the grass module
  // Only fills in a descriptor and creates no pipeline, so the table can ask for 2 samples
  // although the device under test lists just 1 and 4.
  auto desc = [&](uint32_t samples, bool studio, Pass kind) {
    SetOptions o{
        .format = HDR, .samples = samples, .remaster = true, .grass = grass, .studio = studio};
    return pass_descriptor(L, o, gpu::PrimitiveTopology::TriangleList, "x", kind, false);
  };
  using gpu::ColorWrite;
  const ColorWrite rgb = ColorWrite::Red | ColorWrite::Green | ColorWrite::Blue;
  struct Case {
    uint32_t samples;
    bool studio;
    Pass kind;
    bool a2c;
  };
  // The rows vary one condition at a time. Mesh at 1, 2 and 4 samples finds the threshold, the
  // studio row turns coverage off at 4 samples, and Opaque and Far stay off even with enough
  // samples.
  const Case cases[] = {{4, false, Pass::Mesh, true},  {4, false, Pass::Grass, true},
                        {1, false, Pass::Mesh, false}, {2, false, Pass::Mesh, true},
                        {4, true, Pass::Mesh, false},  {4, false, Pass::Opaque, false},
                        {4, false, Pass::Far, false}};
  for (const Case& c : cases) {
    auto d = desc(c.samples, c.studio, c.kind);
    EXPECT_EQ(d.multisample.alpha_to_coverage_enabled, c.a2c) << int(c.kind) << " " << c.samples;
    // Write mask and shader constant must move together with alpha to coverage. Mesh at 2 samples
    // gives coverage on, RGB writes and 1.0; the same pass in the studio at 4 samples gives
    // coverage off, all channels and 0.0.
    EXPECT_EQ(d.fragment->targets[0].write_mask, c.a2c ? rgb : ColorWrite::All);
    // Stops the test here if the count is wrong, since the next check indexes the first constant.
    ASSERT_EQ(d.fragment->constants.size(), 1u);
    EXPECT_EQ(d.fragment->constants[0].value, c.a2c ? 1.0 : 0.0);
    EXPECT_TRUE(d.vertex.constants.empty());
    EXPECT_EQ(d.vertex.entry_point, c.kind == Pass::Grass ? "vs_grass" : "vs_remaster");
  }
  EXPECT_TRUE(desc(4, false, Pass::Halo).fragment->constants.empty());
  EXPECT_EQ(desc(4, false, Pass::Halo).fragment->entry_point, "fs_halo_remaster");
  for (Pass k : {Pass::Halo, Pass::Spark, Pass::LightWall, Pass::HoloEdges, Pass::HoloShell}) {
    auto studio = desc(4, true, k).fragment->targets[0].blend;
    ASSERT_TRUE(studio.has_value());
    // Source factor zero and destination factor one drop the pass's own alpha and keep the
    // target's. Outside the studio the destination is scaled by one minus source alpha instead, so
    // a source alpha of 0.25 leaves 0.75 of it.
    EXPECT_EQ(studio->alpha.src_factor, gpu::BlendFactor::Zero);
    EXPECT_EQ(studio->alpha.dst_factor, gpu::BlendFactor::One);
    auto plain = desc(4, false, k).fragment->targets[0].blend;
    EXPECT_EQ(plain->alpha.dst_factor, gpu::BlendFactor::OneMinusSrcAlpha);
  }
}

TEST(RenderGpu, SampleCountsFollowTheFormatFeatures) {
  using gpu::FormatFeature;
  using gpu::TextureFormat;
  const FormatFeature all8 = FormatFeature::MultisampleX2 | FormatFeature::MultisampleX8;
  // The colour format offers 8 samples but the depth format stops at 2. The expected {1, 2, 4}
  // shows that a count must be supported by both.
  auto no_depth8 = [&](TextureFormat f) {
    return f == TextureFormat::Depth32Float ? FormatFeature::MultisampleX2 : all8;
  };
  auto everything = [&](TextureFormat) { return all8 | FormatFeature::MultisampleX16; };
  struct Case {
    FormatQuery query;
    bool feature;
    std::vector<uint32_t> want;
  };
  // 1 and 4 are listed whatever the query answers, even None. The other counts need both the
  // feature flag and the format's support, so the first row stays at {1, 4} although its query
  // offers 2, 8 and 16.
  const Case cases[] = {
      {everything, false, {1, 4}},
      {everything, true, {1, 2, 4, 8, 16}},
      {no_depth8, true, {1, 2, 4}},
      {[](TextureFormat) { return FormatFeature::None; }, true, {1, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(supported_sample_counts(c.query, TextureFormat::Bgra8Unorm, c.feature), c.want);
  EXPECT_FALSE(sample_count_ok(everything, TextureFormat::Rgba8Unorm, true, 3));
  EXPECT_FALSE(sample_count_ok(everything, TextureFormat::Rgba8Unorm, true, 32));
}

TEST(RenderGpu, RequestedLimitsClampArrayLayers) {
  struct Case {
    uint32_t adapter_layers, want;
  };
  // The layer count is held between 256 and 512: 2048 comes down to 512, 100 goes up to 256, and
  // 300 passes unchanged. The 2D size is taken from the adapter as it is.
  for (Case c : {Case{2048, 512}, Case{256, 256}, Case{100, 256}, Case{300, 300}}) {
    gpu::Limits a;
    a.max_texture_array_layers = c.adapter_layers;
    a.max_texture_dimension_2d = 16384;
    auto l = requested_limits(a);
    EXPECT_EQ(l.max_texture_array_layers, c.want);
    EXPECT_EQ(l.max_texture_dimension_2d, 16384u);
    EXPECT_EQ(l.max_bind_groups, gpu::Limits{}.max_bind_groups);
  }
}

TEST(RenderGpu, GrassShellCount) {
  // Lays out five rows per entry, with the shell count in the fourth component of the first row
  // and the other four rows zero.
  auto rows = [](std::vector<float> shells) {
    std::vector<std::array<float, 4>> r;
    for (float s : shells) {
      r.push_back({0, 0, 0, s});
      for (int i = 0; i < 4; ++i) r.push_back({});
    }
    return r;
  };
  RemasterView remaster{.graphics_mode = GraphicsMode::Remaster};
  auto with = [&](GrassLevel l) {
    RemasterView v = remaster;
    v.grass = l;
    return v;
  };
  struct Case {
    std::vector<float> shells;
    RemasterView view;
    std::optional<uint32_t> want;
  };
  // No rows gives nullopt, which is distinct from the 0 for grass switched off. Short halves the
  // count, so 5 becomes 2.5 and then 3, and 1 becomes 0.5 and then 1. Two entries of 5 and 8 give
  // 8, and a fraction such as 0.2 still yields one shell.
  const Case cases[] = {
      {{}, remaster, std::nullopt},
      {{5}, RemasterView{}, 0u},  // classic look
      {{5}, with(GrassLevel::Off), 0u},
      {{5}, with(GrassLevel::Short), 3u},  // 2.5 rounds away from zero
      {{1}, with(GrassLevel::Short), 1u},
      {{5, 8}, with(GrassLevel::Full), 8u},
      {{0.2f}, with(GrassLevel::Ultra), 1u},
  };
  for (const Case& c : cases) {
    auto r = rows(c.shells);
    EXPECT_EQ(grass_shell_count(r, c.view), c.want) << c.shells.size();
  }
}

// Every pipeline built here exists without a device error: the UI pipelines
// of both looks, the glow, the dissolve and the shadow caster of vs_shadow.
TEST(RenderGpu, EveryPipelineOfTheseEntryPointsLinks) {
  Gpu& g = gpu();
  auto remaster = ui_pipelines(g.device, gpu::TextureFormat::Rgba8Unorm, true);
  EXPECT_TRUE(bool(remaster.first));
  // Reuses the second result of the first call, so that call has to come first.
  EXPECT_TRUE(bool(ui_pipelines(g.device, HDR, true, remaster.second).first));
  EXPECT_TRUE(bool(g.init_glow().unguarded().blur));
  EXPECT_TRUE(bool(g.init_glow().unguarded().composite));
  EXPECT_TRUE(bool(g.init_dissolve()));
  // There is no fragment stage: this pipeline writes depth only.
  auto shadow = g.device.create_render_pipeline(
      {.label = "shadow caster",
       .layout = g.layouts.shadow_caster,
       .vertex = {.module = g.layouts.shader,
                  .entry_point = "vs_shadow",
                  .buffers = {scene_vertex_layout()}},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = true,
                                               .depth_compare = gpu::CompareFunction::Less}});
  EXPECT_TRUE(bool(shadow));
  auto full =
      fullscreen_pipeline(g.device, "test fullscreen", g.layouts.blur_shader, g.motion_blur_layout,
                          "vs_blur", "fs_blur", gpu::TextureFormat::Rgba8Unorm, std::nullopt);
  EXPECT_TRUE(bool(full));
  // Comes last so that it also covers errors reported during the creations above, which the handle
  // checks don't look at.
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The inner get() asks for the same cell while its initialiser is still running, so there is no
// value to return yet. EXPECT_DEATH runs the block in a child process and needs it to die with
// this message; returning normally would fail the test.
TEST(RenderGpuDeath, ReentrantInitStops) {
  EXPECT_DEATH(
      {
        Cell<int> c;
        c.get([&] { return c.get([] { return 1; }); });
      },
      "reentrant init");
}

}  // namespace
}  // namespace kelvview::render
