// Tree cards: the world's crossed card triangles grouped into trees, and the
// pack models put in their place.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <unordered_map>

#include "kelvview/procgen/trees/trees.hpp"

namespace kelvview::procgen::trees {

namespace {

// Rounds halves away from zero and saturates, since converting a float outside the int32 range is
// undefined. 2147483648.0f is 2^31, one past INT32_MAX, because INT32_MAX itself has no exact
// float. NaN gives 0.
int32_t nearest_i32(float v) {
  const float r = std::round(v);
  if (std::isnan(r)) return 0;
  if (r <= -2147483648.0f) return INT32_MIN;
  if (r >= 2147483648.0f) return INT32_MAX;
  return int32_t(r);
}

// The negated test also catches a NaN length, so a zero, NaN or infinite vector gives straight up
// instead of a division that spreads NaN into the lighting.
P3 unit_or_up(const P3& n) {
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(l > 0) || !std::isfinite(l)) return {0, 1, 0};
  return {n[0] / l, n[1] / l, n[2] / l};
}

// Two corners match when their positions agree bit for bit and they carry the same texture. There
// is no tolerance, and 0.0 and -0.0 count as different.
struct VertexKey {
  std::array<uint32_t, 3> bits;
  uint32_t texture;
  bool operator==(const VertexKey&) const = default;
};
// Folds in whole 32-bit words, not single bytes. The result affects bucket order only, which
// replace_cards keeps out of its output.
struct VertexKeyHash {
  size_t operator()(const VertexKey& k) const {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t v : {k.bits[0], k.bits[1], k.bits[2], k.texture}) h = (h ^ v) * 0x100000001b3ull;
    return size_t(h);
  }
};

}  // namespace

// Takes the bounding box and the mean corner colour of the listed triangles, three world vertices
// each. A corner shared by two triangles counts twice in the mean. An empty list returns early
// with just the texture set, before tris[0] is read.
CardTree measure_cards(std::span<const Vertex> world, std::span<const uint64_t> tris,
                       std::string_view texture) {
  CardTree t;
  t.texture = std::string(texture);
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY;
  Rgb sum{};
  size_t count = 0;
  for (uint64_t tri : tris)
    for (size_t k = 0; k < 3; ++k) {
      const Vertex& v = world[3 * tri + k];
      x0 = std::min(x0, v.pos[0]), x1 = std::max(x1, v.pos[0]);
      y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
      z0 = std::min(z0, v.pos[2]), z1 = std::max(z1, v.pos[2]);
      for (size_t c = 0; c < 3; ++c) sum[c] += v.color[c];
      ++count;
    }
  if (count == 0) return t;
  t.centre_x = (x0 + x1) / 2;
  t.centre_z = (z0 + z1) / 2;
  t.base_y = y0;
  t.height = y1 - y0;
  t.width = std::max(x1 - x0, z1 - z0);
  for (size_t c = 0; c < 3; ++c) t.colour[c] = sum[c] / float(count);
  // The first corner of the first triangle speaks for the whole tree. A negative layer means no
  // picture, and a NaN fails the comparison and counts the same. The bound of 2^32 keeps the cast
  // to uint32_t defined.
  const float layer = world[3 * tris[0]].layer;
  t.has_layer = layer >= 0;
  t.layer = layer >= 0 && layer < 4294967296.0f ? uint32_t(layer) : 0;
  t.first_triangle = tris[0];
  return t;
}

// Works in three stages: card triangles of a range that share a corner form a candidate,
// candidates of one texture that stand close together merge, and those tall enough are hidden and
// listed. Corners are not joined across ranges; only the merge stage can bring such pieces
// together.
CardSwap replace_cards(std::span<const Vertex> world, std::span<const Range> ranges,
                       std::span<const uint32_t> tri_texture, std::span<const std::string> names) {
  CardSwap out;
  const uint64_t n = world.size() / 3;
  out.hidden.assign(n, 0);
  // The name lookup builds a string, so it is done once per texture here and not once per triangle
  // below.
  std::vector<bool> card_texture(names.size());
  for (size_t i = 0; i < names.size(); ++i) card_texture[i] = swap_for(names[i]).has_value();
  struct Candidate {
    CardTree tree;
    std::vector<uint64_t> tris;
  };
  std::vector<Candidate> candidates;
  for (const Range& r : ranges) {
    std::vector<uint64_t> cards;
    for (uint64_t t = r.first; t < r.end && t < n; ++t)
      if (t < tri_texture.size() && tri_texture[t] < names.size() && card_texture[tri_texture[t]])
        cards.push_back(t);
    if (cards.empty()) continue;
    std::vector<size_t> parent(cards.size());
    std::iota(parent.begin(), parent.end(), size_t(0));
    // Union-find root with path halving: each step points a node at its grandparent, so later
    // searches are shorter.
    const auto root = [&](size_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    // Remembers the first card triangle seen at each corner; a later one with the same corner
    // joins that triangle's group. The two halves of a quad share two corners: the first joins
    // them, the second finds equal roots and changes nothing.
    std::unordered_map<VertexKey, size_t, VertexKeyHash> first;
    for (size_t local = 0; local < cards.size(); ++local)
      for (size_t k = 0; k < 3; ++k) {
        VertexKey key{};
        std::memcpy(key.bits.data(), world[3 * cards[local] + k].pos.data(), 12);
        key.texture = tri_texture[cards[local]];
        const auto [it, fresh] = first.try_emplace(key, local);
        if (fresh) continue;
        const size_t a = root(local), b = root(it->second);
        if (a != b) parent[a] = b;
      }
    // An ordered map keyed by root makes the order of candidates repeatable, which matters because
    // the merge below depends on it. Within a group the triangles stay in ascending order.
    std::map<size_t, std::vector<uint64_t>> groups;  // by root, ascending
    for (size_t local = 0; local < cards.size(); ++local)
      groups[root(local)].push_back(cards[local]);
    for (auto& [r, tris] : groups) {
      const std::string& name = names[tri_texture[tris[0]]];
      // Braces initialise from left to right, so the tree is measured before its triangle list is
      // moved away.
      candidates.push_back({measure_cards(world, tris, name), std::move(tris)});
    }
  }
  std::vector<Candidate> accepted;
  // Greedy merge: a candidate joins the first accepted tree that is near enough, not the nearest.
  // The grown tree is not compared again with the other accepted ones.
  for (Candidate& c : candidates) {
    Candidate* into = nullptr;
    for (Candidate& a : accepted) {
      if (a.tree.texture != c.tree.texture) continue;
      // The taller of the two sets the distance: heights 4 and 6 merge when their centres are less
      // than 6 * MERGE apart on the ground plane.
      const float reach = std::max(a.tree.height, c.tree.height) * MERGE;
      if (reach >
          std::hypot(a.tree.centre_x - c.tree.centre_x, a.tree.centre_z - c.tree.centre_z)) {
        into = &a;
        break;
      }
    }
    if (!into) {
      accepted.push_back(std::move(c));
      continue;
    }
    into->tris.insert(into->tris.end(), c.tris.begin(), c.tris.end());
    // Measured afresh from the joined list, so later candidates are compared with the new centre
    // and height. The name passed in views the tree being replaced, but measure_cards has copied
    // it before the assignment.
    into->tree = measure_cards(world, into->tris, into->tree.texture);
  }
  for (const Candidate& a : accepted) {
    // Trees below MIN_HEIGHT keep their cards: they are neither hidden nor listed.
    if (a.tree.height < MIN_HEIGHT) continue;
    for (uint64_t t : a.tris) out.hidden[t] = 1;
    out.trees.push_back(a.tree);
  }
  return out;
}

// Hashes the position on a quarter-unit grid, so a tree gets the same model and turn on each run:
// centre_x 10.1 and 10.12 both round to 40. Negative cells wrap to large unsigned values, which is
// well defined.
Pick pick(const CardTree& tree, size_t count) {
  const uint32_t ix = uint32_t(nearest_i32(4 * tree.centre_x));
  const uint32_t iy = uint32_t(nearest_i32(4 * tree.base_y));
  const uint32_t iz = uint32_t(nearest_i32(4 * tree.centre_z));
  uint32_t h = (ix * 0x9E3779B1u) ^ (iy * 0x85EBCA77u) ^ (iz * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  // The top 24 bits fit a float exactly and give a fraction of a full turn: h = 0x80000000 gives
  // 0.5, half a turn. A count of 0 gives index 0 instead of a division by zero.
  return {count ? h % count : 0, float(h >> 8) * 0x1p-24f * 2 * std::numbers::pi_v<float>};
}

std::vector<Vertex> pack_meshes(std::span<const CardTree> trees, const P3& light_dir,
                                std::span<const Layer> scene_layers, uint64_t layer_offset) {
  return pack_meshes(pack(), trees, light_dir, scene_layers, layer_offset);
}

std::vector<Vertex> pack_meshes(const TreePack* pack, std::span<const CardTree> trees,
                                const P3& light_dir, std::span<const Layer> scene_layers,
                                uint64_t layer_offset) {
  std::vector<Vertex> out;
  if (!pack) return out;
  const P3 l = unit_or_up(light_dir);
  for (const CardTree& tree : trees) {
    const auto row = swap_for(tree.texture);
    if (!row) continue;
    const Pick p = pick(tree, row->size());
    const auto found = pack->models.find((*row)[p.index]);
    if (found == pack->models.end()) continue;
    const PackModel& model = found->second;
    const Rgb picture = tree.has_layer && tree.layer < scene_layers.size()
                            ? opaque_mean(scene_layers[tree.layer])
                            : Rgb{1, 1, 1};
    // The cards' vertex colour times how much their picture differs from the model's own mean,
    // within MATCH. Colour 0.5, picture 0.3 and model 0.6 give 0.5 * 0.5 = 0.25 if MATCH allows
    // that ratio.
    Rgb tint;
    for (size_t k = 0; k < 3; ++k)
      tint[k] = tree.colour[k] *
                std::clamp(picture[k] / std::max(model.colour[k], 0.001f), MATCH[0], MATCH[1]);
    const float sy = tree.height / model.height;
    // Height fixes sy; the width may then differ from it by a factor within WIDEN. With sy = 2, a
    // model 2 wide and tree.width * CROWN = 5, the factor is 5 / 4 and sx is 2.5.
    const float sx = sy * std::clamp(tree.width * CROWN / (model.width * sy), WIDEN[0], WIDEN[1]);
    const float c = std::cos(p.yaw), s = std::sin(p.yaw);
    for (const PackVertex& pv : model.vertices) {
      const auto& [x, y, z] = pv.pos;
      Vertex v;
      v.pos = {tree.centre_x + c * sx * x + s * sx * z, tree.base_y + sy * y,
               tree.centre_z - s * sx * x + c * sx * z};
      // Scaling by sx and sy bends normals the opposite way, so they are divided by the scale
      // before the turn and made unit length after it.
      const P3 n = {pv.normal[0] / sx, pv.normal[1] / sy, pv.normal[2] / sx};
      v.normal = unit_or_up({c * n[0] + s * n[2], n[1], -s * n[0] + c * n[2]});
      const float lit =
          std::max(0.0f, v.normal[0] * l[0] + v.normal[1] * l[1] + v.normal[2] * l[2]);
      // Runs from 0.7 * 0.85 = 0.595 at an unlit foot to 1.15 * 1.15 = 1.3225 at a fully lit top.
      const float shade =
          (0.7f + 0.45f * std::clamp(y / model.height, 0.0f, 1.0f)) * (0.85f + 0.3f * lit);
      for (size_t k = 0; k < 3; ++k)
        v.color[k] = std::clamp(pv.colour[k] * tint[k] * shade, 0.0f, 1.0f);
      v.color[3] = pv.colour[3];
      v.uv = pv.uv;
      // Pack layers count from 0, so layer_offset moves them to their place in the caller's
      // layers; -1 marks a vertex without a picture.
      v.layer = pv.textured ? float(layer_offset + pv.layer) : -1.0f;
      v.env = 0;
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace kelvview::procgen::trees
