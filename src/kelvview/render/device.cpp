/*
 * Builds the GPU instance and device and works out which sample counts can be offered. The limits
 * and features requested are derived from the adapter's own. The adapter overloads wrap its format
 * flags in a query and pass it to the query overloads, which hold the actual rules.
 */
#include "kelvview/render/device.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kelvview::render {

gpu::Instance new_instance() {
  return gpu::Instance::create(gpu::InstanceDescriptor::from_env());
}

gpu::Limits requested_limits(const gpu::Limits& adapter) {
  gpu::Limits l;
  l.max_texture_dimension_1d = adapter.max_texture_dimension_1d;
  l.max_texture_dimension_2d = adapter.max_texture_dimension_2d;
  l.max_texture_dimension_3d = adapter.max_texture_dimension_3d;
  // An adapter reporting 2048 layers yields 512, one reporting 300 keeps 300.
  l.max_texture_array_layers = std::clamp(adapter.max_texture_array_layers, 256u, 512u);
  return l;
}

kelv_data::Result<gpu::Device> request_device(const gpu::Adapter& adapter) {
  using gpu::Feature;
  // The mask leaves the feature out when the adapter lacks it, since requesting an unsupported
  // feature fails the whole request.
  Feature wanted = adapter.features() & Feature::TextureAdapterSpecificFormatFeatures;
  auto device = adapter.request_device({.label = "kelvview",
                                        .required_features = wanted,
                                        .required_limits = requested_limits(adapter.limits())});
  if (!device) return std::unexpected(fmt::format("request device: {}", device.error()));
  return *device;
}

bool sample_count_ok(const FormatQuery& query, gpu::TextureFormat target, bool adapter_features,
                     uint32_t count) {
  using gpu::FormatFeature;
  // These two return before the query is ever called.
  if (count == 1 || count == 4) return true;
  if (!adapter_features) return false;
  // Set by each case that reaches the loop below; the default case returns first.
  FormatFeature flag;
  switch (count) {
    case 2:
      flag = FormatFeature::MultisampleX2;
      break;
    case 8:
      flag = FormatFeature::MultisampleX8;
      break;
    case 16:
      flag = FormatFeature::MultisampleX16;
      break;
    default:
      return false;
  }
  // Attachments of one pass must share a sample count, so a single format without the flag rejects
  // it.
  for (auto f : {target, gpu::TextureFormat::Rgba16Float, gpu::TextureFormat::Depth32Float})
    if (!gpu::has(query(f), flag)) return false;
  return true;
}

bool sample_count_ok(const gpu::Adapter& adapter, gpu::TextureFormat target, bool adapter_features,
                     uint32_t count) {
  return sample_count_ok(
      [&](gpu::TextureFormat f) { return adapter.get_texture_format_features(f).flags; }, target,
      adapter_features, count);
}

std::vector<uint32_t> supported_sample_counts(const FormatQuery& query, gpu::TextureFormat target,
                                              bool adapter_features) {
  std::vector<uint32_t> out;
  // Without adapter features this gives {1, 4}, so the list is never empty.
  for (uint32_t n : MSAA_LEVELS)
    if (sample_count_ok(query, target, adapter_features, n)) out.push_back(n);
  return out;
}

std::vector<uint32_t> supported_sample_counts(const gpu::Adapter& adapter,
                                              gpu::TextureFormat target, bool adapter_features) {
  return supported_sample_counts(
      [&](gpu::TextureFormat f) { return adapter.get_texture_format_features(f).flags; }, target,
      adapter_features);
}

}  // namespace kelvview::render
