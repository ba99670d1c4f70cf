/*
 * Decodes a MYW world: a grid of cells with their objects and lights, plus the tables the whole
 * world shares. Myw::parse reads the section entries first, since nearly every later offset is
 * relative to one of them, and then the cells, which say which objects and light lists to fetch.
 * Objects are decoded by read_object, which leaves their polygon records to the MYO reader. The
 * first failed read ends the parse and its message is passed on, so a caller gets a complete world
 * or none.
 */
#include "kelv-data/myw.hpp"

#include <fmt/format.h>

#include <bit>
#include <map>

namespace kelv_data::myw {

namespace {

constexpr uint32_t MAGIC = 0x4D595721;
constexpr uint64_t SECTIONS_AT = 92;
constexpr uint64_t CELL_SIZE = 24;
constexpr uint64_t OBJECT_HEADER_SIZE = 228;
constexpr uint64_t LIGHT_SIZE = 196;

// Passes an error on as another Result type, moving the message out of r.
template <typename T>
std::unexpected<std::string> fail(Result<T>& r) {
  return std::unexpected(std::move(r.error()));
}

// Reads the eight bytes as an integer and reinterprets them, so the stored bit pattern is kept
// exactly.
Result<double> f64_at(Bytes data, uint64_t off) {
  auto v = bytes::u64_at(data, off);
  if (!v) return fail(v);
  return std::bit_cast<double>(*v);
}

Result<std::array<uint8_t, 3>> rgb_at(Bytes data, uint64_t off) {
  std::array<uint8_t, 3> rgb{};
  for (uint64_t k = 0; k < 3; ++k) {
    auto v = bytes::u8_at(data, off + k);
    if (!v) return fail(v);
    rgb[k] = *v;
  }
  return rgb;
}

// Bytes 4 to 7 and 12 to 15 of the cell are skipped. The object and light offsets are signed, as
// negative values have a meaning there.
Result<MywCell> cell_at(Bytes data, uint64_t off) {
  MywCell c;
  auto object = bytes::i32_at(data, off);
  if (!object) return fail(object);
  auto lights = bytes::i32_at(data, off + 8);
  if (!lights) return fail(lights);
  auto e0 = bytes::u32_at(data, off + 16);
  if (!e0) return fail(e0);
  auto e1 = bytes::u32_at(data, off + 20);
  if (!e1) return fail(e1);
  c.object = *object;
  c.lights = *lights;
  c.extra = {*e0, *e1};
  return c;
}

// Takes only the fields up to byte 48 of the 196-byte record.
Result<MywLight> light_at(Bytes data, uint64_t off) {
  MywLight l;
  auto pos = bytes::vec3_at(data, off + 4);
  if (!pos) return fail(pos);
  auto rgb = bytes::vec3_at(data, off + 28);
  if (!rgb) return fail(rgb);
  auto intensity = bytes::f32_at(data, off + 40);
  if (!intensity) return fail(intensity);
  auto range = bytes::f32_at(data, off + 44);
  if (!range) return fail(range);
  l.pos = *pos;
  l.rgb = *rgb;
  l.intensity = *intensity;
  l.range = *range;
  return l;
}

// The light indexes of one cell's list, cut at MAX_CELL_LIGHTS entries.
Result<std::vector<uint16_t>> light_list(Bytes data, uint64_t nodes_at, int32_t first) {
  std::vector<uint16_t> out;
  // Zero is a real offset, the node at the very start of the section, so only negative values mean
  // an empty list.
  if (first < 0) return out;
  uint64_t node = uint64_t(first);
  for (;;) {
    auto value = bytes::u32_at(data, nodes_at + node);
    if (!value) return fail(value);
    // A node stores the byte offset of its light, not an index: 392 / 196 gives light 2.
    out.push_back(static_cast<uint16_t>(*value / LIGHT_SIZE));
    auto next = bytes::i32_at(data, nodes_at + node + 4);
    if (!next) return fail(next);
    // The size limit is also what ends a list whose nodes link back to themselves. It is tested
    // after the push, so a list holds at most 64 entries.
    if (*next < 0 || out.size() >= MAX_CELL_LIGHTS) return out;
    node = uint64_t(*next);
  }
}

// Memory the decoded object holds, roughly: its arrays and polygon records.
uint64_t decoded_size(const MywObject& o) {
  // Counts elements, not vector capacity. A kind 0 polygon adds its own struct size plus 4 bytes
  // for one colour and 6 for three corners.
  uint64_t n = sizeof(MywObject) + o.vertices.size() * sizeof(Vec3) +
               o.planes.size() * sizeof(Vec4) + o.normals.size() * sizeof(Vec3) + o.texels.size();
  for (const myo::MyoPoly& p : o.polygons)
    n += sizeof(myo::MyoPoly) + p.colours.size() * 4 +
         (p.corners.size() + p.corner_normals.size()) * 2;
  return n;
}

}  // namespace

Result<MywObject> read_object(Bytes data, const Sections& sections, int32_t object) {
  // Wrapping like the file's own offsets: a base below 0 lands near 2^64 and
  // fails the bounds check.
  const uint64_t base = uint64_t(int64_t{sections[0].offset} + int64_t{object});
  // This one check covers the whole header, which is why the reads from h below dereference their
  // results without testing them. The highest field they touch ends at byte 160 of 228.
  auto header = bytes::slice_at(data, base, OBJECT_HEADER_SIZE);
  if (!header) return fail(header);
  Bytes h = *header;
  auto u16 = [&](uint64_t at) { return *bytes::u16_at(h, at); };
  auto u32 = [&](uint64_t at) { return *bytes::u32_at(h, at); };
  const uint64_t vertex_count = u16(128), normal_count = u16(130), plane_count = u16(132),
                 polygon_count = u16(134), texel_count = u32(136);
  // Each offset is relative to its own section, and the order of the fields differs from that of
  // the sections. The sums are made in 64 bits, so two large 32-bit values cannot wrap round to a
  // small offset.
  const uint64_t vertex_at = u32(140) + uint64_t{sections[1].offset};
  const uint64_t plane_at = u32(144) + uint64_t{sections[4].offset};
  const uint64_t normal_at = u32(148) + uint64_t{sections[5].offset};
  const uint64_t texel_at = u32(152) + uint64_t{sections[7].offset};
  const uint64_t polygon_at = u32(156) + uint64_t{sections[3].offset};

  MywObject o;
  o.centre = *bytes::vec3_at(h, 112);
  o.radius = *bytes::f32_at(h, 124);
  auto vertices = bytes::vec3_records(data, vertex_at, vertex_count);
  if (!vertices) return fail(vertices);
  o.vertices = std::move(*vertices);
  auto planes = bytes::vec4_records(data, plane_at, plane_count);
  if (!planes) return fail(planes);
  o.planes = std::move(*planes);
  auto normals = bytes::vec3_records(data, normal_at, normal_count);
  if (!normals) return fail(normals);
  o.normals = std::move(*normals);
  auto texels = bytes::slice_at(data, texel_at, texel_count);
  if (!texels) return fail(texels);
  o.texels.assign(texels->begin(), texels->end());
  // The header gives a polygon count but no byte size, so there is nothing to compare the section
  // length with.
  auto polygons = myo::read_polygons(data, polygon_at, polygon_count, std::nullopt);
  if (!polygons) return fail(polygons);
  o.polygons = std::move(*polygons);
  // Copies of one object share this value, so it tells whether two cells show the same object.
  o.offset = base;
  return o;
}

Result<Myw> Myw::parse(Bytes data) {
  auto magic = bytes::u32_at(data, 0);
  // Data too short to hold the magic gets the same message as a wrong one.
  if (!magic || *magic != MAGIC) return std::unexpected("not a MYW world");
  Myw w;
  // Twelve entries of 12 bytes from 92 on, so the last one ends at 236, the end of the header.
  for (uint64_t i = 0; i < w.sections.size(); ++i) {
    auto s = myo::section_entry_at(data, SECTIONS_AT + 12 * i);
    if (!s) return fail(s);
    w.sections[i] = *s;
  }

  auto g0 = bytes::u32_at(data, 8);
  if (!g0) return fail(g0);
  auto g1 = bytes::u32_at(data, 12);
  if (!g1) return fail(g1);
  auto cells_at = bytes::u32_at(data, 88);
  if (!cells_at) return fail(cells_at);
  w.grid = {*g0, *g1};

  // At most 2^64 - 2^33 + 1: no overflow. The list rule keeps a huge product
  // from reserving anything; it ends at the first cell past the end.
  const uint64_t cell_count = uint64_t{*g0} * uint64_t{*g1};
  auto cells = bytes::read_list(cell_count, [&](uint64_t i) -> Result<MywCell> {
    // The product of the grid sides can exceed what the offset sum can hold, so the index is
    // tested before it is multiplied. With cells at 1000, cell 3 lies at 1072.
    if (i > (UINT64_MAX - *cells_at) / CELL_SIZE) return std::unexpected(bytes::offset_overflow());
    return cell_at(data, *cells_at + CELL_SIZE * i);
  });
  if (!cells) return fail(cells);
  w.cells = std::move(*cells);

  // Many cells may name the same object header, and each gets its own copy.
  // Each header is decoded once and the copies' total is checked before any
  // is made, so a small hostile file cannot ask for memory quadratic in its
  // size.
  std::map<int32_t, MywObject> decoded;
  uint64_t object_bytes = 0;
  for (const MywCell& c : w.cells) {
    // Only -1 means no object. Any other negative value goes to read_object, where it points
    // before section 0.
    if (c.object == -1) continue;
    auto it = decoded.find(c.object);
    if (it == decoded.end()) {
      auto o = read_object(data, w.sections, c.object);
      if (!o) return fail(o);
      it = decoded.emplace(c.object, std::move(*o)).first;
    }
    // Added for each cell and not for each distinct object: three cells naming one 10 MB object
    // count as 30 MB, because the loop below makes three copies.
    object_bytes += decoded_size(it->second);
    if (object_bytes > MAX_OBJECT_BYTES)
      return std::unexpected(fmt::format("MYW objects take more than {} bytes", MAX_OBJECT_BYTES));
  }
  // Cells without an object add nothing here, so a position in objects is not a cell index. Cells
  // holding -1, 0, 0 give two objects, for cells 1 and 2. The lookup cannot miss, since the loop
  // above decoded every offset used.
  for (const MywCell& c : w.cells)
    if (c.object != -1) w.objects.push_back(decoded.at(c.object));

  auto table = bytes::word_records(data, w.sections[6].offset, w.sections[6].count);
  if (!table) return fail(table);
  w.texture_table = std::move(*table);

  auto lights = bytes::read_list(w.sections[8].count, [&](uint64_t i) {
    return light_at(data, uint64_t{w.sections[8].offset} + LIGHT_SIZE * i);
  });
  if (!lights) return fail(lights);
  w.lights = std::move(*lights);

  // Unlike objects, this gets one entry per cell, empty where there are no lights, so it can be
  // indexed by cell number.
  for (const MywCell& c : w.cells) {
    auto list = light_list(data, w.sections[9].offset, c.lights);
    if (!list) return fail(list);
    w.cell_lights.push_back(std::move(*list));
  }

  auto halos = myo::read_halos(data, w.sections[11].offset, w.sections[11].count);
  if (!halos) return fail(halos);
  w.halos = std::move(*halos);

  // The fixed header fields follow. Their offsets are absolute and do not depend on the sections.
  auto s0 = f64_at(data, 16);
  if (!s0) return fail(s0);
  auto s1 = f64_at(data, 24);
  if (!s1) return fail(s1);
  w.step = {*s0, *s1};
  auto origin = bytes::vec3_at(data, 32);
  if (!origin) return fail(origin);
  w.origin = *origin;
  auto aux_point = bytes::vec3_at(data, 44);
  if (!aux_point) return fail(aux_point);
  w.aux_point = *aux_point;
  auto aux_rgb = rgb_at(data, 56);
  if (!aux_rgb) return fail(aux_rgb);
  w.aux_rgb = *aux_rgb;
  auto aux_level = f64_at(data, 60);
  if (!aux_level) return fail(aux_level);
  // Stored as a double but kept as a float, so digits beyond float precision are lost.
  w.aux_level = static_cast<float>(*aux_level);
  auto sun_rgb = rgb_at(data, 68);
  if (!sun_rgb) return fail(sun_rgb);
  w.sun_rgb = *sun_rgb;
  auto sun_intensity = bytes::f32_at(data, 72);
  if (!sun_intensity) return fail(sun_intensity);
  w.sun_intensity = *sun_intensity;
  auto sun_dir = bytes::vec3_at(data, 76);
  if (!sun_dir) return fail(sun_dir);
  w.sun_dir = *sun_dir;

  auto names = bytes::cstrs_at(data, w.sections[10].offset, w.sections[10].count);
  if (!names) return fail(names);
  w.texture_names = std::move(*names);
  return w;
}

}  // namespace kelv_data::myw
