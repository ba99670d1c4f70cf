#pragma once
// The installed game's car, track and horn tables as the front end keeps them.

#include <cstdint>
#include <string>

namespace kelvrun::front {

// One car of the car table ("Game/car{n}").
struct CarInfo {
  uint32_t number = 0;    // n, 1..10
  std::string name;       // CarName
  uint32_t division = 0;  // Division code: tier x 100, plus 10 or more for a bonus car
};

// One track of the track table.
struct TrackInfo {
  uint32_t number = 0;    // n, 1..8
  std::string name;       // TrackName
  uint32_t division = 0;  // Division code as for cars
  uint32_t laps = 3;
  uint32_t cd_track = 0;
};

// One car horn.
struct SoundInfo {
  std::string name;
  std::string sample_name;  // with '/' separators
  float volume_change = 0.0f;
  float pitch_change = 0.0f;
};

}  // namespace kelvrun::front
