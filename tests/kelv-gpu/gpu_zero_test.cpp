// New buffers and textures read as zeros wherever nothing was written, though
// their storage is only cleared when first read. The driver here hands out
// zeroed memory, so each case first scribbles over the fresh storage behind
// the device's back, as another driver may leave it.

#include <fmt/format.h>

#include "gpu_fixture.hpp"
#include "kelv-gpu/internal.hpp"

namespace {

using namespace gpu_test;
using gpu::BufferUsage;
using gpu::TextureFormat;
using gpu::TextureUsage;

// Compares what the device returns for unwritten parts of buffers and textures with a model kept
// on the host. A case creates a resource, puts junk in its storage with direct GL calls, writes
// some of it or nothing through the queue or a render pass, and reads it back through a copy or a
// mapping. The junk has to go in before those writes, as it would overwrite them otherwise. No
// expected byte equals the junk values 0xab and 0xcd, so storage that was not cleared shows up as
// a mismatch.
constexpr BufferUsage COPY_BUF = BufferUsage::CopySrc | BufferUsage::CopyDst;
constexpr TextureUsage COPY_TEX = TextureUsage::CopySrc | TextureUsage::CopyDst;

// Fills the storage behind `b` with 0xab straight through GL.
void scribble(const gpu::Buffer& b) {
  const auto& bi = *b.impl();
  const std::vector<uint8_t> junk(size_t(bi.size), 0xab);
  glNamedBufferSubData(bi.name, 0, GLsizeiptr(bi.size), junk.data());
}

TEST(GpuZero, BuffersReadZeroWhereNothingWasWritten) {
  // A byte range for write_buffer. Offsets and sizes in the table are multiples of four, as WebGPU
  // requires of queue writes.
  struct Write {
    uint64_t offset, size;
  };
  struct Case {
    const char* name;
    uint64_t size;
    std::vector<Write> writes;
    bool after_record;  // the writes come after the reading copy is recorded
  };
  // "The later half first" leaves a hole at bytes 64 to 127 between two writes made in descending
  // order, the two slices of 256 leave none, and the large case leaves the last of its 3 MiB
  // unwritten.
  const std::vector<Case> cases = {
      {"never written", 256, {}, false},
      {"a prefix", 256, {{0, 64}}, false},
      {"a gap before the write", 256, {{128, 32}}, false},
      {"the later half first", 256, {{128, 128}, {0, 64}}, false},
      {"the end only", 4096, {{4092, 4}}, false},
      {"whole in two slices", 512, {{0, 256}, {256, 256}}, false},
      {"written after recording", 256, {{64, 16}}, true},
      {"large, slice by slice", 3 << 20, {{0, 1 << 20}, {1 << 20, 1 << 20}}, false},
  };
  auto& g = env();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = g.device.create_buffer({.label = "fresh", .size = c.size, .usage = COPY_BUF});
    scribble(b);
    auto out = g.device.create_buffer(
        {.label = "out", .size = c.size, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
    std::vector<uint8_t> want(size_t(c.size), 0);
    const auto write_all = [&] {
      for (size_t i = 0; i < c.writes.size(); ++i) {
        const auto [offset, size] = c.writes[i];
        // Write i fills its range with i + 1, so written bytes are never 0 and slices can be told
        // apart. In "the later half first", bytes 128 to 255 become 1, bytes 0 to 63 become 2, and
        // 64 to 127 stay 0.
        std::vector<uint8_t> data(size_t(size), uint8_t(i + 1));
        g.queue.write_buffer(b, offset, data);
        std::fill_n(want.begin() + ptrdiff_t(offset), size, uint8_t(i + 1));
      }
    };
    if (!c.after_record) write_all();
    auto enc = g.device.create_command_encoder();
    enc.copy_buffer_to_buffer(b, 0, out, 0, c.size);
    auto cb = enc.finish();
    // A queue write takes effect before command buffers submitted after it, even those already
    // recorded. The copy must therefore deliver 1 in bytes 64 to 79, although nothing had been
    // written when it was recorded.
    if (c.after_record) write_all();
    g.queue.submit(cb);
    bool mapped = false;
    out.map_async(gpu::MapMode::Read, 0, c.size, [&](gpu::MapAsyncStatus) { mapped = true; });
    g.device.poll(true);
    ASSERT_TRUE(mapped);
    // The bytes are copied into a vector before unmap, which ends the life of the mapped range.
    auto range = out.get_mapped_range();
    EXPECT_EQ(std::vector<uint8_t>(range.begin(), range.end()), want);
    out.unmap();
  }
}

// A buffer made with contents of a size that is no multiple of four reads
// zeros in its padding; a buffer mapped for reading before any use reads
// zeros.
TEST(GpuZero, PaddingAndMappedReadsAreZero) {
  auto& g = env();
  const std::vector<uint8_t> contents = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto b = g.device.create_buffer_init({.label = "odd", .usage = COPY_BUF}, contents);
  ASSERT_EQ(b.size(), 12u);
  const uint8_t tail[] = {0xab, 0xab, 0xab};
  // The 9 bytes of contents were rounded up to a size of 12. Only bytes 9 to 11 are overwritten
  // here, and clearing them must leave the first nine alone.
  glNamedBufferSubData(b.impl()->name, 9, 3, tail);
  EXPECT_EQ(read_buffer(b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));

  auto m = g.device.create_buffer(
      {.label = "map", .size = 64, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  scribble(m);
  // Mapping is the first use of `m`, so no earlier copy or queue write can have brought about the
  // clearing.
  m.map_async(gpu::MapMode::Read, 0, 64, [](gpu::MapAsyncStatus) {});
  g.device.poll(true);
  auto range = m.get_mapped_range();
  EXPECT_EQ(std::vector<uint8_t>(range.begin(), range.end()), std::vector<uint8_t>(64, 0));
  m.unmap();
}

// Fills every level of the RGBA8 texture `t` with 0xcd straight through GL.
void scribble(const gpu::Texture& t) {
  const auto& ti = *t.impl();
  const uint8_t junk[4] = {0xcd, 0xcd, 0xcd, 0xcd};
  // glClearTexImage fills a level with all its layers or slices, so one call per level is enough.
  for (uint32_t m = 0; m < ti.desc.mip_level_count; ++m)
    glClearTexImage(ti.name, GLint(m), GL_RGBA, GL_UNSIGNED_BYTE, junk);
}

TEST(GpuZero, TexturesReadZeroWhereNothingWasWritten) {
  struct Case {
    const char* name;
    gpu::TextureDimension dim;
    gpu::Extent3D size;
    uint32_t mips;
    uint32_t mip;  // level written
    gpu::Origin3D origin;
    gpu::Extent3D extent;  // texels written
  };
  using D = gpu::TextureDimension;
  // Level 1 of an 8x4 texture is 4x2, so "level 1 only" fills that level whole and expects zeros
  // in levels 0 and 2. A zero extent stands for no write at all.
  const std::vector<Case> cases = {
      {"nothing written", D::D2, {8, 4, 1}, 1, 0, {0, 0, 0}, {0, 0, 0}},
      {"level 1 only", D::D2, {8, 4, 1}, 3, 1, {0, 0, 0}, {4, 2, 1}},
      {"part of a level", D::D2, {8, 4, 1}, 1, 0, {2, 1, 0}, {3, 2, 1}},
      {"the middle layer", D::D2, {4, 4, 3}, 1, 0, {0, 0, 1}, {4, 4, 1}},
      {"part of two layers", D::D2, {4, 4, 3}, 2, 0, {1, 0, 1}, {2, 4, 2}},
      {"a slice of a volume", D::D3, {4, 2, 3}, 1, 0, {0, 0, 2}, {4, 2, 1}},
  };
  auto& g = env();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const gpu::TextureDescriptor d{.label = c.name,
                                   .dimension = c.dim,
                                   .size = c.size,
                                   .format = TextureFormat::Rgba8Unorm,
                                   .mip_level_count = c.mips,
                                   .usage = COPY_TEX};
    auto tex = g.device.create_texture(d);
    scribble(tex);
    const auto& e = c.extent;
    if (e.width != 0) {
      std::vector<uint8_t> data(size_t(e.width) * e.height * e.depth_or_array_layers * 4, 7);
      g.queue.write_texture({.texture = tex, .mip_level = c.mip, .origin = c.origin}, data,
                            {.bytes_per_row = e.width * 4, .rows_per_image = e.height}, e);
    }
    for (uint32_t m = 0; m < c.mips; ++m) {
      const uint32_t w = std::max(1u, c.size.width >> m), h = std::max(1u, c.size.height >> m);
      // The depth of a volume halves with each level, but the layer count of an array does not:
      // level 1 of the 4x4 array with 3 layers is 2x2 and still has 3 layers.
      const uint32_t n = c.dim == D::D3 ? std::max(1u, c.size.depth_or_array_layers >> m)
                                        : c.size.depth_or_array_layers;
      const auto got = read_texture(tex, 4, m, 0, n);
      for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) {
            const bool in = m == c.mip && e.width != 0 && x >= c.origin.x &&
                            x < c.origin.x + e.width && y >= c.origin.y &&
                            y < c.origin.y + e.height && z >= c.origin.z &&
                            z < c.origin.z + e.depth_or_array_layers;
            // Rows and layers lie in `got` without gaps, four bytes to a texel, and the first byte
            // of the texel is compared. In an 8x4 level, texel 2,1,0 starts at (1 * 8 + 2) * 4 =
            // 40.
            const size_t at = ((size_t(z) * h + y) * w + x) * 4;
            ASSERT_EQ(got[at], in ? 7 : 0) << fmt::format("level {} texel {},{},{}", m, x, y, z);
          }
    }
  }
}

// A render pass that loads an attachment never written reads zeros; one that
// clears a single layer of an array leaves the other layers zero.
TEST(GpuZero, AttachmentsLoadZeroAndClearOnlyTheirLayer) {
  auto& g = env();
  const gpu::TextureDescriptor d{.label = "layers",
                                 .size = {4, 4, 3},
                                 .format = TextureFormat::Rgba8Unorm,
                                 .usage = TextureUsage::RenderAttachment | COPY_TEX};
  auto tex = g.device.create_texture(d);
  scribble(tex);
  const auto layer = [&](uint32_t l) {
    return tex.create_view({.dimension = gpu::TextureViewDimension::D2,
                            .base_array_layer = l,
                            .array_layer_count = 1});
  };
  auto enc = g.device.create_command_encoder();
  // Nothing is drawn in this pass, so layer 0 can only become zero through the load itself. Layer
  // 2 is in neither pass and is first read by the copy below.
  auto load = enc.begin_render_pass(
      {.color_attachments = {{.view = layer(0), .load_op = gpu::LoadOp::Load}}});
  load.end();
  auto clear = enc.begin_render_pass(
      {.color_attachments = {
           {.view = layer(1), .load_op = gpu::LoadOp::Clear, .clear_value = {1, 1, 1, 1}}}});
  clear.end();
  g.queue.submit(enc.finish());
  const auto got = read_texture(tex, 4, 0, 0, 3);
  for (size_t i = 0; i < got.size(); ++i) {
    // A layer takes 4 * 4 * 4 = 64 bytes, so bytes 64 to 127 are layer 1. The clear value 1.0 is
    // stored as 255 in an 8-bit unorm channel.
    const size_t l = i / (4 * 4 * 4);
    ASSERT_EQ(got[i], l == 1 ? 255 : 0) << "byte " << i;
  }
}

}  // namespace
