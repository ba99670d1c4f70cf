// Compute: storage buffers and atomics, 3D storage textures, indirect draws fed
// by compute, ordering of clears inside an encoder, workgroup size overrides,
// and WGSL modules end to end.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <epoxy/gl.h>

#include "gpu_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace gpu_test;
using gpu::BufferUsage;
using gpu::TextureFormat;
using gpu::TextureUsage;

// A binding is the API's number, not the shader's slot. Tests pass sparse ones such as 0 and 2 or
// 1 and 3, and the slot table given with a GLSL module maps each slot back to its {group,
// binding}.
gpu::BindGroupLayoutEntry storage(uint32_t binding,
                                  gpu::ShaderStage stages = gpu::ShaderStage::Compute,
                                  gpu::BufferBindingType type = gpu::BufferBindingType::Storage) {
  return {.binding = binding, .visibility = stages, .buffer = {.type = type}};
}

// Runs one compute pass with g at group index 0. Without into it records and submits on its own;
// with into it only records, and the caller must finish and submit that encoder before the work
// runs.
void dispatch(const gpu::ComputePipeline& p, const gpu::BindGroup& g, uint32_t groups,
              gpu::CommandEncoder* into = nullptr) {
  // The conditional yields a copy of the caller's encoder, so a pass begun on enc reaches the
  // caller only while copies of an encoder share one recording.
  auto enc = into ? *into : env().device.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(p);
  pass.set_bind_group(0, g);
  pass.dispatch_workgroups(groups);
  pass.end();
  // A caller's encoder stays unfinished here, because more passes may follow the dispatch, as in
  // the indirect draw test.
  if (!into) env().queue.submit(enc.finish());
}

// Bind groups are created against bgl and pipelines against layout, so both travel together and
// describe the same entries.
struct ComputeSetup {
  gpu::BindGroupLayout bgl;
  gpu::PipelineLayout layout;
};

// The pipeline layout holds this one group layout, at index 0, which is the index dispatch() binds
// to.
ComputeSetup compute_layout(std::vector<gpu::BindGroupLayoutEntry> entries) {
  auto& g = env();
  auto bgl = g.device.create_bind_group_layout({.label = "compute", .entries = std::move(entries)});
  return {bgl, g.device.create_pipeline_layout({.label = "compute", .bind_group_layouts = {bgl}})};
}

TEST(GpuCompute, StorageWritesAtomicsAndWorkgroupSizeOverride) {
  auto& g = env();
  // Binding 2 lies at shader slot 1, so the count arrives only if the slot table is followed and
  // not the raw binding number.
  auto setup = compute_layout({storage(0), storage(2)});
  // A local size has to be a compile-time constant in GLSL, so WG must be defined ahead of this
  // text. The #ifndef lets that value win and falls back to 4 when no constant is given.
  auto module =
      glsl_compute(R"(
#ifndef WG
#define WG 4
#endif
layout(local_size_x = WG) in;
layout(std430, binding = 0) buffer Data { uint squares[]; };
layout(std430, binding = 1) buffer Count { uint count; };
void main() {
  uint i = gl_GlobalInvocationID.x;
  squares[i] = i * i;
  atomicAdd(count, 1u);
})",
                   {{.kind = gpu::SlotKind::StorageBuffer, .slot = 0, .resource = {0, 0}},
                    {.kind = gpu::SlotKind::StorageBuffer, .slot = 1, .resource = {0, 2}}});
  // Both sizes come from one module. 4 equals the fallback in the source, so it is the round with
  // 16 that shows the constant reaching the shader.
  for (uint32_t wg : {4u, 16u}) {
    SCOPED_TRACE(wg);
    auto pipe = g.device.create_compute_pipeline(
        {.label = "squares",
         .layout = setup.layout,
         .compute = {.module = module, .entry_point = "main", .constants = {{"WG", double(wg)}}}});
    // Room for 64 uints, more than the 48 that the larger round writes. The buffers are made anew
    // each round and never filled, since the checks expect zero past the last write and a count
    // that starts at zero.
    auto data = g.device.create_buffer(
        {.label = "data", .size = 4 * 64, .usage = BufferUsage::Storage | BufferUsage::CopySrc});
    auto count = g.device.create_buffer(
        {.label = "count", .size = 4, .usage = BufferUsage::Storage | BufferUsage::CopySrc});
    auto group = g.device.create_bind_group(
        {.label = "g",
         .layout = setup.bgl,
         .entries = {{.binding = 0, .buffer = data}, {.binding = 2, .buffer = count}}});
    dispatch(pipe, group, 3);
    auto v = read_as<uint32_t>(data);
    // Three groups of wg invocations write the first 3 * wg elements. With wg 4, v[11] is 121 and
    // v[12] stays 0; with wg 16, v[47] is 2209 and v[48] stays 0.
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(v[i], i < 3 * wg ? i * i : 0u) << i;
    // All invocations add to the same word, so the sum is 12 or 48 only if the adds are atomic and
    // each invocation ran once.
    EXPECT_EQ(read_as<uint32_t>(count)[0], 3 * wg);
  }
}

// IEEE half to float for the readback of rgba16float texels.
float half_to_float(uint16_t h) {
  // Five exponent bits sit above ten mantissa bits; the sign is handled last.
  int e = (h >> 10) & 31, m = h & 1023;
  // Exponent 0 means zero or a subnormal, without the implied leading bit. Otherwise 1024 is that
  // bit: 0x3800 has e 14 and m 0, giving 1024 * 2^-11 = 0.5, and 0x4200 has e 16 and m 512, giving
  // 1536 * 2^-9 = 3.
  float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 1024), e - 25);
  return h & 0x8000 ? -v : v;
}

TEST(GpuCompute, WritesA3DStorageTexture) {
  auto& g = env();
  // The texel format is named three times, here, as rgba16f in the shader and on the texture, and
  // the three must agree.
  auto setup =
      compute_layout({{.binding = 0,
                       .visibility = gpu::ShaderStage::Compute,
                       .storage_texture = {.access = gpu::StorageTextureAccess::WriteOnly,
                                           .format = TextureFormat::Rgba16Float,
                                           .view_dimension = gpu::TextureViewDimension::D3}}});
  // The local size equals the volume, so a single group of 4 * 2 * 3 = 24 invocations writes each
  // texel once. A texel stores its own coordinates, which makes a swapped axis or a wrong slice
  // visible.
  auto module =
      glsl_compute(R"(
layout(local_size_x = 4, local_size_y = 2, local_size_z = 3) in;
layout(binding = 0, rgba16f) writeonly uniform image3D fog;
void main() {
  ivec3 p = ivec3(gl_GlobalInvocationID);
  imageStore(fog, p, vec4(p.x, p.y, p.z, 0.5));
})",
                   {{.kind = gpu::SlotKind::StorageTexture, .slot = 0, .resource = {0, 0}}});
  auto pipe =
      g.device.create_compute_pipeline({.label = "inject",
                                        .layout = setup.layout,
                                        .compute = {.module = module, .entry_point = "main"}});
  // With dimension D3 the third size is depth and not a count of layers, which is what lets the
  // default view below match the D3 view dimension of the layout.
  auto tex =
      g.device.create_texture({.label = "fog volume",
                               .dimension = gpu::TextureDimension::D3,
                               .size = {4, 2, 3},
                               .format = TextureFormat::Rgba16Float,
                               .usage = TextureUsage::StorageBinding | TextureUsage::CopySrc});
  auto group =
      g.device.create_bind_group({.label = "g",
                                  .layout = setup.bgl,
                                  .entries = {{.binding = 0, .texture_view = tex.create_view()}}});
  dispatch(pipe, group, 1);
  // A texel takes 8 bytes, four halves, and all 3 slices are read: 4 * 2 * 3 * 8 = 192 bytes, or
  // 96 halves.
  auto raw = read_texture(tex, 8, 0, 0, 3);
  std::vector<uint16_t> h(raw.size() / 2);
  std::memcpy(h.data(), raw.data(), raw.size());
  for (uint32_t z = 0; z < 3; ++z) {
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        // Slices of 2 rows, rows of 4 texels, texels of 4 channels. The last texel, x 3, y 1, z 2,
        // starts at ((2 * 2 + 1) * 4 + 3) * 4 = 92.
        size_t i = ((z * 2 + y) * 4 + x) * 4;
        // Exact comparison holds because small whole numbers and 0.5 have exact half
        // representations.
        EXPECT_EQ(half_to_float(h[i]), float(x));
        EXPECT_EQ(half_to_float(h[i + 1]), float(y));
        EXPECT_EQ(half_to_float(h[i + 2]), float(z));
        EXPECT_EQ(half_to_float(h[i + 3]), 0.5f);
      }
    }
  }
}

// Compute places vertices into a STORAGE|VERTEX buffer and counts them into a
// STORAGE|INDIRECT buffer that a clear in the same encoder reset first; the
// draw that follows reads both.
TEST(GpuCompute, ComputeFeedsVerticesAndIndirectDraw) {
  auto& g = env();
  auto setup = compute_layout({storage(1), storage(3)});
  // Each of the three invocations writes one corner of a triangle that covers the whole target and
  // adds one to vertex_count, giving 3. They all store the same instance_count, so that write
  // needs no atomic.
  auto module =
      glsl_compute(R"(
layout(local_size_x = 3) in;
layout(std430, binding = 0) buffer Verts { vec2 verts[]; };
layout(std430, binding = 1) buffer Args { uint vertex_count, instance_count, first_vertex, first_instance; };
void main() {
  vec2 p[3] = vec2[](vec2(-1, -1), vec2(3, -1), vec2(-1, 3));
  verts[gl_LocalInvocationID.x] = p[gl_LocalInvocationID.x];
  atomicAdd(vertex_count, 1u);
  instance_count = 1u;
})",
                   {{.kind = gpu::SlotKind::StorageBuffer, .slot = 0, .resource = {0, 1}},
                    {.kind = gpu::SlotKind::StorageBuffer, .slot = 1, .resource = {0, 3}}});
  auto place =
      g.device.create_compute_pipeline({.label = "place",
                                        .layout = setup.layout,
                                        .compute = {.module = module, .entry_point = "main"}});
  // Three vec2 of 8 bytes. The std430 array stride of a vec2 is 8 as well, so the vertex layout
  // below can read the array as the shader wrote it.
  auto verts = g.device.create_buffer(
      {.label = "blades", .size = 24, .usage = BufferUsage::Storage | BufferUsage::Vertex});
  // The four uints stand in the order an indirect draw reads them. CopyDst is there for the queue
  // write and the clear.
  auto args = g.device.create_buffer(
      {.label = "indirect",
       .size = 16,
       .usage = BufferUsage::Storage | BufferUsage::Indirect | BufferUsage::CopyDst});
  // A count that must not survive: if the clear did not run, the three atomic adds would end at
  // 1003 and not at 3.
  uint32_t stale[4] = {1000, 0, 0, 0};
  g.queue.write_buffer(args, 0, bytes_of(stale, 16));
  auto group = g.device.create_bind_group(
      {.label = "g",
       .layout = setup.bgl,
       .entries = {{.binding = 1, .buffer = verts}, {.binding = 3, .buffer = args}}});
  auto draw_module =
      glsl("layout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.5, 1); }",
           "layout(location = 0) out vec4 o;\nvoid main() { o = vec4(0, 0, 1, 1); }");
  auto pipe = g.device.create_render_pipeline(
      {.label = "blades",
       .layout = empty_layout(),
       .vertex = {.module = draw_module,
                  .entry_point = "vs",
                  .buffers = {{.array_stride = 8,
                               .attributes = {{.format = gpu::VertexFormat::Float32x2}}}}},
       .fragment = gpu::FragmentState{.module = draw_module,
                                      .entry_point = "fs",
                                      .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
  auto tex = target(2, 2);
  auto enc = g.device.create_command_encoder();
  // The order clear, dispatch, draw has to hold on the GPU. A clear that ran after the dispatch
  // would leave a vertex count of 0, and nothing would be drawn.
  enc.clear_buffer(args);
  dispatch(place, group, 1, &enc);
  auto pass = enc.begin_render_pass({.color_attachments = {{.view = tex.create_view()}}});
  pass.set_pipeline(pipe);
  pass.set_vertex_buffer(0, verts);
  // Takes its vertex and instance counts from the buffer the dispatch has just written. The test
  // asks for no barrier, so the encoder has to make those writes visible to the indirect read and
  // the vertex fetch.
  pass.draw_indirect(args, 0);
  pass.end();
  g.queue.submit(enc.finish());
  EXPECT_EQ(px(read_texture(tex, 4), 2, 1, 1)[2], 255);
}

TEST(GpuCompute, WgslModulesEndToEnd) {
  auto& g = env();
  // One module holds all three entry points and carries its own group and binding numbers, so no
  // slot table is passed. Vertex indices 0, 1 and 2 give p (0, 0), (2, 0) and (0, 2), hence a
  // triangle over the whole target.
  auto module = g.device.create_shader_module({.label = "wgsl test", .code = R"(
struct Globals { tint: vec4<f32> }
@group(0) @binding(0) var<uniform> globals: Globals;
@group(0) @binding(1) var<storage, read_write> out_data: array<u32>;
override SCALE: u32 = 1u;

@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4<f32>(p * 2.0 - 1.0, 0.5, 1.0);
}
@fragment fn fs() -> @location(0) vec4<f32> { return globals.tint; }

@compute @workgroup_size(8) fn cs(@builtin(global_invocation_id) id: vec3<u32>) {
  out_data[id.x] = id.x * SCALE;
}
)"});
  // One layout serves both pipelines: the uniform is visible to the fragment stage and the storage
  // buffer to compute, so the same bind group is used for the draw and the dispatch.
  auto bgl = g.device.create_bind_group_layout(
      {.label = "wgsl",
       .entries = {{.binding = 0,
                    .visibility = gpu::ShaderStage::Fragment,
                    .buffer = {.type = gpu::BufferBindingType::Uniform}},
                   storage(1)}});
  auto layout = g.device.create_pipeline_layout({.label = "wgsl", .bind_group_layouts = {bgl}});
  auto globals = buffer_with({0, 1, 0, 1}, BufferUsage::Uniform);
  auto data = g.device.create_buffer(
      {.label = "out", .size = 32, .usage = BufferUsage::Storage | BufferUsage::CopySrc});
  auto group = g.device.create_bind_group(
      {.label = "wgsl",
       .layout = bgl,
       .entries = {{.binding = 0, .buffer = globals}, {.binding = 1, .buffer = data}}});
  auto pipe = g.device.create_render_pipeline(
      {.label = "wgsl draw",
       .layout = layout,
       .vertex = {.module = module, .entry_point = "vs"},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs",
                                      .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
  auto tex = target(1, 1);
  render(tex.create_view(), {}, [&](gpu::RenderPassEncoder& p) {
    p.set_pipeline(pipe);
    p.set_bind_group(0, group);
    p.draw(3);
  });
  EXPECT_EQ(px(read_texture(tex, 4), 1, 0, 0)[1], 255);
  // SCALE is 1 in the source, so a lost constant would leave v[7] at 7 where 21 is expected.
  auto cp = g.device.create_compute_pipeline(
      {.label = "wgsl compute",
       .layout = layout,
       .compute = {.module = module, .entry_point = "cs", .constants = {{"SCALE", 3}}}});
  dispatch(cp, group, 1);
  auto v = read_as<uint32_t>(data);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(v[i], i * 3);

  auto errors =
      errors_of([&] { g.device.create_shader_module({.label = "bad.wgsl", .code = "fn f( {"}); });
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 is a test for a prefix. The label must appear twice, as the object's
  // name and as the file name before the line number; the column and the message stay open.
  EXPECT_EQ(errors[0].rfind("create shader module \"bad.wgsl\": bad.wgsl:1:", 0), 0u) << errors[0];
}

}  // namespace

namespace {

// The cache files in a folder, with their bytes.
std::vector<std::pair<std::filesystem::path, std::vector<char>>> cache_files(
    const std::filesystem::path& dir) {
  std::vector<std::pair<std::filesystem::path, std::vector<char>>> out;
  // A folder not yet created counts as empty; directory_iterator would throw on it.
  if (!std::filesystem::exists(dir)) return out;
  // The iteration order is unspecified, so the test indexes the result only after asserting that
  // there is one file.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    out.push_back({e.path(), std::vector<char>(std::istreambuf_iterator<char>(in), {})});
  }
  return out;
}

}  // namespace

// With a program cache the first build of a program stores the driver's
// binary; a later build links from it and leaves it alone; a binary the
// driver refuses is a miss that is compiled and stored again. Every build
// computes the same thing.
TEST(GpuCompute, ProgramBinariesAreStoredReusedAndReplacedWhenBad) {
  auto& g = env();
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  // A driver may report zero formats, and then there is no binary to store.
  if (formats <= 0) GTEST_SKIP() << "the driver offers no program binary format";
  const kelv_test::TempDir tmp;
  const auto dir = tmp.path() / "programs";
  auto setup = compute_layout({storage(0)});
  // A source of this test alone, so that no other build shares its key.
  auto module =
      glsl_compute(R"(
layout(local_size_x = 8) in;
layout(std430, binding = 0) buffer Data { uint v[]; };
void main() { v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 7u + 0x5eedu; })",
                   {{.kind = gpu::SlotKind::StorageBuffer, .slot = 0, .resource = {0, 0}}});
  // The module is shared, but each call creates a new pipeline, so the program is built again, and
  // a new buffer, so results left by an earlier run cannot satisfy the checks.
  const auto build_and_run = [&] {
    auto pipe =
        g.device.create_compute_pipeline({.label = "cached",
                                          .layout = setup.layout,
                                          .compute = {.module = module, .entry_point = "main"}});
    auto data = g.device.create_buffer(
        {.label = "data", .size = 4 * 8, .usage = BufferUsage::Storage | BufferUsage::CopySrc});
    dispatch(pipe,
             g.device.create_bind_group(
                 {.label = "g", .layout = setup.bgl, .entries = {{.binding = 0, .buffer = data}}}),
             1);
    auto v = read_as<uint32_t>(data);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(v[i], i * 7u + 0x5eedu) << i;
  };
  // This changes the shared device, so it holds for later pipeline builds until the reset near the
  // end.
  g.device.set_program_cache(dir);
  build_and_run();
  auto files = cache_files(dir);
  ASSERT_EQ(files.size(), 1u);
  const auto stored = files[0].second;
  // The steps below keep 16 bytes as the head and index byte 16, so the file must be longer than
  // that.
  ASSERT_GT(stored.size(), 16u);
  EXPECT_EQ(std::string(stored.data(), 4), "KPB1");
  // The file's time is then set back an hour, so a rewrite shows even where file times are too
  // coarse to tell two quick writes apart.
  const auto written = std::filesystem::last_write_time(files[0].first);

  // A hit: linked from the file, which stays as it was.
  std::filesystem::last_write_time(files[0].first, written - std::chrono::hours(1));
  build_and_run();
  EXPECT_EQ(std::filesystem::last_write_time(files[0].first), written - std::chrono::hours(1));

  // A binary the driver refuses (its bytes after the head spoilt): compiled
  // again and stored anew.
  {
    // Starts from the good file, so head and length stay right and only the bytes handed on to the
    // driver are spoilt.
    std::vector<char> bad = stored;
    for (size_t i = 16; i < bad.size(); ++i) bad[i] = char(0xA5);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the next build reads it.
    std::ofstream(files[0].first, std::ios::binary | std::ios::trunc)
        .write(bad.data(), std::streamsize(bad.size()));
  }
  build_and_run();
  files = cache_files(dir);
  // Still one file: the new binary replaces the bad one under the same name.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second.size(), stored.size());
  // Byte 16 is the first one spoilt above, so a different value means the file was written again.
  EXPECT_NE(files[0].second[16], char(0xA5));

  // Off again: nothing more is stored.
  g.device.set_program_cache({});
  // Removed after the cache is switched off; a build that still stored its program would bring the
  // folder back and fail the last check.
  std::filesystem::remove_all(dir);
  build_and_run();
  EXPECT_FALSE(std::filesystem::exists(dir));
}
