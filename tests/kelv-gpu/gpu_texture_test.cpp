// Textures: upload/download round trips per format and kind, views, samplers, copies.

#include <fmt/format.h>

#include <cmath>

#include "gpu_fixture.hpp"

namespace {

using namespace gpu_test;
using gpu::TextureFormat;
using gpu::TextureUsage;

// write_texture() needs CopyDst, and the copy inside read_texture() needs CopySrc.
constexpr TextureUsage COPY = TextureUsage::CopySrc | TextureUsage::CopyDst;

// Byte i is seed + 37i + i/8, modulo 256: seed 4 starts 4, 41, 78. The i/8 term keeps the data
// from repeating every 256 bytes, as byte i + 256 is 32 higher than byte i, so data shifted by one
// padded row does not match.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 37 + (i >> 3));
  return v;
}

// The 5x3 size gives rows that are not a multiple of the 256-byte copy alignment, and for R8 not
// even of 4, so row padding must be handled in both directions. Copies move raw bytes: sRGB
// formats are not converted and BGRA formats are not reordered, which is why the same data is
// expected back.
TEST(GpuTexture, WriteAndReadBackEveryFormat) {
  struct Case {
    TextureFormat format;
    uint32_t bytes;
  };
  const std::vector<Case> cases = {
      {TextureFormat::R8Unorm, 1},    {TextureFormat::Rg8Unorm, 2},
      {TextureFormat::Rgba8Unorm, 4}, {TextureFormat::Rgba8UnormSrgb, 4},
      {TextureFormat::Bgra8Unorm, 4}, {TextureFormat::Bgra8UnormSrgb, 4},
      {TextureFormat::R32Uint, 4},
  };
  auto& g = env();
  for (const auto& c : cases) {
    SCOPED_TRACE(gpu::format_name(c.format));
    auto tex = g.device.create_texture(
        {.label = "t", .size = {5, 3, 1}, .format = c.format, .usage = COPY});
    // The seed is the texel size, so formats of different size get different data.
    auto data = pattern(5 * 3 * c.bytes, uint8_t(c.bytes));
    g.queue.write_texture({.texture = tex}, data, {.bytes_per_row = 5 * c.bytes}, {5, 3, 1});
    EXPECT_EQ(read_texture(tex, c.bytes), data);
  }
}

TEST(GpuTexture, HalfFloatAndDepthRoundTrips) {
  auto& g = env();
  // 1.0, -2.0, 0.5, 65504 as IEEE half floats.
  std::vector<uint16_t> halves = {0x3c00, 0xc000, 0x3800, 0x7bff, 0, 0x3c00, 0x3c00, 0x8000};
  for (auto f : {TextureFormat::Rg16Float, TextureFormat::Rgba16Float}) {
    // The 16 bytes of `halves` fill one row in either format: 4 texels of 4 bytes or 2 texels of
    // 8.
    uint32_t bytes = f == TextureFormat::Rg16Float ? 4 : 8;
    auto tex = g.device.create_texture(
        {.label = "h", .size = {16 / bytes, 1, 1}, .format = f, .usage = COPY});
    // The layout can stay empty because a single row has no row stride to state.
    g.queue.write_texture({.texture = tex}, bytes_of(halves), {}, {16 / bytes, 1, 1});
    auto back = read_texture(tex, bytes);
    // Compared as bytes rather than floats, so the negative zero at the end (0x8000) must keep its
    // sign bit.
    EXPECT_EQ(back, std::vector<uint8_t>(bytes_of(halves).begin(), bytes_of(halves).end()));
  }
  auto depth =
      g.device.create_texture({.label = "d",
                               .size = {2, 2, 1},
                               .format = TextureFormat::Depth32Float,
                               .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  // render() always attaches a colour view, so a depth-only check needs a colour target of the
  // same size too.
  auto color = target(2, 2);
  // Nothing is drawn; the depth values come from the clear alone.
  render(
      color.create_view(), {}, [](auto&) {},
      gpu::RenderPassDepthStencilAttachment{.view = depth.create_view(),
                                            .depth_clear_value = 0.25f});
  auto raw = read_texture(depth, 4);
  float v[4];
  // Four texels of 4 bytes each make the 16 bytes copied.
  std::memcpy(v, raw.data(), 16);
  // Exact comparison works because 0.25 has an exact binary representation.
  for (float x : v) EXPECT_EQ(x, 0.25f);
}

TEST(GpuTexture, MipsLayersAnd3DRoundTrip) {
  auto& g = env();
  // `layer` and `layers` are used as the z origin and depth of the copy, so one pair of fields
  // serves both array layers and 3D slices.
  struct Case {
    const char* name;
    gpu::TextureDimension dim;
    gpu::Extent3D size;
    uint32_t mips;
    uint32_t mip;     // level written and read
    uint32_t layer;   // first layer / slice written
    uint32_t layers;  // layers / slices written
  };
  // The cases cover a lower mip level, a layer range that starts above 0, a mip level together
  // with several layers, and the slices of a 3D texture, the last at mip 0 so that its depth is
  // not reduced.
  const std::vector<Case> cases = {
      {"2d mip 1", gpu::TextureDimension::D2, {8, 4, 1}, 3, 1, 0, 1},
      {"2d mip 2", gpu::TextureDimension::D2, {8, 4, 1}, 3, 2, 0, 1},
      {"array layer 2", gpu::TextureDimension::D2, {4, 4, 3}, 1, 0, 2, 1},
      {"array layers 0-1 mip 1", gpu::TextureDimension::D2, {4, 4, 3}, 2, 1, 0, 2},
      {"3d slices", gpu::TextureDimension::D3, {4, 2, 3}, 1, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tex = g.device.create_texture({.label = c.name,
                                        .dimension = c.dim,
                                        .size = c.size,
                                        .format = TextureFormat::Rgba8Unorm,
                                        .mip_level_count = c.mips,
                                        .usage = COPY});
    // Must agree with the level size worked out in read_texture(), or the two byte counts differ.
    // For "array layers 0-1 mip 1" a 4x4 level 0 gives 2x2, so the data is 2 * 2 * 4 * 2 = 32
    // bytes.
    uint32_t w = std::max(1u, c.size.width >> c.mip), h = std::max(1u, c.size.height >> c.mip);
    auto data = pattern(size_t(w) * h * 4 * c.layers, 9);
    // rows_per_image tells the copy where the next layer starts in the data; here the layers
    // follow each other without a gap.
    g.queue.write_texture({.texture = tex, .mip_level = c.mip, .origin = {0, 0, c.layer}}, data,
                          {.bytes_per_row = w * 4, .rows_per_image = h}, {w, h, c.layers});
    EXPECT_EQ(read_texture(tex, 4, c.mip, c.layer, c.layers), data);
  }
}

TEST(GpuTexture, CopyTextureToTextureIncludingDepth) {
  auto& g = env();
  auto a = g.device.create_texture(
      {.label = "a", .size = {4, 4, 2}, .format = TextureFormat::Rgba8Unorm, .usage = COPY});
  auto b = g.device.create_texture(
      {.label = "b", .size = {4, 4, 1}, .format = TextureFormat::Rgba8Unorm, .usage = COPY});
  auto data = pattern(64, 3);
  // Only layer 1 of `a` is filled, so a copy that ignored the source origin would bring over layer
  // 0 and not match.
  g.queue.write_texture({.texture = a, .origin = {0, 0, 1}}, data, {.bytes_per_row = 16},
                        {4, 4, 1});
  auto depth =
      g.device.create_texture({.label = "depth",
                               .size = {2, 2, 1},
                               .format = TextureFormat::Depth32Float,
                               .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  auto depth_copy = g.device.create_texture({.label = "depth copy",
                                             .size = {2, 2, 1},
                                             .format = TextureFormat::Depth32Float,
                                             .usage = COPY | TextureUsage::TextureBinding});
  auto color = target(2, 2);
  // Submitted before the copy below, so the depth texture holds 0.75 by the time it is copied.
  render(
      color.create_view(), {}, [](auto&) {},
      gpu::RenderPassDepthStencilAttachment{.view = depth.create_view(),
                                            .depth_clear_value = 0.75f});
  auto enc = g.device.create_command_encoder();
  // Source and destination layers differ on purpose: layer 1 of `a` goes to layer 0 of `b`.
  enc.copy_texture_to_texture({.texture = a, .origin = {0, 0, 1}}, {.texture = b}, {4, 4, 1});
  enc.copy_texture_to_texture({.texture = depth}, {.texture = depth_copy}, {2, 2, 1});
  g.queue.submit(enc.finish());
  EXPECT_EQ(read_texture(b, 4), data);
  auto raw = read_texture(depth_copy, 4);
  float v;
  // Offset 12 is the last of the four texels, (1, 1), so the copy has to reach the far corner.
  std::memcpy(&v, raw.data() + 12, 4);
  EXPECT_EQ(v, 0.75f);
}

// ---- sampling through views and samplers -------------------------------------------------

const char* FULLSCREEN_VS = R"(
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  gl_Position = vec4(p * 2.0 - 1.0, 0.5, 1.0);
})";

// Draws one full-screen triangle into a 1x1 rgba8 target with the fragment
// shader `fs` and bind group 0, and answers the pixel.
std::array<uint8_t, 4> shade(const std::string& fs, const std::vector<gpu::GlslSlot>& slots,
                             const gpu::BindGroupLayout& bgl, const gpu::BindGroup& group) {
  // Module, layout and pipeline are built anew on each call, so callers can change the shader text
  // for each case. `slots` must describe the samplers that `fs` declares and `bgl` must be the
  // layout `group` was made with.
  auto& g = env();
  auto module = glsl(FULLSCREEN_VS, fs, {}, slots);
  auto layout = g.device.create_pipeline_layout({.label = "shade", .bind_group_layouts = {bgl}});
  auto pipe = g.device.create_render_pipeline(
      {.label = "shade",
       .layout = layout,
       .vertex = {.module = module, .entry_point = "vs"},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs",
                                      .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
  auto tex = target(1, 1);
  render(tex.create_view(), {}, [&](gpu::RenderPassEncoder& p) {
    p.set_pipeline(pipe);
    p.set_bind_group(0, group);
    // No vertex buffer is bound; the positions come from gl_VertexID. Ids 0, 1 and 2 give p =
    // (0,0), (2,0) and (0,2), so the corners are (-1,-1), (3,-1) and (-1,3), a triangle that
    // covers the whole viewport.
    p.draw(3);
  });
  return px(read_texture(tex, 4), 1, 0, 0);
}

// Bindings 3 and 7 must match TEX_SLOT and the bind groups made from this layout. The sample type,
// view dimension and sampler type have to suit the GLSL sampler: Float and Filtering for
// sampler2D, Depth and Comparison for sampler2DShadow.
gpu::BindGroupLayout texture_sampler_layout(gpu::TextureSampleType type,
                                            gpu::TextureViewDimension dim,
                                            gpu::SamplerBindingType sampler) {
  return env().device.create_bind_group_layout(
      {.label = "tex+sampler",
       .entries = {{.binding = 3,
                    .visibility = gpu::ShaderStage::Fragment,
                    .texture = {.sample_type = type, .view_dimension = dim}},
                   {.binding = 7,
                    .visibility = gpu::ShaderStage::Fragment,
                    .sampler = {.type = sampler}}}});
}

// Joins the one combined sampler at GLSL binding 0 to two separate resources of group 0, the
// texture at binding 3 and the sampler at binding 7. Neither number equals the GLSL slot, so the
// mapping has to be applied for a shader to find its texture.
const std::vector<gpu::GlslSlot> TEX_SLOT = {{.kind = gpu::SlotKind::Texture,
                                              .slot = 0,
                                              .resource = {0, 3},
                                              .sampler = gpu::BindingRef{0, 7}}};

TEST(GpuTexture, SamplerFiltersAndAddressModes) {
  auto& g = env();
  auto tex =
      g.device.create_texture({.label = "ramp",
                               .size = {2, 1, 1},
                               .format = TextureFormat::Rgba8Unorm,
                               .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  // Two texels, red 0 and red 200, with centres at u = 0.25 and u = 0.75.
  std::vector<uint8_t> texels = {0, 0, 0, 255, 200, 0, 0, 255};
  g.queue.write_texture({.texture = tex}, texels, {}, {2, 1, 1});
  struct Case {
    gpu::SamplerDescriptor sampler;
    float u;
    int want_red;
  };
  using gpu::AddressMode, gpu::FilterMode;
  // Linear at 0.5 is halfway between the centres, (0 + 200) / 2 = 100. Nearest at 0.7 falls in the
  // second texel, 200. For u = 1.25, Repeat wraps to 0.25 and reads 0, ClampToEdge stays at the
  // right edge and reads 200, and MirrorRepeat folds back to 0.75 and reads 200. Both 0.25 and
  // 0.75 are texel centres, so the address cases do not depend on the filter.
  const std::vector<Case> cases = {
      {{.mag_filter = FilterMode::Linear, .min_filter = FilterMode::Linear}, 0.5f, 100},
      {{.mag_filter = FilterMode::Nearest}, 0.7f, 200},
      {{.address_mode_u = AddressMode::Repeat}, 1.25f, 0},
      {{.address_mode_u = AddressMode::ClampToEdge}, 1.25f, 200},
      {{.address_mode_u = AddressMode::MirrorRepeat}, 1.25f, 200},
  };
  auto bgl = texture_sampler_layout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2,
                                    gpu::SamplerBindingType::Filtering);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto s = g.device.create_sampler(cases[i].sampler);
    auto group =
        g.device.create_bind_group({.label = "g",
                                    .layout = bgl,
                                    .entries = {{.binding = 3, .texture_view = tex.create_view()},
                                                {.binding = 7, .sampler = s}}});
    // The coordinate is written into the shader text, so no uniform buffer is needed. Doubled
    // braces are how fmt spells a single one.
    auto fs = fmt::format(R"(
layout(binding = 0) uniform sampler2D t;
layout(location = 0) out vec4 o;
void main() {{ o = texture(t, vec2({}, 0.5)); }})",
                          cases[i].u);
    // The tolerance of 2 allows for rounding in filtering and in the 8-bit target.
    EXPECT_NEAR(shade(fs, TEX_SLOT, bgl, group)[0], cases[i].want_red, 2);
  }
}

TEST(GpuTexture, ComparisonSampler) {
  auto& g = env();
  auto depth = g.device.create_texture(
      {.label = "shadow",
       .size = {1, 1, 1},
       .format = TextureFormat::Depth32Float,
       .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
  auto color = target(1, 1);
  // The clear fills the single depth texel with 0.5, which the shader then compares against.
  render(
      color.create_view(), {}, [](auto&) {},
      gpu::RenderPassDepthStencilAttachment{.view = depth.create_view(),
                                            .depth_clear_value = 0.5f});
  auto bgl = texture_sampler_layout(gpu::TextureSampleType::Depth, gpu::TextureViewDimension::D2,
                                    gpu::SamplerBindingType::Comparison);
  auto s = g.device.create_sampler({.label = "cmp", .compare = gpu::CompareFunction::Less});
  auto group =
      g.device.create_bind_group({.label = "g",
                                  .layout = bgl,
                                  .entries = {{.binding = 3, .texture_view = depth.create_view()},
                                              {.binding = 7, .sampler = s}}});
  // The third texture coordinate is the reference value, and Less passes when it is below the
  // stored depth: 0.3 < 0.5 gives 1.0, read as 255, and 0.7 < 0.5 gives 0.
  for (auto [ref, want] : {std::pair{0.3f, 255}, std::pair{0.7f, 0}}) {
    auto fs = fmt::format(R"(
layout(binding = 0) uniform sampler2DShadow t;
layout(location = 0) out vec4 o;
void main() {{ o = vec4(texture(t, vec3(0.5, 0.5, {})), 0, 0, 1); }})",
                          ref);
    EXPECT_EQ(shade(fs, TEX_SLOT, bgl, group)[0], want) << ref;
  }
}

TEST(GpuTexture, CubeViewOfSixLayersAndSingleLayerViews) {
  auto& g = env();
  auto tex =
      g.device.create_texture({.label = "env probe",
                               .size = {2, 2, 6},
                               .format = TextureFormat::Rgba8Unorm,
                               .usage = TextureUsage::TextureBinding |
                                        TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  // Each face cleared through its own 2D view to a colour naming it.
  for (uint32_t face = 0; face < 6; ++face) {
    auto view = tex.create_view({.label = "face",
                                 .dimension = gpu::TextureViewDimension::D2,
                                 .base_array_layer = face,
                                 .array_layer_count = 1});
    // Dividing by 255 makes the stored red byte exactly face * 40: face 4 is cleared to 160/255
    // and reads back as 160.
    render(view, {face * 40 / 255.0, 0, 0, 1}, [](auto&) {});
  }
  // Checks one layer directly first, so a wrong face view can be told from a wrong cube lookup
  // below.
  EXPECT_EQ(read_texture(tex, 4, 0, 4)[0], 160);
  // No layer range is given, so the view takes all six layers of the texture.
  auto cube = tex.create_view({.label = "cube", .dimension = gpu::TextureViewDimension::Cube});
  auto bgl = texture_sampler_layout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::Cube,
                                    gpu::SamplerBindingType::Filtering);
  auto group = g.device.create_bind_group(
      {.label = "g",
       .layout = bgl,
       .entries = {{.binding = 3, .texture_view = cube},
                   {.binding = 7, .sampler = g.device.create_sampler()}}});
  // +x is face 0, -x face 1, +y 2, -y 3, +z 4, -z 5.
  const std::vector<std::pair<const char*, int>> dirs = {{"1, 0, 0", 0},   {"-1, 0, 0", 40},
                                                         {"0, 1, 0", 80},  {"0, -1, 0", 120},
                                                         {"0, 0, 1", 160}, {"0, 0, -1", 200}};
  // Each direction hits the middle of a face whose texels share one colour, so filtering cannot
  // change the result and the match can be exact.
  for (const auto& [dir, want] : dirs) {
    auto fs = fmt::format(R"(
layout(binding = 0) uniform samplerCube t;
layout(location = 0) out vec4 o;
void main() {{ o = texture(t, vec3({})); }})",
                          dir);
    EXPECT_EQ(shade(fs, TEX_SLOT, bgl, group)[0], want) << dir;
  }
}

TEST(GpuTexture, ViewsOutsideTheTextureAreErrors) {
  auto& g = env();
  auto tex = g.device.create_texture({.label = "t",
                                      .size = {4, 4, 2},
                                      .format = TextureFormat::Rgba8Unorm,
                                      .usage = TextureUsage::TextureBinding});
  // A count left out becomes what remains after the base: base layer 2 of 2 leaves 0, and base mip
  // 1 of 1 leaves 0, hence "2+0" and "1+0". The sRGB case fails because the texture was created
  // without listing that format for its views.
  const std::vector<std::pair<gpu::TextureViewDescriptor, std::string>> cases = {
      {{.base_array_layer = 2}, "layer range 2+0 outside the texture's 2 layers"},
      {{.dimension = gpu::TextureViewDimension::Cube},
       "a cube view takes 6 layers per cube, not 2"},
      {{.base_mip_level = 1}, "mip range 1+0 outside the texture's 1 levels"},
      {{.format = TextureFormat::Rgba8UnormSrgb},
       "format rgba8unorm-srgb is not among the texture's view formats"},
  };
  for (const auto& [desc, says] : cases) {
    // Exactly one error is expected, so a rejected view must not set off further reports. The text
    // is searched for anywhere in the message, which may have words before it.
    auto errors = errors_of([&] { tex.create_view(desc); });
    ASSERT_EQ(errors.size(), 1u) << says;
    EXPECT_NE(errors[0].find(says), std::string::npos) << errors[0];
  }
}

}  // namespace
