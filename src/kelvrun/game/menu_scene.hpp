#pragma once
// What the modern menus show in 3D behind their glass: the menu drive (a
// computer-driven car lapping the current track) or the hologram car (the
// selected car standing on the preview spot). The Game holds it; the menus'
// backdrop and car preview requests only read it.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kelvview/render/globals.hpp"

namespace kelvrun::front {

// The menu scene kinds.
inline constexpr uint8_t MENU_SCENE_NONE = 0;
inline constexpr uint8_t MENU_SCENE_HOLOGRAM = 1;
inline constexpr uint8_t MENU_SCENE_DRIVE = 2;

// A drawn model: its slot and its model matrix (column-major, model to scene).
using ModelInstance = std::pair<uint64_t, std::array<float, 16>>;

// The running menu drive as the backdrop sees it.
struct MenuDrive {
  std::vector<ModelInstance> instances;  // the cars of the drive, followed car included
  std::array<float, 3> position{};       // the followed car, scene space
  std::array<float, 2> heading{0, 1};    // its horizontal heading (x, z)
};

// One car's wheels in car space and the value the preview's height offset
// subtracts from the first wheel's height.
struct WheelRecord {
  std::array<std::array<float, 3>, 4> offsets{};
  float radius = 0;
};

struct MenuScene {
  uint8_t kind = MENU_SCENE_NONE;  // 1 hologram car, 2 menu drive, else no 3D backdrop
  std::optional<MenuDrive> drive;  // present while a menu drive runs
  std::array<float, 3> spot{};     // the hologram car's preview spot
  std::array<float, 2> heading{0, 1};
  std::vector<WheelRecord> wheels;  // per car of the car table
  float fov = 90;                   // horizontal field of view, degrees
};

// A menu car's body matrix (column-major): turned about the vertical axis by
// atan2(-hx, -hz) to face the heading (hx, hz), then moved to (x, y - o, z),
// o being the height of the wheel centres over the body's origin.
kelvview::render::Mat4 car_body_matrix(float x, float y, float z, float o, float hx, float hz);

}  // namespace kelvrun::front
