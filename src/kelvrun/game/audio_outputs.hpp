#pragma once
// The audio output devices the sound page offers.
//
// One of the parts the Game owns (Game::audio_out); main thread only.

#include <optional>
#include <string>
#include <vector>

#include "kelvrun/game/game_parts.hpp"

namespace kelvrun::front {

struct AudioOutputs {
  std::vector<OutputDevice> outputs;
  std::optional<std::string> default_output;
  bool output_fallback = false;
  bool no_sound_device = false;
  std::optional<std::vector<OutputDevice>> fixed_sound_devices;
};

}  // namespace kelvrun::front
