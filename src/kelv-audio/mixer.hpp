#pragma once
// The software mixer: decoded mono sounds played by voices in slots, plus the
// one music stream, rendered into interleaved float buffers. One mutex guards
// the whole mixer; the output device's callback thread, the main thread and
// the offline recorder all go through `SharedMixer::lock`.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kelv-audio/music.hpp"

namespace kelv_audio::mixer {

// Output rate used whenever a device reports none (SDL's dummy driver says 0).
constexpr uint32_t DEFAULT_RATE = 44100;

// One decoded sound, immutable once made. The samples are shared by the sound
// cache and by every voice playing it.
struct Sound {
  std::shared_ptr<const std::vector<float>> samples;  // mono, nominally -1..1
  uint32_t rate = 0;                                  // Hz
  // Sample positions (start, end) bounding the part a looping voice repeats;
  // end may lie beyond the last sample.
  std::optional<std::pair<uint64_t, uint64_t>> loop_region;
};

struct VoiceParams {
  float gain = 1.0f;   // linear
  float pitch = 1.0f;  // playback speed factor; 1 = the sound's own rate
  float pan = 0.0f;    // -1 full left, 0 centre, +1 full right (clamped when mixing)
  bool looping = false;
};

// One slot of the mixer.
struct Voice {
  std::optional<std::pair<uint64_t, uint64_t>> loop_region;
  std::shared_ptr<const std::vector<float>> samples;
  uint32_t rate = 0;
  float gain = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;
  bool looping = false;
  double pos = 0.0;  // read position in samples, fractional
  uint32_t id = 0;
  bool active = false;
};

struct Mixer {
  std::optional<music::MusicStream> music;
  // Slots; never shrinks, ended slots are reused by play.
  std::vector<Voice> voices;
  uint32_t out_rate = DEFAULT_RATE;  // Hz
  float master = 1.0f;               // gain on every voice and on the music
  float pitch = 1.0f;                // global pitch on every voice, not on the music
  uint32_t next_id = 0;              // the last id handed out
  // Mixing into a file rather than a device: a song's next chunk is waited
  // for, so the same run mixes the same samples.
  bool offline = false;

  // Starts a voice in the first free slot; returns (slot, id). Ids start at 1
  // and wrap at 2^32.
  std::pair<uint32_t, uint32_t> play(const Sound& sound, const VoiceParams& params);
  // Overwrites buf with its next buf.size() / c frames (c = 0 is taken as 1),
  // the music added, every sample clamped to -1..1. Allocates nothing unless
  // the music's frame buffer has to grow.
  void mix(std::span<float> buf, uint32_t c);
  // Every voice ends; the music is untouched.
  void stop_all();
  // Releases the old music stream (which ends its producer) and takes this one.
  void set_music(std::optional<music::MusicStream> m);

  // The active voice in slot holding id, or null.
  Voice* find(uint32_t slot, uint32_t id);
};

// The mixer behind its lock. A holder that leaves the lock by an exception
// poisons it; the poisoned flag never clears.
class SharedMixer {
 public:
  class Guard {
   public:
    explicit Guard(SharedMixer& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true);
    }
    Mixer& operator*() const { return owner_->mixer_; }
    Mixer* operator->() const { return &owner_->mixer_; }
    // A holder failed while holding the lock before this guard took it.
    bool poisoned() const { return owner_->poisoned_.load(); }

   private:
    SharedMixer* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  Mixer mixer_;
};

}  // namespace kelv_audio::mixer
