#pragma once
// The environment probe's state (env_probe.cpp): its cube of faces, made
// with the renderer and bound in every "globals" group, the placeholder cube
// bound while its own faces are drawn, and which face is redrawn next.

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"

namespace kelvview::render {

struct EnvProbe {
  gpu::Texture texture;  // "env probe": 6 layers, rgba16float
  std::array<gpu::TextureView, 6> faces;
  gpu::TextureView cube;
  gpu::Texture depth;  // "env probe depth"
  gpu::TextureView depth_view;
  gpu::Texture dummy;  // "env dummy": 1 x 1, 6 layers
  gpu::TextureView dummy_cube;
};

struct ProbePass {
  EnvProbe textures;
  bool full = false;  // all six faces drawn for this scene
  uint32_t next = 0;  // the face redrawn next

  // A new scene draws all six faces again.
  void forget_scene() {
    full = false;
    next = 0;
  }
};

}  // namespace kelvview::render
