/*
 * Drives the replay viewer's controls without a window. transport_actions turns keys and pad
 * buttons into a set of actions, pointer_target adds actions from the mouse, and playback_keys
 * applies the set to a Playback and returns a seek time if there is one. What is held, pressed or
 * dragged lives in the Playback between calls, so presses and releases only show across successive
 * frames. File times are in milliseconds, frame times in seconds.
 */
#include "kelvrun/playback/transport_keys.hpp"

#include <gtest/gtest.h>

using namespace kelvrun::controls;
using namespace kelvrun::playback;
using A = TransportAction;

namespace {

ActionSet set_of(std::initializer_list<A> actions) {
  ActionSet s;
  for (A a : actions) s.add(a);
  return s;
}

// Playback starts out running, which the toggle tests rely on. The first lap mark is at 6000, not
// 0, so there is a stretch before any mark.
Playback viewer() {
  Playback pb;
  pb.lap_marks = {6000, 66000, 126000};
  pb.length = 200000;
  return pb;
}

// Holds `held` for `frames` frames of dt from file time t (advancing as the
// viewer would at 4x while scrubbing), then lets go; gives the seek of the
// release frame.
Seek hold(Playback& pb, std::initializer_list<A> held, int frames, float dt, double t) {
  for (int i = 0; i < frames; ++i) playback_keys(pb, set_of(held), dt, t);
  // The empty set is the release. A short press of Forward or Rewind seeks only now, by 5000 ms:
  // from 30000 to 35000 or 25000.
  return playback_keys(pb, {}, dt, t);
}

}  // namespace

TEST(TransportKeys, ActionsFromKeysAndPadButtons) {
  struct Case {
    std::set<KeyCode> keys;
    std::set<PadButton> pads;
    ActionSet want;
  };
  // Keys and pad buttons are merged into one set, and opposite actions are both kept, as with
  // PageUp and KeyE; settling such conflicts is left to playback_keys. Inputs without a meaning
  // here, KeyA and Start, give an empty set.
  const Case cases[] = {
      {{KeyCode::Space}, {}, set_of({A::PlayPause})},
      {{}, {PadButton::South}, set_of({A::PlayPause})},
      {{KeyCode::PageUp, KeyCode::KeyE}, {}, set_of({A::PrevLap, A::NextLap})},
      {{}, {PadButton::LeftTrigger2, PadButton::DPadRight}, set_of({A::Rewind, A::Forward})},
      {{KeyCode::NumpadEnter, KeyCode::Home},
       {PadButton::West},
       set_of({A::Confirm, A::Restart, A::Telemetry})},
      {{KeyCode::ArrowDown}, {PadButton::DPadUp}, set_of({A::Faster, A::Slower})},
      {{KeyCode::KeyA}, {PadButton::Start}, {}},
  };
  for (const Case& c : cases) {
    const auto got = transport_actions(c.keys, [&](PadButton b) { return c.pads.contains(b); });
    EXPECT_EQ(got, c.want);
  }
}

TEST(TransportKeys, PlaybackKeyCases) {
  struct Case {
    const char* what;
    // Runs all the frames of the case and returns the seek of the one that matters; the calls
    // before it may drop theirs.
    std::function<Seek(Playback&)> run;
    Seek seek;
    std::function<bool(const Playback&)> check;
  };
  // PrevLap depends on how far the lap has run. At 67000, 1 s after the mark at 66000, it goes
  // back one more to 6000; at 68000, 2 s after, it returns to 66000. Before the first mark it goes
  // to 0. NextLap past the last mark gives no seek instead of jumping to the end.
  const Case cases[] = {
      {"tap of ArrowRight", [](Playback& pb) { return hold(pb, {A::Forward}, 10, 0.02f, 30000); },
       35000.0, [](const Playback& pb) { return pb.scrub == 0 && pb.hold_time == 0; }},
      {"tap of ArrowLeft", [](Playback& pb) { return hold(pb, {A::Rewind}, 5, 0.02f, 30000); },
       25000.0, nullptr},
      {"long hold scrubs without a seek",
       [](Playback& pb) {
         // The file time passed in grows from frame to frame because scrubbing itself moves
         // playback. Letting go must therefore not add the 5 s step of a tap.
         playback_keys(pb, set_of({A::Forward}), 0.1f, 30000);
         playback_keys(pb, set_of({A::Forward}), 0.1f, 30800);
         EXPECT_EQ(pb.scrub, 1);
         playback_keys(pb, set_of({A::Forward}), 0.1f, 31600);
         return playback_keys(pb, {}, 0.1f, 32400);
       },
       std::nullopt, nullptr},
      {"ArrowLeft at 0 does nothing",
       [](Playback& pb) { return hold(pb, {A::Rewind}, 3, 0.02f, 0); }, std::nullopt,
       [](const Playback& pb) { return pb.scrub == 0; }},
      {"both directions do nothing",
       [](Playback& pb) {
         return hold(pb, {A::Rewind, A::Forward}, 3, 0.02f, 9000);
       },
       std::nullopt, nullptr},
      {"PrevLap 1 s after a mark",
       [](Playback& pb) { return playback_keys(pb, set_of({A::PrevLap}), 0.02f, 67000); }, 6000.0,
       nullptr},
      {"PrevLap 2 s after a mark",
       [](Playback& pb) { return playback_keys(pb, set_of({A::PrevLap}), 0.02f, 68000); }, 66000.0,
       nullptr},
      {"PrevLap with no earlier mark",
       [](Playback& pb) { return playback_keys(pb, set_of({A::PrevLap}), 0.02f, 3000); }, 0.0,
       nullptr},
      {"NextLap",
       [](Playback& pb) { return playback_keys(pb, set_of({A::NextLap}), 0.02f, 66040); }, 126000.0,
       nullptr},
      {"NextLap in the last lap",
       [](Playback& pb) { return playback_keys(pb, set_of({A::NextLap}), 0.02f, 130000); },
       std::nullopt, nullptr},
      {"Faster at 4.0 stays",
       [](Playback& pb) {
         // speed is an index, not a rate: 4 stands for 4.0 and 0 for 0.25. Faster and Slower stop
         // at these ends, while CycleSpeed wraps from 4 to 0.
         pb.speed = 4;
         return playback_keys(pb, set_of({A::Faster}), 0.02f, 9000);
       },
       std::nullopt, [](const Playback& pb) { return pb.speed == 4; }},
      {"Slower at 0.25 stays",
       [](Playback& pb) {
         pb.speed = 0;
         return playback_keys(pb, set_of({A::Slower}), 0.02f, 9000);
       },
       std::nullopt, [](const Playback& pb) { return pb.speed == 0; }},
      {"speed chip after 4.0",
       [](Playback& pb) {
         pb.speed = 4;
         return playback_keys(pb, set_of({A::CycleSpeed}), 0.02f, 9000);
       },
       std::nullopt, [](const Playback& pb) { return pb.speed == 0; }},
      {"held Space toggles once",
       [](Playback& pb) { return hold(pb, {A::PlayPause}, 5, 0.02f, 9000); }, std::nullopt,
       [](const Playback& pb) { return !pb.playing; }},
      {"end: Enter on WATCH AGAIN restarts",
       [](Playback& pb) {
         pb.end_choice = true;
         pb.playing = false;
         return playback_keys(pb, set_of({A::Confirm}), 0.02f, 200000);
       },
       0.0, [](const Playback& pb) { return pb.playing && !pb.end_choice && !pb.leave; }},
      {"end: Enter on BACK TO THE LIST leaves",
       [](Playback& pb) {
         pb.end_choice = true;
         // With the end choice showing, Forward moves the selection from 0 to 1, and Confirm then
         // acts on it.
         playback_keys(pb, set_of({A::Forward}), 0.02f, 200000);
         playback_keys(pb, {}, 0.02f, 200000);
         return playback_keys(pb, set_of({A::Confirm}), 0.02f, 200000);
       },
       std::nullopt,
       [](const Playback& pb) { return pb.leave && pb.end_choice && pb.choice == 1; }},
      {"end: Space restarts whatever is selected",
       [](Playback& pb) {
         pb.end_choice = true;
         pb.choice = 1;
         return playback_keys(pb, set_of({A::PlayPause}), 0.02f, 200000);
       },
       0.0, [](const Playback& pb) { return pb.choice == 0 && !pb.leave; }},
      {"Restart",
       [](Playback& pb) { return playback_keys(pb, set_of({A::Restart}), 0.02f, 50000); }, 0.0,
       nullptr},
      {"Telemetry and camera in both states",
       [](Playback& pb) {
         pb.end_choice = true;
         return playback_keys(pb, set_of({A::Telemetry, A::NextCamera}), 0.02f, 50000);
       },
       std::nullopt, [](const Playback& pb) { return pb.telemetry && pb.camera_request; }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh Playback so that held keys and speeds do not carry over.
    Playback pb = viewer();
    EXPECT_EQ(c.run(pb), c.seek) << c.what;
    // Cases with nothing more to check pass nullptr, and calling an empty std::function would
    // throw.
    if (c.check) {
      EXPECT_TRUE(c.check(pb)) << c.what;
    }
  }
}

TEST(TransportKeys, CardTimerOnEveryHeldFrameAndTheFirstAfter) {
  Playback pb = viewer();
  const float timers[] = {1.0f, 1.0f, 1.0f, 1.0f};
  const ActionSet frames[] = {set_of({A::Faster}), set_of({A::Faster}), {}, {}};
  const float want[] = {SHOW_FOR, SHOW_FOR, SHOW_FOR, 1.0f};
  for (size_t i = 0; i < 4; ++i) {
    // The timer is set to 1 before each frame to show which calls renew it. The third frame holds
    // nothing but still follows a held one, so it renews too; the fourth leaves the 1 alone, which
    // also shows that playback_keys does not count the timer down.
    pb.card_timer = timers[i];
    playback_keys(pb, frames[i], 0.02f, 9000);
    EXPECT_EQ(pb.card_timer, want[i]) << i;
  }
}

TEST(TransportKeys, PointerOverTheCard) {
  // Each entry gives kind, index, x, y, width and height. The bar is 200 wide for a length of
  // 200000, so one unit of x is 1000 ms.
  const HitTarget targets[] = {
      {TargetPlay, 0, 100, 10, 20, 20},
      {TargetTimeBar, 0, 0, 50, 200, 10},
      {TargetEndChoice, 0, 0, 80, 50, 10},
      {TargetEndChoice, 1, 60, 80, 50, 10},
  };
  // One Playback passes through all the steps below, so each starts from the state the last one
  // left.
  Playback pb = viewer();
  ActionSet actions;
  auto frame = [&](bool present, float x, float y, bool held) {
    // pointer_target adds to the set it is given, so leftovers of the previous frame have to go
    // first.
    actions = {};
    return pointer_target(pb, targets, {present, x, y}, held, actions);
  };

  // A click on the play button acts like holding Space while held: one toggle.
  EXPECT_FALSE(frame(true, 105, 15, true));
  EXPECT_TRUE(actions.has(A::PlayPause));
  EXPECT_EQ(playback_keys(pb, actions, 0.02f, 9000), std::nullopt);
  frame(true, 105, 15, true);
  playback_keys(pb, actions, 0.02f, 9000);
  // Two held frames have passed through playback_keys; a second toggle would have set this back to
  // true.
  EXPECT_FALSE(pb.playing);
  frame(true, 105, 15, false);
  EXPECT_FALSE(actions.has(A::PlayPause));
  EXPECT_EQ(pb.pressed, NO_TARGET);

  // Dragging the time bar seeks on the press and on frames the mouse moved;
  // outside the bar's ends to 0 or the end.
  EXPECT_EQ(frame(true, 50, 55, true), 50000.0);
  EXPECT_TRUE(pb.drag);
  EXPECT_EQ(frame(true, 50, 55, true), std::nullopt);
  // y is now 90, below the bar, which ends at 60. A drag keeps hold of the bar until the button is
  // released, so x alone decides the time.
  EXPECT_EQ(frame(true, 100, 90, true), 100000.0);
  EXPECT_EQ(frame(true, -30, 90, true), 0.0);
  EXPECT_EQ(frame(true, 900, 90, true), 200000.0);
  EXPECT_TRUE(pb.preview);
  // The release happens away from the bar; over it, the preview would stay on as a hover.
  frame(true, 300, 300, false);
  EXPECT_FALSE(pb.drag);
  EXPECT_FALSE(pb.preview);
  // Hovering the bar previews without a seek.
  EXPECT_EQ(frame(true, 150, 52, false), std::nullopt);
  EXPECT_TRUE(pb.preview);
  EXPECT_EQ(pb.preview_time, 150000.0);

  // Moving over a pill selects it; resting on it does not re-select.
  pb.end_choice = true;
  frame(true, 70, 85, false);
  EXPECT_EQ(pb.choice, 1u);
  playback_keys(pb, set_of({A::Rewind}), 0.02f, 200000);  // the keys choose WATCH AGAIN
  EXPECT_EQ(pb.choice, 0u);
  // The pointer has not moved since it chose pill 1, so the choice made with the keys stands.
  frame(true, 70, 85, false);
  EXPECT_EQ(pb.choice, 0u);
  // A press on a pill selects it.
  frame(true, 70, 85, true);
  // Unlike hovering, a press selects even though the pointer is still in the same place.
  EXPECT_EQ(pb.choice, 1u);
  EXPECT_TRUE(actions.has(A::Confirm));
  EXPECT_EQ(pb.card_timer, SHOW_FOR);

  // A pointer left of or above the card hovers nothing.
  frame(true, -5, -5, false);
  EXPECT_EQ(pb.hover, NO_TARGET);
}
