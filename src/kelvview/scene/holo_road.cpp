#include "kelvview/scene/holo_road.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

// Edge length the road's triangles are cut down to, so that the lines show
// the car's speed.
// range: 0.5..20
// unit: m
// applies: reload
KELV_TUNABLE_F32(HOLO_ROAD_CELL, 3.0f);

// Line strength of the hologram road: the alpha of every line (the car's own
// hologram edges use 0.20).
// range: 0..1
// applies: reload
KELV_TUNABLE_F32(HOLO_ROAD_LINE, 0.35f);

namespace tune = kelv_tune::tune;

namespace {

using P = std::array<float, 3>;

P sub(const P& a, const P& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float dot(const P& a, const P& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float length(const P& a) {
  return std::sqrt(dot(a, a));
}

// Floats in their total order (negative NaN lowest, positive NaN highest).
int32_t total_key(float f) {
  const int32_t b = std::bit_cast<int32_t>(f);
  return b < 0 ? int32_t(b ^ 0x7fffffff) : b;
}

// Index of the longest of three edge lengths: the second wins a tie against
// the first, the third a tie against the larger of those two.
int longest(const std::array<float, 3>& len) {
  int best = total_key(len[1]) >= total_key(len[0]) ? 1 : 0;
  if (total_key(len[2]) >= total_key(len[best])) best = 2;
  return best;
}

struct Tri {
  std::array<P, 3> c;
  unsigned depth = 0;
  std::array<float, 3> lengths() const {
    return {length(sub(c[1], c[0])), length(sub(c[2], c[1])), length(sub(c[0], c[2]))};
  }
};

using Key = std::array<int32_t, 6>;
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int32_t v : k) h = (h ^ uint32_t(v)) * 1099511628211ull;
    return size_t(h);
  }
};

int32_t centimetres(float v) {
  // std::round rounds halves away from zero; sat_cast saturates, NaN to 0.
  return kelv_data::num::sat_cast<int32_t>(std::round(double(v) * 100.0));
}

Key edge_key(const P& a, const P& b) {
  std::array<int32_t, 3> ka = {centimetres(a[0]), centimetres(a[1]), centimetres(a[2])};
  std::array<int32_t, 3> kb = {centimetres(b[0]), centimetres(b[1]), centimetres(b[2])};
  if (kb < ka) std::swap(ka, kb);
  return {ka[0], ka[1], ka[2], kb[0], kb[1], kb[2]};
}

struct Edge {
  P a, b;
  uint32_t uses = 0;
  uint32_t longest = 0;
  P normal;
};

class EdgeTable {
 public:
  void emit(const Tri& t, const P& n) {
    const int top = longest(t.lengths());
    for (int e = 0; e < 3; ++e) {
      const P& a = t.c[size_t(e)];
      const P& b = t.c[size_t((e + 1) % 3)];
      auto [it, fresh] = index_.try_emplace(edge_key(a, b), edges_.size());
      if (fresh) edges_.push_back({a, b, 0, 0, n});
      Edge& edge = edges_[it->second];
      ++edge.uses;
      if (e == top) ++edge.longest;
      // Two triangles meeting at a fold: the edge stays.
      if (edge.uses == 2 && dot(edge.normal, n) < HOLO_ROAD_COPLANAR) edge.longest = 0;
    }
  }
  // Insertion order, which carries no meaning but keeps runs identical.
  const std::vector<Edge>& edges() const { return edges_; }

 private:
  std::unordered_map<Key, size_t, KeyHash> index_;
  std::vector<Edge> edges_;
};

}  // namespace

std::vector<mesh::Vertex> build_holo_road(const std::vector<mesh::Vertex>& world_tris,
                                          const kelv_sim::world::World& world) {
  const float cell = tune::load_f32(HOLO_ROAD_CELL);
  const float line = tune::load_f32(HOLO_ROAD_LINE);
  std::vector<bool> road(world.materials.size());
  for (size_t i = 0; i < road.size(); ++i)
    road[i] = kelv_data::num::eq_ignore_ascii_case(world.materials[i].name, "asphalt");

  EdgeTable table;
  std::vector<Tri> stack;
  for (size_t v = 0; v + 3 <= world_tris.size(); v += 3) {
    Tri t;
    for (size_t k = 0; k < 3; ++k) {
      const auto& p = world_tris[v + k].pos;
      t.c[k] = {p[0], p[1], -p[2]};
    }
    const P e1 = sub(t.c[1], t.c[0]), e2 = sub(t.c[2], t.c[0]);
    const P cr = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = length(cr);
    if (!std::isfinite(len) || len == 0) continue;
    const P n = {cr[0] / len, cr[1] / len, cr[2] / len};
    if (std::fabs(n[1]) < HOLO_ROAD_MIN_UP) continue;
    const P c = {(t.c[0][0] + t.c[1][0] + t.c[2][0]) / 3, (t.c[0][1] + t.c[1][1] + t.c[2][1]) / 3,
                 (t.c[0][2] + t.c[1][2] + t.c[2][2]) / 3};
    const auto hit =
        world.raycast({c[0], c[1] + HOLO_ROAD_RAY, c[2]}, {c[0], c[1] - HOLO_ROAD_RAY, c[2]});
    if (!hit || hit->material >= road.size() || !road[hit->material] ||
        !(std::fabs(hit->point.y - c[1]) < HOLO_ROAD_SURFACE))
      continue;

    stack.push_back(t);
    while (!stack.empty()) {
      const Tri w = stack.back();
      stack.pop_back();
      const auto len3 = w.lengths();
      const int top = longest(len3);
      if (w.depth >= HOLO_ROAD_MAX_DEPTH || len3[size_t(top)] <= cell) {
        table.emit(w, n);
        continue;
      }
      const P& x = w.c[size_t(top)];
      const P& y = w.c[size_t((top + 1) % 3)];
      const P& o = w.c[size_t((top + 2) % 3)];
      const P m = {(x[0] + y[0]) * 0.5f, (x[1] + y[1]) * 0.5f, (x[2] + y[2]) * 0.5f};
      stack.push_back({{x, m, o}, w.depth + 1});
      stack.push_back({{m, y, o}, w.depth + 1});
    }
  }

  std::vector<mesh::Vertex> out;
  for (const Edge& e : table.edges()) {
    if (e.uses == 2 && e.longest == 2) continue;
    for (const P& p : {e.a, e.b}) {
      mesh::Vertex v;
      v.pos = {p[0], p[1], -p[2]};
      v.color = {1, 1, 1, line};
      v.layer = -1;
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace kelvview::scene
