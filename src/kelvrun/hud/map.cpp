#include "kelvrun/hud/map.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/mesh_memo.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

constexpr Colour bytes(float r, float g, float b, float a) {
  return {r / 255, g / 255, b / 255, a};
}
Colour car_colour(const std::array<uint8_t, 3>& c, float a) {
  return {float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, a};
}
constexpr Colour DARK = bytes(4, 7, 13, 1);

std::vector<Point> circle(Point c, float r, unsigned segments = 96) {
  auto pts = ui_vector::arc(c, r, 0, 2 * PI, segments);
  pts.pop_back();
  return pts;
}

// The other cars' dots: 32 segments stay within 0.5 % of the radius of the
// true circle (0.015 window px at 800 lines), where 96, as the player's
// larger white-rimmed dot keeps, would triple their share of the frame (each
// dot is filled and rimmed by a stacked stroke) for no visible change.
constexpr unsigned DOT_SEGMENTS = 32;

float length(Point a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1]);
}

// The marker sprite as runs of opaque pixels of one brightness.
struct Run {
  uint32_t row = 0, first = 0, end = 0;
  bool light = false;
};
struct Sprite {
  uint32_t w = 0, h = 0;
  std::vector<Run> runs;
};

std::optional<Sprite> marker_sprite(const Batch& batch) {
  if (batch.ui == nullptr) return std::nullopt;
  const auto rect = batch.ui->atlas_rect(MARKER_SPRITE);
  if (!rect || rect->w == 0 || rect->h == 0) return std::nullopt;
  const auto& px = batch.ui->atlas.pixels();
  const size_t row_bytes = kelvview::ui::ATLAS_ROW_BYTES;
  const size_t last = (size_t(rect->y) + rect->h - 1) * row_bytes + (size_t(rect->x) + rect->w) * 4;
  if (rect->x + rect->w > kelvview::ui::ATLAS || last > px.size()) return std::nullopt;
  Sprite s{rect->w, rect->h, {}};
  for (uint32_t y = 0; y < rect->h; ++y) {
    const uint8_t* row = px.data() + (size_t(rect->y) + y) * row_bytes + size_t(rect->x) * 4;
    uint32_t x = 0;
    while (x < rect->w) {
      if (row[x * 4 + 3] == 0) {
        ++x;
        continue;
      }
      const bool light = row[x * 4] >= 128;
      const uint32_t first = x;
      while (x < rect->w && row[x * 4 + 3] > 0 && (row[x * 4] >= 128) == light) ++x;
      s.runs.push_back({y, first, x, light});
    }
  }
  return s;
}

}  // namespace

float map_span_target(float speed_kmh) {
  const float t =
      std::clamp((speed_kmh - MAP_ZOOM_SLOW) / (MAP_ZOOM_FAST - MAP_ZOOM_SLOW), 0.0f, 1.0f);
  return MAP_ZOOM_MIN + (MAP_ZOOM_MAX - MAP_ZOOM_MIN) * t;
}

float ease_map_span(float span, float speed_kmh, float dt) {
  return span + (map_span_target(speed_kmh) - span) * (1 - std::exp(-dt / MAP_ZOOM_EASE));
}

Point map_plane(const TrackMapInfo& info, const std::array<float, 3>& p) {
  const float k = 256 / std::max(info[1] - p[1], 1.0f);
  const float u = (p[0] - info[0]) * k, v = (p[2] - info[2]) * k;
  const float a = (info[3] + 90) * PI / 180;
  const float ca = std::cos(a), sa = std::sin(a);
  return {(v * ca + u * sa + 64) / 2, (u * ca - v * sa + 80) / 2};
}

MapProjection::MapProjection(const TrackMapInfo& info,
                             std::span<const kelv_sim::vec::Vec3> centreline, const MapView& view,
                             Point c, float r)
    : info_(info), close_(view.close), c_(c) {
  if (!close_) {
    Point lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const auto& p : centreline) {
      const Point m = map_plane(info, {p.x, p.y, p.z});
      lo = {std::min(lo[0], m[0]), std::min(lo[1], m[1])};
      hi = {std::max(hi[0], m[0]), std::max(hi[1], m[1])};
    }
    if (centreline.empty()) lo = hi = {0, 0};
    mid_ = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
    const float half = length({hi[0] - lo[0], hi[1] - lo[1]}) / 2;
    k_ = 0.84f * r / std::max(half, 0.001f);
    return;
  }
  mp_ = map_plane(info, view.player);
  const Point m1 = map_plane(info, {view.player[0] + 1, view.player[1], view.player[2]});
  const float d = std::max(length({m1[0] - mp_[0], m1[1] - mp_[1]}), 0.0001f);
  k_ = (2 * r / std::max(view.span, 1.0f)) / d;
  ch_ = std::cos(view.heading);
  sh_ = std::sin(view.heading);
}

Point MapProjection::operator()(const std::array<float, 3>& p) const {
  const Point m = map_plane(info_, p);
  if (!close_) return {c_[0] + (m[0] - mid_[0]) * k_, c_[1] + (m[1] - mid_[1]) * k_};
  const float a = (m[0] - mp_[0]) * k_, b = (m[1] - mp_[1]) * k_;
  return {c_[0] + a * ch_ - b * sh_, c_[1] + a * sh_ + b * ch_};
}

std::vector<std::vector<Point>> clip_to_circle(std::span<const Point> run, Point c, float r) {
  std::vector<std::vector<Point>> pieces;
  bool reached_end = false;  // the previous segment contributed up to its end
  for (size_t i = 0; i + 1 < run.size(); ++i) {
    const Point p0 = run[i], p1 = run[i + 1];
    const Point d{p1[0] - p0[0], p1[1] - p0[1]}, f{p0[0] - c[0], p0[1] - c[1]};
    const float a = d[0] * d[0] + d[1] * d[1];
    const float b = 2 * (f[0] * d[0] + f[1] * d[1]);
    const float cc = f[0] * f[0] + f[1] * f[1] - r * r;
    const float disc = b * b - 4 * a * cc;
    if (a < 1e-9f || disc <= 0) {
      reached_end = false;
      continue;
    }
    const float root = std::sqrt(disc);
    const float t0 = std::max((-b - root) / (2 * a), 0.0f);
    const float t1 = std::min((-b + root) / (2 * a), 1.0f);
    if (t0 >= t1) {
      reached_end = false;
      continue;
    }
    const Point q0{p0[0] + t0 * d[0], p0[1] + t0 * d[1]};
    const Point q1{p0[0] + t1 * d[0], p0[1] + t1 * d[1]};
    if (reached_end && t0 == 0 && !pieces.empty())
      pieces.back().push_back(q1);
    else
      pieces.push_back({q0, q1});
    reached_end = t1 == 1;
  }
  return pieces;
}

float dot_fade(float q) {
  const float t = std::clamp((q - 0.75f) * 4, 0.0f, 1.0f);
  return 1 - t * t * (3 - 2 * t);
}

namespace {

// The N chip's centre, 90 design units from the centre towards the top of the
// map.
Point north_chip(Point c, float s, float up) {
  return {c[0] + 90 * s * std::cos(up), c[1] + 90 * s * std::sin(up)};
}

// What the instrument's and the gap ring's meshes depend on.
struct InstrumentKey {
  Point c;
  float r, s, px, w;
  bool operator==(const InstrumentKey&) const = default;
};

// The parts of the instrument that turn with the map: the ticks and the N
// chip, with the chip at the angle up.
Mesh turning_mesh(Point c, float s, float px, float up) {
  Mesh inst;
  for (int i = 3; i <= 77; ++i) {
    const float a = up + 2 * PI * float(i) / 80;
    const Point dir{std::cos(a), std::sin(a)};
    const Point tick[2] = {
        Point{c[0] + dir[0] * (MAP_RING - 2.5f) * s, c[1] + dir[1] * (MAP_RING - 2.5f) * s},
        Point{c[0] + dir[0] * (MAP_RING + 2.5f) * s, c[1] + dir[1] * (MAP_RING + 2.5f) * s}};
    inst.stroke(tick, false, std::max(s, px), false, bytes(191, 227, 243, 0.5f), px);
  }
  const Point n = north_chip(c, s, up);
  const auto chip = circle(n, 10 * s);
  inst.shadow(chip, 6 * s, bytes(74, 168, 255, 0.8f));
  inst.fill(chip, DARK, px);
  inst.stroke(chip, true, std::max(1.5f * s, px), true, bytes(143, 208, 255, 1), px);
  return inst;
}

// The parts that stand still: the bezel and the hatched glass face.
Mesh face_mesh(Point c, float s, const menu_modern::MenuLayout& layout) {
  const float r = MAP_FACE * s;
  Mesh inst;
  menu_modern::draw_bezel(inst, layout, c, MAP_R * s);
  inst.disc_gradient(c, r, {c[0], c[1] - 0.4f * r}, bytes(120, 190, 255, 0.24f),
                     bytes(8, 20, 40, 0.9f), 96);
  menu_modern::draw_hatched_disc(inst, layout, c, r, menu_modern::MAP_GLASS);
  return inst;
}

// Appends m turned by angle radians about pivot (both vertex lists).
void append_turned(Batch& batch, const Mesh& m, Point pivot, float angle) {
  const size_t first = batch.vertices.size(), first_glow = batch.glow.size();
  batch.mesh(m);
  if (angle == 0) return;
  batch.rotate_since(first, pivot, angle);
  const float co = std::cos(angle), si = std::sin(angle);
  for (size_t i = first_glow; i < batch.glow.size(); ++i) {
    auto& q = batch.glow[i].pos;
    const float dx = q[0] - pivot[0], dy = q[1] - pivot[1];
    q = {pivot[0] + co * dx - si * dy, pivot[1] + si * dx + co * dy};
  }
}

// A car's dot: the player's rimmed in white over its glow, the others rimmed
// dark, ghosts without a rim.
enum class DotKind : uint8_t { Me, Other, Ghost };
struct DotKey {
  DotKind kind;
  float radius, s, px;
  Colour fill, glow;
  float alpha;
  bool operator==(const DotKey&) const = default;
};

// The dot of key about the origin.
Mesh dot_mesh(const DotKey& k) {
  Mesh m;
  const auto disc = circle({0, 0}, k.radius, k.kind == DotKind::Me ? 96 : DOT_SEGMENTS);
  if (k.kind == DotKind::Me) {
    m.shadow(disc, 7 * k.s, k.glow);
    m.fill(disc, k.fill, k.px);
    m.stroke(disc, true, std::max(1.3f * k.s, k.px), true, {1, 1, 1, k.alpha}, k.px);
  } else {
    m.fill(disc, k.fill, k.px);
    if (k.kind == DotKind::Other)
      m.stroke(disc, true, std::max(0.8f * k.s, k.px), true, {DARK[0], DARK[1], DARK[2], k.alpha},
               k.px);
  }
  return m;
}

// Appends m moved by offset (both vertex lists).
void append_moved(Batch& batch, const Mesh& m, Point offset) {
  const size_t first = batch.vertices.size(), first_glow = batch.glow.size();
  batch.mesh(m);
  for (size_t i = first; i < batch.vertices.size(); ++i) {
    auto& q = batch.vertices[i].pos;
    q = {q[0] + offset[0], q[1] + offset[1]};
  }
  for (size_t i = first_glow; i < batch.glow.size(); ++i) {
    auto& q = batch.glow[i].pos;
    q = {q[0] + offset[0], q[1] + offset[1]};
  }
}

// What the track's mesh depends on: the projected centreline, its distances
// and sector ends, and the face.
struct RoadKey {
  std::vector<Point> pts;
  std::vector<float> distances;
  std::array<float, 2> splits;
  Point c;
  float r, s, px;
  bool operator==(const RoadKey&) const = default;
};

// The three sectors in three strokes a piece, clipped to the face, and the
// start line unless it stands near the edge.
Mesh road_mesh(const RoadKey& k) {
  const float s = k.s, px = k.px, r = k.r;
  const Point c = k.c;
  const auto& pts = k.pts;
  const auto runs = menu_modern::split_sectors(k.distances, k.splits, pts);
  static constexpr Colour SECTORS[3] = {bytes(143, 208, 255, 1), bytes(255, 154, 60, 1),
                                        bytes(230, 246, 255, 1)};
  Mesh road;
  for (size_t i = 0; i < 3; ++i) {
    const Colour col = SECTORS[i];
    for (const auto& piece : clip_to_circle(runs[i], c, r)) {
      road.stroke(piece, false, 11 * s, true, {col[0], col[1], col[2], 0.07f}, px);
      road.stroke(piece, false, 7 * s, true, {col[0], col[1], col[2], 0.14f}, px);
      road.stroke(piece, false, std::max(3 * s, px), true, col, px);
    }
  }
  const Point p0 = pts[0], p1 = pts[1];
  if (length({p0[0] - c[0], p0[1] - c[1]}) < r - 4 * s) {
    const Point d{p1[0] - p0[0], p1[1] - p0[1]};
    const float dl = std::max(length(d), 0.001f);
    const Point nn{-d[1] / dl, d[0] / dl};
    const Point bar[2] = {Point{p0[0] - 4.5f * s * nn[0], p0[1] - 4.5f * s * nn[1]},
                          Point{p0[0] + 4.5f * s * nn[0], p0[1] + 4.5f * s * nn[1]}};
    road.stroke(bar, false, std::max(1.5f * s, px), false, {1, 1, 1, 1}, px);
  }
  return road;
}

}  // namespace

void draw_map(Batch& batch, const GlassScale& sc, const TrackMapInfo& info,
              const kelv_sim::race::TrackAnalysis& track, const MapView& view,
              std::span<const MapDot> dots) {
  const auto& line = track.outline;
  if (line.size() < 2) return;
  const float s = sc.s, px = sc.px;
  const Point c = map_centre(sc);
  const float r = MAP_FACE * s;
  const float up = view.close ? -PI / 2 + view.heading : -PI / 2;
  const menu_modern::MenuLayout layout{s, sc.w, px};

  // The instrument, the track and the gap ring depend on the canvas, the
  // heading and the projected centreline alone: in the Circuit view (and a
  // still Close view) they are the same every frame, so they are built once
  // for their inputs and appended from a memo. Built anew, they are some 60 %
  // of the map's work. The ticks and the N chip are kept upright and turned
  // as they are appended, so a turning Close view keeps them too.
  const InstrumentKey inst_key{c, r, s, px, sc.w};
  thread_local ui_vector::MeshMemo<InstrumentKey> turning, faces;
  append_turned(batch, turning.get(inst_key, [&] { return turning_mesh(c, s, px, -PI / 2); }), c,
                up + PI / 2);
  batch.mesh(faces.get(inst_key, [&] { return face_mesh(c, s, layout); }));

  // The track.
  const MapProjection project(info, line, view, c, r);
  RoadKey road_key{{}, track.outline_distances, track.splits, c, r, s, px};
  road_key.pts.reserve(line.size());
  for (const auto& p : line) road_key.pts.push_back(project({p.x, p.y, p.z}));
  thread_local ui_vector::MeshMemo<RoadKey> roads;
  batch.mesh(roads.get(road_key, [&] { return road_mesh(road_key); }));

  // The cars.
  std::optional<Sprite> sprite;
  if (std::ranges::any_of(dots, [](const MapDot& d) { return d.marker; }))
    sprite = marker_sprite(batch);
  struct Number {
    Colour colour;
    Point at;
    float offset;
    uint32_t place;
  };
  std::vector<Number> numbers;
  // A dot's mesh depends on its kind, size and colours alone: it is built
  // about the origin once for those and appended moved to the dot, so the
  // cars of a race (at full opacity inside 0.75 R) reuse theirs frame after
  // frame. Marker sprites are built in place.
  thread_local ui_vector::MeshMemo<DotKey, 16> dot_meshes;
  for (const auto& dot : dots) {
    const Point p = project(dot.position);
    const float q = length({p[0] - c[0], p[1] - c[1]}) / r;
    if (!(q <= 0.95f)) continue;
    const float a = dot_fade(q);
    const Colour own = car_colour(dot.colour, a);
    const Colour fill = dot.ghost ? Colour{0.75f, 0.9f, 1.0f, 0.55f * a} : own;
    const float radius = (dot.me && !dot.ghost ? DOT_ME : DOT) * s;
    float offset = radius;
    if (dot.marker && sprite) {
      Mesh marker;
      if (dot.me) marker.shadow(circle(p, DOT_ME * s), 7 * s, car_colour(dot.colour, 0.7f * a));
      const float unit = NINJA_H * s / float(sprite->h);
      const float x0 = p[0] - unit * float(sprite->w) / 2, y0 = p[1] - NINJA_H * s / 2;
      for (const Run& run : sprite->runs) {
        const float x = x0 + unit * float(run.first), y = y0 + unit * float(run.row);
        const float w = unit * float(run.end - run.first);
        const Point quad[4] = {Point{x, y}, Point{x + w, y}, Point{x + w, y + unit},
                               Point{x, y + unit}};
        marker.fill(quad, run.light ? own : Colour{DARK[0], DARK[1], DARK[2], a}, 0);
      }
      batch.mesh(marker);
      offset = 7 * s;
    } else {
      const DotKind kind = dot.ghost ? DotKind::Ghost : dot.me ? DotKind::Me : DotKind::Other;
      const DotKey key{kind, radius, s, px, fill, car_colour(dot.colour, 0.7f * a), a};
      append_moved(batch, dot_meshes.get(key, [&] { return dot_mesh(key); }), p);
    }
    if (dot.place) numbers.push_back({own, p, offset, *dot.place});
  }

  for (const auto& nr : numbers) {
    TextStyle st;
    st.color = nr.colour;
    st.size = MAP_NR_CAP;
    st.glow_width = 0.7f;
    const std::string text = fmt::format("{}", nr.place);
    const float w = batch.text_width(HudFont::Clock, text, st);
    batch.text(HudFont::Clock, text, nr.at[0] - w / 2, nr.at[1] - nr.offset - 1.5f * s - MAP_NR_CAP,
               st);
  }

  thread_local ui_vector::MeshMemo<InstrumentKey> rings;
  batch.mesh(rings.get(inst_key, [&] {
    Mesh ring;
    menu_modern::draw_dark_ring(ring, layout, c, r, 76 * s);
    return ring;
  }));

  const Point n = north_chip(c, s, up);
  const TextStyle ns = style(HudFont::Glass, 13, s, bytes(244, 251, 255, 1));
  const float nw = batch.text_width(HudFont::Glass, "N", ns);
  batch.text(HudFont::Glass, "N", n[0] - nw / 2, n[1] + 4.2f * s - ns.size, ns);
}

}  // namespace kelvrun::hud::glass
