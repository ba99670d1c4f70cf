#pragma once
// The renderer's WGSL sources, built into the program (render/shaders/*.wgsl
// with the shared functions of render/shaders/lib/ spliced in, embedded by
// shaders.cmake), and the one lookup through which every module gets its text
// with the player's shader-constant overrides (tune.cfg) applied.
//
// Text tokens replaced before compilation (they never reach the compiler):
// DEPTH_TEX (the bound depth texture's type) and, in "vblur.wgsl", MAX_CARS
// (the per-draw velocity array's length). Main thread only: the texts are
// patched when a module is built.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "kelv-gpu/device.hpp"

namespace kelvview::render::shaders {

struct File {
  std::string_view name;  // "shader.wgsl"
  std::string_view text;  // the embedded WGSL
};

// The embedded sources, in the program's fixed file order.
std::span<const File> files();

// A text after the overrides for `name` were applied. Unchanged text is the
// embedded text itself (view() points into it); a patched text is owned.
class Source {
 public:
  Source() = default;
  explicit Source(std::string_view embedded) : view_(embedded) {}
  explicit Source(std::string patched) : owned_(std::move(patched)), view_(owned_) {}
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source(Source&& o) noexcept { *this = std::move(o); }
  Source& operator=(Source&& o) noexcept;

  std::string_view view() const { return view_; }
  bool copied() const { return !owned_.empty(); }

 private:
  std::string owned_{};
  std::string_view view_{};
};

// The file's text with its overrides applied. A name the program does not
// carry is a broken invariant: the program stops with "no shader file {}".
Source source(std::string_view name);

// The text of the "shader" module: the overridden "shader.wgsl", a line feed,
// the overridden "paint.wgsl".
std::string scene_source();

// The most draws of the velocity pass (the length MAX_CARS is replaced with).
inline constexpr size_t VEL_MAX = 128;

// `text` with every DEPTH_TEX replaced by texture_depth_multisampled_2d when
// `multisampled`, else texture_depth_2d; for "vblur.wgsl" MAX_CARS then
// becomes VEL_MAX.
std::string depth_variant(std::string_view name, std::string_view text, bool multisampled);

// The two depth-texture variants of a file compiled as modules under one
// label: index 0 for flags[0], index 1 for flags[1] (callers pass
// {false, true}: single-sampled, then multisampled).
std::array<gpu::ShaderModule, 2> depth_modules(const gpu::Device& device, std::string_view file,
                                               std::string_view label, std::array<bool, 2> flags);

}  // namespace kelvview::render::shaders
