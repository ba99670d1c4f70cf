#pragma once
// The program's audio output: the shared mixer and, when a device opened, the
// stream that plays it. Every operation takes and releases the mixer lock
// itself. Without a stream (no device, or `Audio::silent` for offline
// rendering) everything still works and nothing is rendered until someone
// mixes through `lock()`.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "kelv-audio/mixer.hpp"
#include "kelv-audio/music.hpp"
#include "kelv-audio/output.hpp"

namespace kelv_audio::audio {

class Audio {
 public:
  // No stream, no device error, a new mixer (44100 Hz, master 1, pitch 1).
  static Audio silent();
  // silent(), then reopen(device_id). Never fails: the result may have no stream.
  static Audio open(const std::optional<std::string>& device_id);

  Audio(Audio&&) noexcept = default;
  Audio& operator=(Audio&&) noexcept = default;

  // Another Audio on the same mixer that opens nothing: it plays and controls
  // voices of this one's mixer.
  Audio handle() const;

  // Closes the current stream and opens the named device (falling back to the
  // system default when it fails), or the system default. Failures are
  // printed to standard error; the first one is kept as device_error().
  void reopen(const std::optional<std::string>& device_id);

  std::pair<uint32_t, uint32_t> play(const mixer::Sound& sound, const mixer::VoiceParams& params);
  // These act only while the slot is active and holds that id; a stale pair
  // is ignored.
  void set_voice(uint32_t slot, uint32_t id, const mixer::VoiceParams& params);
  void stop_voice(uint32_t slot, uint32_t id);
  bool is_playing(uint32_t slot, uint32_t id) const;
  void stop_all();
  // The mixer's master gain: the front end passes the tunable
  // kelvview::race_audio::MASTER when it takes the audio over.
  void apply_master(float master);
  void stop_music();
  void set_music(std::optional<music::MusicStream> m);

  bool has_stream() const { return stream_.has_value(); }
  // Stream::poll_error on the open stream, if any.
  bool poll_stream() { return stream_ && stream_->poll_error(); }
  const std::optional<Stream>& stream() const { return stream_; }
  // The failure of the device named to reopen() when the default was used instead.
  const std::optional<std::string>& device_error() const { return device_error_; }

  // The mixer under its lock, for per-frame music gain and offline mixing.
  mixer::SharedMixer::Guard lock() const { return mixer_->lock(); }
  const std::shared_ptr<mixer::SharedMixer>& shared_mixer() const { return mixer_; }

 private:
  explicit Audio(std::shared_ptr<mixer::SharedMixer> m) : mixer_(std::move(m)) {}

  std::shared_ptr<mixer::SharedMixer> mixer_;
  std::optional<std::string> device_error_;
  std::optional<Stream> stream_;  // declared last: closed first
};

// Queues a movie frame's interleaved stereo i16 samples as one chunk at the
// feed's rate, each sample s as s / 32768. Dropped without a word when the
// stream is gone.
void samples_from_i16(music::MusicFeed& feed, std::span<const int16_t> samples);

}  // namespace kelv_audio::audio
