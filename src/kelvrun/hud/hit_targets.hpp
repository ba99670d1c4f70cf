#pragma once
// The clickable places of the replay viewer's transport card and of its end
// choice, laid out each frame from the viewer's state on the race HUD canvas
// (480 units high). Main thread; no state of its own.

#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/playback/playback.hpp"

namespace kelvrun::hud {

// The HUD canvas: s canvas units per design px (2/3), its width W and one
// window pixel p.
struct CardLayout {
  float s = 2.0f / 3.0f;
  float w = 0;
  float p = 1;

  // The card's own scale: the design shrinks on canvases narrower than the
  // 1280-px design, never grows.
  float u() const;
};

// The end choice's labels.
inline constexpr std::string_view PILL_LABELS[] = {"WATCH AGAIN", "BACK TO THE LIST"};

// The rate text of a speed chip: "×" and the rate, with its decimals below 1.
std::string rate_text(double rate);

// The frame's targets in hit order: the end-choice pills while the end
// shows; the buttons, chips, diagram (unfolded past half) and bar while the
// card's alpha is above 0.5. camera: the camera's label.
std::vector<playback::HitTarget> hit_targets(const CardLayout& layout, const playback::Playback& pb,
                                             std::string_view camera);

}  // namespace kelvrun::hud
