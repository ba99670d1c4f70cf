/*
 * Serialises a MYO object to bytes and makes sample objects to feed the writer. One table of
 * per-kind layouts drives polygon lengths, record writing and sample building, so a change to a
 * row affects all three. myo_file takes its section offsets from myo_layout, writes the header
 * from them, appends the sections in the same order and asserts that the total agrees.
 */
#include "support/myo_writer.hpp"

#include <array>
#include <cassert>
#include <cstring>

namespace kelv_test {

using kelv_data::myo::Halo;
using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

namespace {

// Shape of a polygon record: 4 lead bytes, 4 per colour, 2 per corner, then either 2 per corner
// for normals or one 2-byte trailer, with fill and texture fields up to length. A texel_at of 0
// means untextured, which cannot clash with a real position because byte 0 holds the kind.
struct Kind {
  int corners, colours, length, texel_at, texture_at;
  bool normals;
};
// Indexed by kind. Kind 2 packs 4 + 4 + 6 + 2 = 16 bytes, leaves bytes 16 and 17 as fill, and has
// its texture fields at 18 and 20, ending at 24.
constexpr std::array<Kind, 10> KINDS = {{{3, 1, 16, 0, 0, false},
                                         {4, 1, 20, 0, 0, false},
                                         {3, 1, 24, 18, 20, false},
                                         {4, 1, 24, 18, 20, false},
                                         {3, 3, 24, 0, 0, false},
                                         {4, 4, 32, 0, 0, false},
                                         {3, 3, 32, 26, 28, false},
                                         {4, 4, 36, 30, 32, false},
                                         {3, 1, 20, 0, 0, true},
                                         {4, 1, 24, 0, 0, true}}};

}  // namespace

std::string to_latin1(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t c = uint8_t(utf8[i]);
    // C2 and C3 lead the two-byte forms of U+0080 to U+00FF: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    // Other bytes, and a lead byte that ends the input, are copied unchanged.
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
      out.push_back(char(((c & 0x03) << 6) | (uint8_t(utf8[++i]) & 0x3F)));
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

size_t myo_polygon_length(uint8_t kind) {
  // at() throws std::out_of_range for a kind above 9.
  return KINDS.at(kind).length;
}

void write_myo_polygon(ByteWriter& w, const MyoPoly& p, uint8_t fill) {
  const Kind& k = KINDS.at(p.kind);
  assert(int(p.colours.size()) == k.colours && int(p.corners.size()) == k.corners);
  ByteWriter r;
  r.u8(p.kind).u8(p.flags).u16(p.plane);
  for (const auto& c : p.colours) r.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
  for (uint16_t c : p.corners) r.u16(c);
  if (k.normals) {
    for (uint16_t n : p.corner_normals) r.u16(n);
  } else {
    r.u16(p.trailer.value_or(0));
  }
  std::vector<uint8_t> rec = std::move(r).data();
  // Must precede the copies below, which write into bytes that do not exist until now. Kind 1
  // arrives with 18 bytes and gains 2 of fill.
  rec.resize(k.length, fill);
  if (k.texel_at) {
    const uint16_t texel = p.texel_offset.value_or(0);
    const uint32_t texture = p.texture_ref.value_or(0);
    std::memcpy(rec.data() + k.texel_at, &texel, 2);
    std::memcpy(rec.data() + k.texture_at, &texture, 4);
  }
  w.bytes(rec);
}

void write_halo(ByteWriter& w, const Halo& h, uint8_t fill) {
  // The fields cover bytes 0 to 31 and the colour bytes 48 to 50; the rest keep fill.
  std::vector<uint8_t> rec(120, fill);
  ByteWriter head;
  head.u32(h.flags)
      .u32(h.index)
      .vec3(h.pos[0], h.pos[1], h.pos[2])
      .vec3(h.aux[0], h.aux[1], h.aux[2]);
  std::memcpy(rec.data(), head.data().data(), head.size());
  rec[48] = h.rgb[0];
  rec[49] = h.rgb[1];
  rec[50] = h.rgb[2];
  w.bytes(rec);
}

MyoLayout myo_layout(const Myo& m) {
  MyoLayout l{};
  l.vertices = 120;
  l.polygons = l.vertices + 12 * m.vertices.size();
  size_t poly_bytes = 0;
  for (const MyoPoly& p : m.polygons) poly_bytes += myo_polygon_length(p.kind);
  l.planes = l.polygons + poly_bytes;
  l.normals = l.planes + 16 * m.planes.size();
  l.table = l.normals + 12 * m.normals.size();
  l.texels = l.table + 12 * m.texture_table.size();
  l.names = l.texels + m.texels.size();
  size_t name_bytes = 0;
  // Measured after conversion, plus a terminator: a name with one accented letter is a byte
  // shorter in the file than in memory, and the raw UTF-8 size would shift the offsets that
  // follow.
  for (const auto& n : m.texture_names) name_bytes += to_latin1(n).size() + 1;
  l.halos = l.names + name_bytes;
  l.end = l.halos + (m.version == 2 ? 120 * m.halos.size() : 0);
  return l;
}

std::vector<uint8_t> myo_file(const Myo& m) {
  const MyoLayout l = myo_layout(m);
  ByteWriter w;
  w.text(m.version == 2 ? "2OYM" : "!OYM");
  auto entry = [&](size_t count, size_t size, size_t off) {
    w.u32(uint32_t(count)).u32(uint32_t(size)).u32(uint32_t(off));
  };
  // Section sizes are the gaps between neighbouring offsets, so they follow any change in
  // myo_layout.
  entry(m.vertices.size(), l.polygons - l.vertices, l.vertices);
  entry(m.polygons.size(), l.planes - l.polygons, l.polygons);
  entry(m.planes.size(), l.normals - l.planes, l.planes);
  entry(m.normals.size(), l.table - l.normals, l.normals);
  entry(m.texture_table.size(), l.texels - l.table, l.table);
  // Texels have no record count; the entry carries 0 and the size in bytes.
  entry(0, m.texels.size(), l.texels);
  entry(m.texture_names.size(), l.halos - l.names, l.names);
  w.zeros(4).u32(m.version == 2 ? uint32_t(m.halos.size()) : 0).zeros(4);
  w.u32(m.version == 2 ? uint32_t(l.halos) : 0);
  w.f32(m.radius).vec3(m.centre[0], m.centre[1], m.centre[2]);
  for (const auto& v : m.vertices) w.vec3(v[0], v[1], v[2]);
  for (const MyoPoly& p : m.polygons) write_myo_polygon(w, p);
  for (const auto& p : m.planes) w.f32(p[0]).f32(p[1]).f32(p[2]).f32(p[3]);
  for (const auto& n : m.normals) w.vec3(n[0], n[1], n[2]);
  for (uint32_t t : m.texture_table) w.u32(t).zeros(8);
  w.bytes(m.texels);
  for (const auto& n : m.texture_names) w.cstr(to_latin1(n));
  if (m.version == 2)
    for (const Halo& h : m.halos) write_halo(w, h);
  assert(w.size() == l.end);
  return std::move(w).data();
}

MyoPoly sample_polygon(uint8_t kind, uint16_t seed) {
  const Kind& k = KINDS.at(kind);
  MyoPoly p;
  p.kind = kind;
  p.flags = uint8_t(0x10 + kind);
  p.plane = uint16_t(seed % 2);
  for (int i = 0; i < k.colours; ++i)
    p.colours.push_back(
        {uint8_t(10 * i + kind), uint8_t(100 + i), uint8_t(200 + kind), uint8_t(i + 1)});
  // Modulo 4 keeps the indices inside sample_myo's four vertices, as modulo 2 does for its two
  // planes. Seed 9 with four corners gives 1, 2, 3, 0.
  for (int i = 0; i < k.corners; ++i) p.corners.push_back(uint16_t((seed + i) % 4));
  if (k.normals) {
    for (int i = 0; i < k.corners; ++i) p.corner_normals.push_back(uint16_t((seed + 3 * i) % 4));
  } else {
    p.trailer = uint16_t(0xBEE0 + kind);
  }
  if (k.texel_at) {
    p.texel_offset = uint16_t(2 * (kind % 3));
    p.texture_ref = uint32_t(12 * (kind % 3));
  }
  return p;
}

Myo sample_myo() {
  Myo m;
  m.version = 2;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, -2.5f}};
  for (uint8_t kind = 0; kind < 10; ++kind) m.polygons.push_back(sample_polygon(kind, kind));
  m.planes = {{0, 0, 1, 0}, {0, 1, 0, -0.5f}};
  m.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  m.texture_table = {1, 0, 1};
  m.texels = {0, 255, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  m.texture_names = {"road.tga", "Caf\xc3\xa9.tga"};  // held as UTF-8, written as Latin-1
  m.halos = {Halo{0x02, 5, {1, 2, 3}, {4, 5, 6}, {255, 128, 0}}};
  m.radius = 1.75f;
  m.centre = {0.5f, 0.5f, -1.25f};
  return m;
}

}  // namespace kelv_test
