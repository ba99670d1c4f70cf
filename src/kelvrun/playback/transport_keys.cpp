/*
 * Reduces held keys, pad buttons and card targets to one set of held actions, then turns changes
 * in that set into playback state and an optional seek. Playback carries the memory between
 * frames: the previous action set, the pressed target, the last pointer and the running hold.
 * pointer_target adds the pressed target's action to the set that playback_keys reads, so it has
 * to run first for a click to act in the same frame. Both return a seek for the caller to carry
 * out and never move the race themselves.
 */
#include "kelvrun/playback/transport_keys.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace kelvrun::playback {

using controls::KeyCode;
using controls::PadButton;
using A = TransportAction;

namespace {

struct ActionRow {
  std::initializer_list<KeyCode> keys;
  std::initializer_list<PadButton> buttons;
  int64_t target;  // -1 none
};

// Row i belongs to TransportAction(i), so the rows must stay in the enum's order.
const std::array<ActionRow, TRANSPORT_ACTIONS>& rows() {
  static const std::array<ActionRow, TRANSPORT_ACTIONS> R = {{
      {{KeyCode::Space}, {PadButton::South}, 2},
      {{KeyCode::ArrowLeft}, {PadButton::LeftTrigger2, PadButton::DPadLeft}, 1},
      {{KeyCode::ArrowRight}, {PadButton::RightTrigger2, PadButton::DPadRight}, 3},
      {{KeyCode::KeyQ, KeyCode::PageUp}, {PadButton::LeftTrigger}, 0},
      {{KeyCode::KeyE, KeyCode::PageDown}, {PadButton::RightTrigger}, 4},
      {{KeyCode::ArrowUp}, {PadButton::DPadUp}, -1},
      {{KeyCode::ArrowDown}, {PadButton::DPadDown}, -1},
      {{KeyCode::KeyT}, {PadButton::West}, 7},
      {{KeyCode::Home}, {PadButton::Select}, -1},
      {{KeyCode::Enter, KeyCode::NumpadEnter}, {}, 10},
      {{}, {}, 5},
      {{}, {}, 6},
  }};
  return R;
}

std::optional<TransportAction> action_of_target(int64_t target) {
  for (size_t i = 0; i < rows().size(); ++i)
    if (rows()[i].target == target) return TransportAction(i);
  return std::nullopt;
}

// The right and bottom edges are outside, so targets that touch never both claim a point: x 10
// with width 20 holds 10 but not 30.
bool inside(const HitTarget& h, float x, float y) {
  return h.x <= x && x < h.x + h.width && h.y <= y && y < h.y + h.height;
}

const HitTarget* first_with_id(std::span<const HitTarget> targets, int64_t id) {
  for (const HitTarget& h : targets)
    if (h.id == id) return &h;
  return nullptr;
}

// Clamping lets a drag run past either end of the bar. With x 100 and width 200, a pointer at 150
// gives a quarter of the length, and one at 400 gives the whole length.
double time_at(const Playback& pb, const HitTarget& h, float x) {
  return double(std::clamp((x - h.x) / h.width, 0.0f, 1.0f)) * pb.length;
}

Seek restart(Playback& pb) {
  pb.playing = true;
  pb.end_choice = false;
  pb.choice = 0;
  pb.scrub = 0;
  pb.card_timer = SHOW_FOR;
  return 0.0;
}

}  // namespace

// Reports what is held now, with no edge detection; playback_keys compares it with the previous
// frame.
ActionSet transport_actions(const std::set<KeyCode>& keys,
                            const std::function<bool(PadButton)>& pad_held) {
  ActionSet set;
  for (size_t i = 0; i < rows().size(); ++i) {
    const ActionRow& r = rows()[i];
    const bool on = std::ranges::any_of(r.keys, [&](KeyCode k) { return keys.contains(k); }) ||
                    std::ranges::any_of(r.buttons, [&](PadButton b) { return pad_held(b); });
    if (on) set.add(TransportAction(i));
  }
  return set;
}

Seek pointer_target(Playback& pb, std::span<const HitTarget> targets, Pointer pointer,
                    bool left_held, ActionSet& actions) {
  int64_t hover = NO_TARGET, hover_value = 0;
  if (pointer.present)
    for (const HitTarget& h : targets)
      if (inside(h, pointer.x, pointer.y)) {
        hover = h.id;
        hover_value = h.value;
        break;
      }
  // A pointer absent in both frames counts as unmoved too.
  const bool unmoved = (pointer.present && pb.last_pointer.present &&
                        pb.last_pointer.x == pointer.x && pb.last_pointer.y == pointer.y) ||
                       (!pointer.present && !pb.last_pointer.present);
  pb.last_pointer = pointer;
  pb.hover = hover;
  pb.hover_value = hover_value;

  // Only a moving pointer changes the choice, so one resting on an entry doesn't undo a choice
  // made by keys.
  if (hover == TargetEndChoice && !unmoved && pb.end_choice) pb.choice = uint32_t(hover_value);

  const bool press = left_held && !pb.button_was;
  pb.button_was = left_held;
  if (press) {
    pb.card_timer = SHOW_FOR;
    // The target is latched on the press alone. Sliding onto another one with the button down
    // doesn't change it, and sliding off doesn't release it.
    if (hover != NO_TARGET) {
      pb.pressed = hover;
      pb.pressed_value = hover_value;
      if (hover == TargetEndChoice) pb.choice = uint32_t(hover_value);
    }
  }

  Seek seek;
  if (left_held) {
    // Added in every frame the button is down, so a card button held down acts like a held key and
    // can scrub.
    if (auto a = action_of_target(pb.pressed)) actions.add(*a);
    pb.drag = pb.pressed == TargetTimeBar || pb.pressed == TargetDiagram;
    if (pb.drag) {
      const HitTarget* h = pointer.present ? first_with_id(targets, pb.pressed) : nullptr;
      if (h) {
        pb.preview = true;
        pb.preview_time = time_at(pb, *h, pointer.x);
        // A pointer held still asks for no further seek, which spares the race a restore and
        // re-simulation every frame.
        if (press || !unmoved) seek = pb.preview_time;
      } else {
        pb.preview = false;
      }
    }
  } else {
    pb.pressed = NO_TARGET;
    pb.drag = false;
  }

  if (!pb.drag) {
    const bool bar = hover == TargetTimeBar || hover == TargetDiagram;
    const HitTarget* h = pointer.present && bar ? first_with_id(targets, hover) : nullptr;
    pb.preview = h != nullptr;
    if (h) pb.preview_time = time_at(pb, *h, pointer.x);
  }
  return seek;
}

Seek playback_keys(Playback& pb, ActionSet actions, float dt, double t) {
  // True only in the frame an action appears, so toggles and jumps fire once per press.
  auto is_new = [&](A a) { return actions.has(a) && !pb.previous.has(a); };
  if (!actions.empty() || !pb.previous.empty()) pb.card_timer = SHOW_FOR;
  Seek seek;
  if (pb.end_choice) {
    if (is_new(A::Rewind)) pb.choice = 0;
    if (is_new(A::Forward)) pb.choice = 1;
    if (is_new(A::PlayPause)) {
      seek = restart(pb);
    } else if (is_new(A::Confirm)) {
      if (pb.choice == 0)
        seek = restart(pb);
      else
        pb.leave = true;
    }
  } else {
    if (is_new(A::PlayPause)) pb.playing = !pb.playing;

    int32_t d = (actions.has(A::Forward) ? 1 : 0) - (actions.has(A::Rewind) ? 1 : 0);
    if (t <= 0.0 && d < 0) d = 0;  // no scrubbing back before the start
    if (d != 0) {
      if (pb.scrub == 0) {
        // Timing starts with the scrub, and hold_start keeps the time from before the scrub moved
        // the clock.
        pb.hold_time = 0.0f;
        pb.hold_start = t;
      }
      pb.hold_time += dt;
    } else if (pb.scrub != 0) {
      // A short hold counts as a tap: the skip is measured from hold_start, replacing the little
      // scrubbing done meanwhile.
      if (pb.hold_time < TAP_MAX) seek = pb.hold_start + pb.scrub * TAP_SKIP;
      pb.hold_time = 0.0f;
    }
    pb.scrub = d;

    std::vector<double> marks = {0.0};
    marks.insert(marks.end(), pb.lap_marks.begin(), pb.lap_marks.end());
    if (is_new(A::PrevLap)) {
      // Stands when no mark lies far enough back.
      seek = 0.0;
      for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (*it < t - LAP_BACK_MS) {
          seek = *it;
          break;
        }
    }
    if (is_new(A::NextLap))
      for (double m : marks)
        if (m > t + 50.0) {
          seek = m;
          break;
        }
    if (is_new(A::Faster)) pb.speed = std::min(pb.speed + 1, 4u);
    if (is_new(A::Slower)) pb.speed = pb.speed == 0 ? 0 : pb.speed - 1;
    if (is_new(A::CycleSpeed)) pb.speed = (pb.speed + 1) % 5;
    if (is_new(A::Restart)) seek = restart(pb);
  }
  if (is_new(A::Telemetry)) pb.telemetry = !pb.telemetry;
  if (is_new(A::NextCamera)) pb.camera_request = true;
  // Stored on both paths, so a key that answered the end choice isn't new again in the next frame.
  pb.previous = actions;
  return seek;
}

}  // namespace kelvrun::playback
