// Device basics: clears, orientation and winding, buffers, mapping, ordering, errors.

#include <fmt/ranges.h>
#include <malloc.h>

#include "gpu_fixture.hpp"
#include "kelv-gpu/interrupt.hpp"

namespace {

using namespace gpu_test;
using gpu::BufferUsage;
using gpu::TextureFormat;

TEST(GpuBasic, AdapterReportsFormatsAndFourSamples) {
  auto& g = env();
  ASSERT_TRUE(g.device);
  auto f = g.adapter.get_texture_format_features(TextureFormat::Rgba16Float);
  EXPECT_TRUE(has(f.flags, gpu::FormatFeature::MultisampleX4));
  EXPECT_TRUE(has(g.adapter.features(), gpu::Feature::TextureAdapterSpecificFormatFeatures));
  EXPECT_GE(g.adapter.limits().max_texture_array_layers, 256u);
  EXPECT_EQ(g.adapter.info().backend, "gl");
}

// A pass that draws nothing clears a texture and each byte is read back. Unorm values round to the
// nearest step, so 0.5 * 255 = 127.5 gives 128 and 0.2 * 255 = 51; the sRGB format encodes linear
// 0.5 as 188; R32Uint takes 7 as an integer; half floats come low byte first, so 1 = 0x3c00 reads
// 00 3c.
TEST(GpuBasic, ClearReadsBackPerFormat) {
  struct Case {
    TextureFormat format;
    gpu::Color clear;
    std::vector<uint8_t> want;
  };
  const std::vector<Case> cases = {
      {TextureFormat::Rgba8Unorm, {1, 0, 0.5, 1}, {255, 0, 128, 255}},
      {TextureFormat::Bgra8Unorm, {1, 0, 0.5, 1}, {128, 0, 255, 255}},
      {TextureFormat::Rgba8UnormSrgb, {0.5, 0, 1, 1}, {188, 0, 255, 255}},
      {TextureFormat::R8Unorm, {0.2, 0, 0, 0}, {51}},
      {TextureFormat::Rg8Unorm, {0, 1, 0, 0}, {0, 255}},
      {TextureFormat::R32Uint, {7, 0, 0, 0}, {7, 0, 0, 0}},
      {TextureFormat::Rg16Float, {1, -2, 0, 0}, {0x00, 0x3c, 0x00, 0xc0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(gpu::format_name(c.format));
    auto tex = target(3, 2, c.format);
    render(tex.create_view(), c.clear, [](auto&) {});
    auto img = read_texture(tex, uint32_t(c.want.size()));
    // The image comes back without row padding: 3 * 2 texels, whatever row pitch the copy needed.
    ASSERT_EQ(img.size(), c.want.size() * 6);
    for (size_t i = 0; i < img.size(); ++i) EXPECT_EQ(img[i], c.want[i % c.want.size()]) << i;
  }
}

// A submission asks the device's interrupt before each pass and leaves the
// passes after a true answer undone.
TEST(GpuBasic, AnInterruptLeavesTheRestOfASubmissionUndone) {
  auto& g = env();
  auto tex = target(2, 2);
  int asked = 0;
  for (const int stop_at : {3, 2}) {
    SCOPED_TRACE(stop_at);
    asked = 0;
    // With 3 the answers are false, false and both passes run. With 2 they are false, true, so the
    // second pass is dropped. asked is 2 both times.
    gpu::set_interrupt(g.device, [&] { return ++asked >= stop_at; });
    auto enc = g.device.create_command_encoder();
    // Each pass clears the whole texture, so the colour left at the end names the last pass that
    // ran.
    for (const gpu::Color c : {gpu::Color{1, 0, 0, 1}, gpu::Color{0, 1, 0, 1}})
      enc.begin_render_pass({.color_attachments = {{.view = tex.create_view(), .clear_value = c}}})
          .end();
    g.queue.submit(enc.finish());
    // Removed before the read-back, so that later work on this device is neither counted nor cut
    // short, and the lambda, which refers to locals of this test, is not called after they are
    // gone.
    gpu::set_interrupt(g.device, {});
    EXPECT_EQ(asked, std::min(stop_at, 2)) << "asked before each pass up to a true answer";
    const auto img = read_texture(tex, 4);
    // Both passes ran (green), or the second was left undone (red).
    const std::vector<uint8_t> want =
        stop_at == 3 ? std::vector<uint8_t>{0, 255, 0, 255} : std::vector<uint8_t>{255, 0, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 4), want);
  }
}

// Three vertices from gl_VertexID, in clip space; colour red.
const char* TRI_VS = R"(
layout(std430, binding = 0) readonly buffer P { vec2 pos[]; };
void main() { gl_Position = vec4(pos[gl_VertexID], 0.5, 1.0); })";
// Red, so that the first channel alone tells a drawn texel (255) from the black clear colour (0).
const char* RED_FS = R"(
layout(location = 0) out vec4 o;
void main() { o = vec4(1, 0, 0, 1); })";

struct TriangleCase {
  std::vector<float> pos;  // three clip-space points
  gpu::CullMode cull;
  gpu::FrontFace front;
  bool drawn;
};

// Draws one triangle into 4 x 4 texels for each listed mix of winding, front face and culling. The
// centre of texel (0, 0) is (-0.75, 0.75) in clip space with y up, inside the triangle; were row 0
// the bottom, it would be outside and stay black. A culled triangle leaves it black too.
TEST(GpuBasic, ClipSpaceUpIsTopRowAndCounterClockwiseIsFront) {
  auto& g = env();
  auto bgl = g.device.create_bind_group_layout(
      {.label = "pos",
       .entries = {{.binding = 0,
                    .visibility = gpu::ShaderStage::Vertex,
                    .buffer = {.type = gpu::BufferBindingType::ReadOnlyStorage}}}});
  auto layout = g.device.create_pipeline_layout({.label = "pos", .bind_group_layouts = {bgl}});
  auto module = glsl(TRI_VS, RED_FS, {{.kind = gpu::SlotKind::StorageBuffer, .slot = 0}});
  // Upper-left quarter triangle, counter-clockwise with y up: (-1,1) (-1,0) (0,1).
  std::vector<float> ccw = {-1, 1, -1, 0, 0, 1};
  // The same three points with the last two swapped, so only the winding differs.
  std::vector<float> cw = {-1, 1, 0, 1, -1, 0};
  const std::vector<TriangleCase> cases = {
      {ccw, gpu::CullMode::None, gpu::FrontFace::Ccw, true},
      {ccw, gpu::CullMode::Back, gpu::FrontFace::Ccw, true},
      {ccw, gpu::CullMode::Front, gpu::FrontFace::Ccw, false},
      {cw, gpu::CullMode::Back, gpu::FrontFace::Ccw, false},
      {cw, gpu::CullMode::Back, gpu::FrontFace::Cw, true},
      {ccw, gpu::CullMode::Back, gpu::FrontFace::Cw, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    // Front face and cull mode are fixed in a pipeline, so each case builds its own.
    auto pipe = g.device.create_render_pipeline(
        {.label = "tri",
         .layout = layout,
         .vertex = {.module = module, .entry_point = "vs"},
         .primitive = {.front_face = c.front, .cull_mode = c.cull},
         .fragment = gpu::FragmentState{.module = module,
                                        .entry_point = "fs",
                                        .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
    // std430 places vec2 elements 8 bytes apart, so the six packed floats are read as three
    // points.
    auto buf = buffer_with(c.pos, BufferUsage::Storage);
    auto group = g.device.create_bind_group(
        {.label = "pos", .layout = bgl, .entries = {{.binding = 0, .buffer = buf}}});
    auto tex = target(4, 4);
    render(tex.create_view(), {0, 0, 0, 1}, [&](gpu::RenderPassEncoder& p) {
      p.set_pipeline(pipe);
      p.set_bind_group(0, group);
      p.draw(3);
    });
    auto img = read_texture(tex, 4);
    EXPECT_EQ(px(img, 4, 0, 0)[0], c.drawn ? 255 : 0);  // top-left texel of row 0
    EXPECT_EQ(px(img, 4, 3, 3)[0], 0);                  // bottom-right never
  }
}

TEST(GpuBasic, MappedAtCreationAndCopies) {
  auto& g = env();
  std::vector<uint32_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
  auto src =
      g.device.create_buffer_init({.label = "src", .usage = BufferUsage::CopySrc}, bytes_of(data));
  auto dst = g.device.create_buffer(
      {.label = "dst", .size = 32, .usage = BufferUsage::CopySrc | BufferUsage::CopyDst});
  auto enc = g.device.create_command_encoder();
  // Words 2 to 7 of src (3 to 8) move to words 0 to 5 of dst; the clear then zeroes words 1 and 2,
  // giving 3 0 0 6 7 8. Swapping the two commands would bring 4 and 5 back. The last two words
  // stay at the zero a new buffer starts with.
  enc.copy_buffer_to_buffer(src, 8, dst, 0, 24);
  enc.clear_buffer(dst, 4, 8);
  g.queue.submit(enc.finish());
  EXPECT_EQ(read_as<uint32_t>(dst), (std::vector<uint32_t>{3, 0, 0, 6, 7, 8, 0, 0}));
}

// A write made before a submit is seen by that submit's commands; a clear
// recorded in an encoder lands at its place in the command stream.
TEST(GpuBasic, WriteBufferOrderingAgainstSubmits) {
  auto& g = env();
  auto a = g.device.create_buffer(
      {.label = "a", .size = 4, .usage = BufferUsage::CopySrc | BufferUsage::CopyDst});
  auto snap1 = g.device.create_buffer(
      {.label = "s1", .size = 4, .usage = BufferUsage::CopySrc | BufferUsage::CopyDst});
  auto snap2 = g.device.create_buffer(
      {.label = "s2", .size = 4, .usage = BufferUsage::CopySrc | BufferUsage::CopyDst});
  uint32_t one = 1, two = 2;
  // Both command buffers are recorded and finished before any write, so the values they copy can
  // only come from the time of their submit.
  auto e1 = g.device.create_command_encoder();
  e1.copy_buffer_to_buffer(a, 0, snap1, 0, 4);
  auto cb1 = e1.finish();
  auto e2 = g.device.create_command_encoder();
  e2.copy_buffer_to_buffer(a, 0, snap2, 0, 4);
  // Recorded after the copy: run any earlier, it would leave snap2 at 0 instead of 2.
  e2.clear_buffer(a);
  auto cb2 = e2.finish();
  g.queue.write_buffer(a, 0, bytes_of(&one, 4));
  g.queue.submit(cb1);
  // Must take effect after cb1 and before cb2; if both writes were applied ahead of the first
  // submit, snap1 would read 2.
  g.queue.write_buffer(a, 0, bytes_of(&two, 4));
  g.queue.submit(cb2);
  EXPECT_EQ(read_as<uint32_t>(snap1)[0], 1u);
  EXPECT_EQ(read_as<uint32_t>(snap2)[0], 2u);
  EXPECT_EQ(read_as<uint32_t>(a)[0], 0u);
}

TEST(GpuBasic, MapCallbackWaitsForPoll) {
  auto& g = env();
  auto b = g.device.create_buffer(
      {.label = "map", .size = 16, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  bool called = false;
  b.map_async(gpu::MapMode::Read, 0, 16, [&](gpu::MapAsyncStatus) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(b.map_state(), gpu::BufferMapState::Pending);
  g.device.poll(true);
  EXPECT_TRUE(called);
  EXPECT_EQ(b.get_mapped_range().size(), 16u);
  b.unmap();
  EXPECT_EQ(b.map_state(), gpu::BufferMapState::Unmapped);
}

// A poll answers whether all is done, or fails for a submission the device
// never made, leaving a pending map pending.
TEST(GpuBasic, PollFailsForASubmissionNeverMade) {
  auto& g = env();
  // An empty submission still gets an index, which gives the test a known last one.
  const gpu::SubmissionIndex last = g.queue.submit(g.device.create_command_encoder().finish());
  auto b = g.device.create_buffer(
      {.label = "map", .size = 16, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  b.map_async(gpu::MapMode::Read, 0, 16, [](gpu::MapAsyncStatus) {});
  // Asks to wait for an index three past the last; waiting for it could never end, so the call has
  // to return an error.
  const auto never = g.device.poll(true, last + 3);
  ASSERT_FALSE(never.has_value());
  EXPECT_EQ(never.error(),
            fmt::format("submission {} was never made (the last is {})", last + 3, last));
  EXPECT_EQ(b.map_state(), gpu::BufferMapState::Pending);
  for (const std::optional<gpu::SubmissionIndex> index :
       {std::optional(last), std::optional<gpu::SubmissionIndex>()}) {
    const auto done = g.device.poll(true, index);
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_TRUE(*done);
  }
  EXPECT_EQ(b.map_state(), gpu::BufferMapState::Mapped);
  b.unmap();
}

// A program that only draws and presents never polls: what each submit keeps
// to learn when its work is done is let go once the work is done, so frame
// after frame holds no more memory (the heap as the allocator counts it,
// the GL driver's own records included).
TEST(GpuBasic, SubmitsWithoutAPollHoldNoMoreMemory) {
  auto tex = target(2, 2);
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) render(tex.create_view(), {0, 0, 0, 1}, [](auto&) {});
    return long(mallinfo2().uordblks);
  };
  // The first 300 frames let one-time allocations settle. Over the next 3000 the slack of 64 KiB
  // is under 22 bytes a frame, so even a 32-byte record kept per submit (96000 bytes) fails.
  const long warm = frames(300);
  const long after = frames(3000);
  EXPECT_LE(after, warm + 64 * 1024) << warm << " then " << after;
}

TEST(GpuBasic, ErrorsReachTheCallbackWithTheLabel) {
  auto& g = env();
  struct Case {
    std::function<void()> call;
    std::string says;
  };
  // Each call must raise exactly one error. says is only the start of the expected text, since
  // more may follow, as after the colon of the shader case.
  const std::vector<Case> cases = {
      {[&] {
         g.device.create_buffer(
             {.label = "bad", .size = 4, .usage = BufferUsage::MapRead | BufferUsage::Vertex});
       },
       "create buffer \"bad\": MAP_READ may only be combined with COPY_DST"},
      {[&] {
         g.device.create_texture({.label = "zero",
                                  .size = {0, 1, 1},
                                  .format = TextureFormat::R8Unorm,
                                  .usage = gpu::TextureUsage::CopyDst});
       },
       "create texture \"zero\": size 0x1x1 is empty"},
      {[&] {
         // Making a module of broken GLSL raises nothing; the one error expected comes from the
         // pipeline that uses it.
         auto m = gpu::create_glsl_module(
             g.device, "broken",
             {{"main", gpu::ShaderStage::Compute, "#version 450\nvoid main() { nope; }", {}}});
         g.device.create_compute_pipeline({.label = "c",
                                           .layout = empty_layout(),
                                           .compute = {.module = m, .entry_point = "main"}});
       },
       "create compute pipeline \"c\": compute entry point \"main\" of module \"broken\":"},
      {[&] {
         auto t = g.device.create_texture({.label = "t",
                                           .size = {4, 4, 1},
                                           .format = TextureFormat::Rgba8Unorm,
                                           .usage = gpu::TextureUsage::RenderAttachment});
         auto buf =
             g.device.create_buffer({.label = "b", .size = 4096, .usage = BufferUsage::CopyDst});
         // The encoder is neither finished nor submitted, so the refused copy is the only error.
         auto enc = g.device.create_command_encoder({.label = "e"});
         // A row of 16 bytes is against the 256 rule as well, but the missing usage is the one
         // error reported.
         enc.copy_texture_to_buffer({.texture = t},
                                    {.buffer = buf, .layout = {.bytes_per_row = 16}}, {4, 4, 1});
       },
       "command encoder \"e\": copy texture to buffer: the texture lacks the copy usage"},
  };
  for (const auto& c : cases) {
    auto errors = errors_of(c.call);
    ASSERT_EQ(errors.size(), 1u) << c.says << "\n" << fmt::format("{}", fmt::join(errors, "\n"));
    EXPECT_EQ(errors[0].substr(0, c.says.size()), c.says);
  }
}

TEST(GpuBasic, RowsMustBePaddedTo256ForCopies) {
  auto& g = env();
  auto t = g.device.create_texture({.label = "t",
                                    .size = {4, 4, 1},
                                    .format = TextureFormat::Rgba8Unorm,
                                    .usage = gpu::TextureUsage::CopySrc});
  // 4096 bytes would hold four rows of 256 and both usages are right, so only the row length of 4
  // * 4 = 16 is at fault.
  auto buf = g.device.create_buffer({.label = "b", .size = 4096, .usage = BufferUsage::CopyDst});
  auto errors = errors_of([&] {
    auto enc = g.device.create_command_encoder({.label = "e"});
    enc.copy_texture_to_buffer({.texture = t}, {.buffer = buf, .layout = {.bytes_per_row = 16}},
                               {4, 4, 1});
    // The failed copy spoils the encoder without stopping the recording, so finish still returns a
    // command buffer and its submit raises the second error.
    g.queue.submit(enc.finish());
  });
  ASSERT_EQ(errors.size(), 2u);  // the copy, then the submit of an invalid buffer
  EXPECT_NE(errors[0].find("not a multiple of 256"), std::string::npos);
}

}  // namespace
