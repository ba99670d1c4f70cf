#pragma once
// The UI's state (ui_draw.cpp, capture.cpp): the UI pipeline of the target
// format and its layout, the "ui atlas" with its sampler and group, the
// remaster UI pipelines with the text's distance fields, the glow and the
// graphics-mode dissolve pipeline, the last three made on first use
// (Gpu::init_ui_pipelines, init_glow, init_dissolve).

#include <cstdint>
#include <optional>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/cell.hpp"

namespace kelvview::render {

// The remaster UI pipelines with the text's distance fields.
struct UiSharp {
  gpu::Texture fields;  // "ui fields", rg8unorm
  gpu::TextureView fields_view;
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;      // the target format
  gpu::RenderPipeline pipeline_hdr;  // rgba16float, same layout
  gpu::BindGroup group;              // "ui sharp"; empty after a new atlas
};

struct GlowTargets {
  uint32_t width = 0, height = 0;
  gpu::TextureView a, b;
};

struct Glow {
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline blur;       // into rgba16float
  gpu::RenderPipeline composite;  // over the target format, premultiplied
  gpu::Sampler sampler;
  std::optional<GlowTargets> targets{};
};

struct UiPass {
  gpu::RenderPipeline pipeline;
  gpu::BindGroupLayout layout;
  gpu::Texture atlas;
  gpu::TextureView atlas_view;
  gpu::Sampler sampler;
  gpu::BindGroup group;  // "ui"
  Cell<UiSharp> sharp;
  Cell<Guarded<Glow>> glow{};
  Cell<gpu::RenderPipeline> dissolve;
};

}  // namespace kelvview::render
