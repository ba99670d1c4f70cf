/*
 * Turns already gathered race values into sprite and digit calls on the batch, measuring each
 * picture first so that groups can be right-aligned or centred. For the right column, column_rows
 * picks the heights and draw_column fills them through captions_right. For the minimap, map_cars
 * settles which cars appear and in what order, and draw_minimap puts each at the spot map_point
 * computes. No state survives a call, and a measured width of 0 serves as the test for a missing
 * picture.
 */
#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/map.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/hud/rows.hpp"

namespace kelvrun::hud::classic {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

void draw_cluster(Batch& batch, std::string_view speed, std::string_view gear, float rev) {
  // The returned width of the big digits sets where the km/h sprite starts, so it follows the
  // number as it gains digits.
  const float w = batch.digits(speed, 12, 8, true);
  batch.image_sdf_plain("h:tkmh00", 12 + w + 4, 31);
  batch.image_sdf_plain("h:tgear00", 10, 52);
  batch.digits(gear, 52, 52, false);
  batch.image("h:meter01", 18, 72, 1);
  // A NaN rev counts as 0 and leaves the meter unlit.
  const float f = std::isnan(rev) ? 0.0f : std::clamp(rev, 0.0f, 1.0f);
  if (f > 0) batch.image("h:meter00", 18, 72, f);
}

// Each row that is on takes the next free height. With only total off, lap time, best, lap and
// position stand at 8, 50, 92 and 134.
std::array<std::optional<float>, 5> column_rows(const Column& c) {
  const bool on[5] = {c.total.has_value(), c.lap_time.has_value(), c.best.has_value(),
                      c.lap.has_value(), c.position.has_value()};
  std::array<std::optional<float>, 5> rows;
  float y = 8;
  for (size_t i = 0; i < 5; ++i) {
    if (!on[i]) continue;
    rows[i] = y;
    y += ROW_STEP;
  }
  return rows;
}

// Measures the whole group before drawing, since the first caption's x depends on all widths.
// Widths 30 and 20 ending at 628 total 54, so they start at 574 and 608.
float captions_right(Batch& batch, std::span<const std::string_view> keys, float right, float y) {
  float total = 0;
  for (auto k : keys) total += batch.image_size(k)[0];
  // The size is unsigned, so subtracting 1 from an empty list would wrap to a huge gap count.
  total += CAPTION_GAP * float(keys.empty() ? 0 : keys.size() - 1);
  float x = right - total;
  for (auto k : keys) {
    batch.image_sdf_plain(k, x, y);
    x += batch.image_size(k)[0] + CAPTION_GAP;
  }
  return total;
}

void captions_centred(Batch& batch, std::span<const std::string_view> keys, float x, float y) {
  float total = 0;
  for (auto k : keys) total += batch.image_size(k)[0];
  total += CAPTION_GAP * float(keys.empty() ? 0 : keys.size() - 1);
  captions_right(batch, keys, x + total / 2, y);
}

void digits_centred(Batch& batch, std::string_view text, float x, float y) {
  batch.digits(text, x - batch.digits_width(text, false) / 2, y, false);
}

void draw_column(Batch& batch, const Column& c) {
  static constexpr std::string_view TOTAL[] = {"h:total", "h:time"};
  static constexpr std::string_view LAP_TIME[] = {"h:total", "h:lap", "h:time"};
  static constexpr std::string_view BEST[] = {"h:best", "h:lap", "h:time"};
  static constexpr std::string_view LAP[] = {"h:lap"};
  static constexpr std::string_view POS[] = {"h:pos"};
  // The entries here and in texts must keep the order of column_rows, because one index runs
  // through all three.
  const std::span<const std::string_view> captions[5] = {TOTAL, LAP_TIME, BEST, LAP, POS};
  const std::optional<std::string> texts[5] = {
      c.total ? std::optional(classic_clock(*c.total)) : std::nullopt,
      c.lap_time ? std::optional(classic_clock(*c.lap_time)) : std::nullopt,
      c.best ? std::optional(classic_clock(*c.best)) : std::nullopt, c.lap, c.position};
  const auto rows = column_rows(c);
  const float right = batch.canvas.w - RIGHT_MARGIN;
  for (size_t i = 0; i < 5; ++i) {
    if (!rows[i]) continue;
    captions_right(batch, captions[i], right, *rows[i]);
    // The text can be dereferenced unchecked: a row has a height only when the matching optional
    // in the column holds a value.
    batch.digits(*texts[i], right - batch.digits_width(*texts[i], false), *rows[i] + 18, false);
  }
}

std::optional<std::string> count_sprite(std::optional<uint32_t> digit, bool counting,
                                        uint32_t race_ms) {
  if (counting) {
    // The range test comes before the subtraction because the digit is unsigned, and 3 - 4 would
    // wrap. A digit outside 1 to 3 shows no sprite.
    if (digit && *digit >= 1 && *digit <= 3) return fmt::format("h:count0{}", 3 - *digit);
    return std::nullopt;
  }
  if (race_ms < GO_MS) return std::string("h:count03");
  return std::nullopt;
}

void draw_countdown(Batch& batch, std::optional<uint32_t> digit, bool counting, uint32_t race_ms) {
  if (auto key = count_sprite(digit, counting, race_ms))
    batch.image_sdf_plain(*key, batch.canvas.w / 2 - COUNT_W / 2, 110);
}

// Projects the point as seen from a camera above the track, then turns it by the map angle plus 90
// degrees. With map values {0, 256, 0, -90} and no offset, (10, 0, 20) has scale 1/256 and no
// turn, giving u = (20 + 64) / 2 = 42 and v = (10 + 80) / 2 = 45.
std::array<float, 2> map_point(const std::array<float, 4>& m, const std::array<float, 2>& offset,
                               float x, float y, float z) {
  // Points level with or above the camera height are treated as 1 below it, so the scale stays
  // positive and finite.
  const float k = 1 / std::max(m[1] - y, 1.0f);
  const float rx = 256 * k * (x - m[0]);
  const float rz = 256 * k * (z - m[2]);
  const float a = (m[3] + 90) * std::numbers::pi_v<float> / 180;
  const float u = (rz * std::cos(a) + rx * std::sin(a) + 64) / 2 + offset[0];
  const float v = (rx * std::cos(a) - rz * std::sin(a) + 80) / 2 + offset[1];
  return {u, v};
}

}  // namespace kelvrun::hud::classic

namespace kelvrun::hud::classic {

std::vector<MapCar> map_cars(std::span<const size_t> order, const std::vector<bool>& knocked_out,
                             size_t player, bool selective) {
  const auto place_of = [&](size_t car) -> uint32_t {
    const auto it = std::ranges::find(order, car);
    return it == order.end() ? 1 : uint32_t(it - order.begin()) + 1;
  };
  const uint32_t mine = place_of(player);
  std::vector<MapCar> out;
  const auto add = [&](size_t j) {
    if (j < knocked_out.size() && knocked_out[j]) return;
    const uint32_t p = place_of(j);
    // The smaller place is subtracted from the larger because they are unsigned. A player in place
    // 3 keeps places 2 to 4.
    if (selective && (p > mine ? p - mine : mine - p) >= 2) return;
    out.push_back({j, p});
  };
  for (size_t j = 0; j < knocked_out.size(); ++j)
    if (j != player) add(j);
  // A player who is knocked out, or whose index lies outside the list, is left out like any other
  // car.
  if (player < knocked_out.size()) add(player);
  return out;
}

void draw_minimap(Batch& batch, const Minimap& m) {
  const std::string key = fmt::format("map:{}", m.track);
  const auto [mw, mh] = batch.image_size(key);
  if (!(mw > 0)) return;
  const float left = batch.canvas.w - mw - 10, top = 480 - mh - 10;
  batch.image(key, left, top, 1);
  const bool other = batch.image_size("h:pluppother")[0] > 0;
  const bool has_marker = batch.image_size(glass::MARKER_SPRITE)[0] > 0;
  for (const auto& c : m.cars) {
    if (c.car >= m.positions.size()) continue;
    const bool marked = has_marker && c.car < m.marker.size() && m.marker[c.car];
    // The marker sprite wins even for the player's own car. Without the separate sprite for
    // others, everyone shares the player's and only the tint tells them apart.
    const std::string_view sprite = marked              ? glass::MARKER_SPRITE
                                    : c.car == m.player ? "h:plupp"
                                    : other             ? "h:pluppother"
                                                        : "h:plupp";
    const auto [w, h] = batch.image_size(sprite);
    const auto& at = m.positions[c.car];
    const auto uv = map_point(m.info, m.offset, at[0], at[1], at[2]);
    // The sprite's bottom centre sits on the map point, so it stands on the spot instead of
    // covering it.
    const float x = left + uv[0] - w / 2, y = top + uv[1] - h;
    const Colour colour = c.car < m.colours.size() ? m.colours[c.car] : Colour{1, 1, 1, 1};
    batch.image_tinted(sprite, x, y, w, h, colour);
    if (m.numbers) {
      const std::string nr = fmt::format("h:mapnr{}", c.place);
      const auto [nw, nh] = batch.image_size(nr);
      batch.image_sdf_plain(nr, x + (w - nw) / 2, y - nh - 1);
    }
  }
  // Ghosts come after the cars and so lie over them, in one fixed translucent tint without place
  // numbers.
  const auto [gw, gh] = batch.image_size("h:plupp");
  for (const auto& at : m.ghosts) {
    const auto uv = map_point(m.info, m.offset, at[0], at[1], at[2]);
    batch.image_tinted("h:plupp", left + uv[0] - gw / 2, top + uv[1] - gh, gw, gh,
                       {0.75f, 0.9f, 1.0f, 0.55f});
  }
}

}  // namespace kelvrun::hud::classic
