/*
 * Tests how Controls turns pads, mouse and keys into menu keys, captures, car input and rumble,
 * with a fake driver in place of hardware. The driver and the service given to init_pads share one
 * state, so a test can change a pad later and Controls will see it. Presses, releases and
 * connections take effect at the next poll, and so do stick moves that give menu keys, whereas
 * car_input and right_stick read the axes as they stand. Polls are mostly given their time by the
 * test, which makes the repeat delays exact.
 */
#include "kelvrun/controls/pads.hpp"

#include <gtest/gtest.h>

#include "kelvrun/controls/pads_fake.hpp"

using namespace kelvrun::controls;
using Clock = std::chrono::steady_clock;
using ms = std::chrono::milliseconds;

namespace {

// Controls already connected to the fake pads, with the start messages swallowed so that a test
// captures only its own.
struct Rig {
  FakePadDriver pads;
  Controls c = Controls::built_in();
  // A fixed start time, so results do not depend on how fast the test runs.
  Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

  explicit Rig(std::vector<PadInfo> connected = {{1, "Pad One", std::nullopt, true}}) {
    // Has to come before init_pads, which reports the pads it finds and builds their rumble.
    pads.state->pads = std::move(connected);
    testing::internal::CaptureStdout();
    c.init_pads(pads.service());
    testing::internal::GetCapturedStdout();
  }
  // Times are milliseconds after t0 and not after the previous poll.
  std::vector<MenuKey> poll(int at_ms) { return c.poll(t0 + ms(at_ms)); }
};

MenuKey arrow(KeyCode k) {
  return {false, false, k};
}

// Drops the two flags of each menu key, for checks where only the key matters.
std::vector<KeyCode> key_codes(const std::vector<MenuKey>& keys) {
  std::vector<KeyCode> out;
  for (const MenuKey& k : keys) out.push_back(k.key);
  return out;
}

}  // namespace

TEST(Pads, InitReportsPadsAndBuildsRumble) {
  FakePadDriver pads;
  // Both pads are announced, but only the first can rumble. That is why the count printed is 1 and
  // the effects list only pad 1.
  pads.state->pads = {{1, "Pad One", 0x045E, true}, {2, "Plain Pad", std::nullopt, false}};
  Controls c = Controls::built_in();
  testing::internal::CaptureStdout();
  c.init_pads(pads.service());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "gamepad: Pad One\ngamepad: Plain Pad\nrumble: 1 pad(s)\n");
  // Stops on a wrong size, since the effects are indexed below.
  ASSERT_EQ(c.rumble.size(), 2u);
  ASSERT_EQ(pads.state->effects.size(), 2u);
  const FakeRumble& strong = *pads.state->effects[0];
  EXPECT_EQ(strong.kind, RumbleKind::Strong);
  EXPECT_EQ(pads.state->effects[1]->kind, RumbleKind::Weak);
  EXPECT_EQ(strong.pads, (std::vector<uint32_t>{1}));
  EXPECT_EQ(strong.magnitude, 65535);
  EXPECT_EQ(strong.ticks, 20u);
  // The effects are started at once at full magnitude but with a gain of 0, so they run without
  // being felt. Rumble is then a matter of changing the gain.
  EXPECT_TRUE(strong.started);
  EXPECT_EQ(strong.gain, 0.0f);

  // No service: a message, then the controls work without pads.
  Controls none = Controls::built_in();
  testing::internal::CaptureStderr();
  // Takes the place of a service that could not be opened. The error is printed once, and later
  // queries give empty or zero results.
  none.init_pads(std::unexpected(std::string("no joystick subsystem")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "gamepads: no joystick subsystem\n");
  EXPECT_TRUE(none.poll().empty());
  EXPECT_EQ(none.pad_button_value(PadButton::RightTrigger2), 0.0f);
  EXPECT_EQ(right_stick(none), (std::array<float, 2>{0, 0}));
}

TEST(Pads, RumbleFailuresAndPadsWithoutForceFeedback) {
  struct Case {
    bool rumble_pad;
    std::optional<std::string> build_error, start_error;
    const char *out, *err;
    size_t effects;
  };
  // A failed build leaves no effects and prints one message. A failed start prints one message for
  // each of the two effects but keeps both, so the count of pads is still reported.
  const Case cases[] = {
      {false, {}, {}, "gamepad: P\n", "", 0},
      {true, "busy", {}, "gamepad: P\n", "rumble: busy\n", 0},
      {true,
       {},
       "not now",
       "gamepad: P\nrumble: 1 pad(s)\n",
       "rumble: not now\nrumble: not now\n",
       2},
  };
  for (const Case& k : cases) {
    FakePadDriver pads;
    pads.state->pads = {{1, "P", std::nullopt, k.rumble_pad}};
    pads.state->build_error = k.build_error;
    pads.state->start_error = k.start_error;
    Controls c = Controls::built_in();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.init_pads(pads.service());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k.out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.err);
    EXPECT_EQ(c.rumble.size(), k.effects);
  }
}

TEST(Pads, ButtonsGiveMenuKeysAndCaptures) {
  Rig r;
  // An empty key means that the button gives no menu key, and an empty capture that it yields no
  // joystick binding. Start has the first but not the second, Select has neither, yet pad_capture
  // takes both.
  struct Case {
    PadButton b;
    std::optional<MenuKey> key;
    std::optional<Binding> capture;
  };
  const Case cases[] = {
      {PadButton::South, MenuKey{true, false, KeyCode::Enter}, Binding::joy_button(1)},
      {PadButton::East, MenuKey{false, false, KeyCode::Escape}, Binding::joy_button(2)},
      {PadButton::RightTrigger2, MenuKey{false, false, KeyCode::F8}, Binding::joy_button(8)},
      {PadButton::Start, MenuKey{true, true, KeyCode::Escape}, std::nullopt},
      {PadButton::Select, std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    // Clears the binding left by the case before, which Start and Select would otherwise seem to
    // have captured.
    r.c.bind_capture.reset();
    r.pads.press(1, k.b);
    const auto keys = r.poll(0);
    EXPECT_EQ(keys, k.key ? std::vector<MenuKey>{*k.key} : std::vector<MenuKey>{});
    EXPECT_EQ(r.c.bind_capture, k.capture);
    EXPECT_EQ(r.c.pad_capture, PadIn::button(k.b));
    EXPECT_TRUE(r.c.holds_pad_button(k.b));
    r.pads.release(1, k.b);
    // The release is seen only by a poll. Using time 0 again keeps any repeat from falling due.
    r.poll(0);
    EXPECT_FALSE(r.c.holds_pad_button(k.b));
  }
  // A button the service cannot name is held nowhere but sets the family.
  r.c.prompt = PadFamily::Keyboard;
  r.pads.press(1, std::nullopt);
  EXPECT_TRUE(r.poll(0).empty());
  // Pad One has neither a vendor id nor a name that points to another family, so it counts as
  // Xbox.
  EXPECT_EQ(r.c.prompt, PadFamily::Xbox);
}

TEST(Pads, HeldDpadRepeatsAt400Then180Then70) {
  Rig r;
  r.pads.press(1, PadButton::DPadDown);
  EXPECT_EQ(r.poll(0), (std::vector<MenuKey>{arrow(KeyCode::ArrowDown)}));
  std::vector<int> given;
  // Polling at each millisecond shows the exact moment of every repeat.
  for (int t = 1; t <= 1200; ++t)
    if (!r.poll(t).empty()) given.push_back(t);
  // The first repeat comes after 400 ms, the next three 180 ms apart (580, 760, 940) and the rest
  // 70 ms apart. The one after 1150 would be due at 1220, past the end of the loop.
  EXPECT_EQ(given, (std::vector<int>{400, 580, 760, 940, 1010, 1080, 1150}));

  // Late polls give one repeat each, counted from the poll.
  Rig late;
  late.pads.press(1, PadButton::DPadUp);
  late.poll(0);
  // The repeat was due at 400, but a poll at 2000 gives one key and not all those missed. The next
  // is due 180 ms after this poll, at 2180, so 2100 gives nothing.
  EXPECT_EQ(late.poll(2000).size(), 1u);
  EXPECT_EQ(late.poll(2100).size(), 0u);
  EXPECT_EQ(late.poll(2180).size(), 1u);

  // Releasing East keeps the repeat; releasing the DPad button ends it.
  late.pads.press(1, PadButton::East);
  late.pads.release(1, PadButton::East);
  late.poll(2181);
  // Due 180 ms after the repeat at 2180. East's press and release in between have neither ended
  // nor delayed it.
  EXPECT_EQ(late.poll(2360), (std::vector<MenuKey>{arrow(KeyCode::ArrowUp)}));
  late.pads.release(1, PadButton::DPadUp);
  EXPECT_TRUE(late.poll(5000).empty());
}

TEST(Pads, StickDirections) {
  Rig r;
  r.pads.move(1, PadAxis::LeftStickX, -0.9f);
  EXPECT_EQ(r.poll(0), (std::vector<MenuKey>{arrow(KeyCode::ArrowLeft)}));
  EXPECT_EQ(r.c.bind_capture, Binding::joy(Dir::Left));
  EXPECT_EQ(r.c.pad_capture, PadIn::stick(Dir::Left));
  r.pads.move(1, PadAxis::LeftStickY, 0.9f);  // up-left stays Left: x is tested first
  // The direction has not changed, so there is no new press, and the repeat is not due before 400.
  EXPECT_TRUE(r.poll(100).empty());
  r.pads.move(1, PadAxis::LeftStickY, 0.0f);
  // Both moves fall between two polls, so Controls never sees the stick centred and must notice
  // the change of direction itself.
  r.pads.move(1, PadAxis::LeftStickX, 0.9f);  // straight across: Right at once
  EXPECT_EQ(key_codes(r.poll(300)), (std::vector<KeyCode>{KeyCode::ArrowRight}));
  // The press was at 300, so its first repeat is due at 700 and not a millisecond earlier.
  EXPECT_TRUE(r.poll(699).empty());  // the repeat starts over from the new press
  EXPECT_EQ(key_codes(r.poll(700)), (std::vector<KeyCode>{KeyCode::ArrowRight}));
  r.pads.move(1, PadAxis::LeftStickX, 0.1f);  // centred: the repeat ends
  EXPECT_TRUE(r.poll(701).empty());
  EXPECT_TRUE(r.poll(2000).empty());
  EXPECT_EQ(r.c.stick_dir, std::nullopt);
  r.pads.move(1, PadAxis::LeftZ, -0.8f);  // In: a capture only
  EXPECT_TRUE(r.poll(2001).empty());
  EXPECT_EQ(r.c.bind_capture, Binding::joy(Dir::In));
  // Pushing LeftZ sets bind_capture only; pad_capture still holds the last stick direction.
  EXPECT_EQ(r.c.pad_capture, PadIn::stick(Dir::Right));
}

TEST(Pads, CarInputFromPads) {
  // Two pads, so that the tests can show which one counts when both are pushed.
  Rig r({{1, "A", std::nullopt, false}, {2, "B", std::nullopt, false}});
  r.c.pad_binds = DEFAULT_PAD_BIND;
  r.c.stick_dead_zone = 0.05f;
  r.c.trigger_dead_zone = 0.15f;
  r.c.steer_sensitivity = 1.5f;
  const std::set<KeyCode> none;
  // Trigger at the dead zone gives nothing; full gives 1. The stick at 0.7 left
  // gives min((0.7 - 0.05) / 0.95 x 1.5, 1) = 1; the second pad pushed further wins.
  r.pads.trigger(1, PadButton::RightTrigger2, 0.15f);
  r.pads.move(1, PadAxis::LeftStickX, -0.3f);
  r.pads.move(2, PadAxis::LeftStickX, -0.5f);
  r.poll(0);
  auto in = r.c.car_input(none);
  EXPECT_EQ(in.value[ACCELERATE], 0.0f);
  // The second pad gives 0.45 / 0.95 x 1.5, about 0.71, against about 0.39 from the first at 0.3.
  // The larger value is used and the two are not added.
  EXPECT_NEAR(in.value[TURN_LEFT], (0.5f - 0.05f) / 0.95f * 1.5f, 1e-6f);
  EXPECT_TRUE(in.analog[TURN_LEFT]);
  r.pads.trigger(1, PadButton::RightTrigger2, 1.0f);
  r.pads.move(1, PadAxis::LeftStickX, -0.7f);
  r.poll(0);
  in = r.c.car_input(none);
  EXPECT_EQ(in.value[ACCELERATE], 1.0f);
  EXPECT_TRUE(in.analog[ACCELERATE]);
  // The trigger gave 0 in the previous call, so this is a new press.
  EXPECT_TRUE(in.pressed[ACCELERATE]);
  EXPECT_EQ(in.value[TURN_LEFT], 1.0f);
  // Up and down are not scaled by the sensitivity.
  r.c.pad_binds[BRAKE] = PadIn::stick(Dir::Down);
  r.pads.move(1, PadAxis::LeftStickY, -0.525f);
  in = r.c.car_input(none);
  // (0.525 - 0.05) / 0.95 is 0.5; with the sensitivity of 1.5 it would be 0.75. No poll is needed
  // after the move, because the axis is read directly.
  EXPECT_NEAR(in.value[BRAKE], 0.5f, 1e-6f);
  // A key beats a smaller pad value and is digital.
  r.pads.trigger(1, PadButton::RightTrigger2, 0.5f);
  in = r.c.car_input({KeyCode::ArrowUp});
  // The key counts as a full 1, while the trigger at 0.5 gives only 0.35 / 0.85, about 0.41.
  EXPECT_EQ(in.value[ACCELERATE], 1.0f);
  EXPECT_FALSE(in.analog[ACCELERATE]);
  EXPECT_FALSE(in.pressed[ACCELERATE]);  // still held since the last frame
}

TEST(Pads, JoystickLayoutTurnsThePadBindingsOff) {
  Rig r;
  r.c.pad_binds = DEFAULT_PAD_BIND;
  EXPECT_FALSE(r.c.uses_joystick_bindings());
  // The defaults alone do not count, although they include a trigger and stick directions. A
  // changed pad binding does, even when it is a plain button.
  EXPECT_FALSE(r.c.has_analog_binding());
  r.c.pad_binds[HANDBRAKE] = PadIn::button(PadButton::South);
  EXPECT_TRUE(r.c.has_analog_binding());
  // Puts the defaults back, so that the next answers come from the layout alone.
  r.c.pad_binds = DEFAULT_PAD_BIND;
  // A reference to the active layout, so the bindings set through it take effect in Controls.
  auto& layout = r.c.layouts[r.c.active];
  layout.keys[TURN_LEFT] = Binding::joy(Dir::Left);
  EXPECT_TRUE(r.c.uses_joystick_bindings());
  EXPECT_TRUE(r.c.has_analog_binding());
  r.pads.trigger(1, PadButton::RightTrigger2, 1.0f);
  r.pads.move(1, PadAxis::LeftStickX, -1.0f);
  r.poll(0);
  const auto in = r.c.car_input({});
  EXPECT_EQ(in.value[ACCELERATE], 0.0f);  // RightTrigger2 is a pad binding: off
  EXPECT_EQ(in.value[TURN_LEFT], 1.0f);   // through the layout's JoyLeft
  // Number 8 is RightTrigger2, so the same trigger works again once the layout itself names it.
  layout.keys[ACCELERATE] = Binding::joy_button(8);
  EXPECT_EQ(r.c.car_input({}).value[ACCELERATE], 1.0f);
}

TEST(Pads, AKeyHeldAtTheStartGivesNoPress) {
  Controls c = Controls::built_in();
  c.held_tasks.fill(true);  // what entering a race sets
  // Each call also records what is held for the next one, so the order matters: the first finds
  // the key already held, the second sees it released, the third gives the press and the fourth
  // finds it held again.
  EXPECT_FALSE(c.car_input({KeyCode::ArrowUp}).pressed[ACCELERATE]);
  EXPECT_FALSE(c.car_input({}).pressed[ACCELERATE]);
  EXPECT_TRUE(c.car_input({KeyCode::ArrowUp}).pressed[ACCELERATE]);
  EXPECT_FALSE(c.car_input({KeyCode::ArrowUp}).pressed[ACCELERATE]);
}

TEST(Pads, DisconnectDropsHeldButtonsAndRebuildsRumble) {
  Rig r({{1, "A", std::nullopt, true}, {2, "B", std::nullopt, true}});
  r.pads.press(1, PadButton::DPadLeft);
  r.pads.press(2, PadButton::South);
  r.poll(0);
  EXPECT_EQ(r.c.held_pad_buttons.size(), 2u);
  r.pads.disconnect(1);
  testing::internal::CaptureStdout();
  // The held DPad button would have repeated at 400 ms if its pad were still there.
  EXPECT_TRUE(r.poll(1000).empty());  // the repeat ended with the pad
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rumble: 1 pad(s)\n");
  // Held buttons are stored with the id of their pad, so only those of pad 1 are dropped.
  EXPECT_EQ(r.c.held_pad_buttons,
            (std::set<std::pair<uint32_t, PadButton>>{{2, PadButton::South}}));
  // The two effects of the start stay in the list and two new ones are added, so 0 is an old
  // effect and 2 the rebuilt strong one.
  ASSERT_EQ(r.pads.state->effects.size(), 4u);
  EXPECT_FALSE(r.pads.state->effects[0]->alive);
  EXPECT_EQ(r.pads.state->effects[2]->pads, (std::vector<uint32_t>{2}));
  r.pads.connect({3, "C", std::nullopt, true});
  testing::internal::CaptureStdout();
  r.poll(1001);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rumble: 2 pad(s)\n");
}

TEST(Pads, RumbleGainsFollowTheRaceLevels) {
  Rig r;
  // Effect 0 is the strong one and 1 the weak one, in the order they are built.
  const auto& fx = r.pads.state->effects;
  struct Step {
    float strong, weak;
    float sent_strong, sent_weak;
  };
  // Each row starts from the gains the row before left behind, so the order matters. Both gains
  // are sent together: in the third row the strong level moves by only 0.01 from 0.5 to 0.51, but
  // goes out because the weak one drops to 0.
  const Step steps[] = {
      {0.5f, 0.2f, 0.5f, 0.2f},          // a change
      {0.51f, 0.21f, 0.5f, 0.2f},        // both within 0.02: nothing sent
      {0.51f, 0.0f, 0.51f, 0.0f},        // a change to exactly 0 is sent
      {0.52f, 0.01f, 0.52f, 0.01f},      // and from exactly 0
      {1.7f, -1.0f, 1.0f, 0.0f},         // clamped to 0..1
      {0.02f, 0.04f, 0.02f, 0.04f},      // a change
      {0.04f, 0.02f, 0.02f, 0.04f},      // both by exactly 0.02: nothing sent
      {0.04f, 0.0625f, 0.04f, 0.0625f},  // a change by more than 0.02
  };
  // The steps are exact in floats.
  ASSERT_EQ(0.04f - 0.02f, RUMBLE_STEP);
  // 0.0625 lies 0.0225 above 0.04, just over the step.
  ASSERT_GT(0.0625f - 0.04f, RUMBLE_STEP);
  for (const Step& s : steps) {
    send_rumble(r.c, s.strong, s.weak);
    EXPECT_EQ(fx[0]->gain, s.sent_strong);
    EXPECT_EQ(fx[1]->gain, s.sent_weak);
  }
}

TEST(Pads, FamilyAndRightStick) {
  struct Case {
    PadInfo pad;
    PadFamily family;
  };
  // Either the vendor id or the name is enough: "Generic" is recognised by its id, and "PS4
  // Controller" by its name in spite of another id. A pad with neither falls back to Xbox.
  const Case cases[] = {
      {{1, "Generic", 0x054C, false}, PadFamily::PlayStation},
      {{1, "Sony DualSense Wireless", std::nullopt, false}, PadFamily::PlayStation},
      {{1, "PS4 Controller", 0x1234, false}, PadFamily::PlayStation},
      {{1, "Wireless Controller", std::nullopt, false}, PadFamily::PlayStation},
      {{1, "Xbox 360 Controller", 0x045E, false}, PadFamily::Xbox},
      {{1, "", std::nullopt, false}, PadFamily::Xbox},
  };
  for (const Case& c : cases) EXPECT_EQ(pad_family(c.pad), c.family) << c.pad.name;

  Rig r({{1, "A", std::nullopt, false}, {2, "B", std::nullopt, false}});
  r.c.stick_dead_zone = 0.1f;
  EXPECT_EQ(right_stick(r.c), (std::array<float, 2>{0, 0}));
  r.pads.move(1, PadAxis::RightStickX, 0.3f);
  r.pads.move(2, PadAxis::RightStickY, 0.55f);  // the second pad is pushed further
  // The stick of one pad is used as a whole. The first pad's x of 0.3 is ignored, not combined
  // with the second pad's y, which gives (0.55 - 0.1) / 0.9 = 0.5.
  const auto v = right_stick(r.c);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 0.5f);
  r.pads.move(2, PadAxis::RightStickY, 0.05f);
  r.pads.move(1, PadAxis::RightStickX, 0.08f);  // inside the dead zone
  EXPECT_EQ(right_stick(r.c), (std::array<float, 2>{0, 0}));
}

TEST(Pads, MouseSteeringAndButtons) {
  Controls c = Controls::built_in();
  c.layouts[c.active].mouse_speed_h = 1.0f;
  c.layouts[c.active].mouse_speed_v = 2.0f;
  c.mouse_motion(400, 100);  // 400 counts: full right; y at twice the speed
  EXPECT_EQ(c.mouse_steer, (std::array<float, 2>{1.0f, 0.5f}));
  c.mouse_motion(1000, 1000);  // saturates
  EXPECT_EQ(c.mouse_steer, (std::array<float, 2>{1.0f, 1.0f}));
  // Counted from the limit of 1 and not from the overshoot before it: x moves by -600 / 400 = -1.5
  // to -0.5, and y by -300 x 2 / 400, also -1.5.
  c.mouse_motion(-600, -300);  // stays where the mouse leaves it
  EXPECT_EQ(c.mouse_steer, (std::array<float, 2>{-0.5f, -0.5f}));
  // Each direction reads one side of an axis as a positive amount, so the opposite direction gives
  // 0. For the mouse a negative y is up, while on the pad's stick up is positive.
  EXPECT_EQ(c.binding_value(Binding::mouse(Dir::Left), {}), 0.5f);
  EXPECT_EQ(c.binding_value(Binding::mouse(Dir::Right), {}), 0.0f);
  EXPECT_EQ(c.binding_value(Binding::mouse(Dir::Up), {}), 0.5f);
  EXPECT_EQ(c.binding_value(Binding::mouse(Dir::In), {}), 0.0f);

  c.prompt = PadFamily::Xbox;
  // Using the mouse switches the prompts to the keyboard, which is why the prompt is set to Xbox
  // first.
  c.mouse_button(1, true);
  EXPECT_EQ(c.bind_capture, Binding::mouse_button(1));
  EXPECT_EQ(c.prompt, PadFamily::Keyboard);
  EXPECT_EQ(c.binding_value(Binding::mouse_button(1), {}), 1.0f);
  c.bind_capture.reset();
  c.mouse_button(1, true);  // already held: no new capture
  EXPECT_FALSE(c.bind_capture);
  c.mouse_button(1, false);
  EXPECT_EQ(c.binding_value(Binding::mouse_button(1), {}), 0.0f);
  // A binding made with the left Shift key also answers to the right one.
  EXPECT_EQ(c.binding_value(Binding::either(KeyCode::ShiftLeft), {KeyCode::ShiftRight}), 1.0f);
}
