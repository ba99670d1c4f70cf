#pragma once
// What the remaster passes of one view make over its target set and use
// again frame after frame: each texture's whole view, the bind groups over
// those views and the passes' buffers (uniforms, light lists), whose
// contents are written anew through the queue each frame.
//
// A queue write takes effect for the whole of the next submission, so one
// buffer serves one use within a submission: the n-th buffer asked for since
// begin() is the n-th of the pool, and begin() is called once per view, at
// the start of a submission (Gpu::draw_frame submits before each view).
// Entries not asked for over a while (a texture replaced, a count of lights
// no longer seen) are let go.
//
// Threads: main thread only. Owned by the view's RemasterTargets.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "kelv-gpu/device.hpp"

namespace kelvview::render {

class ViewObjects {
 public:
  // Starts a view's passes: buffers are handed out from the first again.
  void begin();
  // The whole view of `texture`, made on first use.
  const gpu::TextureView& view(const gpu::Texture& texture);
  // A bind group of the layout and entries, made the first time they meet.
  const gpu::BindGroup& group(const gpu::Device& device, const gpu::BindGroupDescriptor& desc);
  // The next buffer of `usage` (CopyDst added), `data` written at its
  // start: made when the pool's buffer at this place has another usage or
  // too few bytes. A binding that must see only `data` gives its size.
  const gpu::Buffer& buffer(const gpu::Device& device, gpu::Queue& queue, const char* label,
                            gpu::BufferUsage usage, std::span<const uint8_t> data);

  // How many of each it holds.
  size_t views() const { return views_.size(); }
  size_t groups() const { return groups_.size(); }
  size_t buffers() const { return buffers_.size(); }

 private:
  template <typename T>
  struct Kept {
    T object;
    uint64_t used = 0;  // the begin() count at the last use
  };
  void sweep();

  uint64_t generation_ = 0;
  size_t next_buffer_ = 0;
  std::map<const void*, Kept<gpu::TextureView>> views_;
  std::map<std::vector<uint64_t>, Kept<gpu::BindGroup>> groups_;
  std::vector<gpu::Buffer> buffers_;
};

}  // namespace kelvview::render
