// The colour match of the track's tree cards and the pack models that fill
// pieces place by name.
#include <algorithm>
#include <cmath>
#include <set>

#include "kelvview/procgen/trees/trees.hpp"

namespace kelvview::procgen::trees {

namespace {

// Gives straight up for a zero, NaN or infinite length, so the light term in place_model stays
// finite.
P3 unit_or_up(const P3& n) {
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(l > 0) || !std::isfinite(l)) return {0, 1, 0};
  return {n[0] / l, n[1] / l, n[2] / l};
}

}  // namespace

// Gathers one family per picture layer (the models that replace it and its mean colour), and per
// channel the median ratio of the cards' colour to the light sampled at their feet. An empty tree
// list gives none.
std::optional<Match> Match::build(std::span<const CardTree> trees,
                                  std::span<const Layer> scene_layers, const LightAt& at) {
  if (trees.empty()) return std::nullopt;
  Match m;
  std::set<uint32_t> seen;
  std::array<std::vector<float>, 3> ratios;
  for (const CardTree& t : trees) {
    const auto row = swap_for(t.texture);
    // The tests run in this order so that a tree without replacement models or a layer does not
    // use up a layer's single entry in seen.
    if (row && t.has_layer && seen.insert(t.layer).second && t.layer < scene_layers.size())
      m.families.push_back(
          {std::vector<std::string>(row->begin(), row->end()), opaque_mean(scene_layers[t.layer])});
    // Without a light source the families are still gathered, but no ratios are.
    if (!at) continue;
    if (const auto light = at({t.centre_x, t.base_y, t.centre_z}))
      for (size_t j = 0; j < 3; ++j)
        ratios[j].push_back(t.colour[j] / std::max((*light)[j], 0.02f));
  }
  for (size_t j = 0; j < 3; ++j) {
    auto& r = ratios[j];
    if (r.empty()) continue;
    std::sort(r.begin(), r.end());
    // The median keeps a few odd trees from shifting the result. For an even count it is the upper
    // middle value: 0.5, 0.8, 1.2, 2.0 gives 1.2. A channel without samples skips this and keeps
    // its initial value.
    m.light[j] = std::clamp(r[r.size() / 2], LIGHT_RATIO[0], LIGHT_RATIO[1]);
  }
  return m;
}

// One colour per family that lists the model, duplicates included, so colour_scale averages over
// pictures.
std::vector<Rgb> family_colours(std::span<const CardFamily> families, std::string_view model) {
  std::vector<Rgb> out;
  for (const CardFamily& f : families)
    if (std::find(f.models.begin(), f.models.end(), model) != f.models.end())
      out.push_back(f.colour);
  return out;
}

// Targets 0.2 and 0.4 against a model colour of 0.6 give 0.3 / 0.6 = 0.5, then limited to MATCH.
// The two floors prevent division by zero.
Rgb colour_scale(std::span<const Rgb> targets, const Rgb& model_colour) {
  Rgb k;
  for (size_t j = 0; j < 3; ++j) {
    float sum = 0;
    for (const Rgb& t : targets) sum += t[j];
    const float mean = sum / float(std::max<size_t>(targets.size(), 1));
    k[j] = std::clamp(mean / std::max(model_colour[j], 0.001f), MATCH[0], MATCH[1]);
  }
  return k;
}

bool place_model(std::string_view name, const P3& pos, float scale, float yaw,
                 const LightSource& light, const P3& light_dir, uint64_t layer_offset,
                 std::vector<Vertex>& out) {
  return place_model(pack(), name, pos, scale, yaw, light, light_dir, layer_offset, out);
}

// Answers false, with out untouched, when there is no pack or no model of that name; otherwise
// appends the model's vertices after those already in out.
bool place_model(const TreePack* pack, std::string_view name, const P3& pos, float scale, float yaw,
                 const LightSource& light, const P3& light_dir, uint64_t layer_offset,
                 std::vector<Vertex>& out) {
  if (!pack || pack->models.empty()) return false;
  const auto found = pack->models.find(name);
  if (found == pack->models.end()) return false;
  const PackModel& model = found->second;
  const P3 l = unit_or_up(light_dir);
  // The floors keep a zero or negative scale from collapsing or mirroring the model, and keep r, a
  // divisor below, above zero.
  const float s = std::max(scale, 0.01f);
  const float r = std::max(model.width * 0.5f * s, 0.1f);
  const auto sample = [&](const P3& p) -> std::optional<Rgb> {
    return light.at ? light.at(p) : std::nullopt;
  };
  // Samples the light at the foot and at r to each side. A side without an answer takes the
  // centre's value, so it adds no gradient.
  const Rgb l0 = sample(pos).value_or(light.fallback);
  const Rgb lpx = sample({pos[0] + r, pos[1], pos[2]}).value_or(l0);
  const Rgb lmx = sample({pos[0] - r, pos[1], pos[2]}).value_or(l0);
  const Rgb lpz = sample({pos[0], pos[1], pos[2] + r}).value_or(l0);
  const Rgb lmz = sample({pos[0], pos[1], pos[2] - r}).value_or(l0);
  Rgb k{1, 1, 1}, m{1, 1, 1};
  if (light.match) {
    m = light.match->light;
    std::vector<Rgb> targets = family_colours(light.match->families, name);
    // Plants are always matched: one that no family lists takes the mean of all families. Other
    // models are recoloured only when a family names them.
    const bool tinted =
        name.starts_with("Tree-") || name.starts_with("Bush") || name.starts_with("Hedge");
    if (tinted && targets.empty())
      for (const CardFamily& f : light.match->families) targets.push_back(f.colour);
    if (tinted || !targets.empty()) k = colour_scale(targets, model.colour);
  }
  const float c = std::cos(yaw), sn = std::sin(yaw);
  for (const PackVertex& pv : model.vertices) {
    const auto& [x, y, z] = pv.pos;
    const float dx = (c * x + sn * z) * s, dy = y * s, dz = (-sn * x + c * z) * s;
    Vertex v;
    v.pos = {pos[0] + dx, pos[1] + dy, pos[2] + dz};
    // The scale is the same on all axes, so normals need just the turn.
    v.normal = unit_or_up({c * pv.normal[0] + sn * pv.normal[2], pv.normal[1],
                           -sn * pv.normal[0] + c * pv.normal[2]});
    const float lit = std::max(0.0f, v.normal[0] * l[0] + v.normal[1] * l[1] + v.normal[2] * l[2]);
    // y is the unscaled height, so the foot-to-top gradient does not depend on the scale.
    const float shade =
        (0.7f + 0.45f * std::clamp(y / model.height, 0.0f, 1.0f)) * (0.85f + 0.3f * lit);
    float wx = std::clamp(dx / r, -1.0f, 1.0f), wz = std::clamp(dz / r, -1.0f, 1.0f);
    const float sum = std::fabs(wx) + std::fabs(wz);
    // Limits the two weights to a sum of 1, so the result stays a blend of the samples: a corner
    // at wx = wz = 1 becomes 0.5 and 0.5, leaving the centre no share.
    if (sum > 1) wx *= 1 / sum, wz *= 1 / sum;
    const Rgb& lx = wx < 0 ? lmx : lpx;
    const Rgb& lz = wz < 0 ? lmz : lpz;
    for (size_t j = 0; j < 3; ++j) {
      // Moves from the centre's light towards the side samples: 0.4 at the centre, 0.8 on the x
      // side, wx = 0.25 and wz = 0 give 0.5.
      const float lj = l0[j] + std::fabs(wx) * (lx[j] - l0[j]) + std::fabs(wz) * (lz[j] - l0[j]);
      v.color[j] = std::clamp(lj * m[j] * k[j] * pv.colour[j] * shade, 0.0f, 1.0f);
    }
    v.color[3] = pv.colour[3];
    v.uv = pv.uv;
    v.layer = pv.textured ? float(layer_offset + pv.layer) : -1.0f;
    v.env = 0;
    out.push_back(v);
  }
  return true;
}

}  // namespace kelvview::procgen::trees
