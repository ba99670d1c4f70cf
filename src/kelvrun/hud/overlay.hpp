#pragma once
// The replay viewer over the race, in the glass look: the transport card
// (buttons, clock, chips, the unfolding speed diagram and the seek bar), the
// time tooltip under the pointer, the hint row, the slim bar and mini diagram
// while the card is faded, the end choice, the centre badge while paused or
// scrubbing, and the viewer's pointer arrow. Draws from the viewer's state
// and changes nothing; main thread, inside the HUD's draw.

#include <span>
#include <string>
#include <string_view>

#include "kelvrun/hud/hit_targets.hpp"
#include "kelvrun/hud/transport_hints.hpp"
#include "kelvrun/playback/playback.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud {

// A file time as the card shows it: seconds from the green light as
// "{}{}:{:04.1}" (minutes, seconds of the minute with one decimal), the minus
// sign from -0.05 s down.
std::string time_text(double ms);
// A lap time in ms as "{}:{:06.3}".
std::string lap_text(double ms);

// The overlay of one frame. layout: {2/3, canvas width, one window pixel in
// canvas units}; clock: the race's file time (ms); camera: the camera's
// label; hints: the hint row's items (none while the card is faded out);
// t: the running time (s) for the pulses.
void draw_overlay(kelvview::ui::Batch& batch, const CardLayout& layout,
                  const playback::Playback& pb, double clock, std::string_view camera,
                  std::span<const TransportHint> hints, float t);

}  // namespace kelvrun::hud
