/*
 * Turns the embedded font files into per-slot metric tables and draws single glyphs as cell masks.
 * font() builds the tables for all slots once, through load_font and load_face, which scale
 * advances, bounds and kerning from font units by SRC per em. For drawing, rasterize_glyph parses
 * the file again, sends the outline through OutlineSink, which flattens curves into line segments,
 * and passes those to fill_segments. The bounds stored at load time set both the origin and the
 * size of the mask, so both stages must use the same file and scale.
 */
#include "kelvview/ui/font/ui_font.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelvview/embedded.hpp"
#include "kelvview/ui/font/kern.hpp"

namespace kelvview::ui::font {

using embedded::Blob;
using kelv_data::num::sat_cast;

namespace {

template <size_t N>
constexpr std::array<char32_t, N> codepoints(
    std::initializer_list<std::pair<char32_t, char32_t>> runs) {
  // N must match the total length of the runs, both ends included. A larger N would leave U+0000
  // entries at the end.
  std::array<char32_t, N> out{};
  size_t n = 0;
  for (auto [a, b] : runs)
    for (char32_t c = a; c <= b; ++c) out[n++] = c;
  return out;
}

// '!' to '~', then the six extra symbols: the text slots' set.
constexpr std::array<char32_t, 100> TEXT_SET = [] {
  std::array<char32_t, 100> out{};
  size_t n = 0;
  for (char32_t c = 0x21; c <= 0x7E; ++c) out[n++] = c;
  for (char32_t c : {0xBBu, 0xB7u, 0xD7u, 0xB1u, 0x2212u, 0x2026u}) out[n++] = c;
  return out;
}();

// The file behind each slot. The published families of some slots are not
// available here: the Arrow slot uses DejaVu Sans Bold (which has a kern
// table), the Title slot (a display font of the product's own) Orbitron at
// weight 900, and the Glyphs slot the controller-prompt font generated at
// build time.
Blob blob_of(HudFont f) {
  switch (f) {
    // clang-format off
    case HudFont::Label: return Blob::TekoBold;
    case HudFont::Caption: return Blob::RajdhaniMedium;
    case HudFont::Clock: return Blob::Audiowide;
    case HudFont::Arrow: return Blob::DejaVuSansBold;
    case HudFont::Speed: return Blob::TekoBold;
    case HudFont::Title: return Blob::OrbitronBlack;
    case HudFont::Glyphs: return Blob::Prompts;
    case HudFont::Glass: return Blob::RajdhaniBold;
    case HudFont::GlassMed: return Blob::RajdhaniSemiBold;
    case HudFont::Orbitron: return Blob::Orbitron;
    case HudFont::Icons: return Blob::Lucide;
      // clang-format on
  }
  // Reached only for a value outside the enumerators listed above.
  return Blob::TekoBold;
}

float floor_px(float v) {
  return std::floor(v);
}
float ceil_px(float v) {
  return std::ceil(v);
}

// Kerning pairs of every (left, right) character of the table, summed over
// the horizontal, non-variable subtables; zero sums are not stored.
void add_kerning(const Face& face, HudFontFace& out, float s) {
  auto table = face.kern_table();
  if (table.empty()) return;
  auto subtables = parse_kern(table);
  std::vector<std::pair<char32_t, uint16_t>> ids;
  for (const auto& [ch, g] : out.glyphs) {
    // `kern` tables address glyphs with 16 bits, so larger glyph numbers cannot have pairs and are
    // left out.
    if (auto id = face.glyph_index(ch); id && *id <= 0xFFFF) ids.push_back({ch, uint16_t(*id)});
  }
  // A fixed order so that sums add up the same way on every run.
  std::sort(ids.begin(), ids.end());
  for (const auto& sub : subtables) {
    if (!sub.horizontal || sub.variable) continue;
    for (auto [lc, lg] : ids)
      for (auto [rc, rg] : ids) {
        auto k = sub.lookup(lg, rg);
        // Subtables add up: 5 from one and -5 from another cancel out, and the entry is removed
        // after the loop.
        if (k && *k != 0) out.kerning[{lc, rc}] += float(*k) * s;
      }
  }
  std::erase_if(out.kerning, [](const auto& kv) { return kv.second == 0.0f; });
}

}  // namespace

const std::array<char32_t, 155> GLYPHS = codepoints<155>({
    {0x23F4, 0x23F7}, {0x2427, 0x243A}, {0x244B, 0x2450}, {0x2460, 0x246B}, {0x2474, 0x2484},
    {0x248F, 0x248F}, {0xFF07, 0xFF07}, {0xFF0C, 0xFF19}, {0xFF1B, 0xFF1B}, {0xFF1D, 0xFF1D},
    {0xFF21, 0xFF3D}, {0xFF40, 0xFF40}, {0x27F5, 0x27F9}, {0x27FD, 0x27FE}, {0x2196, 0x2199},
    {0x219E, 0x21A1}, {0x21B0, 0x21B3}, {0x21BA, 0x21BC}, {0x21BE, 0x21BE}, {0x21C0, 0x21C0},
    {0x21C2, 0x21C2}, {0x21F1, 0x21F1}, {0x21D0, 0x21D3}, {0x21E0, 0x21E3}, {0x21E6, 0x21E6},
    {0x21E8, 0x21E8}, {0x21EF, 0x21F0}, {0x21F9, 0x21FB}, {0x227A, 0x227D}, {0x243F, 0x243F},
    {0x2441, 0x2442},
});

// Slots other than Glyphs and Icons share the text set. The space is in none of that set's
// entries; load_face adds it itself.
std::span<const char32_t> charset(HudFont font) {
  switch (font) {
    // clang-format off
    case HudFont::Glyphs: return GLYPHS;
    case HudFont::Icons: return icon::ALL;
    default: return TEXT_SET;
      // clang-format on
  }
}

std::span<const uint8_t> font_file(HudFont font) {
  return embedded::bytes(blob_of(font));
}

kelv_data::Result<HudFontFace> load_face(std::span<const uint8_t> file,
                                         std::span<const char32_t> chars) {
  auto face = Face::parse(file);
  if (!face) return std::unexpected(face.error());
  // One em becomes SRC units. The division relies on Face::parse having refused a zero em size.
  const float s = SRC / float(face->units_per_em());
  HudFontFace out;
  auto add = [&](char32_t ch) {
    auto id = face->glyph_index(ch);
    // A character the font lacks gets no entry, and that absence is what makes glyph() try its
    // fallback.
    if (!id) return;
    HudGlyph g;
    g.advance = float(face->advance(*id).value_or(0)) * s;
    if (auto box = face->bounding_box(*id)) {
      auto [x_min, y_min, x_max, y_max] = *box;
      // A box with no width or no height covers no area, so `bounds` stays unset. The advance is
      // still kept, as a space needs it.
      if (x_max - x_min >= 1 && y_max - y_min >= 1) {
        // Font y points up and these bounds point down, so y_max negated becomes the top. Rounding
        // goes outwards to cover the whole shape: at a scale of 0.02, the box (30, -10, 520, 710)
        // becomes (0, -15, 11, 1).
        g.bounds = Bounds{int32_t(floor_px(float(x_min) * s)), int32_t(floor_px(-float(y_max) * s)),
                          int32_t(ceil_px(float(x_max) * s)), int32_t(ceil_px(-float(y_min) * s))};
      }
    }
    out.glyphs.insert_or_assign(ch, g);
  };
  for (char32_t ch : chars) add(ch);
  add(U' ');
  // Has to run after the last add, because it takes its characters from out.glyphs; this way pairs
  // with the space are included too.
  add_kerning(*face, out, s);
  out.ascent = float(face->ascender()) * s;
  out.descent = float(face->descender()) * s;
  auto cap = face->capital_height();
  auto xh = face->x_height();
  // clang-format off
  if (cap && *cap > 0) out.cap_height = float(*cap) * s;
  else if (xh && *xh > 0) out.cap_height = float(*xh) * s;
  else out.cap_height = 11.2f;
  // clang-format on
  return out;
}

HudFontFace load_font(HudFont font) {
  auto face = load_face(font_file(font), charset(font));
  if (!face) {
    kelv_data::say::err("embedded HUD font {}: {}", int(font), face.error());
    // The files are part of the program, so a failure here cannot be handled by the user or by
    // trying again.
    std::abort();
  }
  return std::move(*face);
}

std::vector<HudFontFace> build_fonts() {
  std::vector<HudFontFace> out;
  out.reserve(ALL.size());
  // The order of ALL must follow the enum's numeric values from 0, because font() uses the enum
  // value as the index.
  for (HudFont f : ALL) out.push_back(load_font(f));
  return out;
}

const HudFontFace& font(HudFont f) {
  // A function-local static: built by the first caller, other threads wait.
  static const std::vector<HudFontFace> fonts = build_fonts();
  return fonts[size_t(f)];
}

// Returns the slot that really supplied the glyph along with it, so a caller can tell when Speed
// stood in. The pointer refers to the static tables and stays valid while they exist.
std::pair<uint8_t, const HudGlyph*> glyph(HudFont f, char32_t ch) {
  const auto& own = font(f).glyphs;
  if (auto it = own.find(ch); it != own.end()) return {uint8_t(f), &it->second};
  switch (f) {
    case HudFont::Clock:
    case HudFont::Arrow:
    case HudFont::Glass:
    case HudFont::GlassMed:
    case HudFont::Orbitron: {
      // Only the slots listed above borrow from Speed; the others report a missing character as
      // NO_FONT and null.
      const auto& speed = font(HudFont::Speed).glyphs;
      if (auto it = speed.find(ch); it != speed.end())
        return {uint8_t(HudFont::Speed), &it->second};
      break;
    }
    default:
      break;
  }
  return {NO_FONT, nullptr};
}

// ---- Outline flattening ----

namespace {

bool differs(const std::array<float, 2>& a, const std::array<float, 2>& b) {
  // NaN compares unequal, so a NaN point always differs.
  return !(a[0] == b[0]) || !(a[1] == b[1]);
}

float dist(const std::array<float, 2>& a, const std::array<float, 2>& b) {
  return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// About one segment per two cells of the control polygon, 4 to 64.
uint32_t curve_steps(float length) {
  // A length of 5 gives the minimum of 4 steps, 40 gives 20, and 200 is held at 64.
  return uint32_t(std::clamp(sat_cast<int64_t>(0.5f * length), int64_t(4), int64_t(64)));
}

}  // namespace

void OutlineSink::to(P p) {
  // Zero-length segments are dropped, as they add nothing to the fill.
  if (differs(p, current_)) segments_.push_back({current_[0], current_[1], p[0], p[1]});
  current_ = p;
}

void OutlineSink::move_to(float x, float y) {
  // Remembers the contour's start for close(), which needs it to draw the last edge.
  start_ = current_ = map(x, y);
}

void OutlineSink::line_to(float x, float y) {
  to(map(x, y));
}

void OutlineSink::quad_to(float x1, float y1, float x, float y) {
  // The start is copied because to() moves current_ with each step, while the formula needs the
  // original point throughout.
  P p0 = current_, c = map(x1, y1), e = map(x, y);
  uint32_t n = curve_steps(dist(p0, c) + dist(c, e));
  for (uint32_t i = 1; i <= n; ++i) {
    // At i = n, t is exactly 1 and the other weights are 0, so the curve ends on its end point
    // without a rounding gap.
    float t = float(i) / float(n), mt = 1 - t;
    float a = mt * mt, b = 2 * t * mt, d = t * t;
    to({a * p0[0] + b * c[0] + d * e[0], a * p0[1] + b * c[1] + d * e[1]});
  }
}

void OutlineSink::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  P p0 = current_, c1 = map(x1, y1), c2 = map(x2, y2), e = map(x, y);
  uint32_t n = curve_steps(dist(p0, c1) + dist(c1, c2) + dist(c2, e));
  for (uint32_t i = 1; i <= n; ++i) {
    float t = float(i) / float(n), mt = 1 - t;
    // Cubic Bernstein weights for the start, the two control points and the end; they add up to 1
    // apart from rounding.
    float a = mt * mt * mt, b = 3 * t * mt * mt, c = 3 * t * t * mt, d = t * t * t;
    to({a * p0[0] + b * c1[0] + c * c2[0] + d * e[0],
        a * p0[1] + b * c1[1] + c * c2[1] + d * e[1]});
  }
}

void OutlineSink::close() {
  // The fill counts crossings around closed shapes, so an open contour would let the filled area
  // leak along the row.
  if (differs(start_, current_))
    segments_.push_back({current_[0], current_[1], start_[0], start_[1]});
  current_ = start_;
}

// ---- Scanline fill ----

GlyphMask fill_segments(const std::vector<std::array<float, 4>>& segments, uint32_t w, uint32_t h) {
  GlyphMask m;
  m.width = w;
  m.height = h;
  m.cells.assign(size_t(w) * h, 0);
  struct Crossing {
    float x;
    int wind;
  };
  std::vector<Crossing> xs;
  for (uint32_t r = 0; r < h; ++r) {
    // Each row is sampled at the centre of its cells, so row 0 is tested at y = 0.5.
    const float y = float(r) + 0.5f;
    xs.clear();
    for (const auto& s : segments) {
      float xa = s[0], ya = s[1], xb = s[2], yb = s[3];
      // Counting an end on the line as above it on both sides makes a vertex shared by two edges
      // count once, not twice. Horizontal edges never pass the test, which also keeps the division
      // away from zero.
      if ((ya <= y) != (yb <= y))
        xs.push_back({xa + (xb - xa) * (y - ya) / (yb - ya), yb > ya ? 1 : -1});
    }
    // strong_order gives a total order even with NaN, where a plain `<` would break the sort's
    // requirements.
    std::stable_sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) {
      return std::strong_order(a.x, b.x) < 0;
    });
    uint8_t* row = m.cells.data() + size_t(r) * w;
    int sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      sum += xs[i].wind;
      // Non-zero winding rule: the span up to the next crossing is filled while the sum is not 0.
      // Overlapping contours in the same direction stay solid, and an opposite inner contour cuts
      // a hole. The last crossing has no span to its right.
      if (sum == 0 || i + 1 >= xs.size()) continue;
      // Fills cells whose centre lies in the span: crossings at 1.2 and 3.7 give a = 1 and b = 4,
      // so cells 1 to 3. The limits clip the span to the mask.
      int64_t a = std::max<int64_t>(sat_cast<int64_t>(std::ceil(xs[i].x - 0.5f)), 0);
      int64_t b = std::min<int64_t>(sat_cast<int64_t>(std::ceil(xs[i + 1].x - 0.5f)), int64_t(w));
      if (b > a) std::fill(row + a, row + b, uint8_t(1));
    }
  }
  return m;
}

std::optional<GlyphMask> rasterize_glyph(std::span<const uint8_t> file, const HudFontFace& face,
                                         char32_t ch, int32_t border) {
  auto it = face.glyphs.find(ch);
  // Characters without bounds, such as the space, have nothing to draw and yield no mask.
  if (it == face.glyphs.end() || !it->second.bounds || border < 0) return std::nullopt;
  auto [x0, y0, x1, y1] = *it->second.bounds;
  auto parsed = Face::parse(file);
  if (!parsed) return std::nullopt;
  const int32_t c = int32_t(CELLS);
  // The load-time scale times CELLS gives CELLS cells per unit in each direction. The offsets are
  // the box's top left corner, moved out by the border and given in cells.
  OutlineSink sink(SRC / float(parsed->units_per_em()) * float(c), float((x0 - border) * c),
                   float((y0 - border) * c));
  auto id = parsed->glyph_index(ch);
  if (!id || !parsed->outline(*id, &sink)) return std::nullopt;
  // The border is added on both sides: a box from 0 to 11 with border 2 is 15 units wide, hence 15
  // * CELLS cells.
  uint32_t w = uint32_t((x1 - x0) + 2 * border) * CELLS;
  uint32_t h = uint32_t((y1 - y0) + 2 * border) * CELLS;
  return fill_segments(sink.segments(), w, h);
}

std::optional<GlyphMask> rasterize_glyphs(HudFont f, char32_t ch, int32_t border) {
  // Uses the slot's own table and file with no fallback to Speed; callers should pass the slot
  // that glyph() returned.
  return rasterize_glyph(font_file(f), font(f), ch, border);
}

}  // namespace kelvview::ui::font
