#include "kelvrun/hud/classic.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/hud/rows.hpp"

namespace kelvrun::hud::classic {

using kelvview::ui::Batch;

void draw_cluster(Batch& batch, std::string_view speed, std::string_view gear, float rev) {
  const float w = batch.digits(speed, 12, 8, true);
  batch.image_sdf_plain("h:tkmh00", 12 + w + 4, 31);
  batch.image_sdf_plain("h:tgear00", 10, 52);
  batch.digits(gear, 52, 52, false);
  batch.image("h:meter01", 18, 72, 1);
  const float f = std::isnan(rev) ? 0.0f : std::clamp(rev, 0.0f, 1.0f);
  if (f > 0) batch.image("h:meter00", 18, 72, f);
}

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

float captions_right(Batch& batch, std::span<const std::string_view> keys, float right, float y) {
  float total = 0;
  for (auto k : keys) total += batch.image_size(k)[0];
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
    batch.digits(*texts[i], right - batch.digits_width(*texts[i], false), *rows[i] + 18, false);
  }
}

std::optional<std::string> count_sprite(std::optional<uint32_t> digit, bool counting,
                                        uint32_t race_ms) {
  if (counting) {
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

std::array<float, 2> map_point(const std::array<float, 4>& m, const std::array<float, 2>& offset,
                               float x, float y, float z) {
  const float k = 1 / std::max(m[1] - y, 1.0f);
  const float rx = 256 * k * (x - m[0]);
  const float rz = 256 * k * (z - m[2]);
  const float a = (m[3] + 90) * std::numbers::pi_v<float> / 180;
  const float u = (rz * std::cos(a) + rx * std::sin(a) + 64) / 2 + offset[0];
  const float v = (rx * std::cos(a) - rz * std::sin(a) + 80) / 2 + offset[1];
  return {u, v};
}

}  // namespace kelvrun::hud::classic
