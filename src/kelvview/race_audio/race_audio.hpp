#pragma once
// Race sounds: the sound bank (samples of the installed game's "Sounds"
// folder, decoded once per run), the race's sample preload on the loader
// thread, the long-lived host that owns the bank between races, and the
// per-race sound state that follows the running race every frame.
//
// Ownership: the front end's audio owns one RaceAudioHost for the whole run;
// the host owns the bank, a handle on the shared mixer and, during a race,
// its RaceAudio. Threads: load_env_sounds runs on the race loader's worker
// thread and touches only files and the load progress; everything else runs
// on the main thread (the bank has no lock). Each mixer call takes the
// mixer's lock for one short operation. Units: metres and seconds in the
// simulation's frame; gains are linear; pan -1 left .. +1 right.
// A frame allocates only when a voice (re)starts or a sample first decodes.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-audio/audio.hpp"
#include "kelv-audio/mixer.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-sim/world.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/race_audio/engine_sim.hpp"

namespace kelv_sim::session {
struct Race;
}

namespace kelvview::race_audio {

using engine_sim::EngineSim;
using kelv_audio::audio::Audio;
using kelv_audio::mixer::Sound;
using kelv_audio::mixer::VoiceParams;
using kelv_sim::vec::Vec3;

extern kelv_tune::tune::F32Cell MASTER, PITCH_PER_RPM, PITCH_BASE, LOOP_GAIN, SIM_VOLUME,
    AI_PITCH_PER_RPM, HARD_IMPULSE, HIT_GAIN, OBJECT_GAIN, SCRAPE_PAN;

using LoopRegion = std::pair<uint64_t, uint64_t>;

// ---- names and the bank ----

// ASCII A-Z to lower case, then every '\' to '/'; other bytes stay.
std::string sound_key(std::string_view name);

// "Sounds/{key}" read and decoded. Missing or unreadable: nothing, silently.
// Not decodable: "sound {key}: {message}" on standard error, nothing.
std::optional<Sound> load_sound(const std::filesystem::path& folder, std::string_view key);

class SoundBank {
 public:
  explicit SoundBank(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The sound of the name's key (sharing its samples), decoding it on first
  // use; misses are remembered and never retried.
  std::optional<Sound> get(std::string_view name);
  std::map<std::string, std::optional<Sound>>& cache() { return cache_; }
  const std::map<std::string, std::optional<Sound>>& cache() const { return cache_; }

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::optional<Sound>> cache_;
};

struct EngineSample {
  std::string_view name;
  float volume;  // load-time volume
  float pan;
};
// The classic engine's six loops.
inline constexpr std::array<EngineSample, 6> ENGINE_SAMPLES = {{{"gason.wav", 1.5f, 0.0f},
                                                                {"gasrele.wav", 1.0f, 0.0f},
                                                                {"gasotl.wav", 0.9f, -1.0f},
                                                                {"gasotr.wav", 0.8f, 1.0f},
                                                                {"gasrtl.wav", 0.9f, -1.0f},
                                                                {"gasrtr.wav", 0.9f, 1.0f}}};
// Every other sample a race plays, preloaded.
inline constexpr std::array<std::string_view, 14> RACE_SAMPLES = {
    "turbo.wav",  "inneen.wav",  "enemyeng.wav", "eburst1.wav", "eburst2.wav",
    "gear3.wav",  "finish2.wav", "barrel.wav",   "crash2.wav",  "majcrash.wav",
    "slide1.wav", "slidee1.wav", "slidee2.wav",  "spin.wav"};
// The part of "slide1.wav" a slide repeats.
inline constexpr LoopRegion SLIDE1_LOOP = {9952, UINT64_MAX};

// ---- the environment sheet ----

// The sheet named by EnvSoundName in "Game/Track{n}.trk", or nothing.
std::optional<kelv_data::Sheet> env_sound_name(const std::filesystem::path& folder, uint32_t track);

// An EnvSound line: a looping sound at a fixed point.
struct EnvSound {
  std::string sample;
  float volume = 0, pitch = 1, near = 0, far = 0;
  Vec3 pos;
};
// An ObjectEnvSound line: a loop on every prop of one object type.
struct ObjectEnvSound {
  std::optional<float> type;  // absent: the line starts no sound
  std::string sample;
  float volume = 0, pitch = 1, near = 0, far = 0;
};
// An ObjectColSound line: the sound of hitting a prop of one type.
struct ObjectColSound {
  std::optional<uint32_t> type;  // absent: value 0 not a number
  std::string sample;
  float pitch = 0;
};
struct EnvSheet {
  std::vector<EnvSound> env;
  std::vector<ObjectEnvSound> objects;
  std::vector<ObjectColSound> collisions;
};
EnvSheet read_env_sheet(const kelv_data::Sheet& sheet);

// ---- the race load's Audio stage ----

struct PackEntry {
  uint32_t car = 0;
  std::optional<EngineSim> pack;
};

struct RacePreload {
  std::vector<std::pair<std::string, std::optional<Sound>>> sounds;  // key order
  PackEntry pack;
};

// Decodes every sample the race can play, reporting stage Audio at k / n.
// Fails with the progress's message ("cancelled"), dropping all it decoded.
std::expected<RacePreload, std::string> load_env_sounds(
    const std::filesystem::path& folder, uint32_t track,
    const std::vector<kelv_sim::world::Material>& materials, uint32_t car, bool simulated,
    loading::LoadProgress& progress);

// ---- the per-race state ----

struct VoiceRef {
  bool started = false;
  uint32_t slot = 0, id = 0;
};

// A looping voice driven by a material sound entry.
struct EventSlot {
  std::optional<std::string> sample;
  float gain = 0, pitch = 1, pan = 0;  // gain before the effects volume
  bool playing = false;
  uint32_t slot = 0, id = 0;
};

struct ObjectSound {
  std::optional<uint64_t> prop;
  uint32_t slot = 0, id = 0;
  Vec3 pos;  // simulation coordinates; 0 for a prop's sound
  float pitch = 1, near = 0, far = 0, volume = 0;
};

struct ColSound {
  std::optional<std::string> sample;
  float pitch = 0;
};

// What the front end builds each frame from the race view.
struct Listener {
  uint64_t car = 0;  // the followed car
  Vec3 pos;          // camera eye: simulation x, y and -z
  float yaw = 0, pitch = 0;
  bool in_car = false;
};

struct Frame {
  Vec3 pos, right, forward;
  static Frame of(const Listener& l);
};

// (gain, pan) of a source at S (simulation coordinates): full level inside
// near, fading to 0 at far; louder in front; panned to its side.
std::pair<float, float> place(const Frame& frame, Vec3 s, float near, float far, float level);

struct SlotRequest {
  bool active = false;
  float gain = 0, pan = 0;
};

class RaceAudioHost;

struct RaceAudio {
  std::optional<uint64_t> surface;
  // The followed car's engine.
  std::vector<VoiceRef> classic_voices;
  std::optional<EngineSim> pack;
  std::vector<std::pair<uint32_t, uint32_t>> pack_voices;
  VoiceRef turbo, in_car_loop;
  float load = 0;
  bool simulated = false;

  std::vector<VoiceRef> car_engines;
  std::vector<ObjectSound> objects;
  std::vector<VoiceRef> car_slides;
  std::array<ColSound, 16> col_sounds{};
  EventSlot scrape, weak_hit;
  VoiceRef collision;
  uint16_t collision_type = 0;
  uint64_t last_gear = 1;
  VoiceRef surface_spin, surface_slide, surface_contact, slide_loop, slide_end, burst, hard_hit;
  std::optional<std::pair<uint32_t, uint32_t>> checkpoint;
  int32_t digit = 4;
  uint32_t chooser = 0;
  bool go_played = false, finish_played = false;

  // Starts the race's long-running voices silent and stores the state as the
  // host's race.
  static void create(RaceAudioHost& host, uint32_t track, const kelv_sim::session::Race& race);
  // One frame; nothing without a race state.
  static void update(RaceAudioHost& host, const kelv_sim::session::Race& race,
                     const Listener& listener, float dt);

  uint32_t choose() {
    const uint32_t c = chooser;
    chooser += 313;
    return c;
  }
};

// The classic engine's six gains and common pitch for an rpm, the throttle
// (on when above 0), the track's engine blend w (clamped to 0..1), the view
// and the effects volume s.
struct ClassicMix {
  std::array<float, 6> gain{};
  float pitch = 1;
};
ClassicMix classic_engine(float rpm, bool throttle, float w, bool in_car, float s);

// The engine voices: a pack's loops when the simulated engine is chosen and
// the car has a pack, else the classic six.
void start_engine(RaceAudioHost& host, RaceAudio& ra);

class RaceAudioHost {
 public:
  RaceAudioHost(std::filesystem::path folder, Audio audio);

  // Takes a preload's sounds into the bank (existing entries stay) and its pack.
  void install(RacePreload preload);
  // Every voice of the race to gain 0; nothing stops.
  void silence();
  // Every voice of the mixer ends; the race state is dropped.
  void end_race();
  // Keeps a looping effect going: adjusts the voice while it plays, else
  // (re)starts the sample with `region` as its loop region.
  void keep_playing(VoiceRef& voice, std::string_view name, std::optional<LoopRegion> region,
                    const VoiceParams& params);
  VoiceRef play_once(std::string_view name, const VoiceParams& params);
  void update_slot(EventSlot& slot, const kelv_sim::world::MaterialSound* entry,
                   const SlotRequest& request);

  std::optional<RaceAudio> race;
  Audio audio;
  SoundBank bank;
  std::filesystem::path folder;
  std::optional<PackEntry> pack_cache;
  float sfx_volume = 0.8f;
  float ambient_volume = 0.8f;
  uint32_t car_number = 1;
  bool simulated_engine = false;
};

}  // namespace kelvview::race_audio
