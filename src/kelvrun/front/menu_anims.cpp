// The menu animations of the update: switch rolls, flip digits, dial
// needles, picture fades, the car screen's gauges, the classic sound
// screen's held volume dials and song table, the song preview clock and the
// modern pause menu's hold-to-confirm. Rates copy the classic menus, which
// counted in menu frames at MENU_FPS.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

/// Roll frames per second of the classic menus.
constexpr float MENU_FPS = 30.0f;
/// Rate of the modern dial needle's easing, per second.
constexpr float NEEDLE_RATE = 10.0f;
/// Rate of the classic dial needle's easing, per second.
constexpr float CLASSIC_NEEDLE_RATE = 32.0f / 3.0f;
/// Picture fade, opacity per second.
constexpr float PIC_FADE_RATE = 3.0f;
/// Rate of the car screen's gauges, per second.
constexpr float GAUGE_RATE = 5.0f;
/// Rate of a flip digit's turn, per second.
constexpr float COUNTER_RATE = 5.714f;
/// Volume points a held arrow turns a classic dial by, per second.
constexpr float DIAL_TURN_RATE = 82.4f;
/// Seconds a held Enter needs to confirm on the modern pause menu.
constexpr float HOLD_S = 0.8f;

void roll(float& v, float target, float dt) {
  const float step = MENU_FPS * dt;
  v += std::clamp(target - v, -step, step);
}

}  // namespace

void flip_digit(float& value, float target, float dt) {
  const float k = std::min(COUNTER_RATE * dt, 1.0f);
  float c = std::fmod(value, 10.0f);
  if (c < 0.0f) c += 10.0f;
  float d = target - c;
  if (d > 5.0f) d -= 10.0f;
  if (d < -5.0f) d += 10.0f;
  if (std::fabs(d) < 0.1f) {
    value = target;
    return;
  }
  value = std::fmod(value + d * k, 10.0f);
  if (value < 0.0f) value += 10.0f;
}

float ease_needle(float needle, float target, float dt) {
  float diff = target - needle;
  const float pi = std::numbers::pi_v<float>;
  while (diff > pi) diff -= 2.0f * pi;
  while (diff < -pi) diff += 2.0f * pi;
  return needle + (1.0f - std::exp(-NEEDLE_RATE * dt)) * diff;
}

void Game::update_menu_anims(float dt, const HeldKeys& keys) {
  const bool modern = modern_menus();
  // 1-2. Rolls.
  if (screen == Screen::Options)
    roll(diff_roll, settings.difficulty == 3 ? 0.0f : float(settings.difficulty) * 8.0f, dt);
  if (screen == Screen::Track || screen == Screen::Car) {
    roll(rolls[0], settings.manual ? 0.0f : 7.0f, dt);
    roll(rolls[1], settings.record_race ? 0.0f : 7.0f, dt);
    roll(rolls[2], settings.catchup ? 0.0f : 7.0f, dt);
  }
  // 3. The classic sound screen.
  if (screen == Screen::Sound && !modern && !pending_screen) {
    const bool left = keys.contains(KeyCode::ArrowLeft), right = keys.contains(KeyCode::ArrowRight);
    const bool released = (dial_left && !left) || (dial_right && !right);
    dial_left = left, dial_right = right;
    if (left != right && cursor <= 1) {
      const bool shift = keys.contains(KeyCode::ShiftLeft) || keys.contains(KeyCode::ShiftRight);
      const bool ctrl = keys.contains(KeyCode::ControlLeft) || keys.contains(KeyCode::ControlRight);
      const float factor = shift ? 2.0f : ctrl ? 4.0f : 1.0f;
      dial_acc += (right ? 1.0f : -1.0f) * DIAL_TURN_RATE * factor * dt;
      const float w = std::trunc(dial_acc);
      if (w != 0.0f) {
        dial_acc -= w;
        uint32_t& v = cursor == 0 ? settings.sfx_volume : settings.music_volume;
        const uint32_t old = v;
        v = uint32_t(std::clamp(std::round(float(v) + w), 0.0f, 100.0f));
        if (v / 5 != old / 5)
          menu_sounds.push_back({0, v > old ? sound::VOLUME_UP : sound::VOLUME_DOWN});
      }
    } else {
      dial_acc = 0.0f;
    }
    if (released && !left && !right) save_settings();
    roll(loop_roll, settings.cd_loop ? 0.0f : 7.0f, dt);
    song_scroll = tracks.empty() ? 0 : std::min(song_scroll, tracks.size() - 1);
    for (size_t i = 0; i < 3; ++i) {
      const int64_t t = int64_t(song_scroll) + int64_t(i) - 1;
      if (t < 0 || t >= int64_t(tracks.size())) continue;
      const TrackInfo& ti = tracks[size_t(t)];
      const auto it = settings.track_cd_tracks.find(ti.number);
      const uint32_t s = it != settings.track_cd_tracks.end() ? it->second : ti.cd_track;
      const auto len_it = song_lengths.find(s);
      const uint32_t len = len_it != song_lengths.end() ? len_it->second : 0;
      const uint32_t targets[6] = {s % 100 % 10,          s % 100 / 10,  (len / 60) % 100 % 10,
                                   (len / 60) % 100 / 10, len % 60 % 10, len % 60 / 10};
      for (size_t k = 0; k < 6; ++k) {
        if (snap_digits)
          song_digits[i][k] = float(targets[k]);
        else
          flip_digit(song_digits[i][k], float(targets[k]), dt);
      }
    }
    snap_digits = false;
  }
  // 4. The song preview of the modern sound screen.
  if (screen == Screen::Sound && modern && preview_on) {
    preview_time += dt;
    const auto it = song_lengths.find(preview_song);
    if (it != song_lengths.end() && it->second != 0 && preview_time >= float(it->second)) {
      if (settings.cd_loop) {
        preview_time -= float(it->second);
      } else {
        preview_on = false;
        preview_time = 0.0f;
      }
    }
  }
  // 5-6. The modern pause menu's hold-to-confirm.
  if (screen == Screen::Pause && modern) {
    const bool held = keys.contains(KeyCode::Enter) || keys.contains(KeyCode::NumpadEnter) ||
                      controls.holds_pad_button(controls::PadButton::South);
    if (held && hold_armed) {
      hold_progress += dt / HOLD_S;
      if (hold_progress >= 1.0f) {
        hold_progress = 0.0f;
        hold_armed = false;
        menu_sounds.push_back({0, sound::SELECT});
        if (cursor == 1)
          restart_race();
        else
          exit_race();
      }
    } else {
      hold_armed = false;
      hold_progress = std::max(hold_progress - 2.0f * dt / HOLD_S, 0.0f);
    }
  } else {
    hold_progress = 0.0f;
    hold_armed = false;
  }
  // 7-8. The needles.
  needle = ease_needle(needle, dial_angle(cursor), dt);
  classic_needle +=
      (1.0f - std::exp(-CLASSIC_NEEDLE_RATE * dt)) * (classic_cursor() - classic_needle);
  // 9. Picture fades and the laps counter.
  if (screen == Screen::Track || screen == Screen::Car) {
    const size_t sel = screen == Screen::Track ? settings.track : settings.car;
    if (pic_alpha <= 0.0f) {
      pic_shown = sel;
      pic_alpha = std::min(pic_alpha + PIC_FADE_RATE * dt, 1.0f);
    } else if (pic_shown == sel) {
      pic_alpha = std::min(pic_alpha + PIC_FADE_RATE * dt, 1.0f);
    } else {
      pic_alpha = std::max(pic_alpha - PIC_FADE_RATE * dt, 0.0f);
    }
  }
  if (screen == Screen::Track) {
    const uint32_t laps = kind == GameKind::Knockout ? KNOCKOUT_LAPS : settings.laps;
    flip_digit(laps_digits[0], float(laps % 10), dt);
    flip_digit(laps_digits[1], float((laps / 10) % 10), dt);
  }
}

void Game::update_gauges(float dt) {
  if (screen != Screen::Car || settings.car >= cars.size()) return;
  const CarInfo& c = cars[settings.car];
  const float k = 1.0f - std::exp(-GAUGE_RATE * dt);
  const float target[3] = {c.top_speed, c.acceleration, c.handling};
  for (size_t i = 0; i < 3; ++i) dial_stats[i] += k * (target[i] - dial_stats[i]);
}

}  // namespace kelvrun::front
