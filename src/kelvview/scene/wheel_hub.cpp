/*
 * Fits a map from a classic wheel's side plane to its texture and feeds it to the wheel generator.
 * measure_wheel_hub collects the textured polygons' corners, has the map fitted and then samples
 * the rim through hub_colour; build_wheels and generated_wheel both start from its HubSample. The
 * texture lookups can add layers to the shared SceneTextures, so a hub keeps a layer number and
 * the pixels are fetched from the array when needed.
 */
#include "kelvview/scene/wheel_hub.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/procgen/wheels/wheel.hpp"
#include "kelvview/scene/materials.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;
constexpr float TAU = 2 * std::numbers::pi_v<float>;

std::optional<procgen::AlloyMap> alloy_of(const HubSample& hub) {
  // present is the only sign that uv holds a fitted map; without it the generator gets no alloy at
  // all.
  if (!hub.present) return std::nullopt;
  return procgen::AlloyMap{hub.colour, hub.rim_colour, hub.uv, hub.layer};
}

}  // namespace

HubSample measure_wheel_hub(const Myo& wheel, SceneTextures& textures,
                            const std::vector<kelv_data::pdi::Pdi>& containers,
                            const Vec3& brightness, size_t wheel_number) {
  HubSample hub;
  std::vector<std::vector<procgen::Corner>> polygons;
  // In double the sum of a few hundred floats is exact, so a wheel textured
  // alike on both faces sums to exactly 0 whatever the polygon order.
  double x_sum = 0;
  bool first = true;
  for (const MyoPoly& poly : wheel.polygons) {
    const auto tex = kelv_data::myo::poly_texture(wheel, poly);
    if (!tex) continue;
    const LayerInfo info =
        texture_layer(textures, containers, tex->name, (poly.flags & ZERO_TRANSPARENT) != 0);
    std::vector<procgen::Corner> corners;
    // Stops at the shorter of the two lists. A corner with a vertex index out of range is skipped,
    // so a polygon may add fewer corners, or none.
    for (size_t k = 0; k < poly.corners.size() && k < tex->texels.size(); ++k) {
      if (poly.corners[k] >= wheel.vertices.size()) continue;
      const auto& p = wheel.vertices[poly.corners[k]];
      // Texels count in the source picture, not in the resampled layer: texel 64 of a picture 128
      // wide is u = 0.5, though the layer is 256 wide.
      corners.push_back({p[1], p[2], tex->texels[k][0] / float(info.width),
                         tex->texels[k][1] / float(info.height)});
      x_sum += p[0];
    }
    polygons.push_back(std::move(corners));
    if (first) {
      first = false;
      hub.layer = float(info.layer);
      // A polygon without colours counts as black, which also turns rim_colour black.
      const auto c = poly.colours.empty() ? std::array<uint8_t, 4>{} : poly.colours[0];
      hub.colour = {float(c[0]) * brightness[0] / 255.0f, float(c[1]) * brightness[1] / 255.0f,
                    float(c[2]) * brightness[2] / 255.0f, 1};
    }
  }
  // A sum of exactly 0 says nothing about the side, so the wheel number decides: 0 and 3 are left.
  // A NaN sum is passed on as the side.
  if (x_sum == 0)
    hub.side = wheel_number == 0 || wheel_number == 3 ? -1.0f : 1.0f;
  else
    hub.side = std::isnan(x_sum) ? float(x_sum) : x_sum > 0 ? 1.0f : -1.0f;
  if (polygons.empty()) return hub;
  const procgen::FitResult fit = procgen::fit_alloy_map(polygons);
  // Colour, layer and side are already set here, so callers must test present before using the
  // rest.
  if (!fit.ok) return hub;
  hub.present = 1;
  hub.uv = fit.map;
  float top = 0;
  for (const auto& p : wheel.vertices) top = std::max(top, p[1]);
  // The sampling ring lies inside the wheel's edge: a highest vertex at y = 0.30 gives r = 0.255.
  const float r = 0.85f * top;
  const size_t layer = size_t(hub.layer);
  procgen::Vec3 sum{0, 0, 0};
  if (layer < textures.layers.size())
    for (uint32_t j = 0; j < 64; ++j) {
      // The 64 steps go once round the axle; j = 16 is a quarter turn, where y = r and z is about
      // 0.
      const float a = float(j) / 64 * TAU;
      const auto c = hub_colour(hub, textures.layers[layer], r * std::sin(a), r * std::cos(a));
      for (size_t k = 0; k < 3; ++k) sum[k] += c[k] / 64;
    }
  // If the layer is not in the array, sum is still 0 and the rim colour comes out black.
  hub.rim_colour = {sum[0] * hub.colour[0], sum[1] * hub.colour[1], sum[2] * hub.colour[2], 1};
  return hub;
}

procgen::Vec3 hub_colour(const HubSample& hub, const Layer& pixels, float y, float z) {
  const auto& m = hub.uv;
  const float u = std::clamp(m[0] * y + m[1] * z + m[2], 0.0f, 1.0f);
  const float v = std::clamp(m[3] * y + m[4] * z + m[5], 0.0f, 1.0f);
  // Keeps the reads below inside the pixels; an empty or short layer gives black.
  if (pixels.size() < LAYER_BYTES) return {0, 0, 0};
  // NaN clamps to NaN: read it as texel 0.
  const auto texel = [](float f) {
    // The clamp keeps f within 0..1, so the texel stays within 0..255: 0.5 gives 127.5, rounded to
    // 128.
    return std::isnan(f) ? size_t{0} : size_t(std::lround(f * 255));
  };
  // Row first, then column, four bytes a texel: u = 1, v = 0 reads from byte 1020.
  const size_t at = (texel(v) * TEX + texel(u)) * 4;
  return {pixels[at] / 255.0f, pixels[at + 1] / 255.0f, pixels[at + 2] / 255.0f};
}

WheelAlloy build_wheels(const Myo& wheel, SceneTextures& textures,
                        const std::vector<kelv_data::pdi::Pdi>& containers, const Vec3& brightness,
                        size_t wheel_number) {
  const HubSample hub = measure_wheel_hub(wheel, textures, containers, brightness, wheel_number);
  return {alloy_of(hub), hub.side};
}

std::vector<Vertex> generated_wheel(const Myo& wheel, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const Vec3& brightness, size_t wheel_number,
                                    const std::optional<procgen::RimRecipe>& recipe) {
  procgen::WheelSpec spec;
  spec.radius = 0;
  spec.half_width = 0;
  // The half width is the largest distance from x = 0 on either side, so a wheel that is off
  // centre in x measures wider than half its real width.
  for (const auto& p : wheel.vertices) {
    spec.radius = std::max(spec.radius, p[1]);
    spec.half_width = std::max(spec.half_width, std::fabs(p[0]));
  }
  const HubSample hub = measure_wheel_hub(wheel, textures, containers, brightness, wheel_number);
  spec.side = hub.side;
  spec.alloy = alloy_of(hub);
  const MaterialPair tyre = material_pair(Material::Tyre);
  if (const auto layer = asset_layers(textures, "tyre", tyre.colour, tyre.normal)) {
    spec.tyre_texture = true;
    spec.tyre_layer = *layer;
  }
  spec.tint = brightness;
  // The rim look is read through the fitted map, so a recipe without an alloy is dropped.
  if (recipe && spec.alloy) {
    spec.recipe = recipe;
    const size_t layer = size_t(hub.layer);
    static const Layer none;
    // Bound only after asset_layers has run: adding layers can move the array's elements and would
    // leave an earlier reference dangling. The empty layer stands in for a missing one and reads
    // as black.
    const Layer& pixels = layer < textures.layers.size() ? textures.layers[layer] : none;
    spec.look = procgen::read_rim_look(
        spec.radius, [&](float p, float q) { return hub_colour(hub, pixels, p, q); }, true,
        recipe->spokes);
  }
  return procgen::build_wheel(spec);
}

}  // namespace kelvview::scene
