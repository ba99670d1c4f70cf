#pragma once
// What the sound pages show of the audio outputs: the current choice and one
// row per output with a state chip telling which device really plays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvrun::front {

struct SoundOutputRow {
  enum class State : uint8_t { InUse, Unavailable, None };  // "IN USE", "UNAVAILABLE", no chip
  std::string label;
  std::optional<std::string> detail;
  bool selected = false;
  State state = State::None;
  bool operator==(const SoundOutputRow&) const = default;
};

struct SoundOutputs {
  std::string current;
  std::vector<SoundOutputRow> entries;
  bool at_first = true, at_last = true;
  bool fallback = false;   // the chosen device is not the one playing
  bool no_output = false;  // there is no output device at all
};

}  // namespace kelvrun::front
