#include "kelv-data/col.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/sections.hpp"

namespace kelv_data::col {

namespace {

constexpr uint64_t HEADER_SIZE = 40;
constexpr uint64_t NODE_SIZE = 16;
constexpr uint64_t FACE_SIZE = 28;
constexpr uint64_t PLANE_SIZE = 16;
constexpr uint16_t MAX_SHIFT = 15;
// The limit of a cast's fraction before any face is hit.
constexpr float NO_HIT_LIMIT = 10000.0f;

template <typename T>
std::unexpected<std::string> fail(Result<T>& r) {
  return std::unexpected(std::move(r.error()));
}

Result<std::array<uint16_t, 8>> node_at(Bytes buf, uint64_t off) {
  std::array<uint16_t, 8> node{};
  for (uint64_t k = 0; k < 8; ++k) {
    auto v =
        bytes::u16_at(buf, off + 2 * k);  // off + 16 stays below the length once read 0 succeeded
    if (!v) return fail(v);
    node[k] = *v;
  }
  return node;
}

Result<ColFace> face_at(Bytes buf, uint64_t off) {
  ColFace f;
  auto material = bytes::u16_at(buf, off);
  if (!material) return fail(material);
  f.material = *material;
  for (uint64_t k = 0; k < 4; ++k) {
    auto e = bytes::u16_at(buf, off + 2 + 2 * k);
    if (!e) return fail(e);
    f.edges[k] = *e;
  }
  auto e5 = bytes::u16_at(buf, off + 10);
  if (!e5) return fail(e5);
  f.edge5 = *e5;
  auto plane = bytes::vec4_at(buf, off + 12);
  if (!plane) return fail(plane);
  f.plane = *plane;
  return f;
}

// n.p in double precision from the f32 components.
inline double dot_d(const float* n, const Vec3& p) {
  return double(n[0]) * double(p[0]) + double(n[1]) * double(p[1]) + double(n[2]) * double(p[2]);
}

struct Crossing {
  float t;
  float h;  // SKIN when the start lay within the skin, else 0
};

// The skin rules for the plane (n, d) given da = n.a + d in double precision.
inline std::optional<Crossing> cross(const float* n, float d, double da, const Vec3& b) {
  float sa = static_cast<float>(da);
  const bool inside = -SKIN < sa && sa <= 0.0f;
  if (inside) sa = sa + SKIN;
  if (sa <= 0.0f) return std::nullopt;
  const float h = inside ? SKIN : 0.0f;
  const double db = dot_d(n, b) + double(d) + double(h);
  float sb = static_cast<float>(db);
  if (0.0f < sb && sb < SKIN) sb = sb - SKIN;
  if (sb > 0.0f) return std::nullopt;
  const double t = double(sa) / (double(sa) - double(sb));
  return Crossing{static_cast<float>(t), h};
}

// One axis of the cell walk. Only the boundaries whose crossing can change
// whether a cell is listed are generated: the cell coordinate starts clamped
// to one step outside the grid and the boundaries end one step past it, so a
// hostile scale or an infinite endpoint cannot make the walk long.
struct Axis {
  int64_t c;  // current cell along this axis
  int64_t w;  // next boundary
  int step;   // +1, -1, or 0 for no crossings
  float gs, ge, dir;
  int64_t n;   // grid size along this axis
  float frac;  // fraction of the next boundary

  bool pending() const {
    if (step > 0) return w <= n && static_cast<float>(w) < ge;
    if (step < 0) return w >= 0 && static_cast<float>(w) > ge;
    return false;
  }
  void update_frac() { frac = (static_cast<float>(w) - gs) / dir; }
  bool inside() const { return c >= 0 && c < n; }
};

inline bool inside_grid(const Col& col, const Cell& c) {
  return c[0] >= 0 && c[0] < int32_t{col.size[0]} && c[1] >= 0 && c[1] < int32_t{col.size[1]} &&
         c[2] >= 0 && c[2] < int32_t{col.size[2]};
}

// The walk of a segment with both ends at or above 0 on every axis whose end
// cell is one step from its start cell along one axis: the start cell, then
// the end cell unless the segment stops exactly on the boundary between them
// (only the last of which can happen when stepping up). The general walk
// gives the same cells: no other axis has a boundary before its end, and the
// stepping axis has just this one. False when the segment is not of this kind.
template <typename F>
bool one_step(const Col& col, const Cell& s, const Cell& e, const Vec3& gs, const Vec3& ge,
              F& visit) {
  for (int k = 0; k < 3; ++k)
    if (!(gs[k] >= 0.0f && ge[k] >= 0.0f)) return false;
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    if (e[k] == s[k]) continue;
    if (axis >= 0) return false;
    axis = k;
  }
  if (axis < 0) return false;
  const int64_t from = s[axis], to = e[axis];
  if (to != from + 1 && to != from - 1) return false;
  if (inside_grid(col, s) && visit(s)) return true;
  if (to > from && !(static_cast<float>(to) < ge[axis])) return true;
  if (inside_grid(col, e)) visit(e);
  return true;
}

// Calls visit(cell) for every inside cell of the walk from gs to ge, in order,
// until visit returns true. No allocation.
template <typename F>
void walk(const Col& col, const Vec3& gs, const Vec3& ge, F&& visit) {
  const Cell s{num::sat_cast<int32_t>(gs[0]), num::sat_cast<int32_t>(gs[1]),
               num::sat_cast<int32_t>(gs[2])};
  const Cell e{num::sat_cast<int32_t>(ge[0]), num::sat_cast<int32_t>(ge[1]),
               num::sat_cast<int32_t>(ge[2])};
  if (s[0] == e[0] && s[1] == e[1] && s[2] == e[2]) {
    if (inside_grid(col, s)) visit(s);
    return;
  }
  if (one_step(col, s, e, gs, ge, visit)) return;

  Axis ax[3];
  for (int k = 0; k < 3; ++k) {
    Axis& a = ax[k];
    a.n = col.size[k];
    a.c = int64_t{s[k]} - (gs[k] < 0.0f ? 1 : 0);
    a.w = 0;
    a.step = 0;
    a.gs = gs[k];
    a.ge = ge[k];
    a.dir = ge[k] - gs[k];
    a.frac = 0;
    if (a.dir > 0.0f) {
      // Boundaries c + 1, c + 2, ... while w < ge; those below 0 only move
      // the cell between outside positions.
      a.step = 1;
      a.c = std::max<int64_t>(a.c, -1);
      a.w = a.c + 1;
    } else if (a.dir < 0.0f) {
      // Boundaries c, c - 1, ... while w > ge; those above n likewise.
      a.step = -1;
      a.c = std::min<int64_t>(a.c, a.n);
      a.w = a.c;
    }
    if (a.step != 0 && a.pending()) a.update_frac();
    // A cell coordinate that is outside and never moves: nothing is listed.
    if (a.step == 0 && !a.inside()) return;
  }

  auto cell = [&] { return Cell{int32_t(ax[0].c), int32_t(ax[1].c), int32_t(ax[2].c)}; };
  auto all_inside = [&] { return ax[0].inside() && ax[1].inside() && ax[2].inside(); };
  if (all_inside() && visit(cell())) return;

  for (;;) {
    // The pending crossing with the smallest fraction; on equal fractions (or
    // a NaN) the earlier axis goes first. Each axis's fractions are already in
    // order, so this merge is the stable sort of all crossings.
    int best = -1;
    for (int k = 0; k < 3; ++k) {
      if (!ax[k].pending()) continue;
      if (best < 0 || ax[k].frac < ax[best].frac) best = k;
    }
    if (best < 0) return;
    Axis& a = ax[best];
    a.c = a.step > 0 ? a.w : a.w - 1;
    a.w += a.step;
    if (a.pending()) a.update_frac();
    // This axis only moves further away from the grid now.
    if (!a.inside()) return;
    if (all_inside() && visit(cell())) return;
  }
}

// The word offset of the face list of a cell inside the grid, or -1 (empty
// or a broken index).
inline int32_t leaf_inside(const Col& col, const Cell& c) {
  const uint16_t shift = col.shift;
  const uint64_t ry = col.size[1] >> shift, rz = col.size[2] >> shift;
  const uint64_t index =
      (uint64_t(c[0] >> shift) * ry + uint64_t(c[1] >> shift)) * rz + uint64_t(c[2] >> shift);
  if (index >= col.root.size()) return -1;
  uint16_t e = col.root[index];
  int level = shift;
  // A walk through more nodes than the file holds must repeat one (a cycle),
  // so it is cut there and the cell has no leaf.
  const size_t node_count = col.nodes.size();
  size_t visited = 0;
  while (static_cast<int16_t>(e) > 0) {
    if (e >= node_count || visited == node_count) return -1;
    ++visited;
    level = std::max(level - 1, 0);
    const int child = 4 * ((c[0] >> level) & 1) + 2 * ((c[1] >> level) & 1) + ((c[2] >> level) & 1);
    e = col.nodes[e][child];
  }
  if (e == 0) return -1;
  return e & 0x7FFF;
}

inline uint16_t load_u16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

EdgeRefs edge_planes(const ColFace& face) {
  EdgeRefs out;
  const std::array<uint16_t, 5> all{face.edges[0], face.edges[1], face.edges[2], face.edges[3],
                                    face.edge5};
  for (uint16_t r : all) {
    if (r == 0) break;
    out.refs[out.count++] = r;
  }
  return out;
}

std::optional<float> plane_crossing(const Vec3& n, float d, const Vec3& a, const Vec3& b) {
  const double da = dot_d(n.data(), a) + double(d);
  auto c = cross(n.data(), d, da, b);
  if (!c) return std::nullopt;
  return c->t;
}

Result<Col> Col::parse(Bytes data) {
  uint16_t h[8];
  for (uint64_t k = 0; k < 8; ++k) {
    auto v = bytes::u16_at(data, 2 * k);
    if (!v) return fail(v);
    h[k] = *v;
  }
  Col col;
  col.header_len = h[0];
  col.shift = h[1];
  col.size = {h[2], h[3], h[4]};
  const uint64_t face_count = h[5], node_count = h[6], list_words = h[7];
  if (col.shift > MAX_SHIFT) return std::unexpected("COL shift out of range");

  const uint64_t cells = uint64_t(col.size[0] >> col.shift) * uint64_t(col.size[1] >> col.shift) *
                         uint64_t(col.size[2] >> col.shift);
  if (HEADER_SIZE + 2 * cells != col.header_len)
    return std::unexpected(
        fmt::format("COL root grid ({} cells) does not fill header ({})", cells, col.header_len));

  auto root =
      bytes::read_list(cells, [&](uint64_t i) { return bytes::u16_at(data, HEADER_SIZE + 2 * i); });
  if (!root) return fail(root);
  col.root = std::move(*root);

  auto nodes = bytes::read_list(
      node_count, [&](uint64_t i) { return node_at(data, col.header_len + NODE_SIZE * i); });
  if (!nodes) return fail(nodes);
  col.nodes = std::move(*nodes);

  const uint64_t list_off = col.header_len + NODE_SIZE * node_count;
  const uint64_t face_off = list_off + 4 * list_words;
  auto faces = bytes::read_list(
      face_count, [&](uint64_t i) { return face_at(data, face_off + FACE_SIZE * i); });
  if (!faces) return fail(faces);
  col.faces = std::move(*faces);

  const uint64_t end = face_off + FACE_SIZE * face_count;
  if (data.size() < end || (data.size() - end) % PLANE_SIZE != 0)
    return std::unexpected("COL edge-plane section has a partial record");
  auto planes = bytes::vec4_records(data, end, (data.size() - end) / PLANE_SIZE);
  if (!planes) return fail(planes);
  col.edge_planes = std::move(*planes);

  auto offset = bytes::vec3_at(data, 20);
  if (!offset) return fail(offset);
  col.offset = *offset;
  auto scale = bytes::f32_at(data, 32);
  if (!scale) return fail(scale);
  col.scale = *scale;
  auto extra = bytes::f32_at(data, 36);
  if (!extra) return fail(extra);
  col.extra = *extra;

  auto lists = bytes::slice_at(data, list_off, 4 * list_words);
  if (!lists) return fail(lists);
  col.lists.assign(lists->begin(), lists->end());
  return col;
}

std::optional<uint16_t> Col::leaf_at(Cell c) const {
  for (int k = 0; k < 3; ++k)
    if (c[k] < 0 || c[k] >= int32_t{size[k]}) return std::nullopt;
  const int32_t w = leaf_inside(*this, c);
  if (w < 0) return std::nullopt;
  return static_cast<uint16_t>(w);
}

std::vector<Cell> Col::walk_cells(Vec3 gs, Vec3 ge) const {
  std::vector<Cell> out;
  walk(*this, gs, ge, [&](const Cell& c) {
    out.push_back(c);
    return false;
  });
  return out;
}

std::optional<ColHit> Col::cast(const Vec3& a, const Vec3& b) const {
  const double dx = double(b[0]) - double(a[0]);
  const double dy = double(b[1]) - double(a[1]);
  const double dz = double(b[2]) - double(a[2]);
  const double l2 = dx * dx + dy * dy + dz * dz;
  if (l2 == 0.0) return std::nullopt;
  Vec3 gs, ge;
  for (int k = 0; k < 3; ++k) {
    gs[k] = (a[k] + offset[k]) * scale;
    ge[k] = (b[k] + offset[k]) * scale;
  }
  const float reach = static_cast<float>(std::sqrt(l2)) + SKIN;
  const double reach_d = reach;
  // The endpoints widened once; every plane test below forms the same
  // products and sums as dot_d in the same order.
  const double a0 = a[0], a1 = a[1], a2 = a[2];
  const double b0 = b[0], b1 = b[1], b2 = b[2];
  const Vec3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const size_t face_count = faces.size();
  const size_t plane_count = edge_planes.size();
  const uint8_t* const area = lists.data();
  const uint64_t area_size = lists.size();
  // The hit as plain values, made into a ColHit once at the end.
  int32_t hit_face = -1;
  float hit_t = 0;
  Vec3 hit_point{};

  walk(*this, gs, ge, [&](const Cell& cell) {
    const int32_t w = leaf_inside(*this, cell);
    if (w < 0) return false;
    // The count and every index must lie inside the area, or the cell is skipped.
    const uint64_t base = 4 * uint64_t(w);
    if (base + 2 > area_size) return false;
    const uint64_t count = load_u16(area + base);
    if (base + 2 + 2 * count > area_size) return false;

    bool have = false;
    float best_t = NO_HIT_LIMIT;
    Vec3 best_p{};
    uint16_t best_f = 0;
    // A face listed again, in this cell or in an earlier one of the walk, is
    // tested again: the test depends on the face and the segment alone, so a
    // repeat gives the answer the face gave before (no hit, or the walk would
    // have stopped), and the bound on the work stays the length of the lists.
    for (uint64_t i = 0; i < count; ++i) {
      const uint16_t f = load_u16(area + base + 2 + 2 * i);
      if (f >= face_count) continue;
      const ColFace& face = faces[f];
      const double n0 = face.plane[0], n1 = face.plane[1], n2 = face.plane[2];
      const double d = face.plane[3];
      const double da = n0 * a0 + n1 * a1 + n2 * a2 + d;
      if (da >= reach_d) continue;

      // The skin rules of cross(), inline.
      float sa = static_cast<float>(da);
      const bool inside = -SKIN < sa && sa <= 0.0f;
      if (inside) sa = sa + SKIN;
      if (sa <= 0.0f) continue;
      const float h = inside ? SKIN : 0.0f;
      const double db = n0 * b0 + n1 * b1 + n2 * b2 + d + double(h);
      float sb = static_cast<float>(db);
      if (0.0f < sb && sb < SKIN) sb = sb - SKIN;
      if (sb > 0.0f) continue;
      const float t = static_cast<float>(double(sa) / (double(sa) - double(sb)));
      if (!(t < best_t)) continue;

      const float* n = face.plane.data();
      const Vec3 p{(a[0] + t * ab[0]) + h * n[0], (a[1] + t * ab[1]) + h * n[1],
                   (a[2] + t * ab[2]) + h * n[2]};
      const double p0 = p[0], p1 = p[1], p2 = p[2];
      // Edge references 1 to 5 in order, up to the first 0.
      const uint16_t refs[5] = {face.edges[0], face.edges[1], face.edges[2], face.edges[3],
                                face.edge5};
      bool within = true;
      for (uint16_t r : refs) {
        if (r == 0) break;
        const size_t k = (r - 1) & 0x7FFF;
        if (k >= plane_count) {
          within = false;
          break;
        }
        const Vec4& e = edge_planes[k];
        float q = static_cast<float>(double(e[0]) * p0 + double(e[1]) * p1 + double(e[2]) * p2 +
                                     double(e[3]));
        if (r & 0x8000) q = -q;
        if (q < -EDGE_TOLERANCE) {
          within = false;
          break;
        }
      }
      if (!within) continue;
      have = true;
      best_t = t;
      best_p = p;
      best_f = f;
    }
    if (!have) return false;
    hit_face = best_f;
    hit_t = best_t;
    hit_point = best_p;
    return true;
  });
  if (hit_face < 0) return std::nullopt;
  const ColFace& face = faces[size_t(hit_face)];
  return ColHit{hit_t, hit_point, face.plane, face.material, uint16_t(hit_face)};
}

}  // namespace kelv_data::col
