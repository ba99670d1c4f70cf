/*
 * Each helper fills in one descriptor or makes one new GPU object from it, and they share no
 * state. A layout entry sets just one of its buffer, texture and sampler members and leaves the
 * others at their defaults, which is how the entry's resource kind is told.
 */
#pragma once
// Small builders shared by the post and effect pipeline sets: bind group
// layout entries (fragment stage unless told), the clamped linear sampler,
// whole-written uniform buffers and modules from the embedded sources.

#include <cstdint>
#include <string>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render::set_parts {

// The default of the visibility parameters; sampler_entry has none, so its samplers are bound for
// the fragment stage alone.
inline constexpr gpu::ShaderStage FRAGMENT = gpu::ShaderStage::Fragment;

inline gpu::BindGroupLayoutEntry uniform_entry(uint32_t binding,
                                               gpu::ShaderStage visibility = FRAGMENT) {
  return {.binding = binding,
          .visibility = visibility,
          .buffer = {.type = gpu::BufferBindingType::Uniform}};
}

// The view dimension is fixed to D2, so array and cube views need an entry written out by hand. A
// multisampled entry cannot have a filterable float type.
inline gpu::BindGroupLayoutEntry texture_entry(uint32_t binding, gpu::TextureSampleType type,
                                               bool multisampled = false,
                                               gpu::ShaderStage visibility = FRAGMENT) {
  return {.binding = binding,
          .visibility = visibility,
          .texture = {.sample_type = type,
                      .view_dimension = gpu::TextureViewDimension::D2,
                      .multisampled = multisampled}};
}

inline gpu::BindGroupLayoutEntry sampler_entry(
    uint32_t binding, gpu::SamplerBindingType type = gpu::SamplerBindingType::Filtering) {
  return {.binding = binding, .visibility = FRAGMENT, .sampler = {.type = type}};
}

// Clamp to edge, linear magnification and minification, nearest mips.
inline gpu::Sampler clamped_linear(const gpu::Device& d, const char* label) {
  return d.create_sampler({.label = label,
                           .mag_filter = gpu::FilterMode::Linear,
                           .min_filter = gpu::FilterMode::Linear,
                           .mipmap_filter = gpu::MipmapFilterMode::Nearest,
                           .lod_min_clamp = 0,
                           .lod_max_clamp = 32});
}

inline gpu::Buffer uniform_buffer(const gpu::Device& d, const char* label, uint64_t size) {
  // CopyDst is what lets the queue write the contents after creation.
  return d.create_buffer({.label = label,
                          .size = size,
                          .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
}

inline gpu::ShaderModule module(const gpu::Device& d, const char* file, const char* label) {
  // src has to outlive the copy below, because a patched text lives inside it and view() only
  // points there.
  shaders::Source src = shaders::source(file);
  return d.create_shader_module({.label = label, .code = std::string(src.view())});
}

}  // namespace kelvview::render::set_parts
