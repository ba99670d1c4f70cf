// The sound bank, the environment sheet and the race load's Audio stage.
#include <fmt/core.h>

#include <algorithm>

#include "kelv-audio/wav.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/say.hpp"
#include "kelvview/race_audio/race_audio.hpp"

namespace kelvview::race_audio {

namespace game = kelv_data::game;
using kelv_data::Sheet;
using kelv_data::SheetLine;

// Folds ASCII capitals to lower case and backslashes to slashes, so spellings such as
// "Env\Wind.WAV" and "env/wind.wav" give one key. The bank's cache and the duplicate removal in
// load_env_sounds both rely on this.
std::string sound_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

// A file that can't be read and one that doesn't decode both return nothing; only the decode
// failure is reported.
std::optional<Sound> load_sound(const std::filesystem::path& folder, std::string_view key) {
  const auto bytes = game::read_file(folder, fmt::format("Sounds/{}", key));
  if (!bytes) return std::nullopt;
  auto sound = kelv_audio::wav::read(*bytes);
  if (!sound) {
    kelv_data::say::err("sound {}: {}", key, sound.error());
    return std::nullopt;
  }
  return std::move(*sound);
}

std::optional<Sound> SoundBank::get(std::string_view name) {
  std::string key = sound_key(name);
  if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
  std::optional<Sound> sound = load_sound(folder_, key);
  // Failures are cached as empty entries too, so a bad sound is read and reported once per bank
  // rather than on each request. The key is moved only here, after load_sound has used it.
  cache_.emplace(std::move(key), sound);
  return sound;
}

// Follows two steps, from the track's sheet to the sheet named by its EnvSoundName line, and
// returns that second sheet parsed. Nothing comes back if either step fails.
std::optional<Sheet> env_sound_name(const std::filesystem::path& folder, uint32_t track) {
  const auto sheet = game::read_sheet(folder, fmt::format("Game/Track{}.trk", track));
  if (!sheet) return std::nullopt;
  const SheetLine* line = sheet->get("EnvSoundName");
  if (!line || line->values.empty()) return std::nullopt;
  auto env = game::read_sheet(folder, line->values[0]);
  if (!env) return std::nullopt;
  return std::move(*env);
}

namespace {

bool key_is(const SheetLine& line, std::string_view key) {
  if (line.key.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(line.key[i]) != lower(key[i])) return false;
  }
  return true;
}

float value_or_0(const SheetLine& line, size_t i) {
  return line.f32(i).value_or(0.0f);
}

float pitch_or_1(const SheetLine& line, size_t i) {
  const float p = value_or_0(line, i);
  // Zero, negative, NaN and unreadable pitches all fail the comparison and become 1.
  return p > 0 ? p : 1.0f;
}

}  // namespace

EnvSheet read_env_sheet(const Sheet& sheet) {
  EnvSheet out;
  for (const SheetLine& l : sheet.lines) {
    if (key_is(l, "EnvSound") && !l.values.empty()) {
      // Missing or unreadable numbers read as 0. The far distance is raised to at least near + 1
      // so the range keeps some width: near 10 with far 5 gives 11.
      const float near = value_or_0(l, 4);
      out.env.push_back({.sample = l.values[0],
                         .volume = value_or_0(l, 2),
                         .pitch = pitch_or_1(l, 3),
                         .near = near,
                         .far = std::max(value_or_0(l, 5), near + 1),
                         .pos = {value_or_0(l, 6), value_or_0(l, 7), value_or_0(l, 8)}});
    } else if (key_is(l, "ObjectEnvSound") && l.values.size() >= 2) {
      const float near = value_or_0(l, 5);
      out.objects.push_back({.type = l.f32(0),
                             .sample = l.values[1],
                             .volume = value_or_0(l, 3),
                             .pitch = pitch_or_1(l, 4),
                             .near = near,
                             .far = std::max(value_or_0(l, 6), near + 1)});
    } else if (key_is(l, "ObjectColSound") && l.values.size() >= 2) {
      std::optional<uint32_t> type;
      // The bounds are tested before the cast because converting a negative or too large float to
      // uint32_t is undefined. So 3.7 gives 3, -2 gives 0 and 40 gives 16, while an unreadable
      // value leaves the type empty.
      if (const auto t = l.f32(0)) type = *t >= 16 ? 16u : (*t > 0 ? uint32_t(*t) : 0u);
      out.collisions.push_back({.type = type, .sample = l.values[1], .pitch = value_or_0(l, 4)});
    }
  }
  return out;
}

// Fails only when progress.set_stage returns an error. A sound that can't be loaded stays in the
// result as a key with an empty value.
std::expected<RacePreload, std::string> load_env_sounds(
    const std::filesystem::path& folder, uint32_t track,
    const std::vector<kelv_sim::world::Material>& materials, uint32_t car, bool simulated,
    loading::LoadProgress& progress) {
  using loading::Stage;
  if (auto r = progress.set_stage(Stage::Audio, 0); !r) return std::unexpected(r.error());
  RacePreload out;
  out.pack.car = car;
  // Has to come before the keys are gathered: the ENGINE_SAMPLES files are queued only when no
  // pack was asked for or it failed to load.
  if (simulated) out.pack.pack = EngineSim::load(folder, car);

  std::vector<std::string> keys;
  for (std::string_view n : RACE_SAMPLES) keys.push_back(sound_key(n));
  if (!out.pack.pack)
    for (const EngineSample& e : ENGINE_SAMPLES) keys.push_back(sound_key(e.name));
  if (const auto sheet = env_sound_name(folder, track)) {
    const EnvSheet env = read_env_sheet(*sheet);
    for (const EnvSound& e : env.env) keys.push_back(sound_key(e.sample));
    for (const ObjectEnvSound& o : env.objects) keys.push_back(sound_key(o.sample));
    for (const ObjectColSound& c : env.collisions) keys.push_back(sound_key(c.sample));
  }
  for (const auto& m : materials)
    for (const auto& s : m.sounds) keys.push_back(sound_key(s.sample));
  std::sort(keys.begin(), keys.end());
  // std::unique removes only neighbouring repeats, hence the sort before it. out.sounds keeps this
  // sorted order.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  const size_t n = keys.size();
  out.sounds.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    std::optional<Sound> s = load_sound(folder, keys[k]);
    // The key is moved out only after load_sound has read it, so keys[k] must not be used past
    // this point.
    out.sounds.emplace_back(std::move(keys[k]), std::move(s));
    // With four keys this reports 0.25, 0.5, 0.75 and 1. With none the loop doesn't run, so there
    // is no division by zero.
    if (auto r = progress.set_stage(Stage::Audio, float(k + 1) / float(n)); !r)
      return std::unexpected(r.error());
  }
  return out;
}

}  // namespace kelvview::race_audio
