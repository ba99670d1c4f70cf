#pragma once
// The GPU instance and device of the renderer, and the sample counts the
// renderer may offer. Main thread only; the device request blocks until the
// GPU layer answers.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-gpu/device.hpp"

namespace kelvview::render {

/// Sample counts the renderer may offer, in this order.
inline constexpr std::array<uint32_t, 5> MSAA_LEVELS = {1, 2, 4, 8, 16};

// The instance from the GPU layer's own environment settings (back-ends,
// debug output); with none set every back-end is allowed.
gpu::Instance new_instance();

// The limits the renderer asks for: the defaults, except the adapter's own
// 1D/2D/3D texture dimensions and its array layer count clamped to 256..512
// (the scene texture array holds at most 512 layers).
gpu::Limits requested_limits(const gpu::Limits& adapter);

// The device "kelvview" with only the adapter-specific format features (when
// the adapter has them) and requested_limits. The error is "request device: "
// and the GPU layer's message.
kelv_data::Result<gpu::Device> request_device(const gpu::Adapter& adapter);

// What the adapter can do with a format (its multisample flags).
using FormatQuery = std::function<gpu::FormatFeature(gpu::TextureFormat)>;

// 1 and 4 always; another count only with the device's adapter-specific
// format features, a power of two up to 16, and the matching multisample flag
// for the target format, rgba16float and depth32float.
bool sample_count_ok(const FormatQuery& query, gpu::TextureFormat target, bool adapter_features,
                     uint32_t count);
bool sample_count_ok(const gpu::Adapter& adapter, gpu::TextureFormat target, bool adapter_features,
                     uint32_t count);

// MSAA_LEVELS filtered by sample_count_ok, ascending.
std::vector<uint32_t> supported_sample_counts(const FormatQuery& query, gpu::TextureFormat target,
                                              bool adapter_features);
std::vector<uint32_t> supported_sample_counts(const gpu::Adapter& adapter,
                                              gpu::TextureFormat target, bool adapter_features);

}  // namespace kelvview::render
