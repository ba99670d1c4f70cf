#pragma once
// The proximity arrows: a small extruded glass chevron (the Arrow font's
// '»') per fading-in opponent, lying on an ellipse round the followed car in
// the 3D view's perspective and pointing at the opponent, redder as the gap
// closes. Which cars get one and their fades come from the race view
// (Proximity::update).
//
// World points in simulation metres; the canvas in HUD canvas units. Main
// thread; only the arrow list allocates.

#include <array>
#include <optional>
#include <vector>

#include "kelvview/drive/session.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud {

using V3 = std::array<float, 3>;

// One arrow's frame in the world.
struct Arrow {
  V3 origin{};  // on the ellipse, lifted over the car
  V3 dir{};     // pointing direction (unit, ground plane of the car)
  V3 side{};    // up x dir
  V3 up{};
  float red = 0;                // 0..1 by the gap
  float alpha = 0;              // the fade
  std::array<float, 3> view{};  // the eye seen from the arrow: along dir, side, up
};

// The race camera as the arrows are projected with it.
struct ArrowCamera {
  V3 eye{};  // scene space (z negated)
  float yaw = 0, pitch = 0;
};

// The arrows of the frame; empty outside the chase cameras, in the start
// fly-by, or without the glyph.
std::vector<Arrow> proximity_arrows(const kelvview::drive::Session& session);

// A world point to the canvas (w x h) through the camera; nothing when it is
// nearer than EYE_NEAR in front of the eye.
std::optional<kelvview::ui::Point> project_arrow_point(const ArrowCamera& camera, const V3& p,
                                                       float w, float h);

void draw_arrows(kelvview::ui::Batch& batch, const ArrowCamera& camera,
                 const std::vector<Arrow>& arrows);

// proximity_arrows, then draw_arrows (needs the batch's field atlas).
void draw_proximity(kelvview::ui::Batch& batch, const kelvview::drive::Session& session);

}  // namespace kelvrun::hud
