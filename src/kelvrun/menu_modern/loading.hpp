#pragma once
// The modern loading screen: the coming race's event card, the track's
// name, location and facts, the player's best times, the lap turntable lit
// by the load, the stage names and the progress rule. Drawing reads the
// Game and the loader's progress and changes nothing.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/track.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::loading {

// ---- the model's helpers ----

// ("LAPS", the laps in decimal).
std::pair<std::string, std::string> laps_row(uint32_t laps);
// (driver, car) of a recording's player slot: that slot when it is used,
// else the first used slot, else slot 0.
std::pair<std::string, std::string> demo_player(const kelv_data::qde::Qde& demo);

// ---- stages ----

inline constexpr size_t STAGES = 7;
// The stage names the screen shows, in stage order.
inline constexpr std::array<std::string_view, STAGES> STAGE_NAMES = {
    "TRACK DATA", "WORLD", "CARS", "SCENE", "REMASTER", "AUDIO", "GRID"};
// (start, share) of stage k (clamped to 6) on the progress bar.
std::pair<float, float> stage_span(size_t k);
// The stage whose share holds the fraction.
size_t stage_from_fraction(float fraction);
// The detail text after "{} OF {} · " while stage k loads.
std::string stage_detail(size_t stage, const front::LoadingModel& model, uint32_t cd_track);

// The percentage shown: floored, at most 100.
int percent_shown(float fraction);

// The load as the screen shows it.
struct LoadState {
  size_t stage = 0;
  float fraction = 0;  // 0..1
  bool ready = false;
};
LoadState load_state(const front::Game& game);

// ---- the lap turntable ----

inline constexpr size_t LAP_POINTS = 128;
inline constexpr float EX = 5.0f;  // the height exaggeration of every track
inline constexpr float PITCH_COS = 0.9358968f, PITCH_SIN = 0.35227424f;  // 0.36 rad
inline constexpr float TURN_S = 40.0f;
inline constexpr float TURN_YAW0 = 0.6f;
inline constexpr Rect VIEW{568, 104, 680, 480};  // design px

using LapPoint = std::array<float, 3>;  // x, height, z in metres

// LAP_POINTS points spread by index round the closed outline, relative to
// (cx, ymin, cz).
std::vector<LapPoint> resample_lap(std::span<const kelv_sim::race::Vec3> outline, float cx,
                                   float cz, float ymin);

// The turntable's camera for one frame.
struct LapCamera {
  float R = 1, H = 0, D = 5, k = 1, cy = 0;
  float yaw = TURN_YAW0;
  Point origin{};  // the view's top-left corner on the canvas
  float s = 2.0f / 3;
  // A point (x, height, z) on the canvas, and its depth.
  std::pair<Point, float> project(const LapPoint& p) const;
  static LapCamera fit(std::span<const LapPoint> lap, float yaw, const MenuLayout& layout);
};

// What the turntable draws with, apart from the layout.
struct TurntableInput {
  const kelv_sim::race::TrackAnalysis* summary = nullptr;
  float fraction = 0;
  bool ready = false;
  float time = 0;      // screen time, s
  bool fixed = false;  // the fraction is fixed: the picture stands still
  Colour car_colour{1, 1, 1, 1};
};

// The turntable's main mesh (disc, grid, rim, ticks, ground line, segments,
// high point); empty when the track cannot be drawn.
Mesh turntable_mesh(const TurntableInput& in, const MenuLayout& layout);
// The whole turntable: the mesh, labels, markers and the caption.
void draw_turntable(Batch& batch, const TurntableInput& in, const MenuLayout& layout);

// ---- the screen ----

// Everything of the screen into the batch.
void draw(const front::Game& game, Batch& batch, float px);
// The screen's layers: one UI list.
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

}  // namespace kelvrun::menu_modern::loading
