/*
 * Advances the easter eggs on a fixed tick and computes what the HUD draws from them. Eggs::tick
 * collects frame time and spends it in whole egg ticks, calling roof_step for those spent on the
 * roof spot; the layout functions only read the resulting phases and scroll position.
 * banner_timing keeps no state and depends on the elapsed time alone.
 */
#include "kelv-sim/eggs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "kelv-data/num.hpp"

namespace kelv_sim::eggs {

namespace tune = kelv_tune::tune;
using kelv_data::num::eq_ignore_ascii_case;
using kelv_data::num::sat_cast;

// Egg ticks per second: the clock of the map easter eggs, independent of the
// physics tick.
// range: 10..240
// unit: Hz
// applies: restart
KELV_TUNABLE_F32(EGG_TICK_HZ, 60.0f);

namespace {

int32_t wrap_phase(int32_t p) {
  // The mask equals a modulo because SINE_LEN is a power of two, and it also wraps negative
  // phases: -1 becomes 4095.
  return p & (SINE_LEN - 1);
}

float trunc_f(float v) {
  return float(sat_cast<int32_t>(v));
}

}  // namespace

float sine(int32_t phase) {
  const float turn = 2.0f * std::numbers::pi_v<float>;
  return std::sin(float(wrap_phase(phase)) * turn / float(SINE_LEN));
}

void Eggs::tick(std::string_view track, vec::Vec3 car, float dt, bool enabled, uint64_t text_len,
                float start_offset) {
  const float h = 1.0f / tune::load_f32(EGG_TICK_HZ);
  // A rate that is not a positive finite number gives no ticks (and no
  // endless drain loop).
  if (!(h > 0.0f) || !std::isfinite(h)) {
    if (!enabled) state = 0;
    return;
  }
  acc += dt > 0.0f ? dt : 0.0f;
  acc = std::min(acc, 8.0f * h);
  auto drain = [&] {
    while (acc >= h) acc -= h;
  };
  if (acc >= h) {
    if (track.size() != 9 || !enabled) {
      state = 0;
      drain();
    } else if (eq_ignore_ascii_case(track, ROOF_TRACK)) {
      while (acc >= h) {
        acc -= h;
        // Cleared on each tick, so leaving the spot ends the effect while the scroll position and
        // phases stay for the next visit.
        state = 0;
        const vec::Vec3 d = car - ROOF_CENTRE;
        if (vec::length_sq(d) < ROOF_R2) {
          state = 2;
          roof_step(*this, text_len, start_offset);
        }
      }
    } else if (eq_ignore_ascii_case(track, CLUB_TRACK)) {
      const float dx = car.x - CLUB_CENTRE[0];
      const float dz = car.z - CLUB_CENTRE[1];
      if (!(dx * dx + dz * dz < CLUB_R2)) {
        club_ticks = 0;
        state = 0;
        drain();
      } else {
        while (acc >= h) {
          acc -= h;
          // The count stops at 201, so the message appears on the 202nd tick inside, about 3.4 s
          // at 60 Hz. Leaving the circle starts the wait again.
          if (club_ticks <= CLUB_WAIT)
            ++club_ticks;
          else
            state = 1;
        }
      }
    } else {
      state = 0;
      drain();
    }
  }
  if (!enabled) state = 0;
}

void roof_step(Eggs& e, uint64_t text_len, float start_offset) {
  e.jump_phase = wrap_phase(e.jump_phase + 10);
  int32_t shift;
  std::array<int32_t, 2> wave = e.wave;
  if (!e.scroll_on) {
    e.scroll_on = true;
    e.scroll_first = 0;
    wave = {0, 1024};
    const int64_t s0 = sat_cast<int32_t>(start_offset);  // NaN gives 0
    shift = int32_t(std::min<int64_t>(s0 + 49, INT32_MAX));
  } else {
    shift = e.scroll_shift - 1;
  }
  // The next character becomes the first at shift 8, exactly where it stood as the second at shift
  // 0, so the text does not jump. The 50 and 200 added here must match the phase steps per
  // character in scroller_layout, or the wave would break at each change.
  if (shift < 0) {
    shift = 8;
    ++e.scroll_first;
    if (e.scroll_first >= text_len) e.scroll_first = 0;
    wave = {wrap_phase(wave[0] + 50), wrap_phase(wave[1] + 200)};
  }
  e.scroll_shift = shift;
  e.wave = {wrap_phase(wave[0] + 10), wrap_phase(wave[1] + 10)};
}

std::vector<Letter> big_text_letters(const Eggs& e, float a, float b) {
  std::vector<Letter> out;
  out.reserve(BIG_TEXT.size());
  for (size_t i = 0; i < BIG_TEXT.size(); ++i) {
    // Centres five letters of 100 pitch: a width of 1280 puts them at 390, 490, 590, 690 and 790.
    const float x = trunc_f((a - 500.0f) / 2.0f + BIG_PITCH * float(i));
    const float jump = std::fabs(sine(e.jump_phase + 200 * int32_t(i))) * BIG_JUMP;
    out.push_back({BIG_TEXT[i], x, (b - 120.0f) - trunc_f(jump)});
  }
  return out;
}

std::vector<ScrollChar> scroller_layout(const Eggs& e, uint64_t text_len, float width) {
  std::vector<ScrollChar> out;
  if (text_len == 0 || !e.scroll_on || !std::isfinite(width)) return out;
  uint64_t index = e.scroll_first;
  std::array<int32_t, 2> w = e.wave;
  // The 66 margin on both sides exceeds the 50 sine swing, so characters enter and leave off
  // screen. The text repeats until the width is filled.
  for (int64_t x = int64_t(e.scroll_shift) - 66; float(x) < width + 66.0f; x += SCROLL_PITCH) {
    if (index >= text_len) index = 0;
    out.push_back({index, float(x) + trunc_f(sine(w[0]) * SCROLL_AMP),
                   SCROLL_Y + trunc_f(sine(w[1]) * SCROLL_AMP)});
    ++index;
    w = {wrap_phase(w[0] + 50), wrap_phase(w[1] + 200)};
  }
  return out;
}

Banner banner_timing(float t) {
  if (!(t > 3.0f && t < 53.0f)) return {0, 0, 0, 2};
  float alpha = 1.0f;
  if (t < 4.0f)
    alpha = t - 3.0f;
  else if (t > 52.0f)
    alpha = 53.0f - t;
  alpha = std::min(std::max(alpha, 0.0f), 1.0f);
  const float c = std::max((t - 4.0f) * 0.25f, 0.0f);
  const float whole = std::floor(c);
  Banner b;
  b.line = uint64_t(whole);
  b.alpha = alpha;
  b.slide = std::max(1.0f - 5.0f * (c - whole), 0.0f);
  b.state = (t > 4.0f && t < 52.0f) ? 1 : 0;
  return b;
}

}  // namespace kelv_sim::eggs
