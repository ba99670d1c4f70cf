#pragma once
// The installed game's car, track and horn tables as the front end keeps them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-sim/track.hpp"

namespace kelvrun::front {

// One car of the car table ("Game/car{n:02}.car"). Missing or unreadable
// numbers are 0; the u32 fields saturate.
struct CarInfo {
  uint32_t number = 0;    // n, 1..10
  std::string name;       // CarName (values joined by single spaces), else "car {n}"
  uint32_t division = 0;  // Division code: tier x 100, plus 10 or more for a bonus car
  float top_speed = 0.0f, acceleration = 0.0f, handling = 0.0f;
  uint32_t gears = 0;
  float weight = 0.0f, length = 0.0f, width = 0.0f, height = 0.0f;
  std::array<uint8_t, 3> paint_zones{1, 1, 1};  // which of Colour1..3 the model paints
  std::array<float, 4> model_extent{};          // bounding sphere: centre x, y, z, radius
  std::array<float, 4> model_box{};             // footprint: centre x, z, half width, half length
};

// A track's line object: its points and the list of 8-byte records of the LOB.
struct LineObject {
  std::vector<kelv_data::Vec3> points;
  std::vector<std::array<float, 2>> pairs;
};

// One track of the track table ("Game/Track{n}.trk").
struct TrackInfo {
  uint32_t number = 0;              // n, 1..8
  std::string name;                 // TrackName, else "track {n}"
  uint32_t division = 0;            // Division code as for cars
  uint32_t laps = 3;                // 3 without a number
  uint32_t cd_track = 0;            // CDTrack
  std::array<float, 4> map_info{};  // TrackMapInfo
  std::array<float, 2> map_fix{};   // correction of the map picture
  std::optional<LineObject> line_object{};
  std::optional<kelv_sim::race::TrackAnalysis> shape{};  // none when the centreline fails
  float length = 0.0f;                                   // Length value 0
  std::string location{};                                // Location values joined
  std::string length_text{};                             // Length values joined
  // The menus' outline: the line object's points centred and scaled to the
  // table's common scale (see Game::load); empty without a line object.
  std::vector<kelv_data::Vec3> outline{};
};

// One car horn (a .chf file of Sounds/CarHorns).
struct SoundInfo {
  std::string name;
  std::string sample_name;  // with '/' separators
  float volume_change = 0.0f;
  float pitch_change = 0.0f;
};

}  // namespace kelvrun::front
