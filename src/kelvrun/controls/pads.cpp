/*
 * Turns gamepad events and mouse reports into menu keys, binding captures, the prompt family and
 * the task values of a race frame. poll drains the service's event queue and keeps the held
 * buttons and stick direction up to date; car_input then combines those held buttons with axis and
 * trigger values read live from the service. Button changes therefore reach a race frame only
 * after poll has run. Until init_pads has stored a service in pad, poll gives no keys and pad
 * bindings read as 0.
 */
#include "kelvrun/controls/pads.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"

namespace kelvrun::controls {

namespace {

using Clock = std::chrono::steady_clock;

// Both comparisons are false for NaN, so it falls through to the last 0; std::clamp would hand it
// on.
float clamp01(float v) {
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}  // NaN gives 0

// A deflection past the dead zone, rescaled to 0..1.
float past_dead_zone(float raw, float dead) {
  // With a dead zone of 0.05, a raw 0.525 gives 0.475 / 0.95 = 0.5. Negative input gives 0, so
  // callers can negate an axis to read its opposite direction. The 0.001 floor avoids dividing by
  // zero when the dead zone is 1.
  return clamp01((raw - dead) / std::max(1.0f - dead, 0.001f));
}

// The x axis wins over y, and y over z: x = 0.7 with y = 0.9 gives Right. A deflection of exactly
// PRESS is still no direction.
std::optional<Dir> stick_dir_of(float x, float y, float z) {
  if (x < -PRESS) return Dir::Left;
  if (x > PRESS) return Dir::Right;
  if (y > PRESS) return Dir::Up;
  if (y < -PRESS) return Dir::Down;
  if (z < -PRESS) return Dir::In;
  if (z > PRESS) return Dir::Out;
  return std::nullopt;
}

// In and Out would also end up as ArrowDown, so poll filters them out before calling this.
KeyCode arrow_of(Dir d) {
  switch (d) {
    case Dir::Left:
      return KeyCode::ArrowLeft;
    case Dir::Right:
      return KeyCode::ArrowRight;
    case Dir::Up:
      return KeyCode::ArrowUp;
    default:
      return KeyCode::ArrowDown;
  }
}

std::optional<KeyCode> dpad_arrow(PadButton b) {
  switch (b) {
    case PadButton::DPadUp:
      return KeyCode::ArrowUp;
    case PadButton::DPadDown:
      return KeyCode::ArrowDown;
    case PadButton::DPadLeft:
      return KeyCode::ArrowLeft;
    case PadButton::DPadRight:
      return KeyCode::ArrowRight;
    default:
      return std::nullopt;
  }
}

bool is_analog_trigger(PadButton b) {
  return b == PadButton::LeftTrigger2 || b == PadButton::RightTrigger2;
}

// Returns a copy, or nothing when the service does not list the id.
std::optional<PadInfo> find_pad(PadService& s, uint32_t id) {
  for (PadInfo& p : s.pads())
    if (p.id == id) return p;
  return std::nullopt;
}

}  // namespace

// The vendor id is tried first and the name searched only if it does not match. The name is
// lowered because the search words are lower case. Xbox is the fallback for every pad that matches
// neither test.
PadFamily pad_family(const PadInfo& pad) {
  if (pad.vendor == 0x054C) return PadFamily::PlayStation;
  const std::string name = kelv_data::text::lower(pad.name);
  for (std::string_view w :
       {"playstation", "dualshock", "dualsense", "ps3", "ps4", "ps5", "wireless controller"})
    if (name.find(w) != std::string::npos) return PadFamily::PlayStation;
  return PadFamily::Xbox;
}

void Controls::init_pads() {
  init_pads(open_sdl_pads());
}

void Controls::init_pads(std::expected<std::unique_ptr<PadService>, std::string> service) {
  if (!service) {
    kelv_data::say::err("gamepads: {}", service.error());
    return;
  }
  for (const PadInfo& p : (*service)->pads()) kelv_data::say::out("gamepad: {}", p.name);
  std::fflush(stdout);
  // The service moves into the shared context here, so the names above must be printed first.
  // rebuild_rumble reads pad and has to come after.
  pad = std::make_shared<PadContext>(PadContext{std::move(*service)});
  rebuild_rumble();
}

// Leaves rumble either empty or holding exactly two effects, strong first, which is the shape
// send_rumble indexes. Zeroing the last gains makes the next non-zero gain count as a change and
// reach the new effects.
void Controls::rebuild_rumble() {
  rumble.clear();  // dropping an effect stops and releases it
  last_rumble = {0.0f, 0.0f};
  if (!pad) return;
  std::vector<uint32_t> ids;
  for (const PadInfo& p : pad->service->pads())
    if (p.rumble) ids.push_back(p.id);
  if (ids.empty()) return;
  for (RumbleKind kind : {RumbleKind::Strong, RumbleKind::Weak}) {
    auto effect = pad->service->build_rumble(ids, kind, 65535, 20);
    if (!effect) {
      kelv_data::say::err("rumble: {}", effect.error());
      // If the weak effect cannot be built, the strong one is dropped too, so no half pair
      // remains.
      rumble.clear();
      return;
    }
    // A failed start is only reported; the effect still joins the pair.
    if (auto started = (*effect)->start(); !started)
      kelv_data::say::err("rumble: {}", started.error());
    rumble.push_back(std::make_shared<PadEffect>(PadEffect{std::move(*effect)}));
  }
  kelv_data::say::out("rumble: {} pad(s)", ids.size());
  std::fflush(stdout);
}

// Sends both gains when either has moved more than RUMBLE_STEP from the value last sent, or has
// gone to or from zero. The zero test lets a small final step to 0 through, so the motors do not
// keep running faintly. Comparing with the last sent value lets slow drift add up until it is
// sent.
void send_rumble(Controls& c, float strong, float weak) {
  if (c.rumble.size() != 2) return;
  auto small = [](float now, float last) {
    return std::fabs(now - last) <= RUMBLE_STEP && (now == 0.0f) == (last == 0.0f);
  };
  if (small(strong, c.last_rumble[0]) && small(weak, c.last_rumble[1])) return;
  c.last_rumble = {strong, weak};
  c.rumble[0]->effect->set_gain(clamp01(strong));
  c.rumble[1]->effect->set_gain(clamp01(weak));
}

std::vector<MenuKey> Controls::poll(Clock::time_point now) {
  std::vector<MenuKey> keys;
  if (!pad) return keys;
  PadService& s = *pad->service;
  bool pads_changed = false;
  auto family_of = [&s](uint32_t id) {
    const auto p = find_pad(s, id);
    return p ? pad_family(*p) : PadFamily::Xbox;
  };
  // Replaces any pending repeat, so the latest direction pressed is the one that repeats.
  auto start_repeat = [&](NavSource source, KeyCode key) {
    nav = {now + std::chrono::milliseconds(NAV_DELAY), 0, source, key};
  };
  while (auto e = s.next_event()) {
    switch (e->kind) {
      case PadEvent::Kind::Pressed: {
        if (!e->button) {
          prompt = family_of(e->pad);
          break;
        }
        const PadButton b = *e->button;
        held_pad_buttons.insert({e->pad, b});
        prompt = family_of(e->pad);
        pad_capture = PadIn::button(b);
        const PadButtonRole role = pad_button_role(b);
        // Buttons without a classic joystick role leave the earlier bind_capture in place, while
        // pad_capture above takes any button.
        if (role.capture) bind_capture = role.capture;
        if (role.key) keys.push_back(*role.key);
        if (auto arrow = dpad_arrow(b)) start_repeat({false, b}, *arrow);
        break;
      }
      case PadEvent::Kind::Released:
        if (!e->button) break;
        held_pad_buttons.erase({e->pad, *e->button});
        // Only the button that started the repeat ends it: hold up, press right, release up, and
        // right goes on repeating.
        if (nav.next && !nav.source.stick && nav.source.button == *e->button) nav.next.reset();
        break;
      case PadEvent::Kind::ButtonValue:
        if (std::fabs(e->value) > PRESS) prompt = family_of(e->pad);
        break;
      case PadEvent::Kind::Axis: {
        if (e->axis != PadAxis::LeftStickX && e->axis != PadAxis::LeftStickY &&
            e->axis != PadAxis::LeftZ) {
          if (std::fabs(e->value) > PRESS) prompt = family_of(e->pad);
          break;
        }
        // The direction depends on three axes and the event carries one, so all three are read
        // from the service.
        const auto dir =
            stick_dir_of(s.axis(e->pad, PadAxis::LeftStickX), s.axis(e->pad, PadAxis::LeftStickY),
                         s.axis(e->pad, PadAxis::LeftZ));
        // An unchanged direction is no new press, so a held stick sends one key here and leaves
        // the rest to the repeat below.
        if (dir == stick_dir) break;
        if (nav.next && nav.source.stick) nav.next.reset();
        if (dir) {
          prompt = family_of(e->pad);
          bind_capture = Binding::joy(*dir);
          // LeftZ directions can be captured for a layout binding, but they move no menu and are
          // not a PadIn stick direction.
          if (*dir != Dir::In && *dir != Dir::Out) {
            pad_capture = PadIn::stick(*dir);
            keys.push_back({false, false, arrow_of(*dir)});
            start_repeat({true, PadButton::South}, arrow_of(*dir));
          }
        }
        stick_dir = dir;
        break;
      }
      case PadEvent::Kind::Connected:
        pads_changed = true;
        break;
      case PadEvent::Kind::Disconnected:
        // Without this the pad's buttons would go on counting as held until a release event came.
        // The repeat ends whichever pad began it, since NavSource records no pad id.
        std::erase_if(held_pad_buttons, [&](const auto& h) { return h.first == e->pad; });
        nav.next.reset();
        pads_changed = true;
        break;
    }
  }
  // Sends at most one repeat per call, timed from now, so a long stall causes no burst. Polled on
  // time, a press at 0 ms repeats at 400, 580, 760 and 940 ms, then every 70 ms.
  if (nav.next && now >= *nav.next) {
    keys.push_back({false, false, nav.key});
    ++nav.count;
    nav.next = now + std::chrono::milliseconds(nav.count <= NAV_SLOW_STEPS ? NAV_SLOW : NAV_FAST);
  }
  // Done once after the queue is empty, however many pads came or went.
  if (pads_changed) rebuild_rumble();
  return keys;
}

// Triggers give the largest raw value over the pads, with no dead zone applied; car_input does
// that for pad_binds. Other buttons are 1 or 0 from the held set.
float Controls::pad_button_value(PadButton b) {
  if (!is_analog_trigger(b)) return holds_pad_button(b) ? 1.0f : 0.0f;
  if (!pad) return 0.0f;
  float best = 0.0f;
  for (const PadInfo& p : pad->service->pads()) {
    const auto v = pad->service->button_value(p.id, b);
    if (v && !std::isnan(*v)) best = std::max(best, *v);
  }
  return best;
}

// Entries are per pad, so a button held on two pads stays held when one of them lets go.
bool Controls::holds_pad_button(PadButton b) const {
  return std::ranges::any_of(held_pad_buttons, [b](const auto& h) { return h.second == b; });
}

float Controls::binding_value(Binding b, const std::set<KeyCode>& keys) {
  switch (b.kind) {
    case Binding::Kind::Key:
      return keys.contains(b.key_code()) ? 1.0f : 0.0f;
    case Binding::Kind::Either:
      return keys.contains(b.key_code()) || keys.contains(b.right_key()) ? 1.0f : 0.0f;
    case Binding::Kind::JoyButton: {
      // Any number outside 1..8, 0 included, is read as 8 to keep the index inside PAD_BUTTONS.
      const size_t n = b.value >= 1 && b.value <= 8 ? b.value : 8;
      return pad_button_value(PAD_BUTTONS[n - 1]);
    }
    case Binding::Kind::Joy: {
      if (!pad) return 0.0f;
      float best = 0.0f;
      for (const PadInfo& p : pad->service->pads()) {
        PadService& s = *pad->service;
        float raw = 0.0f;
        switch (b.dir()) {
          case Dir::Left:
            raw = -s.axis(p.id, PadAxis::LeftStickX);
            break;
          case Dir::Right:
            raw = s.axis(p.id, PadAxis::LeftStickX);
            break;
          case Dir::Up:
            raw = s.axis(p.id, PadAxis::LeftStickY);
            break;
          case Dir::Down:
            raw = -s.axis(p.id, PadAxis::LeftStickY);
            break;
          case Dir::In:
            raw = -s.axis(p.id, PadAxis::LeftZ);
            break;
          case Dir::Out:
            raw = s.axis(p.id, PadAxis::LeftZ);
            break;
        }
        float v = past_dead_zone(raw, stick_dead_zone);
        // Sensitivity acts on left and right only, after the dead zone: at 2.0 with a dead zone of
        // 0.05, a raw 0.43 becomes 0.4 and then 0.8.
        if (b.dir() == Dir::Left || b.dir() == Dir::Right)
          v = std::min(v * steer_sensitivity, 1.0f);
        if (!std::isnan(v)) best = std::max(best, v);
      }
      return best;
    }
    // Mouse y grows downwards, the reverse of the stick's y, so here Up is the negated one.
    case Binding::Kind::Mouse:
      switch (b.dir()) {
        case Dir::Left:
          return std::max(-mouse_steer[0], 0.0f);
        case Dir::Right:
          return std::max(mouse_steer[0], 0.0f);
        case Dir::Up:
          return std::max(-mouse_steer[1], 0.0f);
        case Dir::Down:
          return std::max(mouse_steer[1], 0.0f);
        default:
          return 0.0f;
      }
    case Binding::Kind::MouseButton:
      return b.value < 3 && mouse_held[b.value] ? 1.0f : 0.0f;
  }
  return 0.0f;
}

bool Controls::uses_joystick_bindings() const {
  for (const auto& b : active_layout().keys)
    if (b && (b->kind == Binding::Kind::JoyButton || b->kind == Binding::Kind::Joy)) return true;
  return false;
}

bool Controls::has_analog_binding() const {
  if (uses_joystick_bindings()) return true;
  const PadIn south = PadIn::button(PadButton::South);
  return std::ranges::any_of(pad_binds, [&](const auto& p) { return p == south; });
}

// Call once per race frame: pressed compares with the flags stored by the previous call, so a
// second call with the same input reports no new presses.
TaskInput Controls::car_input(const std::set<KeyCode>& keys) {
  TaskInput in;
  const ControlLayout& layout = active_layout();
  for (size_t t = 0; t < TASK_COUNT; ++t) {
    if (!layout.keys[t]) continue;
    in.value[t] = binding_value(*layout.keys[t], keys);
    in.analog[t] =
        layout.keys[t]->kind == Binding::Kind::Joy || layout.keys[t]->kind == Binding::Kind::Mouse;
  }
  // One joystick binding in the active layout switches off pad_binds for every task, so the pad is
  // not read through both sets.
  if (pad && !uses_joystick_bindings()) {
    for (size_t t = 0; t < TASK_COUNT; ++t) {
      if (!pad_binds[t]) continue;
      const PadIn p = *pad_binds[t];
      float v = 0.0f;
      bool analog = false;
      if (p.kind == PadIn::Kind::Button) {
        const auto b = PadButton(p.value);
        v = pad_button_value(b);
        if (is_analog_trigger(b)) {
          // With the default 0.15, a trigger must pass 0.575 to count as pressed: 0.425 / 0.85 =
          // 0.5, and the test below needs more than 0.5.
          v = past_dead_zone(v, trigger_dead_zone);
          analog = true;
        }
      } else {
        v = binding_value(Binding::joy(Dir(p.value)), keys);
        analog = true;
      }
      // The stronger source wins and brings its own analog flag; on a tie the layout's binding
      // stays.
      if (v > in.value[t]) {
        in.value[t] = v;
        in.analog[t] = analog;
      }
    }
  }
  for (size_t t = 0; t < TASK_COUNT; ++t) {
    const bool on = in.value[t] > 0.5f;
    in.pressed[t] = on && !held_tasks[t];
    held_tasks[t] = on;
  }
  return in;
}

// Takes the pad whose right stick is deflected furthest, a later pad winning ties. The dead zone
// applies to the stick's length, not to each axis, so the direction is kept: (0.3, 0.4) has length
// 0.5, which a dead zone of 0.05 turns into about 0.474, giving about (0.284, 0.379).
std::array<float, 2> right_stick(Controls& c) {
  std::array<float, 2> v{0.0f, 0.0f};
  if (c.pad) {
    bool first = true;
    for (const PadInfo& p : c.pad->service->pads()) {
      const std::array<float, 2> s = {c.pad->service->axis(p.id, PadAxis::RightStickX),
                                      c.pad->service->axis(p.id, PadAxis::RightStickY)};
      if (first || s[0] * s[0] + s[1] * s[1] >= v[0] * v[0] + v[1] * v[1]) v = s;
      first = false;
    }
  }
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // Written as a negation so that a NaN length also returns zero. A zero length stops here too,
  // before the division by len.
  if (!(len > c.stick_dead_zone)) return {0.0f, 0.0f};
  const float s = past_dead_zone(len, c.stick_dead_zone) / len;
  return {v[0] * s, v[1] * s};
}

// Motion adds up and nothing here recentres it. At speed 1, 100 counts give 0.25. Counts past full
// lock are dropped, so after 600 counts right, 100 back give 0.75 at once.
void Controls::mouse_motion(float dx, float dy) {
  const ControlLayout& layout = active_layout();
  mouse_steer[0] =
      std::clamp(mouse_steer[0] + dx * layout.mouse_speed_h / MOUSE_RANGE, -1.0f, 1.0f);
  mouse_steer[1] =
      std::clamp(mouse_steer[1] + dy * layout.mouse_speed_v / MOUSE_RANGE, -1.0f, 1.0f);
}

void Controls::mouse_button(uint8_t button, bool down) {
  if (button >= mouse_held.size()) return;
  if (down) {
    // Captures only on the change from up to down, so a repeated down report does not set the
    // capture again.
    if (!mouse_held[button]) bind_capture = Binding::mouse_button(button);
    mouse_held[button] = true;
    prompt = PadFamily::Keyboard;
  } else {
    mouse_held[button] = false;
  }
}

}  // namespace kelvrun::controls
