#include "kelvview/scene/lamps.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

// Half the width of a prop headlamp's halo segment.
// range: 0.01..1
// unit: m
// applies: reload
KELV_TUNABLE_F32(PROP_LAMP_HALF, 0.1f);

// Range of a lamp's light per metre of its height above the ground.
// range: 0.5..6
// unit: m per m
// applies: reload
KELV_TUNABLE_F32(LAMP_RANGE_PER_HEIGHT, 2.5f);

// Shortest range of a lamp's light.
// range: 0..20
// unit: m
// applies: reload
KELV_TUNABLE_F32(LAMP_RANGE_MIN, 6.0f);

// Longest range of a lamp's light.
// range: 5..60
// unit: m
// applies: reload
KELV_TUNABLE_F32(LAMP_RANGE_MAX, 25.0f);

namespace tune = kelv_tune::tune;

namespace {

Vec3 mirrored(const kelv_data::Vec3& p) {
  return {p[0], p[1], -p[2]};
}

}  // namespace

Vec3 halo_tint(const std::vector<Layer>& layers, float texture) {
  const int64_t i = kelv_data::num::sat_cast<int64_t>(texture);
  if (i < 0 || uint64_t(i) >= layers.size() || layers[size_t(i)].empty()) return {1, 1, 1};
  return weighted_mean_colour(layers[size_t(i)]);
}

std::vector<Halo> halos_from_records(std::span<const kelv_data::myo::Halo> records,
                                     std::span<const std::optional<uint32_t>> table,
                                     const std::vector<Layer>& layers, float size) {
  std::vector<Halo> out;
  for (const kelv_data::myo::Halo& r : records) {
    if (!(r.flags & 2) || r.index >= table.size() || !table[r.index]) continue;
    Halo h;
    h.p0 = mirrored(r.pos);
    h.p1 = mirrored(r.aux);
    h.colour = {r.rgb[0] / 255.0f, r.rgb[1] / 255.0f, r.rgb[2] / 255.0f};
    h.texture = float(*table[r.index]);
    h.flags = r.flags;
    h.index = r.index;
    h.tint = halo_tint(layers, h.texture);
    h.size = size;
    out.push_back(h);
  }
  return out;
}

std::vector<LampLight> lamp_lights(std::span<const Halo> halos, const GroundGrid& ground) {
  const float per_height = tune::load_f32(LAMP_RANGE_PER_HEIGHT);
  const float lo = tune::load_f32(LAMP_RANGE_MIN);
  const float hi = std::max(lo, tune::load_f32(LAMP_RANGE_MAX));
  std::vector<LampLight> out;
  for (const Halo& h : halos) {
    const Vec3 c = {(h.p0[0] + h.p1[0]) * 0.5f, (h.p0[1] + h.p1[1]) * 0.5f,
                    (h.p0[2] + h.p1[2]) * 0.5f};
    const bool near = std::any_of(out.begin(), out.end(), [&](const LampLight& l) {
      const float dx = l.centre[0] - c[0], dy = l.centre[1] - c[1], dz = l.centre[2] - c[2];
      return std::sqrt(dx * dx + dy * dy + dz * dz) < LAMP_MERGE_DISTANCE;
    });
    if (near) continue;
    // The grid holds file coordinates: the lamp is looked up at (x, -z).
    const float ground_y = ground.lowest_within(c[0], -c[2], LAMP_GROUND_RADIUS).value_or(c[1]);
    const float d = c[1] - ground_y;
    const float range = d > LAMP_LOW ? std::clamp(d * per_height, lo, hi) : LAMP_LOW_RANGE;
    out.push_back(
        {c, range, {h.colour[0] * h.tint[0], h.colour[1] * h.tint[1], h.colour[2] * h.tint[2]}});
  }
  return out;
}

PropHeadlamps prop_headlamps(std::string_view stem, SceneTextures& textures,
                             const std::filesystem::path& root) {
  for (const HeadlampDef& def : PROP_HEADLAMPS) {
    if (!kelv_data::num::eq_ignore_ascii_case(stem, def.name)) continue;
    const auto layer = file_layer(textures, root, PROP_LAMP_TEXTURE);
    if (!layer) return {};
    const Vec3 tint = weighted_mean_colour(textures.layers[*layer]);
    const float half = tune::load_f32(PROP_LAMP_HALF);
    PropHeadlamps out;
    out.forward = mirrored(def.forward);
    for (const Vec3& c : def.lamps) {
      Halo h;
      h.p0 = {c[0] - half, c[1], -c[2]};
      h.p1 = {c[0] + half, c[1], -c[2]};
      h.colour = PROP_LAMP_RGB;
      h.texture = float(*layer);
      h.flags = 2;
      h.tint = tint;
      h.size = 0.2f;
      out.halos.push_back(h);
    }
    return out;
  }
  return {};
}

}  // namespace kelvview::scene
