// Drawing: instancing, blending, depth bias, multisampling, override constants,
// depth-only passes into array layers and read-only depth.

#include <fmt/format.h>

#include "gpu_fixture.hpp"

namespace {

using namespace gpu_test;
using gpu::BufferUsage;
using gpu::TextureFormat;
using gpu::TextureUsage;

// Needs no vertex buffer: draw(3) gives vertex IDs 0, 1 and 2, which become (-1, -1), (3, -1) and
// (-1, 3), one triangle over the whole target. Z can be set by a define put in front of the text
// or by an override constant; otherwise the depth is 0.5.
const char* FULLSCREEN_VS = R"(
#ifndef Z
#define Z 0.5
#endif
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  gl_Position = vec4(p * 2.0 - 1.0, Z, 1.0);
})";

// The doubled braces are fmt escapes for single ones. The argument is pasted in as GLSL, so it may
// be any vec4 expression, even one that uses a macro such as GAIN.
std::string colour_fs(const std::string& colour) {
  return fmt::format("layout(location = 0) out vec4 o;\nvoid main() {{ o = {}; }}", colour);
}

// The defaults describe an opaque red triangle over the whole target, without depth or blending,
// so a test names just what it varies. Designated initialisers must follow the declaration order,
// so moving a field can break the callers.
struct PipelineOptions {
  std::string vs = FULLSCREEN_VS;
  std::string fs = colour_fs("vec4(1, 0, 0, 1)");
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<gpu::BlendState> blend{};
  gpu::ColorWrite mask = gpu::ColorWrite::All;
  std::optional<gpu::DepthStencilState> depth{};
  gpu::MultisampleState multisample{};
  std::vector<gpu::ConstantEntry> vs_constants{}, fs_constants{};
  std::vector<gpu::VertexBufferLayout> buffers{};
  // False leaves the fragment stage out of the pipeline, as a pass without colour attachments
  // needs; the fs text still goes into the module.
  bool fragment = true;
};

// Builds a new module and pipeline on each call. A null layout stands for the empty one, which
// suits shaders that bind no resources.
gpu::RenderPipeline pipeline(const PipelineOptions& o, gpu::PipelineLayout layout = {}) {
  auto module = glsl(o.vs, o.fs);
  // Stays empty when o.fragment is false, and the pipeline is then created without a fragment
  // state.
  std::optional<gpu::FragmentState> fragment;
  if (o.fragment) {
    fragment = gpu::FragmentState{
        .module = module,
        .entry_point = "fs",
        .constants = o.fs_constants,
        .targets = {{.format = o.format, .blend = o.blend, .write_mask = o.mask}}};
  }
  return env().device.create_render_pipeline({.label = "test",
                                              .layout = layout ? layout : empty_layout(),
                                              .vertex = {.module = module,
                                                         .entry_point = "vs",
                                                         .constants = o.vs_constants,
                                                         .buffers = o.buffers},
                                              .depth_stencil = o.depth,
                                              .multisample = o.multisample,
                                              .fragment = fragment});
}

// Draws three vertices into a new 1x1 target and returns its RGBA bytes. The clear colour doubles
// as the blend destination.
std::array<uint8_t, 4> draw_one(const gpu::RenderPipeline& pipe, gpu::Color clear,
                                gpu::Color constant = {}) {
  auto tex = target(1, 1);
  render(tex.create_view(), clear, [&](gpu::RenderPassEncoder& p) {
    p.set_pipeline(pipe);
    // Set for every draw, though it matters only to blend states that use a constant factor.
    p.set_blend_constant(constant);
    p.draw(3);
  });
  return px(read_texture(tex, 4), 1, 0, 0);
}

TEST(GpuDraw, BlendModes) {
  using F = gpu::BlendFactor;
  using Op = gpu::BlendOperation;
  // Takes source factor, destination factor and an operation that is Add unless given.
  auto comp = [](F s, F d, Op op = Op::Add) {
    return gpu::BlendComponent{.operation = op, .src_factor = s, .dst_factor = d};
  };
  // Source (0.25, 0.75, 1, 0.5) over destination (0.5, 0.5, 0.5, 0.5).
  struct Case {
    const char* name;
    gpu::BlendState blend;
    gpu::ColorWrite mask;
    // The expected colour as fractions of 1; the check scales it by 255.
    std::array<float, 4> want;
  };
  // Each blend lists the colour component first, then alpha. For "alpha", red is 0.25 * 0.5 + 0.5
  // * 0.5 = 0.375 and alpha is 0.5 + 0.5 * 0.5 = 0.75. ReverseSubtract is destination minus
  // source, so green, 0.5 - 0.75, is clamped to 0. Min and Max ignore the factors. In "constant",
  // red is 0.25 * 0.25 + 0.5 * 0.75 = 0.4375.
  const std::vector<Case> cases = {
      {"alpha",
       {comp(F::SrcAlpha, F::OneMinusSrcAlpha), comp(F::One, F::OneMinusSrcAlpha)},
       gpu::ColorWrite::All,
       {0.375f, 0.625f, 0.75f, 0.75f}},
      {"additive",
       {comp(F::One, F::One), comp(F::One, F::One)},
       gpu::ColorWrite::All,
       {0.75f, 1, 1, 1}},
      {"reverse subtract",
       {comp(F::One, F::One, Op::ReverseSubtract), comp(F::Zero, F::One)},
       gpu::ColorWrite::All,
       {0.25f, 0, 0, 0.5f}},
      {"subtract",
       {comp(F::One, F::One, Op::Subtract), comp(F::Zero, F::One)},
       gpu::ColorWrite::All,
       {0, 0.25f, 0.5f, 0.5f}},
      {"max",
       {comp(F::One, F::One, Op::Max), comp(F::One, F::One, Op::Min)},
       gpu::ColorWrite::All,
       {0.5f, 0.75f, 1, 0.5f}},
      {"constant",
       {comp(F::Constant, F::OneMinusConstant), comp(F::Zero, F::One)},
       gpu::ColorWrite::All,
       {0.4375f, 0.5625f, 0.625f, 0.5f}},
      {"multiply",
       {comp(F::Zero, F::Src), comp(F::Zero, F::One)},
       gpu::ColorWrite::All,
       {0.125f, 0.375f, 0.5f, 0.5f}},
      {"dst alpha",
       {comp(F::DstAlpha, F::Zero), comp(F::OneMinusDstAlpha, F::Zero)},
       gpu::ColorWrite::All,
       {0.125f, 0.375f, 0.5f, 0.25f}},
      {"red only",
       {comp(F::One, F::Zero), comp(F::One, F::Zero)},
       gpu::ColorWrite::Red,
       {0.25f, 0.5f, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fragment colour is the blend source. With the "red only" mask the other three channels
    // keep the clear value.
    auto pipe =
        pipeline({.fs = colour_fs("vec4(0.25, 0.75, 1.0, 0.5)"), .blend = c.blend, .mask = c.mask});
    auto got = draw_one(pipe, {0.5, 0.5, 0.5, 0.5}, {0.25, 0.25, 0.25, 0.25});
    // The tolerance covers two roundings: 0.5 has no exact 8-bit value, so the destination is
    // already off before blending, and the result is rounded again.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i] * 255, 1.5) << i;
  }
}

TEST(GpuDraw, OverrideConstantsReachTheShader) {
  // Without a constant the guard sets GAIN to 0.25, and 0.25 * 255 = 63.75 is stored as 64.
  PipelineOptions o{.fs = "#ifndef GAIN\n#define GAIN 0.25\n#endif\n" +
                          colour_fs("vec4(GAIN, 0, 0, 1)")};
  EXPECT_EQ(draw_one(pipeline(o), {})[0], 64);
  // The source text stays the same and only the constant differs, so the second pipeline must not
  // end up with the first one's program.
  o.fs_constants = {{"GAIN", 1.0}};
  EXPECT_EQ(draw_one(pipeline(o), {})[0], 255);
}

// Instance i covers pixel column i of a 4x1 target and writes the instance
// index it sees; drawing instances 1 and 2 (first_instance 1) leaves 0 and 3.
TEST(GpuDraw, InstancingWithFirstInstance) {
  // gl_InstanceID starts at 0 whatever the first instance is, so the base is added by hand, while
  // the column attribute is fetched with the base already applied. Column 1 spans x from -0.5 to
  // 0, which is pixel 1 of 4.
  const char* vs = R"(
#extension GL_ARB_shader_draw_parameters : require
layout(location = 0) in vec2 corner;
layout(location = 1) in float column;
flat out uint index;
void main() {
  index = uint(gl_InstanceID + gl_BaseInstanceARB);
  gl_Position = vec4(-1.0 + (column + corner.x) * 0.5, corner.y * 2.0 - 1.0, 0.5, 1.0);
})";
  // An integer input cannot be interpolated, hence flat on both sides. The scale stores index i as
  // the byte i * 50.
  const char* fs = R"(
flat in uint index;
layout(location = 0) out vec4 o;
void main() { o = vec4(float(index) * 50.0 / 255.0, 0, 0, 1); })";
  // Two triangles that form a unit square, six corners of two floats.
  auto corners = buffer_with({0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1}, BufferUsage::Vertex);
  auto columns = buffer_with({0, 1, 2, 3}, BufferUsage::Vertex);
  // The first buffer advances 8 bytes per vertex, the second 4 bytes per instance, so one column
  // value holds for a whole square.
  auto pipe = pipeline(
      {.vs = vs,
       .fs = fs,
       .buffers = {
           {.array_stride = 8,
            .attributes = {{.format = gpu::VertexFormat::Float32x2, .shader_location = 0}}},
           {.array_stride = 4,
            .step_mode = gpu::VertexStepMode::Instance,
            .attributes = {{.format = gpu::VertexFormat::Float32, .shader_location = 1}}}}});
  auto tex = target(4, 1);
  render(tex.create_view(), {0, 0, 0, 1}, [&](gpu::RenderPassEncoder& p) {
    p.set_pipeline(pipe);
    p.set_vertex_buffer(0, corners);
    p.set_vertex_buffer(1, columns);
    // Six vertices, two instances, first vertex 0, first instance 1.
    p.draw(6, 2, 0, 1);
  });
  auto img = read_texture(tex, 4);
  EXPECT_EQ(px(img, 4, 0, 0)[0], 0);
  // Needs both halves to agree: the attribute put the square in column 1, and the shader saw index
  // 1.
  EXPECT_EQ(px(img, 4, 1, 0)[0], 50);
  EXPECT_EQ(px(img, 4, 2, 0)[0], 100);
  EXPECT_EQ(px(img, 4, 3, 0)[0], 0);
}

// A second coplanar draw with compare "less" passes only when its bias pulls
// it towards the viewer (negative bias).
TEST(GpuDraw, DepthBiasSign) {
  auto& g = env();
  // Both triangles lie at depth 0.5. Without bias the second is equal, not less, and fails; -8
  // brings it nearer and it passes; 8 pushes it further away.
  for (auto [bias, drawn] : {std::pair{0, false}, std::pair{-8, true}, std::pair{8, false}}) {
    SCOPED_TRACE(bias);
    auto depth = g.device.create_texture({.label = "depth",
                                          .size = {1, 1, 1},
                                          .format = TextureFormat::Depth32Float,
                                          .usage = TextureUsage::RenderAttachment});
    gpu::DepthStencilState first{.depth_write_enabled = true,
                                 .depth_compare = gpu::CompareFunction::Less};
    // Starts as a copy of the first state, so the bias is the one setting that can change the
    // outcome.
    gpu::DepthStencilState second = first;
    second.depth_bias = bias;
    // The triangle faces the viewer flat on, so there is no slope for a scale to act on, and the
    // constant bias works alone.
    second.depth_bias_slope_scale = 0;
    auto p1 = pipeline({.fs = colour_fs("vec4(0, 1, 0, 1)"), .depth = first});
    auto p2 = pipeline({.depth = second});
    auto tex = target(1, 1);
    // Both draws share one pass, so the second is tested against the depth the first has just
    // written.
    render(
        tex.create_view(), {},
        [&](gpu::RenderPassEncoder& p) {
          p.set_pipeline(p1);
          p.draw(3);
          p.set_pipeline(p2);
          p.draw(3);
        },
        gpu::RenderPassDepthStencilAttachment{.view = depth.create_view()});
    auto got = px(read_texture(tex, 4), 1, 0, 0);
    // Nothing is blended: the pixel is red if the second draw passed and green if it did not.
    EXPECT_EQ(got[0], drawn ? 255 : 0);
    EXPECT_EQ(got[1], drawn ? 0 : 255);
  }
}

// A triangle over half of a 4x multisampled target resolves to partly
// covered pixels on its edge; alpha-to-coverage turns alpha into coverage.
TEST(GpuDraw, MultisampleResolveAndAlphaToCoverage) {
  // The long edge runs from the top-left to the bottom-right corner, so the lower left half is
  // covered.
  const char* half_vs = R"(
void main() {
  vec2 p[3] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1));
  gl_Position = vec4(p[gl_VertexID], 0.5, 1.0);
})";
  // The sample count has to match the pipeline's multisample count. The resolve target has the
  // same size and format but a single sample.
  auto ms = target(8, 8, TextureFormat::Rgba8Unorm, 4);
  auto resolved = target(8, 8);
  auto pipe = pipeline({.vs = half_vs, .multisample = {.count = 4}});
  render(
      ms.create_view(), {0, 0, 0, 1},
      [&](gpu::RenderPassEncoder& p) {
        p.set_pipeline(pipe);
        p.draw(3);
      },
      std::nullopt, resolved.create_view());
  // Rows are read from the top, so y 7 is the bottom row.
  auto img = read_texture(resolved, 4);
  EXPECT_EQ(px(img, 8, 0, 7)[0], 255);  // inside, bottom-left
  EXPECT_EQ(px(img, 8, 7, 0)[0], 0);    // outside, top-right
  int partial = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    uint8_t v = px(img, 8, i, i)[0];  // pixel centres on the edge
    // A value strictly between 0 and 255 means that some of the four samples were covered, but not
    // all.
    partial += v > 0 && v < 255;
  }
  EXPECT_GT(partial, 0);

  // Alpha 0.5 should cover about half of the four samples. The exact mapping is left to the
  // driver, so the check below takes a range.
  auto a2c = pipeline({.fs = colour_fs("vec4(1, 0, 0, 0.5)"),
                       .multisample = {.count = 4, .alpha_to_coverage_enabled = true}});
  render(
      ms.create_view(), {0, 0, 0, 0},
      [&](gpu::RenderPassEncoder& p) {
        p.set_pipeline(a2c);
        p.draw(3);
      },
      std::nullopt, resolved.create_view());
  // The triangle covers this pixel entirely, so a value in between can only come from alpha. Two
  // samples of four give about 128; one gives about 64 and four give 255, both outside the bounds.
  uint8_t red = px(read_texture(resolved, 4), 8, 3, 3)[0];
  EXPECT_GT(red, 64);
  EXPECT_LT(red, 192);
}

// A depth-only pipeline draws into one layer of a depth array.
TEST(GpuDraw, DepthOnlyIntoArrayLayer) {
  auto& g = env();
  auto depth =
      g.device.create_texture({.label = "shadow atlas",
                               .size = {2, 2, 3},
                               .format = TextureFormat::Depth32Float,
                               .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  // The define goes in front, so the shader's own default for Z gives way. The std::string is
  // needed because two character pointers cannot be added.
  auto pipe = pipeline({.vs = std::string("#define Z 0.25\n") + FULLSCREEN_VS,
                        .depth = gpu::DepthStencilState{.depth_write_enabled = true,
                                                        .depth_compare = gpu::CompareFunction::Less,
                                                        .depth_bias = 0},
                        .fragment = false});
  auto enc = g.device.create_command_encoder();
  // The view selects layer 1 alone, so both the pass's clear and its draw should stay within that
  // layer.
  auto layer1 = depth.create_view(
      {.dimension = gpu::TextureViewDimension::D2, .base_array_layer = 1, .array_layer_count = 1});
  // No colour attachment is given, which is why the pipeline was made without a fragment stage.
  auto pass = enc.begin_render_pass(
      {.label = "caster",
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = layer1}});
  pass.set_pipeline(pipe);
  pass.draw(3);
  pass.end();
  g.queue.submit(enc.finish());
  // Three layers of 2 * 2 floats make 48 bytes, so layer n starts at v[4 * n].
  auto raw = read_texture(depth, 4, 0, 0, 3);
  std::vector<float> v(12);
  std::memcpy(v.data(), raw.data(), 48);
  // Expects a texture never written to read as zero. A clear that spilled over from layer 1 would
  // leave the far depth here instead.
  EXPECT_EQ(v[0], 0.0f);   // layer 0 untouched
  EXPECT_EQ(v[4], 0.25f);  // layer 1 drawn
  EXPECT_EQ(v[11], 0.0f);  // layer 2 untouched
}

// With read-only depth a pass tests against the depth it samples; a pass that
// writes the depth may not bind it.
TEST(GpuDraw, ReadOnlyDepthCanBeSampled) {
  auto& g = env();
  auto depth = g.device.create_texture(
      {.label = "depth",
       .size = {1, 1, 1},
       .format = TextureFormat::Depth32Float,
       .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
  auto bgl = g.device.create_bind_group_layout(
      {.label = "depth",
       .entries = {{.binding = 0,
                    .visibility = gpu::ShaderStage::Fragment,
                    .texture = {.sample_type = gpu::TextureSampleType::Depth}}}});
  auto layout = g.device.create_pipeline_layout({.label = "depth", .bind_group_layouts = {bgl}});
  auto group = g.device.create_bind_group(
      {.label = "depth",
       .layout = bgl,
       .entries = {{.binding = 0, .texture_view = depth.create_view()}}});
  auto fs = R"(
layout(binding = 2) uniform sampler2D d;
layout(location = 0) out vec4 o;
void main() { o = vec4(texelFetch(d, ivec2(0), 0).r, 0, 0, 1); })";
  // The sampler's slot 2 is mapped to group 0, binding 0, so slot and binding differ on purpose of
  // the lookup.
  auto module = glsl(FULLSCREEN_VS, fs, {},
                     {{.kind = gpu::SlotKind::Texture, .slot = 2, .resource = {0, 0}}});
  // Z arrives as an override constant, so one module serves both depths. The state only tests
  // depth and does not ask for writes.
  auto make = [&](double z) {
    return g.device.create_render_pipeline(
        {.label = "reader",
         .layout = layout,
         .vertex = {.module = module, .entry_point = "vs", .constants = {{"Z", z}}},
         .depth_stencil = gpu::DepthStencilState{.depth_compare = gpu::CompareFunction::Less},
         .fragment = gpu::FragmentState{.module = module,
                                        .entry_point = "fs",
                                        .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
  };
  auto color = target(1, 1);
  // Draws nothing; the pass exists to clear the depth to 0.5.
  render(
      color.create_view(), {}, [](auto&) {},
      gpu::RenderPassDepthStencilAttachment{.view = depth.create_view(),
                                            .depth_clear_value = 0.5f});
  // 0.25 is less than the stored 0.5, so the draw passes and outputs the sampled 0.5, stored as
  // 128. 0.75 fails, and the pixel keeps the clear value 0.
  for (auto [z, want] : {std::pair{0.25, 128}, std::pair{0.75, 0}}) {
    auto pipe = make(z);
    // The texture is attachment and bound resource at once, which is allowed because the pass does
    // not write it. Read-only also keeps the 0.5 for the next round, since the depth is not
    // cleared again.
    render(
        color.create_view(), {},
        [&](gpu::RenderPassEncoder& p) {
          p.set_pipeline(pipe);
          p.set_bind_group(0, group);
          p.draw(3);
        },
        gpu::RenderPassDepthStencilAttachment{.view = depth.create_view(),
                                              .depth_read_only = true});
    EXPECT_EQ(px(read_texture(color, 4), 1, 0, 0)[0], want) << z;
  }
  // The same pipeline and group, but without depth_read_only. The encoder is never finished or
  // submitted, so the error has to come up while recording.
  auto errors = errors_of([&] {
    auto enc = g.device.create_command_encoder({.label = "e"});
    auto pass =
        enc.begin_render_pass({.color_attachments = {{.view = color.create_view()}},
                               .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                   .view = depth.create_view()}});
    pass.set_pipeline(make(0.25));
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
  });
  ASSERT_EQ(errors.size(), 1u);
  // Looks for the sentence anywhere in the message, so whatever stands around it may change.
  EXPECT_NE(errors[0].find("texture \"depth\" is bound in group 0 while the pass draws into it"),
            std::string::npos)
      << errors[0];
}

// Every sample of a multisampled depth texture can be loaded on its own.
TEST(GpuDraw, LoadEachSampleOfMultisampledDepth) {
  auto& g = env();
  auto depth = g.device.create_texture(
      {.label = "ms depth",
       .size = {4, 4, 1},
       .format = TextureFormat::Depth32Float,
       .sample_count = 4,
       .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
  auto ms = target(4, 4, TextureFormat::Rgba8Unorm, 4);
  const char* half_vs = R"(
void main() {
  vec2 p[3] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1));
  gl_Position = vec4(p[gl_VertexID], 0.5, 1.0);
})";
  // Covered samples get depth 0.5, and the others keep the cleared 1.0. The count of 4 must match
  // both attachments.
  auto writer =
      pipeline({.vs = half_vs,
                .depth = gpu::DepthStencilState{.depth_write_enabled = true,
                                                .depth_compare = gpu::CompareFunction::Less},
                .multisample = {.count = 4}});
  render(
      ms.create_view(), {},
      [&](gpu::RenderPassEncoder& p) {
        p.set_pipeline(writer);
        p.draw(3);
      },
      gpu::RenderPassDepthStencilAttachment{.view = depth.create_view()});
  auto bgl = g.device.create_bind_group_layout(
      {.label = "ms",
       .entries = {
           {.binding = 0,
            .visibility = gpu::ShaderStage::Compute,
            .texture = {.sample_type = gpu::TextureSampleType::Depth, .multisampled = true}},
           {.binding = 1,
            .visibility = gpu::ShaderStage::Compute,
            .buffer = {.type = gpu::BufferBindingType::Storage}}}});
  // 4 samples for each of 16 pixels, 4 bytes per float.
  auto out = g.device.create_buffer({.label = "samples",
                                     .size = 4 * 16 * 4,
                                     .usage = BufferUsage::Storage | BufferUsage::CopySrc});
  auto group =
      g.device.create_bind_group({.label = "ms",
                                  .layout = bgl,
                                  .entries = {{.binding = 0, .texture_view = depth.create_view()},
                                              {.binding = 1, .buffer = out}}});
  // Texture and storage buffer both use slot 0: slots are numbered per kind, and the table tells
  // them apart by kind. With a single group the local index is y * 4 + x, so sample s of that
  // pixel lands at index * 4 + s.
  auto module =
      glsl_compute(R"(
layout(local_size_x = 4, local_size_y = 4) in;
layout(binding = 0) uniform sampler2DMS d;
layout(std430, binding = 0) buffer Out { float v[]; };
void main() {
  uint i = gl_LocalInvocationIndex;
  for (int s = 0; s < 4; ++s) v[i * 4u + uint(s)] = texelFetch(d, ivec2(gl_LocalInvocationID.xy), s).r;
})",
                   {{.kind = gpu::SlotKind::Texture, .slot = 0, .resource = {0, 0}},
                    {.kind = gpu::SlotKind::StorageBuffer, .slot = 0, .resource = {0, 1}}});
  auto cp = g.device.create_compute_pipeline(
      {.label = "load samples",
       .layout = g.device.create_pipeline_layout({.label = "ms", .bind_group_layouts = {bgl}}),
       .compute = {.module = module, .entry_point = "main"}});
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(cp);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(1);
  pass.end();
  g.queue.submit(enc.finish());
  auto v = read_as<float>(out);
  int mixed = 0;
  for (int p = 0; p < 16; ++p) {
    int near = 0;
    for (int s = 0; s < 4; ++s) {
      float x = v[p * 4 + s];
      // texelFetch returns one stored sample, so no other value may appear; a blend such as 0.75
      // would mean that samples had been averaged.
      EXPECT_TRUE(x == 0.5f || x == 1.0f) << x;
      near += x == 0.5f;
    }
    // Counts pixels on the triangle's edge, where some samples are near and others far. Seeing any
    // shows that the sample index is honoured.
    mixed += near > 0 && near < 4;
  }
  // Pixel 12 is row 3, column 0, with row 0 at the top, and its first sample sits at 12 * 4.
  EXPECT_EQ(v[12 * 4], 0.5f);  // bottom-left pixel, inside
  EXPECT_EQ(v[3 * 4], 1.0f);   // top-right pixel, outside
  EXPECT_GT(mixed, 0);
}

}  // namespace
