#include "kelv-audio/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelv_audio::mixer {

namespace {

// pi / 4 as f32: pan -1..1 maps to an angle 0..pi/2.
constexpr float QUARTER_PI = 0.7853982f;
// 1 / sqrt(2): the fold of both sides into one channel.
constexpr float MONO_FOLD = 0.70710677f;

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Brings a looping voice's position back below `end` by whole loop lengths.
// Far beyond the loop (a huge pitch) it takes the remainder instead of
// subtracting over and over; a position that is not finite restarts the loop.
double wrap(double pos, uint64_t start, uint64_t end) {
  const double len = static_cast<double>(end - start);
  const double e = static_cast<double>(end);
  for (int k = 0; k < 4 && pos >= e; ++k) pos -= len;
  if (pos >= e) pos = static_cast<double>(start) + std::fmod(pos - static_cast<double>(start), len);
  if (!std::isfinite(pos) || pos >= e) pos = static_cast<double>(start);
  return pos;
}

// Renders one active voice into buf (F frames of c channels); false when the
// voice has ended.
bool mix_voice(Voice& v, std::span<float> buf, size_t frames, uint32_t c, const Mixer& m) {
  const std::vector<float>& s = *v.samples;
  const uint64_t len = s.size();
  if (len == 0) return false;
  uint64_t start = 0;
  uint64_t end = len;
  if (v.loop_region) {
    start = v.loop_region->first;
    end = std::min(len, v.loop_region->second);
  }
  end = std::max(end, saturating_add(start, 1));

  const float a = (std::clamp(v.pan, -1.0f, 1.0f) + 1.0f) * QUARTER_PI;
  if (frames == 0) return true;  // an empty buffer: the voice neither advances nor ends

  const uint32_t out_rate = m.out_rate ? m.out_rate : DEFAULT_RATE;
  // max() that ignores NaN, so a NaN pitch counts as 0 and the voice holds still.
  const double step = static_cast<double>(v.rate) *
                      (static_cast<double>(std::fmax(m.pitch, 0.0f)) *
                       static_cast<double>(std::fmax(v.pitch, 0.0f))) /
                      static_cast<double>(out_rate);
  const float gl = std::cos(a) * v.gain * m.master;
  const float gr = std::sin(a) * v.gain * m.master;
  const double end_d = static_cast<double>(end);

  double pos = v.pos;
  for (size_t f = 0; f < frames; ++f) {
    if (v.looping && pos >= end_d) pos = wrap(pos, start, end);
    const uint64_t i = kelv_data::num::sat_cast<uint64_t>(pos);
    if (i >= len) {
      v.pos = pos;
      return false;
    }
    const uint64_t j = (v.looping && i + 1 >= end) ? start : std::min(i + 1, len - 1);
    const float t = static_cast<float>(pos - static_cast<double>(i));
    const float x = t * s[j] + (1.0f - t) * s[i];
    if (c < 2) {
      buf[f] += x * (gl + gr) * MONO_FOLD;
    } else {
      buf[f * c] += gl * x;
      buf[f * c + 1] += x * gr;
    }
    pos += step;
  }
  v.pos = pos;
  return true;
}

}  // namespace

std::pair<uint32_t, uint32_t> Mixer::play(const Sound& sound, const VoiceParams& params) {
  next_id += 1;  // unsigned: wraps at 2^32
  Voice v;
  v.loop_region = sound.loop_region;
  v.samples = sound.samples ? sound.samples : std::make_shared<const std::vector<float>>();
  v.rate = sound.rate;
  v.gain = params.gain;
  v.pitch = params.pitch;
  v.pan = params.pan;
  v.looping = params.looping;
  v.pos = 0.0;
  v.id = next_id;
  v.active = true;
  auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& x) { return !x.active; });
  if (free != voices.end()) {
    *free = std::move(v);  // releases the slot's old samples
    return {static_cast<uint32_t>(free - voices.begin()), next_id};
  }
  voices.push_back(std::move(v));
  return {static_cast<uint32_t>(voices.size() - 1), next_id};
}

void Mixer::mix(std::span<float> buf, uint32_t c) {
  std::fill(buf.begin(), buf.end(), 0.0f);
  const uint32_t cc = std::max<uint32_t>(c, 1);
  const size_t frames = buf.size() / cc;
  for (Voice& v : voices) {
    if (!v.active) continue;
    if (!mix_voice(v, buf, frames, cc, *this)) v.active = false;
  }
  if (music) music::pull(*music, buf, cc, out_rate, master, offline);
  for (float& x : buf) x = std::clamp(x, -1.0f, 1.0f);
}

void Mixer::stop_all() {
  for (Voice& v : voices) v.active = false;
}

void Mixer::set_music(std::optional<music::MusicStream> m) {
  music = std::move(m);
}

Voice* Mixer::find(uint32_t slot, uint32_t id) {
  if (slot >= voices.size()) return nullptr;
  Voice& v = voices[slot];
  return (v.active && v.id == id) ? &v : nullptr;
}

}  // namespace kelv_audio::mixer
