#pragma once
// The classic track and car screens and the pieces of them worth testing on
// their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::track_car {

inline constexpr uint32_t TRACK_SET = 2;
inline constexpr uint32_t CAR_SET = 3;
inline constexpr float GAUGE_SEG = 467.5f;  // 4096ths of a turn per gauge segment

struct Gauge {
  std::string_view sprite;
  uint32_t slot;
  std::string_view label;
  uint32_t label_slot;
  std::array<float, 2> centre;  // from the sprite's position
  float radius;
};
inline constexpr std::array<Gauge, 3> GAUGES = {{
    {"carx", 6, "cas", 14, {49, 44}, 41.5f},
    {"cary", 7, "caa", 15, {42, 35}, 35.5f},
    {"carz", 8, "cag", 16, {32, 30}, 25.5f},
}};

// An outline's points seen with rotation angles in 4096ths of a turn.
void project_outline(std::span<const std::array<float, 3>> points, std::array<uint32_t, 3> angles,
                     std::array<float, 3> offset, std::array<float, 2> centre,
                     std::vector<front::ProjectedPoint>& out);
// The triangles (start, end angle) masking the unfilled part of a gauge at
// value v (not clamped).
std::vector<std::array<int32_t, 2>> gauge_mask(float v);
// In a league race, whether the car's class is above what the player's
// division admits (4 - division).
bool over_league_limit(const front::Game& game, size_t car);

void draw_classic_track(front::Game& game, kelvview::ui::Batch& batch);

void draw_classic_car(front::Game& game, kelvview::ui::Batch& batch);
// The same over the 3D preview of a window of that size (black bars, no photo).
void draw_classic_car_over(front::Game& game, kelvview::ui::Batch& batch,
                           std::optional<std::array<uint32_t, 2>> preview_window);
// The car screen's 3D preview in the remaster look: the selected car on the
// hologram spot, circled once every 2 pi / 0.35 s, drawn into the window's
// box; none in the classic look or without the hologram car.
std::optional<kelvview::render::Frame> classic_car_preview(const front::Game& game, uint32_t width,
                                                           uint32_t height);

}  // namespace kelvrun::screens::track_car
