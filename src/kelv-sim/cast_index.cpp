#include "kelv-sim/cast_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace kelv_sim::world {

namespace col = kelv_data::col;
using col::Cell;
using col::Col;
using col::ColHit;

namespace {

// The fraction a cell's nearest crossing must beat (Col::cast's own start).
constexpr float NO_HIT_LIMIT = 10000.0f;
// Grid coordinates from here on are left to Col::cast (its cell is saturated).
constexpr float CELL_LIMIT = 2147483648.0f;
// A leaf entry's word offset, and the number of word offsets there can be.
constexpr uint16_t LEAF_WORD = 0x7FFF;
constexpr size_t LEAF_WORDS = size_t{LEAF_WORD} + 1;

uint16_t u16_at(const std::vector<uint8_t>& area, uint64_t off) {
  uint16_t v;
  std::memcpy(&v, area.data() + off, 2);
  return v;
}

bool same_bits(const kelv_data::Vec4& p, const kelv_data::Vec4& q) {
  return std::memcmp(p.data(), q.data(), sizeof p) == 0;
}

// The edge-plane index of an edge reference (bit 15 is the reversal).
size_t edge_index(uint16_t ref) {
  return size_t((ref - 1) & 0x7FFF);
}

}  // namespace

CastIndex CastIndex::of(const Col& grid) {
  CastIndex x;
  auto ends = [](const auto& v) { return std::array{v.data(), v.data() + v.size()}; };
  x.faces_ends_ = ends(grid.faces);
  x.planes_ends_ = ends(grid.edge_planes);
  x.lists_ends_ = ends(grid.lists);
  x.root_ends_ = ends(grid.root);
  x.nodes_ends_ = ends(grid.nodes);
  x.size_ = grid.size;
  x.shift_ = grid.shift;

  // Faces, with their edge planes in reference order. A face with a reference
  // past the edge-plane table is never within its edges, so it is listed nowhere.
  const size_t face_count = grid.faces.size();
  std::vector<bool> can_meet(face_count, true);
  std::vector<Member> faces(face_count);
  for (size_t f = 0; f < face_count; ++f) {
    const col::ColFace& face = grid.faces[f];
    Member& m = faces[f];
    for (size_t k = 0; k < 4; ++k) m.plane[k] = face.plane[k];
    m.face = uint16_t(f);
    m.edges = uint32_t(x.edges_.size());
    for (uint16_t r : col::edge_planes(face)) {
      if (edge_index(r) >= grid.edge_planes.size()) {
        can_meet[f] = false;
        break;
      }
      const kelv_data::Vec4& e = grid.edge_planes[edge_index(r)];
      std::array<double, 4> w{e[0], e[1], e[2], e[3]};
      // -(n.p + d) of the widened plane is (-n).p + (-d) exactly, and f32
      // rounding is symmetric, so the negated plane gives the negated test.
      if (r & 0x8000)
        for (double& v : w) v = -v;
      x.edges_.push_back(w);
    }
    m.edge_count = uint16_t(x.edges_.size() - m.edges);
  }
  // A face is within its edges when every test passes, whatever their order,
  // so edges that a neighbour has reversed (to about 1/4096) are tested
  // first: a point beyond one lies in the neighbour, and one test tells.
  auto key = [](const std::array<double, 4>& w, double sign) {
    std::array<int64_t, 4> k{};
    for (size_t i = 0; i < 4; ++i) {
      const double v = std::round(sign * w[i] * 4096.0);
      k[i] = std::fabs(v) < 1e15 ? int64_t(v) : 0;  // NaN and huge values: 0
    }
    return k;
  };
  std::set<std::array<int64_t, 4>> planes;
  for (const std::array<double, 4>& w : x.edges_) planes.insert(key(w, 1.0));
  for (const Member& m : faces) {
    const auto first = x.edges_.begin() + m.edges;
    std::stable_partition(first, first + m.edge_count, [&](const std::array<double, 4>& w) {
      return planes.contains(key(w, -1.0));
    });
  }

  // Lists of every leaf the index reaches, read as Col::cast reads them: a
  // list whose count or members run past the area is empty; faces past the
  // table and faces listed again in the same list are left out (a repeat gives
  // the same fraction, and the first of equal fractions wins).
  x.lists_.push_back({});
  x.word_list_.assign(LEAF_WORDS, 0);
  std::vector<bool> read(LEAF_WORDS, false);
  std::vector<uint32_t> listed_in(face_count, 0);
  const uint64_t area = grid.lists.size();
  uint64_t scanned = 0;
  auto read_leaf = [&](uint16_t entry) {
    if (static_cast<int16_t>(entry) >= 0) return true;  // empty, or a node
    const uint16_t w = entry & LEAF_WORD;
    if (read[w]) return true;
    read[w] = true;
    const uint64_t base = 4 * uint64_t{w};
    if (base + 2 > area) return true;
    const uint64_t count = u16_at(grid.lists, base);
    if (base + 2 + 2 * count > area) return true;
    scanned += count;
    if (scanned > MAX_LISTED) return false;
    const uint32_t id = uint32_t(x.lists_.size());
    List list{uint32_t(x.members_.size()), 0};
    for (uint64_t i = 0; i < count; ++i) {
      const uint16_t f = u16_at(grid.lists, base + 2 + 2 * i);
      if (f >= face_count || !can_meet[f] || listed_in[f] == id) continue;
      listed_in[f] = id;
      Member m = faces[f];
      m.same_plane = x.members_.size() > list.begin &&
                     same_bits(grid.faces[x.members_.back().face].plane, grid.faces[f].plane);
      x.members_.push_back(m);
    }
    list.end = uint32_t(x.members_.size());
    if (list.end == list.begin) return true;
    x.lists_.push_back(list);
    x.word_list_[w] = id;
    return true;
  };
  for (uint16_t e : grid.root)
    if (!read_leaf(e)) return {};
  for (const std::array<uint16_t, 8>& node : grid.nodes)
    for (uint16_t e : node)
      if (!read_leaf(e)) return {};

  const uint64_t cells = uint64_t{grid.size[0]} * grid.size[1] * grid.size[2];
  if (cells <= DENSE_CELLS) {
    x.cell_list_.resize(cells);
    size_t i = 0;
    for (int32_t cx = 0; cx < grid.size[0]; ++cx)
      for (int32_t cy = 0; cy < grid.size[1]; ++cy)
        for (int32_t cz = 0; cz < grid.size[2]; ++cz) {
          const std::optional<uint16_t> w = grid.leaf_at({cx, cy, cz});
          x.cell_list_[i++] = w ? x.word_list_[*w] : 0;
        }
  }
  x.built_ = true;
  return x;
}

const CastIndex::List& CastIndex::leaf_list(const Col& grid, const Cell& c) const {
  const std::optional<uint16_t> w = grid.leaf_at(c);
  return lists_[w ? word_list_[*w] : 0];
}

CastIndex::Ray CastIndex::prepare(const Col& grid, const vec::Vec3& a, const vec::Vec3& b) const {
  using col::SKIN;
  Ray r{.a = a, .b = b};
  const double a0 = a.x, a1 = a.y, a2 = a.z;
  const double b0 = b.x, b1 = b.y, b2 = b.z;
  const double dx = b0 - a0, dy = b1 - a1, dz = b2 - a2;
  const double l2 = dx * dx + dy * dy + dz * dz;
  if (l2 == 0.0) return r;
  const float ox = grid.offset[0], oy = grid.offset[1], oz = grid.offset[2], k = grid.scale;
  const float gs[3] = {(a.x + ox) * k, (a.y + oy) * k, (a.z + oz) * k};
  const float ge[3] = {(b.x + ox) * k, (b.y + oy) * k, (b.z + oz) * k};
  // The cells of the ends; below the origin (-0 included), far out or not a
  // number: the whole cast. The bits of a float from +0 up are in its order,
  // and every negative float and NaN lies above those of CELL_LIMIT.
  const uint32_t far = std::max({std::bit_cast<uint32_t>(gs[0]), std::bit_cast<uint32_t>(gs[1]),
                                 std::bit_cast<uint32_t>(gs[2]), std::bit_cast<uint32_t>(ge[0]),
                                 std::bit_cast<uint32_t>(ge[1]), std::bit_cast<uint32_t>(ge[2])});
  r.kind = Ray::WHOLE;
  if (far >= std::bit_cast<uint32_t>(CELL_LIMIT)) return r;
  const Cell s{int32_t(gs[0]), int32_t(gs[1]), int32_t(gs[2])};
  const Cell e{int32_t(ge[0]), int32_t(ge[1]), int32_t(ge[2])};
  // One cell, or one step along one axis; any other walk: the whole cast.
  const int moved = int(s[0] != e[0]) + int(s[1] != e[1]) + int(s[2] != e[2]);
  const int axis = s[0] != e[0] ? 0 : (s[1] != e[1] ? 1 : 2);
  if (moved > 1 || (moved == 1 && e[axis] - s[axis] != 1 && e[axis] - s[axis] != -1)) return r;

  r.kind = Ray::WALK;
  r.reach = static_cast<float>(std::sqrt(l2)) + SKIN;
  auto inside = [this](const Cell& c) {
    return c[0] < int32_t{size_[0]} && c[1] < int32_t{size_[1]} && c[2] < int32_t{size_[2]};
  };
  auto list_at = [&](const Cell& c) -> const List* {
    if (!inside(c)) return nullptr;
    if (cell_list_.empty()) return &leaf_list(grid, c);
    return &lists_[cell_list_[(size_t(c[0]) * size_[1] + size_t(c[1])) * size_[2] + size_t(c[2])]];
  };
  // The start cell, then the end cell unless the segment stops on the
  // boundary between them stepping up (the walk ends there).
  r.first = list_at(s);
  if (moved == 1 && !(e[axis] > s[axis] && !(float(e[axis]) < ge[axis]))) r.second = list_at(e);
  return r;
}

bool CastIndex::meet(const List& list, const Ray& r, Found& f) const {
  using col::EDGE_TOLERANCE;
  const vec::Vec3& a = r.a;
  const vec::Vec3& b = r.b;
  const double a0 = a.x, a1 = a.y, a2 = a.z;
  const double b0 = b.x, b1 = b.y, b2 = b.z;
  const float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
  // The nearest face of the list that the segment meets, with the plane test,
  // skin rules and edge tests of Col::cast term by term on the same values.
  bool have = false;
  f.t = NO_HIT_LIMIT;
  // The crossing of the latest plane tested: a member on the same plane
  // would compute the same values from the same bits.
  bool crossed = false;
  float t = 0, h = 0;
  const Member* const end = members_.data() + list.end;
  for (const Member* m = members_.data() + list.begin; m != end; ++m) {
    const double n0 = m->plane[0], n1 = m->plane[1], n2 = m->plane[2];
    if (!m->same_plane) {
      crossed = false;
      const double d = m->plane[3];
      const double da = n0 * a0 + n1 * a1 + n2 * a2 + d;
      // n.b + d, to which the skin offset is added last as in Col::cast.
      const double db0 = n0 * b0 + n1 * b1 + n2 * b2 + d;
      if (da >= r.reach || !skin_crossing(da, db0, t, h)) continue;
      crossed = true;
    } else if (!crossed) {
      continue;
    }
    if (!(t < f.t)) continue;
    // The stored f32 normal, recovered exactly from its widened value.
    const float qx = (a.x + t * abx) + h * static_cast<float>(n0);
    const float qy = (a.y + t * aby) + h * static_cast<float>(n1);
    const float qz = (a.z + t * abz) + h * static_cast<float>(n2);
    const double p0 = qx, p1 = qy, p2 = qz;
    bool within = true;
    const std::array<double, 4>* ep = edges_.data() + m->edges;
    for (const std::array<double, 4>* edges_end = ep + m->edge_count; ep != edges_end; ++ep) {
      const std::array<double, 4>& w = *ep;
      if (static_cast<float>(w[0] * p0 + w[1] * p1 + w[2] * p2 + w[3]) < -EDGE_TOLERANCE) {
        within = false;
        break;
      }
    }
    if (!within) continue;
    have = true;
    f.t = t;
    f.point = {qx, qy, qz};
    f.face = m->face;
  }
  return have;
}

std::optional<WorldHit> CastIndex::finish(const Col& grid, std::span<const uint64_t> slots,
                                          const Ray& r) const {
  if (r.kind == Ray::NONE) return std::nullopt;
  if (r.kind == Ray::WHOLE) {
    const std::optional<ColHit> hit = grid.cast({r.a.x, r.a.y, r.a.z}, {r.b.x, r.b.y, r.b.z});
    if (!hit) return std::nullopt;
    return world_hit(*hit, slots);
  }
  Found f;
  if (!(r.first && meet(*r.first, r, f)) && !(r.second && meet(*r.second, r, f)))
    return std::nullopt;
  const col::ColFace& face = grid.faces[f.face];
  const uint64_t m = face.material;
  return WorldHit{.material = m < slots.size() ? slots[m] : 0,
                  .t = f.t,
                  .point = f.point,
                  .plane = vec::plane_from_array(face.plane)};
}

std::optional<WorldHit> CastIndex::cast(const Col& grid, std::span<const uint64_t> slots,
                                        const vec::Vec3& a, const vec::Vec3& b) const {
  return finish(grid, slots, prepare(grid, a, b));
}

void CastIndex::cast_four(const Col& grid, std::span<const uint64_t> slots,
                          const std::array<vec::Vec3, 4>& a, const std::array<vec::Vec3, 4>& b,
                          std::array<std::optional<WorldHit>, 4>& out) const {
  // Each cast's way to its lists first, then each one's faces: the four
  // chains of dependent steps overlap instead of running one after another.
  std::array<Ray, 4> rays;
  for (size_t i = 0; i < 4; ++i) rays[i] = prepare(grid, a[i], b[i]);
  for (size_t i = 0; i < 4; ++i) out[i] = finish(grid, slots, rays[i]);
}

WorldHit world_hit(const ColHit& hit, std::span<const uint64_t> slots) {
  const uint64_t m = hit.material;
  return WorldHit{.material = m < slots.size() ? slots[m] : 0,
                  .t = hit.t,
                  .point = vec::from_array(hit.point),
                  .plane = vec::plane_from_array(hit.plane)};
}

}  // namespace kelv_sim::world
