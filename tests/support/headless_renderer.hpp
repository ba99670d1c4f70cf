#pragma once
// The renderer on the headless adapter (llvmpipe through EGL surfaceless),
// drawing into rgba8unorm targets, for benchmarks and tools that want a Gpu
// and nothing else. Aborts with the reason when no adapter or device can be
// had: a benchmark without a renderer has nothing to measure.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelv_test {

struct HeadlessRenderer {
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<kelvview::render::Gpu> gpu;
};

inline HeadlessRenderer open_headless_renderer() {
  auto adapter = kelvview::render::new_instance().request_adapter();
  if (!adapter) std::fprintf(stderr, "%s\n", adapter.error().c_str()), std::abort();
  auto device = kelvview::render::request_device(*adapter);
  if (!device) std::fprintf(stderr, "%s\n", device.error().c_str()), std::abort();
  HeadlessRenderer r{*adapter, *device, nullptr};
  r.gpu = kelvview::render::Gpu::create(*adapter, *device, device->queue(),
                                        gpu::TextureFormat::Rgba8Unorm);
  return r;
}

}  // namespace kelv_test
