// The host's voice operations and the placing of sources around the listener.
#include <cmath>

#include "kelvview/race_audio/race_audio.hpp"

namespace kelvview::race_audio {

// Turns a listener's pose into a level frame, places a source against it as gain and pan, and
// carries voices from the sample bank to the mixer. Both frame axes have no height, so place()
// counts height as distance but not as direction. A running voice is known by its slot and id,
// which are handed back to adjust it on later frames. A missing sample leaves an unstarted
// reference or an empty slot, not an error.
Frame Frame::of(const Listener& l) {
  Frame f;
  f.pos = l.pos;
  f.right = {std::cos(l.yaw), 0.0f, std::sin(l.yaw)};
  const Vec3 fw{std::sin(l.yaw) * std::cos(l.pitch), 0.0f, -std::cos(l.yaw) * std::cos(l.pitch)};
  const float len = std::sqrt(fw.x * fw.x + fw.y * fw.y + fw.z * fw.z);
  f.forward = len > 0 ? Vec3{fw.x / len, fw.y / len, fw.z / len} : Vec3{0, 0, -1};
  return f;
}

namespace {

float clamp01(float v) {
  return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

// Gain and pan of a left/right pair of levels.
std::pair<float, float> stereo(float left, float right) {
  const float gain = std::sqrt(left * left + right * right) * 0.70710677f;
  // Equal levels give atan2 = pi/4 and pan 0, left alone gives -1 and right alone +1; silence is
  // pinned to the centre.
  const float pan = gain > 0 ? std::atan2(right, left) / 0.7853982f - 1.0f : 0.0f;
  return {gain, pan};
}

}  // namespace

std::pair<float, float> place(const Frame& fr, Vec3 s, float near, float far, float level) {
  // The listener's z is already negated, so only the source's z is flipped here.
  const Vec3 d{s.x - fr.pos.x, s.y - fr.pos.y, -s.z - fr.pos.z};
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  float fade;
  if (dist < near) {
    fade = 1;
  } else if (near >= far || dist > far) {
    // Testing near >= far here keeps the division below from a zero or negative span.
    fade = 0;
  } else {
    fade = 1 - (dist - near) / (far - near);
  }
  float f = d.x * fr.forward.x + d.y * fr.forward.y + d.z * fr.forward.z;
  float l = d.x * fr.right.x + d.y * fr.right.y + d.z * fr.right.z;
  float side = 0, front = 1;
  if (const float len = std::sqrt(f * f + l * l); len > 0.0001f) {
    f /= len, l /= len;
    side = l * 0.4f;
    front = f * 0.2f + 0.8f;
  }
  // For example, a source 55 m directly right with near 10, far 100 and level 0.6 has fade 0.5,
  // side 0.4 and front 0.8, so right is 0.24 and left 0.048.
  const float right = clamp01(level * fade * (0.6f + side) * front);
  const float left = clamp01(level * fade * (0.6f - side) * front);
  return stereo(left, right);
}

// Members initialise in declaration order, bank before folder, so the path is copied before it is
// moved from.
RaceAudioHost::RaceAudioHost(std::filesystem::path f, Audio a)
    : audio(std::move(a)), bank(f), folder(std::move(f)) {}

void RaceAudioHost::install(RacePreload preload) {
  for (auto& [key, sound] : preload.sounds)
    bank.cache().try_emplace(std::move(key), std::move(sound));
  pack_cache = std::move(preload.pack);
}

void RaceAudioHost::end_race() {
  audio.stop_all();
  race.reset();
}

void RaceAudioHost::keep_playing(VoiceRef& voice, std::string_view name,
                                 std::optional<LoopRegion> region, const VoiceParams& params) {
  VoiceParams p = params;
  p.gain = std::min(params.gain, 1.0f) * sfx_volume;
  // While the voice plays, name and region are ignored; a caller that changes sample must stop the
  // voice first.
  if (voice.started && audio.is_playing(voice.slot, voice.id)) {
    audio.set_voice(voice.slot, voice.id, p);
    return;
  }
  std::optional<Sound> s = bank.get(name);
  if (!s) {
    voice = {};
    return;
  }
  s->loop_region = region;
  const auto [slot, id] = audio.play(*s, p);
  voice = {.started = true, .slot = slot, .id = id};
}

// The gain is used as given, so callers apply the effects volume themselves, unlike with
// keep_playing.
VoiceRef RaceAudioHost::play_once(std::string_view name, const VoiceParams& params) {
  const std::optional<Sound> s = bank.get(name);
  if (!s) return {};
  const auto [slot, id] = audio.play(*s, params);
  return {.started = true, .slot = slot, .id = id};
}

void RaceAudioHost::update_slot(EventSlot& slot, const kelv_sim::world::MaterialSound* entry,
                                const SlotRequest& req) {
  if (slot.sample && !audio.is_playing(slot.slot, slot.id)) slot = {};
  if (entry && req.active) {
    const float gain = std::min(req.gain, 1.0f);
    const float pitch = std::max(entry->pitch, 0.1f);
    const VoiceParams p{.gain = gain * sfx_volume, .pitch = pitch, .pan = req.pan, .looping = true};
    // The same sample is adjusted in place, which also turns looping back on for a voice that was
    // being released.
    if (slot.sample && *slot.sample == entry->sample) {
      audio.set_voice(slot.slot, slot.id, p);
      slot.gain = gain, slot.pitch = pitch, slot.pan = req.pan, slot.playing = true;
      return;
    }
    if (slot.sample) {
      audio.stop_voice(slot.slot, slot.id);
      slot = {};
    }
    std::optional<Sound> s = bank.get(entry->sample);
    if (!s) return;
    s->loop_region = entry->loop_range;
    const auto [vs, id] = audio.play(*s, p);
    slot = {.sample = entry->sample,
            .gain = gain,
            .pitch = pitch,
            .pan = req.pan,
            .playing = true,
            .slot = vs,
            .id = id};
    return;
  }
  // Release happens once: looping goes off, the voice is not stopped, and the slot is cleared on a
  // later call when the mixer reports it ended.
  if (slot.sample && slot.playing) {
    slot.playing = false;
    audio.set_voice(
        slot.slot, slot.id,
        {.gain = slot.gain * sfx_volume, .pitch = slot.pitch, .pan = slot.pan, .looping = false});
  }
}

void RaceAudioHost::silence() {
  if (!race) return;
  RaceAudio& r = *race;
  auto mute = [&](const VoiceRef& v, bool looping) {
    if (v.started)
      audio.set_voice(v.slot, v.id, {.gain = 0, .pitch = 1, .pan = 0, .looping = looping});
  };
  for (const VoiceRef& v : r.classic_voices) mute(v, true);
  for (const VoiceRef& v : r.car_engines) mute(v, true);
  for (const VoiceRef& v : r.car_slides) mute(v, true);
  for (const auto& [slot, id] : r.pack_voices) mute({true, slot, id}, true);
  for (const ObjectSound& o : r.objects) mute({true, o.slot, o.id}, true);
  for (const VoiceRef* v : {&r.turbo, &r.in_car_loop, &r.surface_spin, &r.surface_slide,
                            &r.surface_contact, &r.slide_loop})
    mute(*v, true);
  for (const VoiceRef* v : {&r.burst, &r.slide_end, &r.hard_hit}) mute(*v, false);
  // Passing s->playing keeps a released voice from being set looping again.
  for (const EventSlot* s : {&r.scrape, &r.weak_hit})
    if (s->sample) mute({true, s->slot, s->id}, s->playing);
}

}  // namespace kelvview::race_audio
