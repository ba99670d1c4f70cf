// Buffers, textures, views and samplers: validation, then one GL creation call each.

#include <cstdio>
#include <cstring>

#include "kelv-data/say.hpp"
#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

namespace detail {

// Deletes the GL objects the device itself holds, for which the context must be current. The taken
// flag is lowered last, after the final GL call made here.
DeviceImpl::~DeviceImpl() {
  ctx->make_current();
  for (auto& [index, sync] : fences) glDeleteSync(sync);
  glDeleteFramebuffers(2, blit_fbo);
  ctx->taken = false;
}

// The callback replaces the log line: once one is set, nothing is printed here.
void DeviceImpl::error(ErrorType type, std::string_view message) const {
  if (on_error) return on_error(type, message);
  kelv_data::say::err("gpu error: {}", message);
}

// A buffer that failed validation has no GL name, so there is nothing to delete and the context is
// not touched.
BufferImpl::~BufferImpl() {
  if (name != 0) {
    dev->ctx->make_current();
    glDeleteBuffers(1, &name);
    dev->cache.forget();  // GL may hand the name out again
  }
}

TextureImpl::~TextureImpl() {
  if (name != 0) {
    dev->ctx->make_current();
    glDeleteTextures(1, &name);
  }
}

// The written part of a buffer is tracked as one prefix: bytes below `defined` hold real data or
// zeros, bytes above were never touched. This moves the mark up to `upto` by clearing just the
// gap. Calls below the mark, or on a buffer without a GL name, do nothing, so it is cheap to
// repeat.
void BufferImpl::define(uint64_t upto) {
  upto = std::min(upto, size);
  if (upto <= defined || name == 0) return;
  dev->ctx->make_current();
  glClearNamedBufferSubData(name, GL_R8UI, GLintptr(defined), GLsizeiptr(upto - defined),
                            GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
  defined = upto;
}

void BufferImpl::writing(uint64_t offset, uint64_t bytes) {
  if (offset > defined) define(offset);
  // The test fails if define could not reach the offset, as when it lies past the end of the
  // buffer; the mark then stays where it is.
  if (offset <= defined) defined = std::max(defined, std::min(offset + bytes, size));
}

// Clears the layers of one level that still carry the undefined flag. Flags are stored level by
// level: with 4 slots per level, layer 1 of level 2 is at 2 * 4 + 1 = 9. Layers past the last slot
// are ignored.
void TextureImpl::define(uint32_t mip, uint32_t first, uint32_t count) {
  const uint32_t n = slots();
  // Multisampled textures have an empty flag list, so they leave here, as do levels out of range
  // and textures without a GL name.
  if (name == 0 || size_t(mip + 1) * n > undefined.size()) return;
  const auto& fi = format_info(desc.format);
  const bool d3 = desc.dimension == TextureDimension::D3;
  // A 3D level is tracked as a unit, with a single flag for all its slices, so a requested slice
  // range is widened to the whole level.
  if (d3) first = 0, count = 1;
  for (uint32_t l = first; l < first + count && l < n; ++l) {
    uint8_t& u = undefined[size_t(mip) * n + l];
    if (!u) continue;
    dev->ctx->make_current();
    if (d3 || target == GL_TEXTURE_2D)
      glClearTexImage(name, GLint(mip), fi.transfer_format, fi.transfer_type, nullptr);
    else
      glClearTexSubImage(name, GLint(mip), 0, 0, GLint(l), GLsizei(width_at(mip)),
                         GLsizei(height_at(mip)), 1, fi.transfer_format, fi.transfer_type, nullptr);
    u = 0;
    // `pending` counts the flags still set. It has to fall with every flag cleared, because
    // define_all relies on it to stop early.
    --pending;
  }
}

void TextureImpl::define_all() {
  const uint32_t n = slots();
  // Once nothing is pending the loop ends without visiting a level, so calling this before every
  // read costs little on a texture that is fully written.
  for (uint32_t m = 0; pending != 0 && n != 0 && m < undefined.size() / n; ++m) define(m, 0, n);
}

// Announces a write to one level. If it covers full rows and columns of its layers, their flags
// are dropped without a clear, since every texel is about to be replaced. A partial write has
// those layers cleared first, so the texels around it read as zero.
void TextureImpl::writing(uint32_t mip, const Origin3D& origin, const Extent3D& size) {
  const uint32_t n = slots();
  if (size_t(mip + 1) * n > undefined.size()) return;
  const bool rows = origin.x == 0 && origin.y == 0 && size.width == width_at(mip) &&
                    size.height == height_at(mip);
  if (desc.dimension == TextureDimension::D3) {
    // For a 3D level, all slices must be covered as well, because one flag stands for all of them.
    // A 10-deep texture has 5 slices at level 1, so a write of 4 slices there still clears the
    // level first.
    if (rows && origin.z == 0 && size.depth_or_array_layers == layers_at(mip))
      pending -= std::exchange(undefined[mip], 0);
    else
      define(mip, 0, 1);
    return;
  }
  if (!rows) return define(mip, origin.z, size.depth_or_array_layers);
  for (uint32_t l = origin.z; l < origin.z + size.depth_or_array_layers && l < n; ++l)
    pending -= std::exchange(undefined[size_t(mip) * n + l], 0);
}

// Depth halves with each level of a 3D texture and never goes below 1: depth 10 gives 10, 5, 2, 1.
// Array layers are not reduced by mips.
uint32_t TextureImpl::layers_at(uint32_t mip) const {
  if (desc.dimension == TextureDimension::D3) {
    return std::max(1u, desc.size.depth_or_array_layers >> mip);
  }
  return desc.size.depth_or_array_layers;
}

// The view holds its texture through `tex`, and reaches the device through it. The cache is told
// to forget because GL may give the freed name to a new texture, and a stale entry would then make
// bind_texture skip the bind.
TextureViewImpl::~TextureViewImpl() {
  if (name != 0) {
    tex->dev->ctx->make_current();
    glDeleteTextures(1, &name);
    tex->dev->cache.forget();
  }
}

// Sampler names are cached per slot too, so a reused name has to be forgotten for the same reason
// as with views.
SamplerImpl::~SamplerImpl() {
  if (name != 0) {
    dev->ctx->make_current();
    glDeleteSamplers(1, &name);
    dev->cache.forget();
  }
}

// Shared by depth states and samplers. Undefined is treated as Always, so a depth test without a
// function lets everything pass. Samplers test for Undefined before calling, because for them it
// means no comparison at all.
GLenum gl_compare(CompareFunction f) {
  switch (f) {
    // clang-format off
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    // clang-format on
    case CompareFunction::Undefined:
    case CompareFunction::Always:
      return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

// Only the 2D shapes have multisampled targets; the flag is ignored for the others. check_view
// lets multisampled views through only as D2.
GLenum view_target(TextureViewDimension d, bool multisampled) {
  switch (d) {
    case TextureViewDimension::D1:
      return GL_TEXTURE_1D;
    case TextureViewDimension::D2:
      return multisampled ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    case TextureViewDimension::D2Array:
      return multisampled ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
    // clang-format off
    case TextureViewDimension::Cube: return GL_TEXTURE_CUBE_MAP;
    case TextureViewDimension::CubeArray: return GL_TEXTURE_CUBE_MAP_ARRAY;
    case TextureViewDimension::D3: return GL_TEXTURE_3D;
    case TextureViewDimension::Undefined: break;
      // clang-format on
  }
  return GL_TEXTURE_2D;
}

}  // namespace detail

// clang-format off
void Device::set_error_callback(ErrorCallback cb) const { impl_->on_error = std::move(cb); }
Limits Device::limits() const { return impl_->limits; }
CreatedCounts Device::created() const { return impl_->created; }
uint64_t Device::driver_ns() const { return impl_->driver_ns; }
Feature Device::features() const { return impl_->features; }
// clang-format on

// ---- buffers ------------------------------------------------------------------------------

namespace {

// Returns the reason a descriptor is refused, or an empty string if it is fine. The order decides
// which of several problems is reported.
std::string check_buffer(const detail::DeviceImpl& dev, const BufferDescriptor& d) {
  if (d.usage == BufferUsage::None) return "usage is empty";
  // Mappable buffers take one copy direction besides the mapping. The mask removes the allowed
  // bits, so anything left over, such as a vertex or uniform usage, is refused.
  if (has(d.usage, BufferUsage::MapRead) &&
      any(d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    return "MAP_READ may only be combined with COPY_DST";
  }
  if (has(d.usage, BufferUsage::MapWrite) &&
      any(d.usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
    return "MAP_WRITE may only be combined with COPY_SRC";
  }
  if (d.mapped_at_creation && d.size % 4 != 0) {
    return fmt::format("size {} of a buffer mapped at creation is not a multiple of 4", d.size);
  }
  if (d.size > dev.limits.max_buffer_size) {
    return fmt::format("size {} exceeds the limit {}", d.size, dev.limits.max_buffer_size);
  }
  return {};
}

}  // namespace

// Always returns a buffer object. If validation fails it has no GL name and `valid` stays unset,
// so callers can go on holding it while the error goes through the device.
Buffer Device::create_buffer(const BufferDescriptor& d) const {
  ++impl_->created.buffers;
  auto b = std::make_shared<detail::BufferImpl>();
  b->dev = impl_;
  b->label = d.label;
  b->size = d.size;
  b->usage = d.usage;
  if (auto e = check_buffer(*impl_, d); !e.empty()) {
    impl_->validation("create buffer \"{}\": {}", d.label, e);
    return Buffer(b);
  }
  impl_->ctx->make_current();
  glCreateBuffers(1, &b->name);
  // GL refuses empty storage; WebGPU allows empty buffers. Contents start
  // zeroed: what is read before it is written is cleared then (`define`).
  glNamedBufferStorage(b->name, GLsizeiptr(std::max<uint64_t>(d.size, 4)), nullptr,
                       GL_DYNAMIC_STORAGE_BIT);
  if (!d.label.empty()) glObjectLabel(GL_BUFFER, b->name, GLsizei(d.label.size()), d.label.data());
  b->valid = true;
  // Mapping at creation needs no map usage and no callback: the caller writes into a zeroed shadow
  // copy, and unmap uploads it. The state is therefore set by hand here rather than through
  // map_async.
  if (d.mapped_at_creation) {
    b->state = BufferMapState::Mapped;
    b->mapped_at_creation = true;
    b->map_mode = MapMode::Write;
    b->map_offset = 0;
    b->map_size = d.size;
    b->shadow.assign(size_t(d.size), 0);
  }
  return Buffer(b);
}

// The size in the descriptor is replaced by that of the contents, rounded up to a multiple of 4: 5
// bytes make a buffer of (5 + 3) / 4 * 4 = 8.
Buffer Device::create_buffer_init(const BufferDescriptor& d,
                                  std::span<const uint8_t> contents) const {
  BufferDescriptor padded = d;
  padded.size = (contents.size() + 3) / 4 * 4;
  padded.mapped_at_creation = false;
  Buffer b = create_buffer(padded);
  auto& bi = *b.impl();
  if (bi.valid && !contents.empty()) {
    // Straight into the new storage; the padding is cleared before a read.
    const detail::DriverTime timed(impl_->driver_ns);
    impl_->ctx->make_current();
    // Only the real contents are announced, not the padding. For 5 bytes in a buffer of 8 the mark
    // stands at 5, and the first read clears the last 3.
    bi.writing(0, contents.size());
    glNamedBufferSubData(bi.name, 0, GLsizeiptr(contents.size()), contents.data());
  }
  return b;
}

// clang-format off
uint64_t Buffer::size() const { return impl_->size; }
BufferUsage Buffer::usage() const { return impl_->usage; }
BufferMapState Buffer::map_state() const { return impl_->state; }
// clang-format on

void Buffer::map_async(MapMode mode, uint64_t offset, uint64_t size,
                       std::function<void(MapAsyncStatus)> callback) {
  // Checks the request and queues it. On success the state becomes Pending and the callback is
  // stored; on failure the callback runs at once, before this function returns, and the buffer
  // keeps its state.
  auto& b = *impl_;
  // "The rest of the buffer" for an offset past the end becomes 0 rather than wrapping round; the
  // range check further down then refuses the offset itself.
  if (size == WHOLE_SIZE) size = offset <= b.size ? b.size - offset : 0;
  std::string e;
  if (!b.valid || b.destroyed) {
    e = "the buffer is invalid or destroyed";
  } else if (b.state != BufferMapState::Unmapped) {
    e = "the buffer is already mapped or being mapped";
  } else if (mode != MapMode::Read && mode != MapMode::Write) {
    e = "the mode must be read or write";
  } else if ((mode == MapMode::Read && !has(b.usage, BufferUsage::MapRead)) ||
             (mode == MapMode::Write && !has(b.usage, BufferUsage::MapWrite))) {
    // A buffer that can be mapped for reading is refused here for writing, and the other way
    // round.
    e = "the buffer's usage does not allow this mapping";
  } else if (offset % 8 != 0 || size % 4 != 0 || offset > b.size || size > b.size - offset) {
    e = fmt::format("range {}+{} is misaligned or outside the buffer of {} bytes", offset, size,
                    b.size);
  }
  if (!e.empty()) {
    b.dev->validation("map buffer \"{}\": {}", b.label, e);
    if (callback) callback(MapAsyncStatus::ValidationError);
    return;
  }
  b.state = BufferMapState::Pending;
  b.map_mode = mode;
  b.map_offset = offset;
  b.map_size = size;
  // Notes how far submissions had got when the mapping was asked for, so work submitted later does
  // not belong to what this request has to wait for.
  b.map_after = b.dev->submitted;
  b.map_callback = std::move(callback);
  b.dev->pending_maps.push_back(impl_);
}

// Offsets count from the start of the buffer, while the shadow starts at the mapped offset. With a
// mapping of 16 bytes at 8, asking for the rest from offset 16 gives 8 + 16 - 16 = 8 bytes, found
// at position 8 of the shadow. Errors give an empty span.
std::span<uint8_t> Buffer::get_mapped_range(uint64_t offset, uint64_t size) {
  auto& b = *impl_;
  if (b.state != BufferMapState::Mapped) {
    b.dev->validation("mapped range of buffer \"{}\": the buffer is not mapped", b.label);
    return {};
  }
  if (size == WHOLE_SIZE)
    size = offset <= b.map_size + b.map_offset ? b.map_size + b.map_offset - offset : 0;
  // Written with subtractions only, each guarded by the test before it, so no value can wrap.
  if (offset < b.map_offset || offset - b.map_offset > b.map_size ||
      size > b.map_size - (offset - b.map_offset)) {
    b.dev->validation("mapped range of buffer \"{}\": {}+{} is outside the mapping", b.label,
                      offset, size);
    return {};
  }
  return std::span(b.shadow).subspan(size_t(offset - b.map_offset), size_t(size));
}

// Ends a mapping, or cancels one still pending. Spans from get_mapped_range point into the shadow
// and must not be used afterwards.
void Buffer::unmap() {
  auto& b = *impl_;
  if (b.state == BufferMapState::Pending) {
    b.state = BufferMapState::Unmapped;
    // The state is already Unmapped and the callback moved out before it is called, so the
    // callback may itself ask for a new mapping without finding the buffer busy.
    if (auto cb = std::move(b.map_callback)) cb(MapAsyncStatus::Aborted);
    return;
  }
  if (b.state != BufferMapState::Mapped) return;
  // Only write mappings are uploaded. The whole mapped range is sent, including bytes the caller
  // did not touch, and writing() has to be told first so that a gap before the range is cleared.
  if (b.map_mode == MapMode::Write && !b.destroyed && b.name != 0) {
    b.dev->ctx->make_current();
    b.writing(b.map_offset, b.map_size);
    glNamedBufferSubData(b.name, GLintptr(b.map_offset), GLsizeiptr(b.map_size), b.shadow.data());
  }
  b.state = BufferMapState::Unmapped;
  b.mapped_at_creation = false;
  // clear() alone would keep the memory, so shrink_to_fit asks for it to be given back.
  b.shadow.clear();
  b.shadow.shrink_to_fit();
}

void Buffer::destroy() {
  auto& b = *impl_;
  // Unmapping comes first, while `destroyed` is still false: unmap skips the upload for destroyed
  // buffers. The GL buffer itself stays until the last owner lets go of the object.
  if (b.state != BufferMapState::Unmapped) unmap();
  b.destroyed = true;
}

// ---- textures --------------------------------------------------------------------------------

namespace {

// Returns the first reason to refuse a texture, or an empty string. Later checks build on earlier
// ones: the mip count, for example, is worked out only after empty and oversized textures have
// been turned away.
std::string check_texture(const detail::DeviceImpl& dev, const TextureDescriptor& d) {
  const auto& fi = format_info(d.format);
  const Limits& l = dev.limits;
  const Extent3D& s = d.size;
  if (fi.internal == 0) return "format is undefined";
  if (d.usage == TextureUsage::None) return "usage is empty";
  if (s.width == 0 || s.height == 0 || s.depth_or_array_layers == 0) {
    return fmt::format("size {}x{}x{} is empty", s.width, s.height, s.depth_or_array_layers);
  }
  if (d.dimension == TextureDimension::D1) return "1D textures are not supported";
  if (d.dimension == TextureDimension::D2 &&
      (s.width > l.max_texture_dimension_2d || s.height > l.max_texture_dimension_2d ||
       s.depth_or_array_layers > l.max_texture_array_layers)) {
    return fmt::format("size {}x{}x{} exceeds the 2D limits", s.width, s.height,
                       s.depth_or_array_layers);
  }
  if (d.dimension == TextureDimension::D3 &&
      std::max({s.width, s.height, s.depth_or_array_layers}) > l.max_texture_dimension_3d) {
    return fmt::format("size {}x{}x{} exceeds the 3D limit", s.width, s.height,
                       s.depth_or_array_layers);
  }
  // A full mip chain goes down until the largest side is 1. For 300 x 200, 300 >> 8 is 1 and 300
  // >> 9 is 0, so 9 levels are allowed. Depth takes part only for 3D, as array layers do not
  // shrink.
  uint32_t biggest = std::max(s.width, s.height);
  if (d.dimension == TextureDimension::D3) biggest = std::max(biggest, s.depth_or_array_layers);
  uint32_t max_mips = 1;
  while ((biggest >> max_mips) > 0) ++max_mips;
  if (d.mip_level_count == 0 || d.mip_level_count > max_mips) {
    return fmt::format("mip level count {} outside 1..{}", d.mip_level_count, max_mips);
  }
  if (d.sample_count != 1) {
    // Support for each sample count is a property of the format on this device; counts other than
    // 2, 4, 8 and 16 never pass.
    auto flags = dev.formats[size_t(d.format)].flags;
    bool ok = (d.sample_count == 2 && has(flags, FormatFeature::MultisampleX2)) ||
              (d.sample_count == 4 && has(flags, FormatFeature::MultisampleX4)) ||
              (d.sample_count == 8 && has(flags, FormatFeature::MultisampleX8)) ||
              (d.sample_count == 16 && has(flags, FormatFeature::MultisampleX16));
    if (!ok) return fmt::format("sample count {} is not supported for {}", d.sample_count, fi.name);
    if (d.dimension != TextureDimension::D2 || d.mip_level_count != 1 ||
        s.depth_or_array_layers != 1) {
      return "a multisampled texture must be 2D with one mip level and one layer";
    }
    if (has(d.usage, TextureUsage::StorageBinding) ||
        !has(d.usage, TextureUsage::RenderAttachment)) {
      return "a multisampled texture must be a render attachment and cannot be storage";
    }
  }
  if (has(d.usage, TextureUsage::StorageBinding) && !fi.storage) {
    return fmt::format("format {} cannot be a storage texture", fi.name);
  }
  if (fi.depth && d.dimension == TextureDimension::D3) return "a depth texture cannot be 3D";
  for (TextureFormat v : d.view_formats) {
    // A view may use the texture's own format or the one twin listed for it in the format table,
    // and nothing else.
    if (v != d.format && v != fi.view_twin) {
      return fmt::format("view format {} is not compatible with {}", format_name(v), fi.name);
    }
  }
  return {};
}

}  // namespace

Texture Device::create_texture(const TextureDescriptor& d) const {
  ++impl_->created.textures;
  auto t = std::make_shared<detail::TextureImpl>();
  t->dev = impl_;
  t->label = d.label;
  t->desc = d;
  if (auto e = check_texture(*impl_, d); !e.empty()) {
    impl_->validation("create texture \"{}\": {}", d.label, e);
    return Texture(t);
  }
  impl_->ctx->make_current();
  const auto& fi = format_info(d.format);
  const auto& s = d.size;
  auto w = GLsizei(s.width), h = GLsizei(s.height), n = GLsizei(s.depth_or_array_layers);
  auto mips = GLsizei(d.mip_level_count);
  if (d.sample_count > 1) {
    // The target is fixed for the life of the texture. Multisampled textures have one layer by
    // now, so they need no array target, and a 2D texture becomes an array only from two layers
    // up.
    t->target = GL_TEXTURE_2D_MULTISAMPLE;
  } else if (d.dimension == TextureDimension::D3) {
    t->target = GL_TEXTURE_3D;
  } else {
    t->target = s.depth_or_array_layers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  }
  glCreateTextures(t->target, 1, &t->name);
  switch (t->target) {
    case GL_TEXTURE_2D_MULTISAMPLE:
      glTextureStorage2DMultisample(t->name, GLsizei(d.sample_count), fi.internal, w, h, GL_TRUE);
      break;
    case GL_TEXTURE_2D:
      glTextureStorage2D(t->name, mips, fi.internal, w, h);
      break;
    default:
      // Serves both 2D arrays and 3D textures: `n` is the layer count for the one and the depth
      // for the other.
      glTextureStorage3D(t->name, mips, fi.internal, w, h, n);
      break;
  }
  if (!d.label.empty()) glObjectLabel(GL_TEXTURE, t->name, GLsizei(d.label.size()), d.label.data());
  // WebGPU textures start zeroed: each level is cleared before its first
  // read unless it is written whole first (`define`).
  if (d.sample_count == 1) {
    t->undefined.assign(size_t(mips) * t->slots(), 1);
    // The count must equal the number of flags set, or define_all would stop too early or keep
    // searching.
    t->pending = t->undefined.size();
  }
  t->valid = true;
  return Texture(t);
}

// clang-format off
uint32_t Texture::width() const { return impl_->desc.size.width; }
uint32_t Texture::height() const { return impl_->desc.size.height; }
uint32_t Texture::depth_or_array_layers() const { return impl_->desc.size.depth_or_array_layers; }
uint32_t Texture::mip_level_count() const { return impl_->desc.mip_level_count; }
uint32_t Texture::sample_count() const { return impl_->desc.sample_count; }
TextureDimension Texture::dimension() const { return impl_->desc.dimension; }
TextureFormat Texture::format() const { return impl_->desc.format; }
TextureUsage Texture::usage() const { return impl_->desc.usage; }
// Only marks the texture. New views are refused from now on, while the GL texture lives until the
// object is released.
void Texture::destroy() { impl_->destroyed = true; }
// clang-format on

Texture TextureView::texture() const {
  return Texture(impl_->tex);
}

namespace {

// Looks at the whole texture, not at the layers a view selects; create_view corrects the case
// where only one layer remains.
TextureViewDimension default_view_dimension(const TextureDescriptor& d) {
  if (d.dimension == TextureDimension::D3) return TextureViewDimension::D3;
  return d.size.depth_or_array_layers > 1 ? TextureViewDimension::D2Array
                                          : TextureViewDimension::D2;
}

// Checks a view whose defaults are already filled in, so counts here are real numbers and 0 means
// an empty selection or a base past the end.
std::string check_view(const detail::TextureImpl& t, const detail::TextureViewImpl& v) {
  const auto& d = t.desc;
  if (!t.valid) return "the texture is invalid";
  if (t.destroyed) return "the texture is destroyed";
  if (v.format != d.format &&
      std::find(d.view_formats.begin(), d.view_formats.end(), v.format) == d.view_formats.end()) {
    return fmt::format("format {} is not among the texture's view formats", format_name(v.format));
  }
  if (v.mip_count == 0 || v.base_mip >= d.mip_level_count ||
      v.mip_count > d.mip_level_count - v.base_mip) {
    return fmt::format("mip range {}+{} outside the texture's {} levels", v.base_mip, v.mip_count,
                       d.mip_level_count);
  }
  // The slices of a 3D texture are not layers, so such a texture offers just one.
  uint32_t layers = d.dimension == TextureDimension::D3 ? 1 : d.size.depth_or_array_layers;
  if (v.layer_count == 0 || v.base_layer >= layers || v.layer_count > layers - v.base_layer) {
    return fmt::format("layer range {}+{} outside the texture's {} layers", v.base_layer,
                       v.layer_count, layers);
  }
  using VD = TextureViewDimension;
  bool is3d = d.dimension == TextureDimension::D3;
  switch (v.dimension) {
    case VD::D3:
      if (!is3d) return "a 3D view needs a 3D texture";
      break;
    case VD::D2:
      if (is3d || v.layer_count != 1) return "a 2D view takes one layer of a 2D texture";
      break;
    case VD::D2Array:
      if (is3d) return "a 2D array view needs a 2D texture";
      break;
    case VD::Cube:
    case VD::CubeArray:
      if (is3d || d.size.width != d.size.height) return "a cube view needs square 2D layers";
      // A cube takes 6 faces exactly, a cube array any multiple: 12 layers make two cubes. Zero
      // would pass the remainder test but was refused with the layer range.
      if (v.dimension == VD::Cube ? v.layer_count != 6 : v.layer_count % 6 != 0) {
        return fmt::format("a cube view takes 6 layers per cube, not {}", v.layer_count);
      }
      break;
    default:
      return "unsupported view dimension";
  }
  if (d.sample_count > 1 && v.dimension != VD::D2) return "a multisampled view must be 2D";
  return {};
}

}  // namespace

// Fills in what the descriptor leaves open, checks the result and then makes a GL texture view. As
// with the other create functions, a refused view is returned without a GL name and with `valid`
// unset.
TextureView Texture::create_view(const TextureViewDescriptor& desc) const {
  if (impl_->dev) ++impl_->dev->created.views;
  auto& t = *impl_;
  auto v = std::make_shared<detail::TextureViewImpl>();
  v->tex = impl_;
  v->label = desc.label;
  v->format = desc.format == TextureFormat::Undefined ? t.desc.format : desc.format;
  v->dimension = desc.dimension == TextureViewDimension::Undefined ? default_view_dimension(t.desc)
                                                                   : desc.dimension;
  v->base_mip = desc.base_mip_level;
  // By default a view runs to the last level: base 2 of 5 levels gives 3. A base past the end
  // gives 0 instead of wrapping, and check_view then reports it.
  v->mip_count = desc.mip_level_count.value_or(desc.base_mip_level < t.desc.mip_level_count
                                                   ? t.desc.mip_level_count - desc.base_mip_level
                                                   : 0);
  v->base_layer = desc.base_array_layer;
  uint32_t layers =
      t.desc.dimension == TextureDimension::D3 ? 1 : t.desc.size.depth_or_array_layers;
  v->layer_count = desc.array_layer_count.value_or(
      desc.base_array_layer < layers ? layers - desc.base_array_layer : 0);
  // With neither shape nor count given, a view from layer 3 of a 4-layer texture covers one layer
  // and becomes plain 2D, although the texture is an array. Giving the count as 1 keeps the array
  // shape.
  if (desc.dimension == TextureViewDimension::Undefined && v->layer_count == 1 &&
      t.desc.dimension == TextureDimension::D2 && !desc.array_layer_count) {
    v->dimension = TextureViewDimension::D2;
  }
  if (auto e = check_view(t, *v); !e.empty()) {
    t.dev->validation("create view \"{}\" of texture \"{}\": {}", desc.label, t.label, e);
    return TextureView(v);
  }
  t.dev->ctx->make_current();
  v->target = detail::view_target(v->dimension, t.desc.sample_count > 1);
  // glTextureView needs a name that has no target yet, so it must come from glGenTextures;
  // glCreateTextures would already have fixed one. It also needs immutable storage, which the
  // glTextureStorage calls in create_texture provide.
  glGenTextures(1, &v->name);
  glTextureView(v->name, v->target, t.name, format_info(v->format).internal, v->base_mip,
                v->mip_count, v->base_layer, v->layer_count);
  // A texture read without a sampler (textureLoad) must still be complete,
  // also for integer formats: nearest filtering within the view's levels.
  if (t.desc.sample_count == 1) {
    glTextureParameteri(v->name, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTextureParameteri(v->name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  if (!desc.label.empty()) {
    glObjectLabel(GL_TEXTURE, v->name, GLsizei(desc.label.size()), desc.label.data());
  }
  v->valid = true;
  return TextureView(v);
}

// ---- samplers --------------------------------------------------------------------------------

namespace {

// Clamping to the edge shares the final return, which also catches values outside the enum.
GLenum gl_address(AddressMode m) {
  switch (m) {
    // clang-format off
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: break;
      // clang-format on
  }
  return GL_CLAMP_TO_EDGE;
}

// GL packs two choices into one value: the first part of the name is the filter within a level,
// the second the one between levels.
GLenum gl_min_filter(FilterMode f, MipmapFilterMode m) {
  if (f == FilterMode::Nearest) {
    return m == MipmapFilterMode::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
  }
  return m == MipmapFilterMode::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

}  // namespace

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  ++impl_->created.samplers;
  auto s = std::make_shared<detail::SamplerImpl>();
  s->dev = impl_;
  s->label = d.label;
  s->desc = d;
  std::string e;
  // The comparisons are negated so that NaN is refused as well: NaN >= 0 is false, while a plain
  // test for < 0 would let it through.
  if (!(d.lod_min_clamp >= 0) || !(d.lod_max_clamp >= d.lod_min_clamp)) {
    e = "the level-of-detail range must satisfy 0 <= min <= max";
  } else if (d.max_anisotropy < 1) {
    e = "max anisotropy must be at least 1";
  } else if (d.max_anisotropy > 1 &&
             (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
              d.mipmap_filter != MipmapFilterMode::Linear)) {
    e = "anisotropic filtering needs linear filters";
  }
  if (!e.empty()) {
    impl_->validation("create sampler \"{}\": {}", d.label, e);
    return Sampler(s);
  }
  impl_->ctx->make_current();
  glCreateSamplers(1, &s->name);
  glSamplerParameteri(s->name, GL_TEXTURE_WRAP_S, GLint(gl_address(d.address_mode_u)));
  glSamplerParameteri(s->name, GL_TEXTURE_WRAP_T, GLint(gl_address(d.address_mode_v)));
  glSamplerParameteri(s->name, GL_TEXTURE_WRAP_R, GLint(gl_address(d.address_mode_w)));
  glSamplerParameteri(s->name, GL_TEXTURE_MAG_FILTER,
                      d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(s->name, GL_TEXTURE_MIN_FILTER,
                      GLint(gl_min_filter(d.min_filter, d.mipmap_filter)));
  glSamplerParameterf(s->name, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
  glSamplerParameterf(s->name, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
  glSamplerParameterf(s->name, GL_TEXTURE_MAX_ANISOTROPY, float(d.max_anisotropy));
  // Comparison is switched on only if a function was given. Otherwise the sampler keeps GL's
  // default and returns the stored values instead of a test result.
  if (d.compare != CompareFunction::Undefined) {
    glSamplerParameteri(s->name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(s->name, GL_TEXTURE_COMPARE_FUNC, GLint(detail::gl_compare(d.compare)));
  }
  if (!d.label.empty()) glObjectLabel(GL_SAMPLER, s->name, GLsizei(d.label.size()), d.label.data());
  s->valid = true;
  return Sampler(s);
}

}  // namespace gpu
