#pragma once
// Map easter eggs. On the club track a car that waits in a circle before the
// club door makes the HUD show the club message; on the roof track a car on a
// small roof spot starts a jumping big text and a sine scroller. Eggs holds
// the state; the front end's race tick calls Eggs::tick with the player's car
// position and the HUD asks for the layouts and the banner timing.
//
// All timing runs on its own fixed tick of EGG_TICK_HZ, independent of the
// physics tick. Sines come from a table of SINE_LEN steps per turn: a phase p
// stands for the angle p × 2π / SINE_LEN, taken modulo SINE_LEN.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::eggs {

// Egg ticks per second.
extern kelv_tune::tune::F32Cell EGG_TICK_HZ;

// The two tracks' names (nine characters each, compared ignoring ASCII case).
inline constexpr std::string_view CLUB_TRACK = "nightclub";
inline constexpr std::string_view ROOF_TRACK = "highroofs";

// The club circle: centre (x, z) and squared radius (20 m).
inline constexpr std::array<float, 2> CLUB_CENTRE{476.0f, -188.0f};
inline constexpr float CLUB_R2 = 400.0f;
// The club message shows once the car has stayed inside more than this many ticks.
inline constexpr uint32_t CLUB_WAIT = 200;
// The roof spot: centre (x, y, z) and squared radius (2 m).
inline constexpr vec::Vec3 ROOF_CENTRE{159.0f, 12.0f, -436.0f};
inline constexpr float ROOF_R2 = 4.0f;
// Steps of the sine table.
inline constexpr int32_t SINE_LEN = 4096;
// The classic font's character cell (a 256 × 192 image of 16 × 16 cells).
inline constexpr float FONT_W = 16.0f;
inline constexpr float FONT_H = 12.0f;
// The scroller's character pitch, sine amplitude and baseline.
inline constexpr int32_t SCROLL_PITCH = 8;
inline constexpr float SCROLL_AMP = 50.0f;
inline constexpr float SCROLL_Y = 200.0f;
// The big text's letter pitch, jump height and letter scale.
inline constexpr float BIG_PITCH = 100.0f;
inline constexpr float BIG_JUMP = 200.0f;
inline constexpr float BIG_SCALE = 10.0f;
// The big text's colour, 0..255 RGB.
inline constexpr std::array<uint8_t, 3> BIG_COLOUR{200, 30, 30};
// The shadow's reach in font pixels.
inline constexpr float SHADOW = 2.0f;
// The big text: five characters.
inline constexpr std::string_view BIG_TEXT = "KELVR";

// sin(p × 2π / SINE_LEN), p taken modulo SINE_LEN.
float sine(int32_t phase);

struct Eggs {
  float acc = 0;                  // s not yet consumed by egg ticks
  uint8_t state = 0;              // 0 nothing, 1 the club message, 2 the roof spot is occupied
  uint32_t club_ticks = 0;        // egg ticks spent inside the club circle
  bool scroll_on = false;         // the scroller has started
  int32_t scroll_shift = 0;       // offset within one character cell, counting down
  uint64_t scroll_first = 0;      // index of the first scroller character shown
  std::array<int32_t, 2> wave{};  // the scroller's sine phases (horizontal, vertical)
  int32_t jump_phase = 0;         // the big text's sine phase

  // Runs the egg ticks that dt (s) completes, at most 8 per call (the rest of
  // a backlog is dropped). text_len is the scroller text's length and
  // start_offset the scroller's start offset.
  void tick(std::string_view track, vec::Vec3 car, float dt, bool enabled, uint64_t text_len,
            float start_offset);
};

// One egg tick while the roof spot is occupied: moves the big text and the
// scroller on.
void roof_step(Eggs& eggs, uint64_t text_len, float start_offset);

struct Letter {
  char c = 0;
  float x = 0, y = 0;
};
// The big text's letters on a HUD screen of width a and height b.
std::vector<Letter> big_text_letters(const Eggs& eggs, float a, float b);

struct ScrollChar {
  uint64_t index = 0;  // into the scroller text
  float x = 0, y = 0;
};
// The scroller's characters across a HUD screen of the given width; empty when
// the text is empty, the scroller has not started or the width is not finite.
std::vector<ScrollChar> scroller_layout(const Eggs& eggs, uint64_t text_len, float width);

struct Banner {
  uint64_t line = 0;  // index of the line showing
  float alpha = 0;    // 0..1
  float slide = 0;    // 1 as a line starts sliding in, 0 once it is in place
  uint8_t state = 2;  // 0 fading, 1 showing, 2 hidden
};
// The banner at t seconds since it was triggered: a new line every 4 s, each
// sliding in over its first 0.8 s; fades in over 3..4 s and out over 52..53 s.
Banner banner_timing(float t);

}  // namespace kelv_sim::eggs
