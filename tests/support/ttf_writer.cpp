/*
 * Assembles a TrueType font in memory from a short description of its glyphs and metrics.
 * write_ttf builds each table as a separate big-endian byte buffer, stores it in a map keyed by
 * tag, and lays out the directory and data last, when the sizes are known. Glyph 0 is an added
 * empty glyph, so the caller's glyph i has id i + 1 in glyf, loca, hmtx and cmap alike.
 */
#include "support/ttf_writer.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace kelv_test {

namespace {

struct Be {
  std::vector<uint8_t> b;
  Be& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Be& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  Be& i16(int16_t v) { return u16(uint16_t(v)); }
  Be& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  Be& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Be& bytes(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

// One simple glyph: header, end points, no instructions, flags and
// coordinates in their long forms.
std::vector<uint8_t> glyf_entry(const TtfGlyph& g) {
  // A glyph without an outline takes no bytes; its loca entry then equals the next one, which is
  // how the format marks it empty.
  if (g.contours.empty()) return {};
  Be e;
  // The bounds start inverted so that the first point replaces all four.
  int16_t x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
  for (const auto& c : g.contours)
    for (const auto& p : c) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  e.i16(int16_t(g.contours.size())).i16(x0).i16(y0).i16(x1).i16(y1);
  uint16_t end = 0;
  for (const auto& c : g.contours) {
    end = uint16_t(end + c.size());
    // End points are inclusive indices running over all contours: two contours of 4 points give 3
    // and 7.
    e.u16(uint16_t(end - 1));
  }
  e.u16(0);  // instruction length
  // Only the on-curve bit is ever set. With the short and same-value bits clear, each coordinate
  // below must be a full 16-bit delta.
  for (const auto& c : g.contours)
    for (const auto& p : c) e.u8(p.on ? 1 : 0);
  // Deltas run on from one contour to the next, so last is reset only between the x and y passes.
  int16_t last = 0;
  for (const auto& c : g.contours)
    for (const auto& p : c) {
      e.i16(int16_t(p.x - last));
      last = p.x;
    }
  last = 0;
  for (const auto& c : g.contours)
    for (const auto& p : c) {
      e.i16(int16_t(p.y - last));
      last = p.y;
    }
  if (e.b.size() % 2) e.u8(0);
  return e.b;
}

std::vector<uint8_t> cmap_table(const TtfFont& f) {
  // Format 4 with one segment per mapped character, then the 0xFFFF end.
  std::map<uint16_t, uint16_t> map;
  // Characters that are 0 or do not fit below 0xFFFF stay unmapped; if two glyphs share a
  // character, the later one wins.
  for (size_t i = 0; i < f.glyphs.size(); ++i)
    if (f.glyphs[i].ch != 0 && f.glyphs[i].ch < 0xFFFF)
      map[uint16_t(f.glyphs[i].ch)] = uint16_t(i + 1);
  uint16_t segs = uint16_t(map.size() + 1);
  Be sub;
  // The length is 14 bytes of header, 2 of padding after the end codes, and 8 per segment.
  sub.u16(4).u16(uint16_t(16 + 8 * segs)).u16(0).u16(uint16_t(segs * 2));
  // Binary search hints: with 6 segments pow ends at 4 and log at 2, giving a search range of 8,
  // selector 2 and shift 4.
  uint16_t pow = 1, log = 0;
  while (pow * 2 <= segs) pow *= 2, ++log;
  sub.u16(uint16_t(pow * 2)).u16(log).u16(uint16_t(segs * 2 - pow * 2));
  // End codes must ascend for the reader's search; the std::map order provides that and keeps the
  // four arrays parallel.
  for (auto [c, g] : map) sub.u16(c);
  sub.u16(0xFFFF).u16(0);
  for (auto [c, g] : map) sub.u16(c);
  sub.u16(0xFFFF);
  // The reader adds the delta modulo 65536: 'A' (65) as glyph 1 stores -64. The closing segment's
  // delta of 1 wraps 0xFFFF to glyph 0.
  for (auto [c, g] : map) sub.i16(int16_t(g - c));
  sub.i16(1);
  // A zero range offset means the glyph id comes from the delta alone, with no glyph array.
  for (size_t i = 0; i < segs; ++i) sub.u16(0);
  Be t;
  t.u16(0).u16(1).u16(3).u16(1).u32(12).bytes(sub.b);
  return t.b;
}

}  // namespace

std::vector<TtfPoint> ttf_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

std::vector<uint8_t> kern_format0(std::vector<KernPair> pairs, uint16_t coverage) {
  // Readers may binary search the pairs, so they are ordered by left id, then right id.
  std::sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
    return std::pair(a.left, a.right) < std::pair(b.left, b.right);
  });
  Be t;
  t.u16(0).u16(1);
  t.u16(0).u16(uint16_t(14 + 6 * pairs.size())).u16(coverage);
  t.u16(uint16_t(pairs.size())).u16(0).u16(0).u16(0);
  for (const auto& p : pairs) t.u16(p.left).u16(p.right).i16(p.value);
  return t.b;
}

std::vector<uint8_t> write_ttf(const TtfFont& f) {
  const uint16_t n = uint16_t(f.glyphs.size() + 1);
  std::map<std::string, std::vector<uint8_t>> tables;

  Be glyf, loca;
  std::vector<TtfGlyph> all{TtfGlyph{}};
  all.insert(all.end(), f.glyphs.begin(), f.glyphs.end());
  for (const auto& g : all) {
    loca.u32(uint32_t(glyf.b.size()));
    glyf.bytes(glyf_entry(g));
  }
  // One entry beyond the last glyph, because a glyph's length is the difference between
  // neighbouring offsets.
  loca.u32(uint32_t(glyf.b.size()));
  tables["glyf"] = glyf.b;
  tables["loca"] = loca.b;

  Be head;
  head.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(f.units_per_em);
  // The 1 before the final zero selects 32-bit loca offsets and must match the u32 entries written
  // above.
  head.zeros(16).i16(0).i16(0).i16(0).i16(0).u16(0).u16(8).i16(2).i16(1).i16(0);
  tables["head"] = head.b;

  Be hhea;
  hhea.u32(0x00010000).i16(f.ascender).i16(f.descender).i16(0).u16(2000);
  // The closing n promises a full advance and bearing pair in hmtx for every glyph, including
  // glyph 0.
  hhea.i16(0).i16(0).i16(0).i16(1).i16(0).i16(0).zeros(8).i16(0).u16(n);
  tables["hhea"] = hhea.b;

  Be maxp;
  maxp.u32(0x00010000).u16(n).u16(64).u16(8).u16(0).u16(0).u16(2).u16(0).u16(0).u16(0).u16(0);
  maxp.u16(0).u16(0).u16(0).u16(0);
  tables["maxp"] = maxp.b;

  Be hmtx;
  for (const auto& g : all) hmtx.u16(g.advance).i16(0);
  tables["hmtx"] = hmtx.b;

  tables["cmap"] = cmap_table(f);
  tables["name"] = Be().u16(0).u16(0).u16(6).b;
  tables["post"] = Be().u32(0x00030000).zeros(28).b;
  if (!f.kern.empty()) tables["kern"] = f.kern;

  if (f.os2) {
    const auto& o = *f.os2;
    Be t;
    t.u16(o.version).i16(500).u16(400).u16(5).u16(0);
    t.zeros(20).i16(0).zeros(10).zeros(16).zeros(
        4);  // sub/superscript, family, panose, ranges, vendor
    t.u16(o.fs_selection).u16(0x20).u16(0xFFFF);
    t.i16(o.typo_ascender).i16(o.typo_descender).i16(0).u16(o.win_ascent).u16(o.win_descent);
    // Later OS/2 versions only append fields, so each test adds its block after the earlier ones.
    if (o.version >= 1) t.u32(1).u32(0);
    if (o.version >= 2) t.i16(o.x_height).i16(o.cap_height).u16(0).u16(0x20).u16(0);
    if (o.version >= 5) t.u16(0).u16(0xFFFF);
    tables["OS/2"] = t.b;
  }

  // Offset table and directory (tags in ascending order, as std::map keeps
  // them), then each table padded to four bytes.
  Be out;
  uint16_t count = uint16_t(tables.size());
  uint16_t pow = 1, log = 0;
  while (pow * 2 <= count) pow *= 2, ++log;
  out.u32(0x00010000)
      .u16(count)
      .u16(uint16_t(pow * 16))
      .u16(log)
      .u16(uint16_t(count * 16 - pow * 16));
  // Data starts after the 12-byte header and 16 bytes per directory entry.
  uint32_t off = 12 + 16 * uint32_t(count);
  for (const auto& [tag, data] : tables) {
    for (char c : tag) out.u8(uint8_t(c));
    out.u32(0).u32(off).u32(uint32_t(data.size()));
    // The directory keeps the unpadded length, but the offset advances by the padded one: the
    // 54-byte head table moves it by 56. The padding loop below must round the same way, or later
    // offsets would miss their tables.
    off += (uint32_t(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    out.bytes(data);
    while (out.b.size() % 4) out.u8(0);
  }
  return out.b;
}

}  // namespace kelv_test
