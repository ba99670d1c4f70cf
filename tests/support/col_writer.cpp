/*
 * Turns convex polygons into a collision grid and the grid into bytes. ColBuilder gathers faces,
 * edge planes and one list of face indexes per fine cell; build() then visits the root cells, z
 * fastest, and entry() reduces each to an empty entry, a leaf or a node with eight children.
 * ColFile::bytes() writes the resulting sections in a fixed order as they stand. Faces have to be
 * added before build(), which works on copies.
 */
#include "support/col_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "support/byte_writer.hpp"

namespace kelv_test {

using kelv_data::Vec3;
using kelv_data::Vec4;
using kelv_data::col::Cell;
using kelv_data::col::ColFace;

// Entries address whole words of two u16, so a list is padded in front to start on one and behind
// to end on one. In an empty area, two indexes take three slots and a pad, and the next list
// starts at word 2.
uint16_t ColFile::add_list(std::span<const uint16_t> face_indexes) {
  if (lists.size() % 2) lists.push_back(0);
  const uint16_t word = uint16_t(lists.size() / 2);
  lists.push_back(uint16_t(face_indexes.size()));
  lists.insert(lists.end(), face_indexes.begin(), face_indexes.end());
  if (lists.size() % 2) lists.push_back(0);
  return word;
}

size_t ColFile::root_index(int i, int j, int k) const {
  const size_t ry = size[1] >> shift, rz = size[2] >> shift;
  return (size_t(i) * ry + size_t(j)) * rz + size_t(k);
}

std::vector<uint8_t> ColFile::bytes() const {
  ByteWriter w;
  const size_t words = (lists.size() + 1) / 2;
  // The first field is the byte offset of the nodes: eight u16, four zero bytes and five floats
  // make 40, then come 2 bytes per root entry.
  w.u16(uint16_t(40 + 2 * root.size())).u16(shift).u16(size[0]).u16(size[1]).u16(size[2]);
  w.u16(uint16_t(faces.size())).u16(uint16_t(nodes.size())).u16(uint16_t(words));
  w.zeros(4).vec3(offset[0], offset[1], offset[2]).f32(scale).f32(extra);
  for (uint16_t e : root) w.u16(e);
  for (const auto& n : nodes)
    for (uint16_t c : n) w.u16(c);
  for (uint16_t v : lists) w.u16(v);
  if (lists.size() % 2) w.u16(0);
  for (const ColFace& f : faces) {
    w.u16(f.material);
    for (uint16_t e : f.edges) w.u16(e);
    w.u16(f.edge5);
    for (float v : f.plane) w.f32(v);
  }
  for (const Vec4& p : edge_planes)
    for (float v : p) w.f32(v);
  return std::move(w).data();
}

void poke_u16(std::vector<uint8_t>& file, size_t off, uint16_t v) {
  std::memcpy(file.data() + off, &v, 2);
}
void poke_f32(std::vector<uint8_t>& file, size_t off, float v) {
  std::memcpy(file.data() + off, &v, 4);
}

ColBuilder::ColBuilder(Vec3 min, float scale, std::array<uint16_t, 3> size, uint16_t shift)
    : min_(min), scale_(scale), size_(size), shift_(shift) {
  // The cast keeps s used when assert compiles to nothing.
  for (uint16_t s : size) assert(s % (1u << shift) == 0), (void)s;
}

namespace {

using D3 = std::array<double, 3>;
D3 sub(const Vec3& a, const Vec3& b) {
  return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
}
D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
D3 normalize(const D3& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}
// d is chosen so that n . p + d = 0 at the given point: n = (0, 1, 0) through height 2 gives d =
// -2.
Vec4 plane_through(const D3& n, const Vec3& p) {
  const double d = -(n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
  return {float(n[0]), float(n[1]), float(n[2]), float(d)};
}

}  // namespace

// Returning the size after the push starts references at 1, which leaves 0 for edge slots that
// hold no plane.
uint16_t ColBuilder::add_edge_plane(Vec4 plane) {
  edge_planes_.push_back(plane);
  return uint16_t(edge_planes_.size());
}

// Indexes grow from call to call, so cells listing the same faces hold equal vectors, which is
// what lets entry() merge them. A cell given twice would list the face twice.
uint16_t ColBuilder::add_face(const ColFace& face, std::span<const Cell> cells) {
  const uint16_t index = uint16_t(faces_.size());
  faces_.push_back(face);
  for (const Cell& c : cells) cells_[c].push_back(index);
  return index;
}

uint16_t ColBuilder::add_polygon(std::span<const Vec3> corners, uint16_t material) {
  assert(corners.size() >= 3 && corners.size() <= 5);
  // The first three corners alone set the normal, so they must not lie on one line: normalize()
  // would divide by zero.
  const D3 n = normalize(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
  ColFace face;
  face.material = material;
  face.plane = plane_through(n, corners[0]);
  std::array<uint16_t, 5> refs{};
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec3& p = corners[i];
    const Vec3& q = corners[(i + 1) % corners.size()];
    // For counter-clockwise corners, normal x edge points into the polygon: with n = +z and an
    // edge along +x, the edge plane faces +y.
    refs[i] = add_edge_plane(plane_through(normalize(cross(n, sub(q, p))), p));
  }
  face.edges = {refs[0], refs[1], refs[2], refs[3]};
  face.edge5 = refs[4];

  // Every fine cell the polygon's bounds touch, widened by a little more than the skin.
  std::array<int, 3> lo{}, hi{};
  for (int k = 0; k < 3; ++k) {
    float mn = corners[0][k], mx = corners[0][k];
    for (const Vec3& c : corners) mn = std::min(mn, c[k]), mx = std::max(mx, c[k]);
    const double pad = 0.1;
    // Clamping keeps the range inside the grid; a polygon wholly outside ends with lo > hi and is
    // listed in no cell. With min 0 and scale 1, bounds 1.05 to 2.5 give cells 0 to 2.
    lo[k] = std::max(0, int(std::floor((mn - pad - min_[k]) * scale_)));
    hi[k] = std::min(int(size_[k]) - 1, int(std::floor((mx + pad - min_[k]) * scale_)));
  }
  std::vector<Cell> cells;
  for (int x = lo[0]; x <= hi[0]; ++x)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int z = lo[2]; z <= hi[2]; ++z) cells.push_back({x, y, z});
  return add_face(face, cells);
}

const std::vector<uint16_t>* ColBuilder::cell_list(const Cell& c) const {
  auto it = cells_.find(c);
  return it == cells_.end() || it->second.empty() ? nullptr : &it->second;
}

// Encodes the cube of side fine cells at origin. A cube whose cells all have the same list becomes
// one entry; otherwise it splits into halves. side is a power of two, and a single cell is uniform
// by definition, so the recursion ends at side 1 at the latest.
uint16_t ColBuilder::entry(ColFile& out, std::map<std::vector<uint16_t>, uint16_t>& lists,
                           Cell origin, int side) const {
  const std::vector<uint16_t>* first = cell_list(origin);
  bool uniform = true;
  for (int x = 0; x < side && uniform; ++x)
    for (int y = 0; y < side && uniform; ++y)
      for (int z = 0; z < side && uniform; ++z) {
        const std::vector<uint16_t>* l = cell_list({origin[0] + x, origin[1] + y, origin[2] + z});
        // Equal pointers also cover two empty cells, both null.
        uniform = (l == first) || (l && first && *l == *first);
      }
  if (uniform) {
    if (!first) return 0;
    // Equal lists are stored once and shared by every leaf that needs them.
    auto [it, added] = lists.try_emplace(*first, 0);
    if (added) it->second = out.add_list(*first);
    // The top bit marks a leaf, so word offsets, like node indexes below, have 15 bits.
    assert(it->second < 0x8000);
    return ColFile::leaf(it->second);
  }
  const uint16_t node = uint16_t(out.nodes.size());
  assert(node < 0x8000);
  out.nodes.emplace_back();
  const int half = side / 2;
  for (int bx = 0; bx < 2; ++bx)
    for (int by = 0; by < 2; ++by)
      for (int bz = 0; bz < 2; ++bz) {
        const Cell o{origin[0] + bx * half, origin[1] + by * half, origin[2] + bz * half};
        // The child is built before its slot is looked up, and by index: the recursion may grow
        // out.nodes and move its elements.
        const uint16_t e = entry(out, lists, o, half);
        out.nodes[node][4 * bx + 2 * by + bz] = e;
      }
  return node;
}

ColFile ColBuilder::build() const {
  ColFile out;
  out.shift = shift_;
  out.size = size_;
  out.scale = scale_;
  // (p + offset) x scale = 0 at p = min.
  out.offset = {-min_[0], -min_[1], -min_[2]};
  out.faces = faces_;
  out.edge_planes = edge_planes_;
  out.nodes.emplace_back();  // node 0 cannot be referenced (0 is the empty entry)
  std::map<std::vector<uint16_t>, uint16_t> lists;
  const int side = 1 << shift_;
  for (int i = 0; i < size_[0] >> shift_; ++i)
    for (int j = 0; j < size_[1] >> shift_; ++j)
      for (int k = 0; k < size_[2] >> shift_; ++k)
        out.root.push_back(entry(out, lists, {i * side, j * side, k * side}, side));
  return out;
}

ColFile arena_col(float w, float d, float h, float cell) {
  const float scale = 1.0f / cell;
  auto cells = [&](float extent) {
    // One cell of margin on both sides, rounded up to an even count because shift 1 needs
    // multiples of 2: extent 10 with cell 4 gives 18 / 4 / 2 = 2.25, so 3 pairs, 6 cells.
    return uint16_t(2 * int(std::ceil((extent + 2 * cell) / cell / 2)));
  };
  ColBuilder b({-cell, -cell, -cell}, scale, {cells(w), cells(h), cells(d)}, 1);
  const Vec3 g0{0, 0, 0}, g1{w, 0, 0}, g2{w, 0, d}, g3{0, 0, d};
  // Ground, normal up: counter-clockwise seen from above.
  b.add_polygon(std::array{g0, g3, g2}, 0);
  b.add_polygon(std::array{g0, g2, g1}, 0);
  // Walls, normals pointing into the arena.
  auto up = [&](Vec3 p) { return Vec3{p[0], h, p[2]}; };
  b.add_polygon(std::array{g0, g1, up(g1), up(g0)}, 1);  // z = 0, faces +z
  b.add_polygon(std::array{g1, g2, up(g2), up(g1)}, 1);  // x = w, faces -x
  b.add_polygon(std::array{g2, g3, up(g3), up(g2)}, 1);  // z = d, faces -z
  b.add_polygon(std::array{g3, g0, up(g0), up(g3)}, 1);  // x = 0, faces +x
  return b.build();
}

ColFile crowded_row_col(uint16_t cells, uint16_t faces) {
  ColBuilder b({0, 0, 0}, 1.0f, {cells, 1, 1}, 0);
  std::vector<kelv_data::col::Cell> row;
  for (int32_t x = 0; x < cells; ++x) row.push_back({x, 0, 0});
  for (uint16_t i = 0; i < faces; ++i) {
    kelv_data::col::ColFace f;
    // At y = 0.5 this plane gives 0.25 - 0.5 = -0.25 for any x, so a level segment there stays on
    // one side of it.
    f.plane = {0, -1, 0, 0.25f};
    b.add_face(f, row);
  }
  kelv_data::col::ColFace wall;
  wall.plane = {-1, 0, 0, float(cells) - 0.5f};
  wall.material = 1;
  b.add_face(wall, std::vector<kelv_data::col::Cell>{{int32_t(cells) - 1, 0, 0}});
  return b.build();
}

}  // namespace kelv_test
