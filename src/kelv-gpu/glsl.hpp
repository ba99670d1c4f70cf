#pragma once
// What a shader module hands the GL back-end: GLSL 4.50 text per entry point
// and the binding map that ties the text's binding numbers to bind group
// entries. The WGSL compiler produces it; tests write GLSL directly through
// create_glsl_module.
//
// Binding numbers: the GL slot of every resource of a module is the same in
// every entry point of that module, so a vertex and a fragment stage linked
// into one program agree on them. Each kind counts its own slots:
//   UniformBuffer  -> layout(std140, binding = slot) uniform block
//   StorageBuffer  -> layout(std430, binding = slot) buffer block
//   Texture        -> layout(binding = slot) uniform sampler*/usampler*: a
//                     texture unit holding the texture and, when `sampler` is
//                     set, that sampler (textureLoad-only textures have none)
//   StorageTexture -> layout(binding = slot, <format>) uniform image*
// WebGPU's instance_index includes first_instance: GLSL must read it as
// gl_InstanceID + gl_BaseInstanceARB (GL_ARB_shader_draw_parameters).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-gpu/device.hpp"

namespace gpu {

enum class SlotKind : uint32_t { UniformBuffer, StorageBuffer, Texture, StorageTexture };

struct BindingRef {
  uint32_t group = 0;
  uint32_t binding = 0;
  bool operator==(const BindingRef&) const = default;
};

struct GlslSlot {
  SlotKind kind = SlotKind::UniformBuffer;
  uint32_t slot = 0;                    // the GLSL binding number
  BindingRef resource{};                // buffer, texture or storage texture
  std::optional<BindingRef> sampler{};  // only for Texture
};

struct GlslStage {
  std::string source{};           // complete GLSL text with its #version line
  std::vector<GlslSlot> slots{};  // the resources this stage reads or writes
};

// Produces one entry point's GLSL with the pipeline's override constants applied.
using GlslCompileFn = std::function<kelv_data::Result<GlslStage>(
    std::string_view entry_point, ShaderStage stage, const std::vector<ConstantEntry>& constants)>;

struct GlslEntryPoint {
  std::string name{};
  ShaderStage stage = ShaderStage::Vertex;
  std::string source{};
  std::vector<GlslSlot> slots{};
};

// A module of hand-written GLSL entry points. Override constants are handed to
// the text as "#define KEY VALUE" lines right after its #version line.
ShaderModule create_glsl_module(const Device& device, std::string label,
                                std::vector<GlslEntryPoint> entries);

// A module whose entry points come from `compile` (the WGSL bridge uses this).
ShaderModule create_compiled_module(const Device& device, std::string label, GlslCompileFn compile);

}  // namespace gpu
