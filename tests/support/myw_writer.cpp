/*
 * Lays out a track world and serialises it, returning the bytes with the world as completed by the
 * layout. It works in two phases: the first totals the sections and fills in section entries, cell
 * links and object offsets, and the second writes the header, cells and sections from those
 * values. Both phases must walk objects, polygons and light lists in the same order, because
 * stored offsets come from running totals and not from the write position. The polygon, halo and
 * name encodings are shared with the MYO writer.
 */
#include "support/myw_writer.hpp"

#include <bit>
#include <cassert>
#include <cstring>

#include "support/byte_writer.hpp"
#include "support/myo_writer.hpp"

namespace kelv_test {

using kelv_data::myw::Myw;
using kelv_data::myw::MywObject;

namespace {

// Byte sizes of the fixed records. They must equal what the writes below emit, since offsets are
// computed from them; a light, for example, is 4 + 12 + 12 + 12 + 4 + 4 + 148 = 196.
constexpr size_t HEADER = 236, CELL = 24, OBJECT = 228, LIGHT = 196, NODE = 8;

// Polygon records differ in length by kind, so their bytes are summed instead of multiplied from a
// count.
size_t polygon_bytes(const MywObject& o) {
  size_t n = 0;
  for (const auto& p : o.polygons) n += myo_polygon_length(p.kind);
  return n;
}

}  // namespace

// Takes the world by value, so the caller's copy keeps its own offsets.
MywBuilt myw_file(Myw w) {
  assert(w.cells.size() == w.cell_lights.size());
  // Section offsets, in file order.
  size_t vertices = 0, polygons = 0, planes = 0, normals = 0, texels = 0, nodes = 0, names = 0;
  for (const MywObject& o : w.objects) {
    vertices += o.vertices.size();
    polygons += polygon_bytes(o);
    planes += o.planes.size();
    normals += o.normals.size();
    texels += o.texels.size();
  }
  for (const auto& l : w.cell_lights) nodes += l.size();
  for (const auto& n : w.texture_names) names += to_latin1(n).size() + 1;
  size_t poly_count = 0;
  for (const MywObject& o : w.objects) poly_count += o.polygons.size();

  using S = kelv_data::myo::SectionEntry;
  auto& s = w.sections;
  size_t at = HEADER + CELL * w.cells.size();
  // Places a section at the current end and moves the end past it, so the call order is the file
  // order. In one_cell_myw's world the cells end at 236 + 24 = 260, where section 0 starts, and
  // section 1 follows at 260 + 228 = 488.
  auto section = [&](size_t i, size_t count, size_t size) {
    s[i] = S{uint32_t(count), uint32_t(size), uint32_t(at)};
    at += size;
  };
  section(0, w.objects.size(), OBJECT * w.objects.size());
  section(1, vertices, 12 * vertices);
  // Empty, so it shares its offset with section 3.
  section(2, 0, 0);
  section(3, poly_count, polygons);
  section(4, planes, 16 * planes);
  section(5, normals, 12 * normals);
  section(6, w.texture_table.size(), 12 * w.texture_table.size());
  section(7, 0, texels);
  section(8, w.lights.size(), LIGHT * w.lights.size());
  section(9, nodes, NODE * nodes);
  section(10, w.texture_names.size(), names);
  section(11, w.halos.size(), 120 * w.halos.size());

  // Cells: objects in order, light lists as chains of consecutive nodes.
  size_t next_object = 0, next_node = 0;
  for (size_t i = 0; i < w.cells.size(); ++i) {
    auto& c = w.cells[i];
    // The incoming value matters only as -1 or not -1; it is replaced by a byte offset within
    // section 0. The object's own offset is counted from the start of the file.
    if (c.object != -1) {
      assert(next_object < w.objects.size());
      c.object = int32_t(OBJECT * next_object);
      w.objects[next_object].offset = s[0].offset + OBJECT * next_object;
      ++next_object;
    }
    c.lights = w.cell_lights[i].empty() ? -1 : int32_t(NODE * next_node);
    next_node += w.cell_lights[i].size();
  }
  // Each object must have been taken by exactly one cell.
  assert(next_object == w.objects.size());

  ByteWriter f;
  f.u32(0x4D595721).zeros(4).u32(w.grid[0]).u32(w.grid[1]);
  f.u64(std::bit_cast<uint64_t>(w.step[0])).u64(std::bit_cast<uint64_t>(w.step[1]));
  f.vec3(w.origin[0], w.origin[1], w.origin[2])
      .vec3(w.aux_point[0], w.aux_point[1], w.aux_point[2]);
  f.u8(w.aux_rgb[0]).u8(w.aux_rgb[1]).u8(w.aux_rgb[2]).zeros(1);
  // The level is widened to a double because the field takes 8 bytes.
  f.u64(std::bit_cast<uint64_t>(double(w.aux_level)));
  f.u8(w.sun_rgb[0]).u8(w.sun_rgb[1]).u8(w.sun_rgb[2]).zeros(1).f32(w.sun_intensity);
  f.vec3(w.sun_dir[0], w.sun_dir[1], w.sun_dir[2]).u32(uint32_t(HEADER));
  for (const S& e : s) f.u32(e.count).u32(e.size).u32(e.offset);
  for (const auto& c : w.cells)
    f.i32(c.object).zeros(4).i32(c.lights).zeros(4).u32(c.extra[0]).u32(c.extra[1]);

  // Object headers, with offsets into the shared sections.
  size_t v = 0, p = 0, pl = 0, n = 0, t = 0;
  for (const MywObject& o : w.objects) {
    f.zeros(112).vec3(o.centre[0], o.centre[1], o.centre[2]).f32(o.radius);
    // Counts are stored in 16 bits, so none may exceed 65535.
    f.u16(uint16_t(o.vertices.size())).u16(uint16_t(o.normals.size()));
    f.u16(uint16_t(o.planes.size()))
        .u16(uint16_t(o.polygons.size()))
        .u32(uint32_t(o.texels.size()));
    f.u32(uint32_t(12 * v))
        .u32(uint32_t(16 * pl))
        .u32(uint32_t(12 * n))
        .u32(uint32_t(t))
        .u32(uint32_t(p));
    f.zeros(68);
    v += o.vertices.size();
    p += polygon_bytes(o);
    pl += o.planes.size();
    n += o.normals.size();
    t += o.texels.size();
  }
  for (const MywObject& o : w.objects)
    for (const auto& x : o.vertices) f.vec3(x[0], x[1], x[2]);
  for (const MywObject& o : w.objects)
    for (const auto& poly : o.polygons) write_myo_polygon(f, poly);
  for (const MywObject& o : w.objects)
    for (const auto& x : o.planes) f.f32(x[0]).f32(x[1]).f32(x[2]).f32(x[3]);
  for (const MywObject& o : w.objects)
    for (const auto& x : o.normals) f.vec3(x[0], x[1], x[2]);
  for (uint32_t e : w.texture_table) f.u32(e).zeros(8);
  for (const MywObject& o : w.objects) f.bytes(o.texels);
  for (const auto& l : w.lights) {
    f.zeros(4).vec3(l.pos[0], l.pos[1], l.pos[2]).zeros(12).vec3(l.rgb[0], l.rgb[1], l.rgb[2]);
    f.f32(l.intensity).f32(l.range).zeros(148);
  }
  // Runs on across cells, matching next_node above. The sample list {1, 0} becomes nodes (196, 8)
  // and (0, -1): light offset, then next node offset, with -1 ending the chain.
  size_t node = 0;
  for (const auto& list : w.cell_lights)
    for (size_t i = 0; i < list.size(); ++i, ++node)
      f.u32(uint32_t(LIGHT * list[i])).i32(i + 1 < list.size() ? int32_t(NODE * (node + 1)) : -1);
  for (const auto& nm : w.texture_names) f.cstr(to_latin1(nm));
  for (const auto& h : w.halos) write_halo(f, h);
  assert(f.size() == at);
  return {std::move(f).data(), std::move(w)};
}

Myw one_cell_myw() {
  Myw w;
  w.grid = {1, 1};
  w.step = {64.0, 48.5};
  w.origin = {-100, 0, 250};
  w.aux_point = {1, 2, 3};
  w.aux_rgb = {9, 8, 7};
  w.aux_level = 0.75f;
  w.sun_rgb = {255, 240, 200};
  w.sun_intensity = 1.5f;
  w.sun_dir = {0.3f, -1, 0.2f};
  w.cells = {{0, 0, {11, 22}}};
  w.cell_lights = {{1, 0}};

  MywObject o;
  o.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  o.planes = {{0, 1, 0, 0}};
  o.normals = {{0, 1, 0}};
  o.texels = {0, 0, 63, 0, 63, 63, 0, 63};
  o.centre = {5, 0, 5};
  o.radius = 7.1f;
  o.polygons = {sample_polygon(3, 0), sample_polygon(0, 1)};
  // Points the quad at the second 12-byte texture table record, and both polygons at plane 0, the
  // one plane this object has; seed 1 had given the triangle plane 1.
  o.polygons[0].texel_offset = 0;
  o.polygons[0].texture_ref = 12;
  o.polygons[0].plane = 0;
  o.polygons[1].plane = 0;
  w.objects = {o};

  w.texture_table = {1, 0};
  w.texture_names = {"grass.tga", "asphalt.tga"};
  w.lights = {{{1, 5, 1}, {1, 0.5f, 0}, 2.0f, 30.0f}, {{8, 5, 8}, {0, 0, 1}, 1.0f, 12.5f}};
  w.halos = {{0x02, 1, {1, 5, 1}, {0, 0, 0}, {255, 200, 100}}};
  return w;
}

}  // namespace kelv_test
