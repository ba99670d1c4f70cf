// Constrained Delaunay fill: ear clipping of the outline, point insertion by
// walking from the last insertion, edge flips with the outline held fixed.

#include <map>

#include "kelvview/procgen/body/smooth_detail.hpp"

namespace kelvview::procgen::smooth {

namespace {

using Adj = std::array<uint32_t, 3>;

bool is_outline(const Triangulation& t, uint32_t a, uint32_t b) {
  const uint32_t n = t.outline;
  if (a >= n || b >= n) return false;
  return b == (a + 1) % n || a == (b + 1) % n;
}

// The edge k of triangle `tri` that runs a -> b, or 3.
int edge_of(const Tri& tri, uint32_t a, uint32_t b) {
  for (int k = 0; k < 3; ++k)
    if (tri[k] == a && tri[(k + 1) % 3] == b) return k;
  return 3;
}

// Points the neighbour `nb` (across the edge a -> b of triangle `to`) at `to`.
void repoint(Triangulation& t, uint32_t nb, uint32_t a, uint32_t b, uint32_t to) {
  if (nb == NONE) return;
  const int k = edge_of(t.tris[nb], b, a);
  if (k < 3) t.adj[nb][k] = to;
}

// The neighbour across a -> b of triangle tr (which holds the edge).
uint32_t across(const Triangulation& t, uint32_t tr, uint32_t a, uint32_t b) {
  const int k = edge_of(t.tris[tr], a, b);
  return k < 3 ? t.adj[tr][k] : NONE;
}

// Barycentric weights of s in triangle tr (f32); all -1 when degenerate.
std::array<float, 3> weights(const Triangulation& t, uint32_t tr, const Vec2& s) {
  const Vec2& p0 = t.points[t.tris[tr][0]];
  const Vec2& p1 = t.points[t.tris[tr][1]];
  const Vec2& p2 = t.points[t.tris[tr][2]];
  const float e1x = p1[0] - p0[0], e1y = p1[1] - p0[1];
  const float e2x = p2[0] - p0[0], e2y = p2[1] - p0[1];
  const float d = e1x * e2y - e1y * e2x;
  if (std::fabs(d) < 1e-12f) return {-1, -1, -1};
  const float wx = s[0] - p0[0], wy = s[1] - p0[1];
  const float beta = (wx * e2y - wy * e2x) / d;
  const float gamma = (e1x * wy - e1y * wx) / d;
  return {1 - beta - gamma, beta, gamma};
}

// The index (0 alpha, 1 beta, 2 gamma) of the smallest weight; ties go to
// the earlier weight.
int smallest(const std::array<float, 3>& w) {
  int k = 0;
  if (body::total_less(w[1], w[k])) k = 1;
  if (body::total_less(w[2], w[k])) k = 2;
  return k;
}

// Finds the triangle holding s: a walk from `start`, else a full search.
std::optional<uint32_t> locate(const Triangulation& t, uint32_t start, const Vec2& s) {
  const size_t count = t.tris.size();
  uint32_t cur = std::min<uint32_t>(start, uint32_t(count - 1));
  for (size_t step = 0; step < count; ++step) {
    const auto w = weights(t, cur, s);
    const int k = smallest(w);
    if (!body::total_less(w[k], -1e-6f)) return cur;
    // The edge opposite weight k: alpha -> edge 1, beta -> edge 2, gamma -> edge 0.
    const uint32_t next = t.adj[cur][(k + 1) % 3];
    if (next == NONE) break;
    cur = next;
  }
  std::optional<uint32_t> best;
  float best_w = 0;
  for (uint32_t tr = 0; tr < count; ++tr) {
    const auto w = weights(t, tr, s);
    const float m = w[smallest(w)];
    if (!best || !body::total_less(m, best_w)) {
      best = tr;
      best_w = m;
    }
  }
  if (!best || body::total_less(best_w, -1e-6f)) return std::nullopt;
  return best;
}

// Splits triangle o in three at the new point s.
void split_three(Triangulation& t, uint32_t o, uint32_t s) {
  const auto [p0, p1, p2] = t.tris[o];
  const auto old = t.adj[o];
  const uint32_t T = uint32_t(t.tris.size());
  t.tris[o] = {p0, p1, s};
  t.tris.push_back({p1, p2, s});
  t.tris.push_back({p2, p0, s});
  t.adj[o] = {old[0], T, T + 1};
  t.adj.push_back({old[1], T + 1, o});
  t.adj.push_back({old[2], o, T});
  repoint(t, old[1], p1, p2, T);
  repoint(t, old[2], p2, p0, T + 1);
  const uint32_t list[] = {o, T, T + 1};
  legalize(t, list);
}

// Splits triangle o and its neighbour across the edge opposite weight k at
// the new point s; false (s dropped) when the edge cannot take it.
bool split_edge(Triangulation& t, uint32_t o, int k, uint32_t s) {
  const Tri tri = t.tris[o];
  const uint32_t c = tri[k], e0 = tri[(k + 1) % 3], e1 = tri[(k + 2) % 3];
  const uint32_t v = across(t, o, e0, e1);
  if (v == NONE || is_outline(t, e0, e1)) return false;
  const int kv = edge_of(t.tris[v], e1, e0);
  if (kv == 3) return false;
  const uint32_t d = t.tris[v][(kv + 2) % 3];
  const uint32_t o_ce0 = across(t, o, c, e0), o_e1c = across(t, o, e1, c);
  const uint32_t v_e0d = across(t, v, e0, d), v_de1 = across(t, v, d, e1);
  const uint32_t T = uint32_t(t.tris.size());
  t.tris[o] = {c, e0, s};
  t.tris[v] = {e1, s, d};
  t.tris.push_back({c, s, e1});
  t.tris.push_back({s, e0, d});
  t.adj[o] = {o_ce0, T + 1, T};
  t.adj[v] = {T, T + 1, v_de1};
  t.adj.push_back({o, v, o_e1c});
  t.adj.push_back({o, v_e0d, v});
  repoint(t, o_e1c, e1, c, T);
  repoint(t, v_e0d, e0, d, T + 1);
  const uint32_t list[] = {o, T, v, T + 1};
  legalize(t, list);
  return true;
}

}  // namespace

Triangulation ear_triangulation(std::span<const Vec2> points, size_t n) {
  Triangulation t;
  t.points.assign(points.begin(), points.end());
  t.outline = uint32_t(n);
  if (n < 3) return t;
  t.tris = body::triangulate(points.first(n));
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
  for (uint32_t tr = 0; tr < t.tris.size(); ++tr)
    for (int k = 0; k < 3; ++k) edges[{t.tris[tr][k], t.tris[tr][(k + 1) % 3]}] = tr;
  t.adj.resize(t.tris.size());
  for (uint32_t tr = 0; tr < t.tris.size(); ++tr)
    for (int k = 0; k < 3; ++k) {
      const auto it = edges.find({t.tris[tr][(k + 1) % 3], t.tris[tr][k]});
      t.adj[tr][k] = it == edges.end() ? NONE : it->second;
    }
  return t;
}

std::vector<Tri> delaunay_fill(std::span<const Vec2> points, size_t n) {
  Triangulation t = ear_triangulation(points, n);
  if (t.tris.empty()) return {};
  std::vector<uint32_t> all(t.tris.size());
  for (uint32_t tr = 0; tr < all.size(); ++tr) all[tr] = tr;
  legalize(t, all);

  uint32_t last = 0;
  for (size_t i = n; i < points.size(); ++i) {
    const uint32_t s = uint32_t(i);
    const auto found = locate(t, last, points[i]);
    if (!found) continue;
    const uint32_t o = *found;
    const auto w = weights(t, o, points[i]);
    if (w[0] >= 1e-6f && w[1] >= 1e-6f && w[2] >= 1e-6f) {
      split_three(t, o, s);
    } else {
      const int k = w[0] < 1e-6f ? 0 : w[1] < 1e-6f ? 1 : 2;
      if (!split_edge(t, o, k, s)) continue;
    }
    last = o;
  }
  return std::move(t.tris);
}

void legalize(Triangulation& t, std::span<const uint32_t> triangles) {
  legalize_with_budget(t, triangles, 50 * uint64_t(t.tris.size()) + 1000);
}

uint64_t legalize_with_budget(Triangulation& t, std::span<const uint32_t> triangles,
                              uint64_t budget) {
  struct Entry {
    uint32_t t, a, b;
  };
  std::vector<Entry> stack;
  stack.reserve(triangles.size() * 3);
  for (const uint32_t tr : triangles)
    for (int k = 0; k < 3; ++k) stack.push_back({tr, t.tris[tr][k], t.tris[tr][(k + 1) % 3]});

  while (!stack.empty()) {
    const auto [tr, a, b] = stack.back();
    stack.pop_back();
    const int k = edge_of(t.tris[tr], a, b);
    if (k == 3) continue;
    const uint32_t v = t.adj[tr][k];
    if (v == NONE || is_outline(t, a, b)) continue;
    const int kv = edge_of(t.tris[v], b, a);
    if (kv == 3) continue;
    const uint32_t c = t.tris[tr][(k + 2) % 3];
    const uint32_t d = t.tris[v][(kv + 2) % 3];

    const Vec2 &pa = t.points[a], &pb = t.points[b], &pc = t.points[c], &pd = t.points[d];
    const double ix = double(pa[0]) - double(pd[0]), iy = double(pa[1]) - double(pd[1]);
    const double jx = double(pb[0]) - double(pd[0]), jy = double(pb[1]) - double(pd[1]);
    const double hx = double(pc[0]) - double(pd[0]), hy = double(pc[1]) - double(pd[1]);
    const double det = (ix * ix + iy * iy) * (jx * hy - jy * hx) -
                       (jx * jx + jy * jy) * (ix * hy - iy * hx) +
                       (hx * hx + hy * hy) * (ix * jy - iy * jx);
    if (!(det > 1e-14)) continue;

    if (budget == 0) return 0;
    --budget;
    const uint32_t t_bc = across(t, tr, b, c), t_ca = across(t, tr, c, a);
    const uint32_t v_ad = across(t, v, a, d), v_db = across(t, v, d, b);
    t.tris[tr] = {a, d, c};
    t.tris[v] = {d, b, c};
    t.adj[tr] = {v_ad, v, t_ca};
    t.adj[v] = {v_db, t_bc, tr};
    repoint(t, v_ad, a, d, tr);
    repoint(t, t_bc, b, c, v);
    stack.push_back({tr, a, d});
    stack.push_back({tr, c, a});
    stack.push_back({v, d, b});
    stack.push_back({v, b, c});
  }
  return budget;
}

}  // namespace kelvview::procgen::smooth
