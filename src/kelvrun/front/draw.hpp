#pragma once
// Game::draw: one window frame as a list of layers (the screen's, then what
// stands over it: questions and the display countdown), turned into a
// headless draw plan and run by a thin executor on the renderer. The plan is
// plain data so that tests can read what a frame would do without a GPU.
// Main thread only; nothing is kept between frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace gpu {
class CommandEncoder;
class TextureView;
}  // namespace gpu
namespace kelvview::render {
class Gpu;
struct RemasterView;
}  // namespace kelvview::render

namespace kelvrun::front {

struct Game;

// Layer kinds as the screens give them: 2 is a 2D batch, every other kind a
// 3D view (4 the race view, 3 a mesh list, 0, 1 and 5 scene views).
inline constexpr uint8_t LAYER_UI = 2;
inline constexpr uint8_t LAYER_BACKDROP = 3;  // a modern menu's hologram backdrop
inline constexpr uint8_t LAYER_RACE = 4;
inline constexpr uint8_t LAYER_PREVIEW = 5;  // a menu car preview in its viewport

// One 3D view: the request the frame renderer draws and the camera it is
// drawn with.
struct ViewLayer {
  uint8_t kind = LAYER_RACE;
  kelvview::render::Frame frame;
  kelvview::render::Camera camera;
};

using DrawLayer = std::variant<kelvview::ui::UiLayer, ViewLayer>;

uint8_t layer_kind(const DrawLayer& layer);

// One step of the plan, on the layer at `layer`.
struct DrawStep {
  enum class Op : uint8_t {
    ClearUi,  // an empty UI pass that only clears the target
    Glow,     // the layer's glow sources added onto the target
    Ui,       // the layer's batch; `clear` clears the target first
    View,     // the 3D view through the frame renderer
    Submit,   // finish and submit the encoder, go on in a fresh one
  };
  Op op;
  size_t layer = 0;
  bool clear = false;
  bool operator==(const DrawStep&) const = default;
};

// The plan of a layer list: layers in order, later ones over earlier ones.
// A first 2D layer clears the target (through an empty UI pass first when it
// has glow); a first 3D view leaves clearing to the frame renderer. After a
// 3D view that another 3D view follows later, the encoder is submitted.
std::vector<DrawStep> plan_draw(std::span<const DrawLayer> layers);

// Runs the plan. `encoder` is replaced by a fresh one at every Submit; the
// caller finishes and submits the last one. `ui` gives the distance-field
// atlas (may be null: layers then draw without it).
void run_draw(kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
              const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t width,
              uint32_t height, std::span<const DrawLayer> layers, std::span<const DrawStep> plan,
              const kelvview::ui::Ui* ui, const kelvview::render::RemasterView& view);

// The whole seconds the display countdown shows for the time left.
uint32_t countdown_seconds(float seconds_left);

// What stands over the screen this frame, bottom first: the questions in
// their order, then the display countdown.
std::vector<DrawLayer> overlay_layers(Game& game, uint32_t width, uint32_t height);

// The frame's layers: the screen's, then the overlays.
std::vector<DrawLayer> frame_layers(Game& game, uint32_t width, uint32_t height);

}  // namespace kelvrun::front
