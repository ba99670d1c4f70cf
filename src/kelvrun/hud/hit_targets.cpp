/*
 * Computes the clickable rectangles from the playback state, the canvas width and the measured
 * labels. The end-choice pills come first and use the scale s; the card's targets follow and use
 * u(), which can be smaller. On the card the buttons run rightwards from the left edge, while the
 * chips run leftwards from the right edge because their widths depend on their texts.
 */
#include "kelvrun/hud/hit_targets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kelvrun/glass/hud_glass.hpp"
#include "kelvview/ui/text.hpp"

namespace kelvrun::hud {

using playback::HitTarget;
using playback::Playback;
using playback::RATES;
using enum playback::Target;

namespace {

using kelvview::ui::font::HudFont;

// The width of a label in the Glass font at em design px with the stored
// letter spacing `spacing`, at scale k.
float glass_width(std::string_view text, float em, float k, float spacing) {
  kelvview::ui::TextStyle st;
  // An em of 16 at k = 1 gives the font's own cap height; 14 gives 0.875 of it.
  st.size = kelvview::ui::font::font(HudFont::Glass).cap_height * em * k / 16;
  st.spacing = spacing;
  return kelvview::ui::text_width(HudFont::Glass, text, st);
}

}  // namespace

float CardLayout::u() const {
  // With s = 2/3 the design is 853.3 units wide: a canvas of 640 gives 0.75 * s = 0.5, a wider one
  // than the design gives s.
  return std::min(w / (1280.0f * s), 1.0f) * s;
}

std::string rate_text(double rate) {
  // From 1 up the cast drops any decimals, so 2.0 reads "×2" while 0.5 reads "×0.5".
  return rate < 1.0 ? fmt::format("\u00d7{}", rate) : fmt::format("\u00d7{}", int(rate));
}

std::vector<HitTarget> hit_targets(const CardLayout& l, const Playback& pb,
                                   std::string_view camera) {
  std::vector<HitTarget> out;
  const float s = l.s, u = l.u();
  if (pb.end_choice) {
    constexpr float SP = 1.882353f;
    // One SP is taken off for the spacing after the last letter.
    const float w0 = glass_width(PILL_LABELS[0], 17, s, SP) + 73 * s - SP;
    const float w1 = glass_width(PILL_LABELS[1], 17, s, SP) + 73 * s - SP;
    // The two pills and their gap of 16 are centred as one block.
    const float x0 = l.w / 2 - (w0 + 16 * s + w1) / 2;
    const float y = 240 - 164 * s, h = 40 * s;
    out.push_back({TargetEndChoice, 0, x0, y, w0, h});
    out.push_back({TargetEndChoice, 1, x0 + w0 + 16 * s, y, w1, h});
  }
  // Written as a negation so that a NaN alpha also ends here; pills already added are still
  // returned.
  if (!(pb.card_alpha > 0.5f)) return out;
  // The bottom edge stays 34 * u above the canvas's, so unfolding from 82 to 164 moves the top
  // edge up. At u = 2/3, yc goes from 402.7 to 348.
  const float hc = (82 + 82 * pb.unfold) * u;
  const float yc = 480 - hc - 34 * u;
  const float xl = l.w / 2 - 333 * u;
  constexpr float BTN[] = {32, 32, 40, 32, 32};
  constexpr int64_t IDS[] = {TargetPrevLap, TargetRewind, TargetPlay, TargetForward, TargetNextLap};
  float x = xl;
  for (size_t i = 0; i < 5; ++i) {
    const float b = BTN[i] * u;
    // Buttons share the centre line yc + 28 * u, so the 40 one stands out by 4 above and below.
    out.push_back({IDS[i], 0, x, yc + 28 * u - b / 2, b, b});
    x += b + 8 * u;
  }
  constexpr float SP = 1.714286f;
  // right is the next chip's right edge; each chip moves it left by its width and a gap of 8.
  float right = xl + 706 * u;
  const float top = yc + 15 * u, ch = 26 * u;
  const float tw = glass_width("TELEMETRY", 14, u, SP) + 46 * u - SP;
  out.push_back({TargetTelemetry, 0, right - tw, top, tw, ch});
  right -= tw + 8 * u;
  const float cw = glass_width(camera, 14, u, SP) + 48 * u - SP;
  out.push_back({TargetCamera, 0, right - cw, top, cw, ch});
  right -= cw + 8 * u;
  // An index above 4 uses entry 4. The rate is measured without letter spacing, so nothing is
  // taken off.
  const float sw = glass_width(rate_text(RATES[std::min<size_t>(pb.speed, 4)]), 13, u, 0) + 46 * u;
  out.push_back({TargetSpeed, 0, right - sw, top, sw, ch});
  if (pb.unfold > 0.5f) out.push_back({TargetDiagram, 0, xl, yc + 51 * u, 706 * u, 76 * u});
  // Measured from the canvas bottom rather than from yc, so the bar stays put while the card
  // unfolds.
  out.push_back({TargetTimeBar, 0, xl, 480 - 69 * u, 706 * u, 24 * u});
  return out;
}

}  // namespace kelvrun::hud
