/*
 * Playback calls all act on one mixer, which the handles and the output stream share by pointer,
 * and they take its lock first. Opening a device only attaches a stream to that mixer, so voices
 * can be started and changed with no device open. A voice is addressed by the slot and id pair
 * that play returns.
 */
#include "kelv-audio/audio.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "kelv-data/say.hpp"

namespace kelv_audio::audio {

Audio Audio::silent() {
  return Audio(std::make_shared<mixer::SharedMixer>());
}

Audio Audio::open(const std::optional<std::string>& device_id) {
  Audio a = silent();
  a.reopen(device_id);
  return a;
}

// The new object controls the same voices but holds no stream of its own.
Audio Audio::handle() const {
  return Audio(mixer_);
}

void Audio::reopen(const std::optional<std::string>& device_id) {
  stream_.reset();
  device_error_.reset();
  auto first = open_stream(device_id, mixer_);
  if (first) {
    stream_ = std::move(*first);
    return;
  }
  if (!device_id) {
    kelv_data::say::err("audio: {} (continuing without sound)", first.error());
    return;
  }
  kelv_data::say::err("audio: output {}: {} (using the system default)", *device_id, first.error());
  // Stays set even if the fallback opens, so it means the requested device failed, not that there
  // is no sound.
  device_error_ = first.error();
  auto fallback = open_stream(std::nullopt, mixer_);
  if (fallback) {
    stream_ = std::move(*fallback);
  } else {
    kelv_data::say::err("audio: {} (continuing without sound)", fallback.error());
  }
}

std::pair<uint32_t, uint32_t> Audio::play(const mixer::Sound& sound,
                                          const mixer::VoiceParams& params) {
  return lock()->play(sound, params);
}

void Audio::set_voice(uint32_t slot, uint32_t id, const mixer::VoiceParams& params) {
  // The lock is held until the last write, since v points into the shared mixer; a pair that finds
  // no voice is ignored.
  auto guard = lock();
  if (mixer::Voice* v = guard->find(slot, id)) {
    v->gain = params.gain;
    v->pitch = params.pitch;
    v->pan = params.pan;
    v->looping = params.looping;
  }
}

void Audio::stop_voice(uint32_t slot, uint32_t id) {
  auto guard = lock();
  if (mixer::Voice* v = guard->find(slot, id)) v->active = false;
}

bool Audio::is_playing(uint32_t slot, uint32_t id) const {
  return lock()->find(slot, id) != nullptr;
}

void Audio::stop_all() {
  lock()->stop_all();
}

void Audio::apply_master(float master) {
  lock()->master = master;
}

void Audio::stop_music() {
  set_music(std::nullopt);
}

void Audio::set_music(std::optional<music::MusicStream> m) {
  lock()->set_music(std::move(m));
}

void samples_from_i16(music::MusicFeed& feed, std::span<const int16_t> samples) {
  music::MusicChunk chunk;
  chunk.rate = feed.rate;
  chunk.samples.resize(samples.size());
  // Scales to -1..1: -32768 gives -1.0 and 32767 just under 1.0.
  for (size_t k = 0; k < samples.size(); ++k)
    chunk.samples[k] = static_cast<float>(samples[k]) / 32768.0f;
  feed.tx.send(std::move(chunk));  // false when the stream is gone: dropped
}

}  // namespace kelv_audio::audio
