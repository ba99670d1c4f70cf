// The list of audio outputs the sound pages offer, and its rows.

#include "kelvrun/game/sound_outputs.hpp"

#include "kelv-audio/output.hpp"
#include "kelvrun/game/game.hpp"

namespace kelvrun::front {

void Game::refresh_outputs() {
  if (fixed_sound_devices) {
    outputs = *fixed_sound_devices;
    default_output.reset();
    if (!outputs.empty()) default_output = outputs.front().label;
    return;
  }
  outputs.clear();
  for (const auto& d : kelv_audio::audio::list_output_devices()) outputs.push_back({d.id, d.name});
  default_output = kelv_audio::audio::pick_device();
}

SoundOutputs Game::sound_outputs() const {
  using State = SoundOutputRow::State;
  SoundOutputs out;
  const auto& chosen = settings.sound_device;
  std::optional<size_t> found;
  if (chosen)
    for (size_t i = 0; i < outputs.size() && !found; ++i)
      if (outputs[i].name == chosen->id) found = i;

  out.no_output = outputs.empty() && no_sound_device;
  if (out.no_output) {
    out.current = "No output device";
    return out;
  }
  const bool elsewhere = !chosen ? false : found ? output_fallback : true;
  out.current = !chosen ? "System default" : found ? outputs[*found].label : chosen->name;

  out.entries.push_back(
      {"System default", default_output, !chosen, elsewhere ? State::InUse : State::None});
  for (size_t i = 0; i < outputs.size(); ++i) {
    const bool sel = found == i;
    out.entries.push_back(
        {outputs[i].label, std::nullopt, sel, sel && elsewhere ? State::Unavailable : State::None});
  }
  if (chosen && !found)
    out.entries.push_back({chosen->name, std::nullopt, true, State::Unavailable});

  out.at_first = !chosen || !found;
  out.at_last = !chosen ? outputs.empty() : found ? *found + 1 == outputs.size() : false;
  out.fallback = elsewhere;
  return out;
}

void Game::set_sound_devices(const std::vector<std::string>& names,
                             std::optional<std::string> chosen) {
  std::vector<OutputDevice> list;
  for (const std::string& n : names) list.push_back({n, n});
  fixed_sound_devices = std::move(list);
  no_sound_device = names.empty();
  refresh_outputs();
  if (chosen)
    settings.sound_device = SoundDevice{*chosen, *chosen};
  else
    settings.sound_device.reset();
}

}  // namespace kelvrun::front
