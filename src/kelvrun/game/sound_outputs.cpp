// The list of audio outputs the sound pages offer, and its rows.

#include "kelvrun/game/sound_outputs.hpp"

#include "kelv-audio/output.hpp"
#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::front {

// A fixed list replaces the system's devices entirely, and its first label then stands as the
// default output.
void Game::refresh_outputs() {
  if (audio_out->fixed_sound_devices) {
    audio_out->outputs = *audio_out->fixed_sound_devices;
    audio_out->default_output.reset();
    if (!audio_out->outputs.empty()) audio_out->default_output = audio_out->outputs.front().label;
    return;
  }
  audio_out->outputs.clear();
  for (const auto& d : kelv_audio::audio::list_output_devices())
    audio_out->outputs.push_back({d.id, d.name});
  audio_out->default_output = kelv_audio::audio::pick_device();
}

SoundOutputs Game::sound_outputs() const {
  using State = SoundOutputRow::State;
  SoundOutputs out;
  const auto& chosen = prefs->settings.sound_device;
  // The saved choice is matched by id, not by its shown name; it stays empty when that device is
  // no longer listed.
  std::optional<size_t> found;
  if (chosen)
    for (size_t i = 0; i < audio_out->outputs.size() && !found; ++i)
      if (audio_out->outputs[i].name == chosen->id) found = i;

  // An empty list alone is not enough; the flag must be set too. The early return then leaves
  // entries empty.
  out.no_output = audio_out->outputs.empty() && audio_out->no_sound_device;
  if (out.no_output) {
    out.current = "No output device";
    return out;
  }
  // True when a device was chosen but is missing, or is listed while the output has fallen back.
  const bool elsewhere = !chosen ? false : found ? audio_out->output_fallback : true;
  out.current = !chosen ? "System default"
                : found ? audio_out->outputs[*found].label
                        : chosen->name;

  out.entries.push_back({"System default", audio_out->default_output, !chosen,
                         elsewhere ? State::InUse : State::None});
  for (size_t i = 0; i < audio_out->outputs.size(); ++i) {
    // An empty found equals no index, so no listed row is selected then.
    const bool sel = found == i;
    out.entries.push_back({audio_out->outputs[i].label, std::nullopt, sel,
                           sel && elsewhere ? State::Unavailable : State::None});
  }
  if (chosen && !found)
    out.entries.push_back({chosen->name, std::nullopt, true, State::Unavailable});

  // The system default row comes before output 0, so choosing output 0 is not "first". A missing
  // device gets the flags of the default.
  out.at_first = !chosen || !found;
  out.at_last = !chosen ? audio_out->outputs.empty()
                : found ? *found + 1 == audio_out->outputs.size()
                        : false;
  out.fallback = elsewhere;
  return out;
}

void Game::set_sound_devices(const std::vector<std::string>& names,
                             std::optional<std::string> chosen) {
  std::vector<OutputDevice> list;
  for (const std::string& n : names) list.push_back({n, n});
  audio_out->fixed_sound_devices = std::move(list);
  audio_out->no_sound_device = names.empty();
  // Must follow the assignment of the fixed list, which it copies into outputs. Each name serves
  // as id and label, so chosen matches by name.
  refresh_outputs();
  if (chosen)
    prefs->settings.sound_device = SoundDevice{*chosen, *chosen};
  else
    prefs->settings.sound_device.reset();
}

}  // namespace kelvrun::front
