// WGSL shader modules: the text is parsed and checked when the module is
// created (errors carry the module's label as the file name); each pipeline
// then emits GLSL for its entry points with its override values.

#include "kelv-gpu/internal.hpp"

namespace gpu {

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) const {
  auto m = std::make_shared<detail::ShaderModuleImpl>();
  m->label = d.label;
  auto compiled = wgsl::Module::compile(d.code, d.label);
  if (!compiled) {
    impl_->validation("create shader module \"{}\": {}", d.label, compiled.error());
    return ShaderModule(m);
  }
  m->wgsl = std::make_shared<const wgsl::Module>(std::move(*compiled));
  m->valid = true;
  return ShaderModule(m);
}

namespace detail {

namespace {

// One override table for the pipeline: the stages' values merged; a key
// given two different values is an error.
kelv_data::Result<wgsl::OverrideValues> merged_overrides(std::span<const StageInput> stages) {
  wgsl::OverrideValues out;
  for (const auto& in : stages) {
    for (const auto& c : *in.constants) {
      auto [it, fresh] = out.emplace(c.key, c.value);
      if (!fresh && it->second != c.value) {
        return std::unexpected(
            fmt::format("override \"{}\" has different values in the stages", c.key));
      }
    }
  }
  return out;
}

// The emitter's binding map as slots: one per GL unit.
std::vector<GlslSlot> slots_of(const wgsl::Program& p) {
  std::vector<GlslSlot> out;
  for (const auto& b : p.bindings) {
    SlotKind kind;
    switch (b.kind) {
      case wgsl::ResourceKind::UniformBuffer:
        kind = SlotKind::UniformBuffer;
        break;
      case wgsl::ResourceKind::StorageBuffer:
      // clang-format off
      case wgsl::ResourceKind::ReadOnlyStorageBuffer: kind = SlotKind::StorageBuffer; break;
      case wgsl::ResourceKind::StorageTexture: kind = SlotKind::StorageTexture; break;
      default: continue;  // textures and samplers come as combined units below
        // clang-format on
    }
    for (uint32_t unit : b.units) {
      out.push_back({.kind = kind, .slot = unit, .resource = {b.group, b.binding}});
    }
  }
  for (const auto& u : p.texture_units) {
    GlslSlot s{.kind = SlotKind::Texture,
               .slot = u.unit,
               .resource = {u.texture_group, u.texture_binding}};
    if (u.has_sampler) s.sampler = BindingRef{u.sampler_group, u.sampler_binding};
    out.push_back(s);
  }
  return out;
}

}  // namespace

kelv_data::Result<std::vector<GlslStage>> emit_wgsl(std::span<const StageInput> stages) {
  auto overrides = merged_overrides(stages);
  if (!overrides) return std::unexpected(overrides.error());
  std::vector<wgsl::StageRequest> requests;
  for (const auto& in : stages) {
    requests.push_back({.module = in.module->impl()->wgsl.get(), .entry = *in.entry});
  }
  auto program = wgsl::emit_program(requests, *overrides);
  if (!program) return std::unexpected(program.error());
  if (program->stages.size() != stages.size()) {
    return std::unexpected("the WGSL compiler answered another number of stages");
  }
  auto slots = slots_of(*program);
  std::vector<GlslStage> out;
  for (auto& s : program->stages) out.push_back({.source = std::move(s.glsl), .slots = slots});
  return out;
}

}  // namespace detail

}  // namespace gpu
