#pragma once
// A classic demo raced against: its recorded cars run beside the player's
// grid, drawn (not simulated) where the recording has them at each frame.
// Prepared once on the loader thread (parse), then read by the main thread
// every frame (sample_at); nothing in it changes while the race runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::playback::demo {

// The wheel radius (m) a demo car's wheels turn with until the loader has
// read it from the built scene.
inline constexpr float DEFAULT_WHEEL_RADIUS = 0.35f;

enum class Role : uint8_t {
  Ghost,  // the recorded cars are drawn beside the race's own grid
  Demo,   // the recording is watched: its player's car is the race's own
};

struct DemoCar {
  std::string driver, team, car;  // the slot's texts
  kelv_sim::car::CarParams params;
  size_t row = 0;             // the car's position in every record's car list
  uint32_t slot = 0;          // its slot, the bit of a record's slot mask
  size_t race_car = 0;        // the scene's car slot that stands for it
  std::vector<float> values;  // per record: metres rolled since the first record
  kelvview::drive::SheetFloats view;
  float wheel_radius = DEFAULT_WHEEL_RADIUS;  // from the scene's car
};

struct DemoPlayback {
  kelv_data::qde::Qde qde;
  std::vector<DemoCar> cars;      // one per slot played, slot order
  std::vector<uint32_t> numbers;  // the car number of each, same order
};

// Prepares a demo: one DemoCar per used slot (in the Demo role the recorded
// player's slot is left out, later slots keeping their rows). A slot's car is
// found by name in `car_table` ignoring ASCII case, else `default_car`; its
// car sheet's error ends the preparation. The first car's scene slot is
// `grid_cars`.
kelv_data::Result<DemoPlayback> parse(
    const std::filesystem::path& game_dir, kelv_data::qde::Qde qde, size_t grid_cars, Role role,
    uint32_t player_slot, const std::vector<std::pair<std::string, uint32_t>>& car_table,
    uint32_t default_car);

// One recorded car at a time: its car, its pose for drawing (the model
// origin lowered to the physics origin) and the metres it has rolled.
struct Sample {
  const DemoCar* car = nullptr;
  kelv_sim::ghost::GhostPose pose;
  float value = 0;
};

// The recorded cars present at demo time t (ms): each blended between the
// records around t (held at the first before it, at the last after it). A
// car is left out when its slot is clear in the earlier record's mask or
// either record lacks its row.
std::vector<Sample> sample_at(const DemoPlayback& demo, double t);

// The body and wheel instances of the recorded cars at demo time t.
std::vector<kelvview::render::Instance> car_instances(const DemoPlayback& demo,
                                                      const kelvview::drive::Session& session,
                                                      double t);

// Adds a blob shadow under every recorded car at demo time t that casts one.
void sample_shadows(const DemoPlayback& demo, const kelvview::drive::Session& session, double t,
                    std::vector<kelvview::mesh::Vertex>& out);

// Whether demo time t lies past the recording (or it has no records).
bool ended(const DemoPlayback& demo, double t);

}  // namespace kelvrun::playback::demo
