// The menu animations of the update: switch rolls, flip digits, dial
// needles, picture fades, the car screen's gauges, the classic sound
// screen's held volume dials and song table, the song preview clock and the
// modern pause menu's hold-to-confirm. Rates copy the classic menus, which
// counted in menu frames at MENU_FPS.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"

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
    roll(menu->diff_roll,
         prefs->settings.difficulty == 3 ? 0.0f : float(prefs->settings.difficulty) * 8.0f, dt);
  if (screen == Screen::Track || screen == Screen::Car) {
    roll(menu->rolls[0], prefs->settings.manual ? 0.0f : 7.0f, dt);
    roll(menu->rolls[1], prefs->settings.record_race ? 0.0f : 7.0f, dt);
    roll(menu->rolls[2], prefs->settings.catchup ? 0.0f : 7.0f, dt);
  }
  // 3. The classic sound screen.
  if (screen == Screen::Sound && !modern && !pending_screen) {
    const bool left = keys.contains(KeyCode::ArrowLeft), right = keys.contains(KeyCode::ArrowRight);
    const bool released = (menu->dial_left && !left) || (menu->dial_right && !right);
    menu->dial_left = left, menu->dial_right = right;
    if (left != right && cursor <= 1) {
      const bool shift = keys.contains(KeyCode::ShiftLeft) || keys.contains(KeyCode::ShiftRight);
      const bool ctrl = keys.contains(KeyCode::ControlLeft) || keys.contains(KeyCode::ControlRight);
      const float factor = shift ? 2.0f : ctrl ? 4.0f : 1.0f;
      menu->dial_acc += (right ? 1.0f : -1.0f) * DIAL_TURN_RATE * factor * dt;
      const float w = std::trunc(menu->dial_acc);
      if (w != 0.0f) {
        menu->dial_acc -= w;
        uint32_t& v = cursor == 0 ? prefs->settings.sfx_volume : prefs->settings.music_volume;
        const uint32_t old = v;
        v = uint32_t(std::clamp(std::round(float(v) + w), 0.0f, 100.0f));
        if (v / 5 != old / 5)
          menu_sounds.push_back({0, v > old ? sound::VOLUME_UP : sound::VOLUME_DOWN});
      }
    } else {
      menu->dial_acc = 0.0f;
    }
    if (released && !left && !right) save_settings();
    roll(sound_page->loop_roll, prefs->settings.cd_loop ? 0.0f : 7.0f, dt);
    sound_page->song_scroll = installed->tracks.empty()
                                  ? 0
                                  : std::min(sound_page->song_scroll, installed->tracks.size() - 1);
    for (size_t i = 0; i < 3; ++i) {
      const int64_t t = int64_t(sound_page->song_scroll) + int64_t(i) - 1;
      if (t < 0 || t >= int64_t(installed->tracks.size())) continue;
      const TrackInfo& ti = installed->tracks[size_t(t)];
      const auto it = prefs->settings.track_cd_tracks.find(ti.number);
      const uint32_t s = it != prefs->settings.track_cd_tracks.end() ? it->second : ti.cd_track;
      const auto len_it = installed->song_lengths.find(s);
      const uint32_t len = len_it != installed->song_lengths.end() ? len_it->second : 0;
      const uint32_t targets[6] = {s % 100 % 10,          s % 100 / 10,  (len / 60) % 100 % 10,
                                   (len / 60) % 100 / 10, len % 60 % 10, len % 60 / 10};
      for (size_t k = 0; k < 6; ++k) {
        if (menu->snap_digits)
          sound_page->song_digits[i][k] = float(targets[k]);
        else
          flip_digit(sound_page->song_digits[i][k], float(targets[k]), dt);
      }
    }
    menu->snap_digits = false;
  }
  // 4. The song preview of the modern sound screen.
  if (screen == Screen::Sound && modern && sound_page->preview_on) {
    sound_page->preview_time += dt;
    const auto it = installed->song_lengths.find(sound_page->preview_song);
    if (it != installed->song_lengths.end() && it->second != 0 &&
        sound_page->preview_time >= float(it->second)) {
      if (prefs->settings.cd_loop) {
        sound_page->preview_time -= float(it->second);
      } else {
        sound_page->preview_on = false;
        sound_page->preview_time = 0.0f;
      }
    }
  }
  // 5-6. The modern pause menu's hold-to-confirm.
  if (screen == Screen::Pause && modern) {
    const bool held = keys.contains(KeyCode::Enter) || keys.contains(KeyCode::NumpadEnter) ||
                      prefs->controls.holds_pad_button(controls::PadButton::South);
    if (held && menu->hold_armed) {
      menu->hold_progress += dt / HOLD_S;
      if (menu->hold_progress >= 1.0f) {
        menu->reset_hold();
        menu_sounds.push_back({0, sound::SELECT});
        if (cursor == 1)
          restart_race();
        else
          exit_race();
      }
    } else {
      menu->hold_armed = false;
      menu->hold_progress = std::max(menu->hold_progress - 2.0f * dt / HOLD_S, 0.0f);
    }
  } else {
    menu->reset_hold();
  }
  // 7-8. The needles.
  menu->needle = ease_needle(menu->needle, dial_angle(cursor), dt);
  classic_look->classic_needle += (1.0f - std::exp(-CLASSIC_NEEDLE_RATE * dt)) *
                                  (classic_cursor() - classic_look->classic_needle);
  // 9. Picture fades and the laps counter.
  if (screen == Screen::Track || screen == Screen::Car) {
    const size_t sel = screen == Screen::Track ? prefs->settings.track : prefs->settings.car;
    if (menu->pic_alpha <= 0.0f) {
      menu->pic_shown = sel;
      menu->pic_alpha = std::min(menu->pic_alpha + PIC_FADE_RATE * dt, 1.0f);
    } else if (menu->pic_shown == sel) {
      menu->pic_alpha = std::min(menu->pic_alpha + PIC_FADE_RATE * dt, 1.0f);
    } else {
      menu->pic_alpha = std::max(menu->pic_alpha - PIC_FADE_RATE * dt, 0.0f);
    }
  }
  if (screen == Screen::Track) {
    const uint32_t laps = kind == GameKind::Knockout ? KNOCKOUT_LAPS : prefs->settings.laps;
    flip_digit(menu->laps_digits[0], float(laps % 10), dt);
    flip_digit(menu->laps_digits[1], float((laps / 10) % 10), dt);
  }
}

void Game::update_gauges(float dt) {
  if (screen != Screen::Car || prefs->settings.car >= installed->cars.size()) return;
  const CarInfo& c = installed->cars[prefs->settings.car];
  const float k = 1.0f - std::exp(-GAUGE_RATE * dt);
  const float target[3] = {c.top_speed, c.acceleration, c.handling};
  for (size_t i = 0; i < 3; ++i) menu->dial_stats[i] += k * (target[i] - menu->dial_stats[i]);
}

}  // namespace kelvrun::front
