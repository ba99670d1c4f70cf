#pragma once
// The on-screen part of the race's hidden eggs: the club banner, the big
// bouncing letters with the sine scroller, and the tribute egg's black band
// with its slowly scrolling lines. Where the letters and characters stand
// and when the band shows comes from the simulation's egg model.
//
// Canvas units of the HUD canvas; stateless, main thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "kelv-sim/eggs.hpp"
#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud {

inline constexpr std::string_view CLUB_LINES[2] = {"WELCOME TO THE UNDERGROUND CLUB",
                                                   "TONIGHT ON THE DECKS: DJ LOW GEAR"};
inline constexpr kelvview::ui::Colour BIG_COLOUR{0.7843137f, 0.11764706f, 0.11764706f, 1};

// The tribute lines; empty entries are blank.
extern const std::string_view TRIBUTE_LINES[15];

// Egg kind 0 none, 1 the club banner, else the big letters and the
// scroller over the Latin-1 scroller text.
void draw_map_eggs(kelvview::ui::Batch& batch, uint8_t egg_kind, const kelv_sim::eggs::Eggs& eggs,
                   std::span<const uint8_t> scroller);

// The tribute egg at t s since it was triggered (the band and lines).
void draw_tribute_egg(kelvview::ui::Batch& batch, float t, const glass::GlassScale& view);

// The clock the tribute egg runs on: counting up to 12 s through the
// countdown, then race seconds + 12.
float tribute_time(float countdown, float race_s);

// One tribute line in the glass look: fading in as it leaves the band's
// edge; nothing when fully above it.
void draw_tribute_line(kelvview::ui::Batch& batch, const glass::GlassScale& view,
                       std::string_view text, float y, float top, float line);

}  // namespace kelvrun::hud
