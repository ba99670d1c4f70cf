#include "kelvview/render/view_objects.hpp"

#include <cstdint>
#include <iterator>

namespace kelvview::render {

namespace {

// Views, and above all the passes that come and go (a light count of the
// flares, a size the window passed through), left unused for this many
// views are let go.
constexpr uint64_t KEEP_UNUSED = 240;

uint64_t id(const void* p) {
  return uint64_t(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

void ViewObjects::begin() {
  next_buffer_ = 0;
  if (++generation_ % KEEP_UNUSED == 0) sweep();
}

void ViewObjects::sweep() {
  auto old = [&](const auto& kept) { return generation_ - kept.used > KEEP_UNUSED; };
  std::erase_if(views_, [&](const auto& v) { return old(v.second); });
  std::erase_if(groups_, [&](const auto& g) { return old(g.second); });
}

const gpu::TextureView& ViewObjects::view(const gpu::Texture& texture) {
  auto [it, made] = views_.try_emplace(texture.impl().get());
  if (made) it->second.object = texture.create_view();
  it->second.used = generation_;
  return it->second.object;
}

const gpu::BindGroup& ViewObjects::group(const gpu::Device& device,
                                         const gpu::BindGroupDescriptor& desc) {
  // The objects named hold the group's resources alive, so no address in
  // a key is another object's while the group is kept.
  std::vector<uint64_t> key{id(desc.layout.impl().get())};
  key.reserve(1 + desc.entries.size() * 6);
  for (const auto& e : desc.entries) {
    key.insert(key.end(), {e.binding, id(e.buffer.impl().get()), e.offset, e.size,
                           id(e.sampler.impl().get()), id(e.texture_view.impl().get())});
  }
  auto [it, made] = groups_.try_emplace(std::move(key));
  if (made) it->second.object = device.create_bind_group(desc);
  it->second.used = generation_;
  return it->second.object;
}

const gpu::Buffer& ViewObjects::buffer(const gpu::Device& device, gpu::Queue& queue,
                                       const char* label, gpu::BufferUsage usage,
                                       std::span<const uint8_t> data) {
  const auto full = usage | gpu::BufferUsage::CopyDst;
  if (next_buffer_ == buffers_.size()) buffers_.emplace_back();
  gpu::Buffer& b = buffers_[next_buffer_++];
  if (b && b.size() >= data.size() && b.usage() == full) {
    queue.write_buffer(b, 0, data);
  } else {
    b = device.create_buffer_init({.label = label, .usage = full}, data);
  }
  return b;
}

}  // namespace kelvview::render
