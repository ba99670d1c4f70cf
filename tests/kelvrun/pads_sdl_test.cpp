// The SDL gamepad service, driven through SDL's virtual joystick.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>

#include "kelvrun/controls/pads.hpp"

using namespace kelvrun::controls;

namespace {

// The start value -1 lies outside what a Uint16 can hold, so a 0 sent by the service differs from
// no call at all.
std::atomic<int> rumble_low{-1}, rumble_high{-1};

int SDLCALL on_rumble(void*, Uint16 low, Uint16 high) {
  rumble_low = low;
  rumble_high = high;
  return 0;
}

// Owns a virtual device and its open handle. The constructor reports nothing, so a test must check
// that index is not negative before using the pad.
struct VirtualPad {
  int index = -1;
  SDL_Joystick* joy = nullptr;

  VirtualPad() {
    SDL_VirtualJoystickDesc d{};
    // SDL refuses a description whose version does not match.
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.vendor_id = 0x054C;  // SDL keeps the vendor only with a product id
    d.product_id = 0x0001;
    d.name = "Virtual Pad";
    d.Rumble = on_rumble;
    index = SDL_JoystickAttachVirtualEx(&d);
    // The setters below work on an open joystick, not on a device index.
    if (index >= 0) joy = SDL_JoystickOpen(index);
  }
  ~VirtualPad() { detach(); }
  // Closes the handle before removing the device, then resets both fields, so the destructor does
  // nothing after a detach made by the test.
  void detach() {
    if (joy) SDL_JoystickClose(joy);
    joy = nullptr;
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    index = -1;
  }
  // SDL hands the new state on when it next updates its joysticks, so each change needs a poll
  // before it can be checked.
  void button(int b, bool down) { SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0); }
  void axis(int a, int16_t v) { SDL_JoystickSetVirtualAxis(joy, a, v); }
};

}  // namespace

TEST(PadsSdl, VirtualPadThroughTheService) {
  // Without this hint SDL ignores pad input while no window of the program has the focus, as in a
  // test run.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  auto service = open_sdl_pads();
  ASSERT_TRUE(service) << service.error();
  Controls c = Controls::built_in();
  testing::internal::CaptureStdout();
  c.init_pads(std::move(service));
  testing::internal::GetCapturedStdout();

  // Attached after the service has started, so the pad arrives as a connection during a poll.
  VirtualPad pad;
  ASSERT_GE(pad.index, 0) << SDL_GetError();
  testing::internal::CaptureStdout();
  c.poll();  // the connection: the pad is opened and the rumble rebuilt
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "rumble: 1 pad(s)\n");
  EXPECT_EQ(c.rumble.size(), 2u);

  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(c.poll(), (std::vector<MenuKey>{{true, false, KeyCode::Enter}}));
  EXPECT_TRUE(c.holds_pad_button(PadButton::South));
  // Follows from the vendor id set in VirtualPad.
  EXPECT_EQ(c.prompt, PadFamily::PlayStation);
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  c.poll();
  EXPECT_FALSE(c.holds_pad_button(PadButton::South));

  // Stick y is negated: SDL's up is negative.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
  EXPECT_EQ(c.poll(), (std::vector<MenuKey>{{false, false, KeyCode::ArrowUp}}));
  EXPECT_EQ(c.binding_value(Binding::joy(Dir::Up), {}), 1.0f);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  c.poll();

  // A trigger is an analog button with a press.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  EXPECT_EQ(c.poll(), (std::vector<MenuKey>{{false, false, KeyCode::F8}}));
  EXPECT_EQ(c.pad_button_value(PadButton::RightTrigger2), 1.0f);
  EXPECT_EQ(c.binding_value(Binding::joy(Dir::In), {}), 0.0f);  // no LeftZ

  // Rumble: the strong effect's gain drives the low-frequency motor.
  send_rumble(c, 0.5f, 0.0f);
  // Half of 65535 is 32767.5, so either way of rounding must pass.
  EXPECT_NEAR(rumble_low.load(), 32767, 1);
  EXPECT_EQ(rumble_high.load(), 0);

  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  c.poll();
  EXPECT_TRUE(c.holds_pad_button(PadButton::DPadLeft));
  // The button is still down, and its release will never arrive; the next poll has to drop it.
  pad.detach();
  testing::internal::CaptureStdout();
  c.poll();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no force-feedback pad left
  EXPECT_TRUE(c.held_pad_buttons.empty());
  EXPECT_TRUE(c.rumble.empty());
}

TEST(PadsSdl, APadPresentAtTheStartConnectsOnce) {
  // Must exist before the service opens. The second poll would show a pad that is announced twice.
  VirtualPad pad;
  auto service = open_sdl_pads();
  ASSERT_TRUE(service) << service.error();
  ASSERT_GE(pad.index, 0) << SDL_GetError();
  Controls c = Controls::built_in();
  testing::internal::CaptureStdout();
  c.init_pads(std::move(service));
  c.poll();
  c.poll();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "gamepad: Virtual Pad\nrumble: 1 pad(s)\n");
}
