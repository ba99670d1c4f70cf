#pragma once
// The shared frame of the modern screens: the background art of a screen's
// first layer, and the pieces drawn first into its foreground layer (the
// vignette and warm glows, the status strip, the big title, the logo block
// and the version text). draw_frame draws the standard set; screens with a
// variant call the pieces themselves.
//
// Stateless: everything is rebuilt each frame from the MenuLayout, the texts
// and the time on the screen. Texts are placed by the top of their line box
// (text_anchor); every fill and stroke feathers by one window pixel.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/version.hpp"

namespace kelvrun::menu_modern {

// Which dashed accent rules the status strip draws.
enum class StatusStripMode : uint8_t { None = 0, TrackSelect = 1, Pause = 2, CarSelect = 3 };

// A fixed title size instead of the automatic fit: em and line top, design px.
struct TitleFit {
  float em = 74;
  float top = 22;
};

/// The version shown in the bottom-right corner of the modern screens.
inline constexpr std::string_view VERSION_TEXT = version::VERSION;
/// The build tag whose end the version text ends at (measured, never drawn).
inline constexpr std::string_view BUILD_TAG = "rs0.1";
/// The word under the logo block's word mark.
inline constexpr std::string_view LOGO_SUBTITLE = "CHAMPIONSHIP";

// The pulsing dot's alpha at t s on the screen: 1 - 0.75 f^2 (3 - 2 f) with
// f = 1 - |2 frac(t / 1.6) - 1|; 1 at 0 s, 0.25 at 0.8 s.
float status_dot_alpha(float t);

// The title's em (design px) for a word at the automatic fit: 74, shrunk so
// that the word is never wider than 410 design px.
float title_em(const Batch& batch, const MenuLayout& layout, std::string_view word);

// The logo block's rectangle in canvas units: (W - 259 s, 14 s, 234 s, 119 s).
Rect logo_rect(const MenuLayout& layout);

// The background art: gradient, two blue glows, the line grid and the dot
// grid fading from the top-left corner.
void draw_grid_backdrop(Batch& batch, const MenuLayout& layout);
// The background art's mesh, as draw_grid_backdrop appends it.
Mesh grid_backdrop_mesh(const MenuLayout& layout);
// Vignette, warm washes and four soft dots.
void draw_vignette(Batch& batch, float scale, float width);
// Rulers, corner brackets, the mode's accent rules, the pulsing dot, the
// word and the path.
void draw_status_strip(Batch& batch, const MenuLayout& layout, float t, std::string_view path,
                       std::string_view word, StatusStripMode mode);
// The big slanted title with glow, underline, shadow and gradient, and the
// code under it.
void draw_title(Batch& batch, float scale, float pixel, std::string_view word,
                std::string_view code_a, std::optional<TitleFit> fit);
// The glass block in the top-right corner.
void draw_logo_block(Batch& batch, const MenuLayout& layout, Rect rect, std::string_view code_b,
                     std::string_view tag);
// The version ending where the build tag would end if it started at W - 77 s.
void draw_version(Batch& batch, const MenuLayout& layout);
// The whole standard frame into the foreground batch: vignette, status strip
// ("LIVE", no accent rules), title (fitted when `fit` is given), logo block
// and version.
void draw_frame(Batch& batch, const MenuLayout& layout, float t, std::string_view word,
                std::string_view path, std::string_view code_a, std::string_view tag,
                std::string_view code_b, std::optional<TitleFit> fit = std::nullopt);
// The lit cursor's glow, 0..1, t seconds into a screen: a cosine of 1.1 s
// starting dark.
float cursor_pulse(float t);

// A rectangle whose corners have their own radii (top-left, top-right,
// bottom-right, bottom-left): four quarter arcs of 6 steps, the first at
// the top-right corner from -90 degrees, going clockwise.
std::vector<Point> rounded_rect_corners(float x, float y, float w, float h,
                                        const std::array<float, 4>& radii);

// A filled circle of 96 arc steps (the closing point dropped).
void fill_circle(Mesh& mesh, Point centre, float radius, Colour colour, float feather);
// The circle's outline points: 96 arc steps, the closing point dropped.
std::vector<Point> circle_points(Point centre, float radius);

// Draws a text whose line box starts at top (canvas units), or is centred
// in a box of box_h design px from top when centred; returns the advance.
float draw_text_at(Batch& batch, const MenuLayout& layout, HudFont font, float em,
                   std::string_view text, float x, float top, Colour colour, float spacing_px = 0,
                   bool centred = false, float box_h = 0);

}  // namespace kelvrun::menu_modern
