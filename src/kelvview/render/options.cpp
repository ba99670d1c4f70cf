/*
 * Turns option words into enum values or percentages, and values back into names for display.
 * Parsers ignore ASCII case and return nothing for a word they don't know, leaving the fallback to
 * the caller.
 */
#include "kelvview/render/options.hpp"

#include "kelv-data/num.hpp"

namespace kelvview::render {
namespace {

using kelv_data::num::eq_ignore_ascii_case;

// The index of the match becomes the enum value, so each name table must list its names in the
// enum's order, counted from 0.
template <typename E, size_t N>
std::optional<E> by_name(std::string_view word, const std::array<std::string_view, N>& names) {
  for (size_t i = 0; i < N; ++i)
    if (eq_ignore_ascii_case(word, names[i])) return E(i);
  return std::nullopt;
}

}  // namespace

std::optional<FogStyle> parse_fog_style(std::string_view w) {
  return by_name<FogStyle>(w, FOG_STYLE_NAMES);
}
std::optional<CarShading> parse_car_shading(std::string_view w) {
  return by_name<CarShading>(w, CAR_SHADING_NAMES);
}
std::optional<CarDetail> parse_car_detail(std::string_view w) {
  return by_name<CarDetail>(w, CAR_DETAIL_NAMES);
}
std::optional<GraphicsMode> look_parse(std::string_view w) {
  return by_name<GraphicsMode>(w, GRAPHICS_MODE_NAMES);
}
std::optional<GrassLevel> parse_grass_level(std::string_view w) {
  return by_name<GrassLevel>(w, GRASS_LEVEL_NAMES);
}
std::optional<ShadowQuality> parse_shadow_quality(std::string_view w) {
  return by_name<ShadowQuality>(w, SHADOW_QUALITY_NAMES);
}
std::optional<Tonemap> parse_tonemap(std::string_view w) {
  return by_name<Tonemap>(w, TONEMAP_NAMES);
}
std::optional<RenderAaKind> parse_render_aa(std::string_view w) {
  return by_name<RenderAaKind>(w, RENDER_AA_NAMES);
}
std::optional<PostAaKind> parse_post_aa(std::string_view w) {
  return by_name<PostAaKind>(w, POST_AA_NAMES);
}

// Accepts the short form "head" besides the names in the table.
std::optional<LightShadows> parse_light_shadows(std::string_view w) {
  if (eq_ignore_ascii_case(w, "head")) return LightShadows::Headlights;
  return by_name<LightShadows>(w, LIGHT_SHADOWS_NAMES);
}

// The table is indexed unchecked, so the value must be one of the named kinds.
std::string_view name(RenderAaKind k) {
  return RENDER_AA_NAMES[size_t(k)];
}
std::string_view name(PostAaKind k) {
  return POST_AA_NAMES[size_t(k)];
}

// Quarters of the range without a division by 25: 24 * 41 / 1024 is 0, 25 gives 1025 / 1024 = 1,
// and 75 gives 3. At 100 the result is 4, hence the last clamp; the first one keeps the product
// from overflowing.
uint32_t aa_stop(uint32_t percent) {
  const uint32_t p = percent < 100 ? percent : 100;
  const uint32_t stop = p * 41 / 1024;
  return stop < 3 ? stop : 3;
}

std::string aa_stop_label(uint32_t percent, bool enabled) {
  if (!enabled) return "n/a";
  return std::string(AA_STOPS[aa_stop(percent)]);
}

// Stop names are tried before numbers and give their listed strength. Numbers above 100 are
// capped, so "250" gives 100, and a lone sign is refused.
std::optional<uint32_t> aa_factor_parse(std::string_view word) {
  if (word.empty() || word == "+" || word == "-") return std::nullopt;
  for (size_t i = 0; i < AA_STOPS.size(); ++i)
    if (eq_ignore_ascii_case(word, AA_STOPS[i])) return AA_STOP_STRENGTH[i];
  auto v = kelv_data::num::parse_u32(word, true);
  if (!v) return std::nullopt;
  return *v < 100 ? *v : 100;
}

}  // namespace kelvview::render
