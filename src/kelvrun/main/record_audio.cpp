/*
 * Steps a demo race and the sound mixer together, one block of samples for each simulation step,
 * and saves the result as a single WAV file. The requested length is checked before the game is
 * loaded, and both the settings and the mixer's offline switch are in place before the race
 * starts. Samples gather in memory and are saved after the last block, so an error during the race
 * ends the run before the save.
 */
#include "kelvrun/main/record_audio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kelv-audio/audio.hpp"
#include "kelv-audio/wav.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelvrun/audio/menu_audio.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/main/shot.hpp"

namespace kelvrun::main {
namespace {

template <typename Info>
size_t index_of_number(const std::vector<Info>& table, uint64_t n) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].number == n) return i;
  // An unmatched number falls back to the first row. An empty table also gives 0, which is then no
  // valid index; record_audio turns an empty track table away before asking.
  return 0;
}

}  // namespace

std::optional<uint64_t> audio_blocks(float seconds) {
  const uint64_t blocks = kelv_data::num::sat_cast<uint64_t>(seconds / SHOT_STEP);
  // The RIFF size field counts 36 header bytes and the data: 2 bytes a sample.
  constexpr uint64_t MAX_BLOCKS = (UINT32_MAX - 36) / (AUDIO_BLOCK_FRAMES * 2 * 2);
  // A block takes 735 x 4 = 2940 bytes, so MAX_BLOCKS is 1460873, about 6.8 hours.
  if (blocks > MAX_BLOCKS) return std::nullopt;
  return blocks;
}

int16_t to_pcm16(float sample) {
  // Held to the range before the cast: 0.5 becomes 16383, 1.5 stops at 32767 and -1.5 at -32768.
  const float scaled = std::clamp(sample * 32767.0f, -32768.0f, 32767.0f);
  return kelv_data::num::sat_cast<int16_t>(scaled);
}

std::optional<std::string> record_audio(const Options& o, const std::filesystem::path& wav) {
  const auto blocks = audio_blocks(o.sim_seconds);
  if (!blocks)
    return fmt::format("--record-audio: {} s of sound is more than a WAV file holds",
                       kelv_data::num::fmt_f32(o.sim_seconds));
  front::Game g = front::Game::load(o.game_dir);
  if (g.installed->tracks.empty()) return std::string("the installed game has no track");
  g.demo_mode = true;
  g.prefs->settings.car = index_of_number(g.installed->cars, o.car);
  g.prefs->settings.track = index_of_number(g.installed->tracks, o.track);
  g.prefs->settings.engine_simulated = o.engine_sound_simulated;
  auto sounds =
      audio::load_menu_sounds(o.game_dir, kelv_audio::audio::Audio::silent(), std::nullopt);
  {
    // The songs are mixed as their threads decode them, never skipped: the
    // same run writes the same file.
    auto mixer = sounds.audio.lock();
    if (mixer.poisoned()) return std::string("poisoned lock: another task failed inside");
    mixer->offline = true;
  }
  if (auto started = g.start_race(); !started) return started.error();
  g.change_screen(Screen::Race);

  const front::HeldKeys none;
  std::vector<int16_t> samples;
  std::array<float, AUDIO_BLOCK_FRAMES * 2> block;
  for (uint64_t b = 0; b < *blocks; ++b) {
    // The race moves first, so the sounds follow its new state before their block is mixed.
    g.update(SHOT_STEP, none);
    sounds.update(g, SHOT_STEP);
    {
      auto mixer = sounds.audio.lock();
      if (mixer.poisoned()) return std::string("poisoned lock: another task failed inside");
      // The array is reused; clearing it keeps the previous block out of this mix.
      block.fill(0.0f);
      mixer->mix(block, 2);
    }
    for (float s : block) samples.push_back(to_pcm16(s));
  }
  const auto image = kelv_audio::wav::write_header(44100, 2, samples);
  // A failed save returns here, before any of the closing lines are printed.
  if (auto saved = kelv_audio::wav::save(wav, image); !saved) return saved.error();
  if (g.road->race) {
    const auto& session = g.road->race->session;
    kelv_data::say::out("skid-mark segments on the track: {}",
                        session.skid_mark_quads().size() / 6);
    kelv_data::say::out("particles spawned: {} smoke, {} grass, {} sparks", session.spawned.smoke,
                        session.spawned.grass, session.spawned.sparks);
  }
  kelv_data::say::out("wrote {}", wav.string());
  std::fflush(stdout);
  return std::nullopt;
}

}  // namespace kelvrun::main
