/*
 * Decodes a MYO mesh from raw bytes and finds the texture and texel coordinates of its polygons.
 * load_object picks the version from the first four bytes, then walks the seven section entries in
 * order and hands the polygon section to read_polygons. That reader steps through records whose
 * length depends on their kind, with the KINDS table driving both the step and the decoding.
 * Decoding checks only that bytes are present, not that stored indexes are in range. poly_texture
 * checks the indexes it follows, when a caller asks for a polygon's texture.
 */
#include "kelv-data/myo.hpp"

#include <cstring>

#include <fmt/format.h>

namespace kelv_data::myo {

namespace {

// Offsets and length are in bytes from the start of the record. Zero can mean untextured because
// byte 0 of a record is its kind, so no texture field can lie there.
struct KindLayout {
  uint8_t corners;
  uint8_t colours;
  uint8_t length;
  uint8_t texel_at;    // 0: untextured
  uint8_t texture_at;  // 0: untextured
  bool normals;        // corner normals instead of a trailer
};

// Indexed by the kind byte, so the order of the rows is part of the format. Kind 7 adds up as 4
// fixed bytes, 16 of colours, 8 of corners and 2 of trailer, which ends at 30, where its texel
// offset starts. Kind 1 ends its trailer at 18 but is 20 long, so length cannot be derived from
// the other columns.
constexpr std::array<KindLayout, 10> KINDS = {{
    {3, 1, 16, 0, 0, false},
    {4, 1, 20, 0, 0, false},
    {3, 1, 24, 18, 20, false},
    {4, 1, 24, 18, 20, false},
    {3, 3, 24, 0, 0, false},
    {4, 4, 32, 0, 0, false},
    {3, 3, 32, 26, 28, false},
    {4, 4, 36, 30, 32, false},
    {3, 1, 20, 0, 0, true},
    {4, 1, 24, 0, 0, true},
}};

constexpr uint64_t COLOURS_AT = 4;

// Copies the bytes because a record can start at any address, aligned or not.
uint16_t le16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One record, already known to fit in rec.
MyoPoly decode_polygon(const KindLayout& k, uint8_t kind, const uint8_t* rec) {
  // Nothing here checks bounds: the caller must have sliced k.length bytes. The cursor runs
  // through colours, corners and then normals or trailer, so these steps must keep their order.
  MyoPoly p;
  p.kind = kind;
  uint64_t at = COLOURS_AT;
  for (int i = 0; i < k.colours; ++i, at += 4)
    p.colours.push_back({rec[at], rec[at + 1], rec[at + 2], rec[at + 3]});
  for (int i = 0; i < k.corners; ++i, at += 2) p.corners.push_back(le16(rec + at));
  if (k.normals) {
    for (int i = 0; i < k.corners; ++i, at += 2) p.corner_normals.push_back(le16(rec + at));
  } else {
    p.trailer = le16(rec + at);
  }
  if (k.texel_at) {
    p.texel_offset = le16(rec + k.texel_at);
    p.texture_ref = le32(rec + k.texture_at);
  }
  p.flags = rec[1];
  p.plane = le16(rec + 2);
  return p;
}

// Carries an error from one Result type to another. The message is moved out, so r must not be
// read for it afterwards.
template <typename T>
std::unexpected<std::string> fail(Result<T>& r) {
  return std::unexpected(std::move(r.error()));
}

}  // namespace

Result<std::vector<MyoPoly>> read_polygons(Bytes data, uint64_t off, uint64_t count,
                                           std::optional<uint64_t> expected_size) {
  std::vector<MyoPoly> out;
  // Records differ in length, so a record is found only by walking all those before it. Nothing is
  // reserved from count, so a huge count simply ends at the first read past the data.
  uint64_t at = off;
  for (uint64_t i = 0; i < count; ++i) {
    auto kind = bytes::u8_at(data, at);
    if (!kind) return fail(kind);
    // Must come before the table lookup, which has no bounds check of its own.
    if (*kind >= KINDS.size())
      return std::unexpected(fmt::format("unknown polygon type {} at {:#x}", *kind, at));
    const KindLayout& k = KINDS[*kind];
    auto rec = bytes::slice_at(data, at, k.length);
    if (!rec) return fail(rec);
    out.push_back(decode_polygon(k, *kind, rec->data()));
    at += k.length;
  }
  // A kind 0 and a kind 3 record take 16 + 24 = 40 bytes, so an expected size of 44 fails. A count
  // of zero passes only with an expected size of zero or none.
  if (expected_size && at - off != *expected_size)
    return std::unexpected(
        fmt::format("polygon section size mismatch {} != {}", at - off, *expected_size));
  return out;
}

Result<Myo> load_object(Bytes data) {
  static constexpr uint8_t V1[4] = {'!', 'O', 'Y', 'M'};
  static constexpr uint8_t V2[4] = {'2', 'O', 'Y', 'M'};
  Myo m;
  // Keeps the two four-byte comparisons below inside the data.
  if (data.size() < 4) return std::unexpected("not a MYO mesh");
  if (std::memcmp(data.data(), V1, 4) == 0) {
    m.version = 1;
  } else if (std::memcmp(data.data(), V2, 4) == 0) {
    m.version = 2;
  } else {
    return std::unexpected("not a MYO mesh");
  }

  auto entry = [&](uint64_t i) { return section_entry(data, i); };
  auto s0 = entry(0);
  if (!s0) return fail(s0);
  auto vertices = bytes::vec3_records(data, s0->offset, s0->count);
  if (!vertices) return fail(vertices);
  m.vertices = std::move(*vertices);

  auto s1 = entry(1);
  if (!s1) return fail(s1);
  auto polygons = read_polygons(data, s1->offset, s1->count, s1->size);
  if (!polygons) return fail(polygons);
  m.polygons = std::move(*polygons);

  auto s2 = entry(2);
  if (!s2) return fail(s2);
  auto planes = bytes::vec4_records(data, s2->offset, s2->count);
  if (!planes) return fail(planes);
  m.planes = std::move(*planes);

  auto s3 = entry(3);
  if (!s3) return fail(s3);
  auto normals = bytes::vec3_records(data, s3->offset, s3->count);
  if (!normals) return fail(normals);
  m.normals = std::move(*normals);

  auto s4 = entry(4);
  if (!s4) return fail(s4);
  auto table = bytes::word_records(data, s4->offset, s4->count);
  if (!table) return fail(table);
  m.texture_table = std::move(*table);

  auto s5 = entry(5);
  if (!s5) return fail(s5);
  // Texels are plain bytes, so this section is measured by its size where the others go by their
  // count.
  auto texels = bytes::slice_at(data, s5->offset, s5->size);
  if (!texels) return fail(texels);
  m.texels.assign(texels->begin(), texels->end());

  auto s6 = entry(6);
  if (!s6) return fail(s6);
  auto names = bytes::cstrs_at(data, s6->offset, s6->count);
  if (!names) return fail(names);
  m.texture_names = std::move(*names);

  // Version 1 leaves halos empty and these header fields unread.
  if (m.version == 2) {
    auto halo_off = bytes::u32_at(data, 100);
    if (!halo_off) return fail(halo_off);
    auto halo_count = bytes::u32_at(data, 92);
    if (!halo_count) return fail(halo_count);
    auto halos = read_halos(data, *halo_off, *halo_count);
    if (!halos) return fail(halos);
    m.halos = std::move(*halos);
  }

  // Read for both versions, so even a mesh with empty sections needs the full 120 header bytes.
  auto radius = bytes::f32_at(data, 104);
  if (!radius) return fail(radius);
  m.radius = *radius;
  auto centre = bytes::vec3_at(data, 108);
  if (!centre) return fail(centre);
  m.centre = *centre;
  return m;
}

std::optional<PolyTexture> poly_texture(const std::vector<uint32_t>& texture_table,
                                        const std::vector<std::string>& texture_names,
                                        const std::vector<uint8_t>& texels, const MyoPoly& poly) {
  if (!poly.texture_ref || !poly.texel_offset) return std::nullopt;
  // The reference is a byte offset and the table keeps one entry per 12-byte record: 24 gives
  // entry 2, whose value is in turn the index of the name.
  const uint64_t table_index = *poly.texture_ref / 12;
  if (table_index >= texture_table.size()) return std::nullopt;
  const uint64_t name_index = texture_table[table_index];
  if (name_index >= texture_names.size()) return std::nullopt;
  // The name is a view into texture_names, so the result must not outlive that vector or a change
  // to it.
  PolyTexture out{texture_names[name_index], {}};
  for (uint64_t i = 0; i < poly.corners.size(); ++i) {
    // With a texel offset of 10, corner 2 reads bytes 14 and 15. The 64-bit sum cannot wrap as a
    // 16-bit one could near 65535.
    const uint64_t u = uint64_t{*poly.texel_offset} + 2 * i, v = u + 1;
    if (u >= texels.size() || v >= texels.size()) return std::nullopt;
    // A stored 7 becomes 7.5, the middle of that texel.
    out.texels.push_back({float(texels[u]) + 0.5f, float(texels[v]) + 0.5f});
  }
  return out;
}

// The returned name points into object, which must stay alive and unchanged while it is used.
std::optional<PolyTexture> poly_texture(const Myo& object, const MyoPoly& poly) {
  return poly_texture(object.texture_table, object.texture_names, object.texels, poly);
}

}  // namespace kelv_data::myo
