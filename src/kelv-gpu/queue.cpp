// The queue: direct writes, submission, fences, buffer mapping and polling.

#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

namespace detail {

// Bytes from the layout's offset to the end of the last texel. The last row is counted without
// padding and the last image without spare rows. For 10x4x2 texels of 4 bytes with 256 bytes per
// row: 256*4*1 + 256*3 + 40 = 1832.
uint64_t copy_bytes(const TextureDataLayout& l, const Extent3D& size, uint32_t texel_bytes) {
  // An empty box needs no bytes; returning here also keeps the "- 1" terms below from wrapping
  // around.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return 0;
  uint64_t row = uint64_t(size.width) * texel_bytes;
  uint64_t bpr = l.bytes_per_row != 0 ? l.bytes_per_row : row;
  uint64_t rpi = l.rows_per_image != 0 ? l.rows_per_image : size.height;
  return bpr * rpi * (size.depth_or_array_layers - 1) + bpr * (size.height - 1) + row;
}

std::string check_texture_copy(const ImageCopyTexture& t, const Extent3D& size) {
  if (!t.texture) return "no texture";
  const auto& ti = *t.texture.impl();
  if (!ti.valid || ti.destroyed)
    return fmt::format("texture \"{}\" is invalid or destroyed", ti.label);
  if (t.mip_level >= ti.desc.mip_level_count) {
    return fmt::format("mip level {} of texture \"{}\" does not exist", t.mip_level, ti.label);
  }
  // The box is measured against the size of its own mip level, not that of the whole texture.
  uint64_t w = ti.width_at(t.mip_level), h = ti.height_at(t.mip_level);
  uint64_t n = ti.layers_at(t.mip_level);
  const auto& o = t.origin;
  // The sums are made in 64 bits, so a huge origin cannot wrap around and seem to fit. A box that
  // ends exactly at the edge passes: 192 + 64 in a width of 256.
  if (o.x + uint64_t(size.width) > w || o.y + uint64_t(size.height) > h ||
      o.z + uint64_t(size.depth_or_array_layers) > n) {
    return fmt::format("box {},{},{} + {}x{}x{} is outside texture \"{}\" level {} ({}x{}x{})", o.x,
                       o.y, o.z, size.width, size.height, size.depth_or_array_layers, ti.label,
                       t.mip_level, w, h, n);
  }
  return {};
}

std::string check_buffer_layout(const TextureDataLayout& l, const Extent3D& size,
                                uint32_t texel_bytes, uint64_t buffer_size, bool align_rows) {
  uint64_t row = uint64_t(size.width) * texel_bytes;
  bool many_rows = size.height > 1 || size.depth_or_array_layers > 1;
  // Zero means tightly packed, which is accepted only when there is no second row to find.
  if (l.bytes_per_row == 0 && many_rows) return "bytes_per_row is needed for more than one row";
  if (l.bytes_per_row != 0) {
    if (l.bytes_per_row < row)
      return fmt::format("bytes_per_row {} < row of {} bytes", l.bytes_per_row, row);
    // Direct writes from memory pass align_rows as false and are spared this rule and the offset
    // rule below.
    if (align_rows && l.bytes_per_row % COPY_BYTES_PER_ROW_ALIGNMENT != 0) {
      return fmt::format("bytes_per_row {} is not a multiple of 256", l.bytes_per_row);
    }
    // transfer_texture() gives GL the row length in texels, so the division there must leave no
    // remainder.
    if (l.bytes_per_row % texel_bytes != 0) {
      return fmt::format("bytes_per_row {} is not a whole number of texels", l.bytes_per_row);
    }
  }
  if (l.rows_per_image != 0 && l.rows_per_image < size.height) {
    return fmt::format("rows_per_image {} < height {}", l.rows_per_image, size.height);
  }
  if (align_rows && l.offset % texel_bytes != 0)
    return "the offset is not a whole number of texels";
  uint64_t need = copy_bytes(l, size, texel_bytes);
  // The offset is tested first so that the subtraction cannot go below zero; adding offset and
  // need instead could overflow.
  if (l.offset > buffer_size || need > buffer_size - l.offset) {
    return fmt::format("{} bytes at {} do not fit in {} bytes", need, l.offset, buffer_size);
  }
  return {};
}

// Checks nothing itself: the box and the layout must have passed the two checks above, and the
// context must be current.
void transfer_texture(const ImageCopyTexture& t, const TextureDataLayout& l, const Extent3D& size,
                      bool to_texture, const void* base, uint64_t byte_count) {
  const auto& ti = *t.texture.impl();
  const auto& fi = format_info(ti.desc.format);
  // GL counts rows in texels: 256 bytes per row at 4 bytes each gives 64. Zero makes GL take the
  // width of the box.
  auto row_length = GLint(l.bytes_per_row != 0 ? l.bytes_per_row / fi.bytes : 0);
  auto image_height = GLint(l.rows_per_image);
  glPixelStorei(to_texture ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH, row_length);
  glPixelStorei(to_texture ? GL_UNPACK_IMAGE_HEIGHT : GL_PACK_IMAGE_HEIGHT, image_height);
  auto* at = static_cast<const char*>(base) + l.offset;
  auto x = GLint(t.origin.x), y = GLint(t.origin.y), z = GLint(t.origin.z);
  auto w = GLsizei(size.width), h = GLsizei(size.height), d = GLsizei(size.depth_or_array_layers);
  auto mip = GLint(t.mip_level);
  if (!to_texture) {
    glGetTextureSubImage(ti.name, mip, x, y, z, w, h, d, fi.transfer_format, fi.transfer_type,
                         GLsizei(std::min<uint64_t>(byte_count, 0x7fffffff)),
                         const_cast<char*>(at));
  } else if (ti.target == GL_TEXTURE_2D) {
    glTextureSubImage2D(ti.name, mip, x, y, w, h, fi.transfer_format, fi.transfer_type, at);
  } else {
    // Every target other than a plain 2D texture is addressed with z and a depth.
    glTextureSubImage3D(ti.name, mip, x, y, z, w, h, d, fi.transfer_format, fi.transfer_type, at);
  }
  // Pixel store settings belong to the context and would skew the next transfer, so they go back
  // to GL's default of 0.
  glPixelStorei(to_texture ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(to_texture ? GL_UNPACK_IMAGE_HEIGHT : GL_PACK_IMAGE_HEIGHT, 0);
}

// Fences sit in submission order, so the loop can stop at the first one that has not been reached.
// With fences 5, 6 and 7 and upto 6, the fence of 7 is not looked at. Without wait the timeout is
// 0 and the call merely asks. Returns an error text, empty on success.
std::string DeviceImpl::retire(bool wait, SubmissionIndex upto) {
  while (!fences.empty() && fences.front().first <= upto) {
    auto [index, sync] = fences.front();
    // The flush bit sends the fence to the GPU; without it, a wait without limit could be for a
    // fence that was never handed over.
    GLenum r = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? ~GLuint64(0) : 0);
    if (r == GL_TIMEOUT_EXPIRED) break;
    if (r == GL_WAIT_FAILED)
      return fmt::format("waiting for submission {} failed (GL error 0x{:04X})", index,
                         glGetError());
    glDeleteSync(sync);
    fences.pop_front();
    completed = index;
  }
  // No fence left means that nothing is outstanding.
  if (fences.empty()) completed = submitted;
  return {};
}

}  // namespace detail

void Queue::write_buffer(const Buffer& b, uint64_t offset, std::span<const uint8_t> data) {
  auto& dev = *dev_;
  std::string err;
  // The order of the tests matters: the later ones read the buffer's properties, so a missing or
  // invalid one must be caught first.
  if (!b || !b.impl()->valid || b.impl()->destroyed) {
    err = "the buffer is invalid or destroyed";
  } else if (!has(b.usage(), BufferUsage::CopyDst)) {
    err = "the buffer lacks COPY_DST";
  } else if (offset % 4 != 0 || data.size() % 4 != 0) {
    err = "offset and size must be multiples of 4";
  } else if (offset > b.size() || data.size() > b.size() - offset) {
    err = fmt::format("{} bytes at {} do not fit in {} bytes", data.size(), offset, b.size());
  } else if (b.map_state() != BufferMapState::Unmapped) {
    err = "the buffer is mapped";
  }
  if (!err.empty()) {
    return dev.validation("write buffer \"{}\": {}", b ? b.impl()->label : "", err);
  }
  // An empty write is still validated above, but makes no GL call.
  if (data.empty()) return;
  const detail::DriverTime timed(dev.driver_ns);
  dev.ctx->make_current();
  b.impl()->writing(offset, data.size());
  glNamedBufferSubData(b.impl()->name, GLintptr(offset), GLsizeiptr(data.size()), data.data());
}

void Queue::write_texture(const ImageCopyTexture& dst, std::span<const uint8_t> data,
                          const TextureDataLayout& layout, const Extent3D& size) {
  auto& dev = *dev_;
  // The later tests run only while err is empty, so the texture's properties are never read when
  // there is no texture.
  std::string err = detail::check_texture_copy(dst, size);
  if (err.empty() && !has(dst.texture.usage(), TextureUsage::CopyDst))
    err = "the texture lacks COPY_DST";
  if (err.empty() && dst.texture.sample_count() != 1) err = "the texture is multisampled";
  if (err.empty()) {
    // The data span plays the part of the buffer, and layout.offset counts from its start.
    err = detail::check_buffer_layout(layout, size, format_info(dst.texture.format()).bytes,
                                      data.size(), false);
  }
  if (!err.empty()) {
    return dev.validation("write texture \"{}\": {}", dst.texture ? dst.texture.impl()->label : "",
                          err);
  }
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  const detail::DriverTime timed(dev.driver_ns);
  dev.ctx->make_current();
  dst.texture.impl()->writing(dst.mip_level, dst.origin, size);
  detail::transfer_texture(dst, layout, size, true, data.data(), data.size());
}

SubmissionIndex Queue::submit(std::span<const CommandBuffer> buffers) {
  auto& dev = *dev_;
  // All command buffers are checked before the first one runs, so one bad buffer leaves the whole
  // batch undone.
  for (const auto& cb : buffers) {
    std::string err;
    if (!cb || !cb.impl()->valid) {
      err = "a command buffer is invalid";
    } else if (cb.impl()->submitted) {
      err = "a command buffer was already submitted";
    } else if (cb.impl()->dev != dev_) {
      err = "a command buffer belongs to another device";
    }
    if (!err.empty()) {
      dev.validation("submit: {}; nothing was run", err);
      // The index of the last real submission, which the caller can still pass to poll().
      return dev.submitted;
    }
  }
  const detail::DriverTime timed(dev.driver_ns);
  dev.ctx->make_current();
  for (const auto& cb : buffers) {
    cb.impl()->submitted = true;
    dev.execute(cb.impl()->cmds);
    cb.impl()->cmds.clear();
  }
  // The fences of submissions already done go first, without waiting: a
  // program that only draws and presents never polls, and would otherwise
  // keep one fence for every frame it ever drew.
  dev.retire(false, dev.submitted);
  // Counted only after retire(): with no fences left that call sets completed to submitted, which
  // would mark this submission as done before its fence exists.
  ++dev.submitted;
  dev.fences.emplace_back(dev.submitted, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  return dev.submitted;
}

// True only when no map is pending and every submission is done. After five submissions, a wait
// for index 3 can therefore succeed and still return false, because 4 and 5 may be running.
kelv_data::Result<bool> Device::poll(bool wait, std::optional<SubmissionIndex> index) const {
  auto& dev = *impl_;
  if (index && *index > dev.submitted) {
    return std::unexpected(
        fmt::format("submission {} was never made (the last is {})", *index, dev.submitted));
  }
  dev.ctx->make_current();
  if (auto failed = dev.retire(wait, index.value_or(dev.submitted)); !failed.empty())
    return std::unexpected(std::move(failed));
  // Maps whose submissions are done get their bytes and their callbacks.
  auto pending = std::move(dev.pending_maps);
  // The callbacks below may start new maps, so the loop walks a list of its own while new entries
  // go to the emptied member.
  dev.pending_maps.clear();
  for (auto& weak : pending) {
    auto b = weak.lock();
    // Buffers that are gone, or no longer waiting for a map, drop out of the list without a
    // callback.
    if (!b || b->state != BufferMapState::Pending) continue;
    // The GPU may still be working on a submission this map has to wait for, so it goes back on
    // the list for a later poll.
    if (b->map_after > dev.completed) {
      dev.pending_maps.push_back(weak);
      continue;
    }
    // The bytes are copied into host memory, sized to the mapped range alone: shadow[0] is the
    // byte at map_offset.
    b->shadow.resize(size_t(b->map_size));
    b->define(b->map_offset + b->map_size);
    if (b->map_size != 0) {
      glGetNamedBufferSubData(b->name, GLintptr(b->map_offset), GLsizeiptr(b->map_size),
                              b->shadow.data());
    }
    // The state changes and the callback is moved out before it is called, so it finds the buffer
    // mapped and can run only once.
    b->state = BufferMapState::Mapped;
    if (auto cb = std::move(b->map_callback)) cb(MapAsyncStatus::Success);
  }
  return dev.pending_maps.empty() && dev.completed == dev.submitted;
}

}  // namespace gpu
