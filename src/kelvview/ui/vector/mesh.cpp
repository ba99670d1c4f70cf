// Fills, strokes, dashes and ticks of a Mesh.
#include "kelvview/ui/vector/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/ui/vector/mesh_detail.hpp"
#include "kelvview/ui/vector/tessellator.hpp"

namespace kelvview::ui::vector {

using detail::with_alpha;

namespace {

// Scratch outputs reused between calls on one thread, so a busy frame does not
// allocate per shape.
tess::FillGeometry& fill_scratch() {
  thread_local tess::FillGeometry g;
  return g;
}
tess::StrokeGeometry& stroke_scratch() {
  thread_local tess::StrokeGeometry g;
  return g;
}
// The points as a tessellator path, in a list reused on this thread (a stacked
// stroke hands the same outline over six times).
const Path& scratch_path(std::span<const Point> points, bool closed) {
  thread_local Path path;
  path.points.assign(points.begin(), points.end());
  path.closed = closed;
  return path;
}

// Appends a tessellator output to one layer: each vertex made by make(v), each
// index shifted by the layer's previous vertex count.
template <typename V, typename Make>
void append(std::vector<MeshVertex>& verts, std::vector<uint32_t>& indices,
            const std::vector<V>& src_verts, const std::vector<uint32_t>& src_indices,
            Make&& make) {
  if (!detail::has_room(verts, src_verts.size())) return;
  uint32_t base = uint32_t(verts.size());
  detail::reserve_more(verts, src_verts.size());
  detail::append_made(verts, src_verts, make);
  detail::reserve_more(indices, src_indices.size());
  detail::append_made(indices, src_indices, [base](uint32_t i) { return base + i; });
}

tess::StrokeOptions stroke_options(float width, bool round, float tolerance = 0.05f) {
  tess::StrokeOptions o;
  o.width = width;
  o.start_cap = o.end_cap = round ? tess::Cap::Round : tess::Cap::Butt;
  o.join = round ? tess::Join::Round : tess::Join::Miter;
  o.miter_limit = 4;
  o.tolerance = tolerance;
  return o;
}

float clamp01(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}  // NaN gives 0

}  // namespace

float side_sign() {
  // Stroke a short run along +x and see where the first Positive-side vertex lands.
  static const float sign = [] {
    tess::StrokeGeometry g;
    Path path{{{0, 0}, {10, 0}}, false};
    if (!tess::stroke(path, stroke_options(2, false, 0.1f), g)) return 1.0f;
    for (const auto& v : g.verts) {
      if (v.side == tess::Side::Positive) return v.position()[1] < 0 ? -1.0f : 1.0f;
    }
    return 1.0f;
  }();
  return sign;
}

void Mesh::fill_with(std::span<const Point> points, ColourOf colour_of, float feather) {
  if (points.size() < 3) return;
  const Path& path = scratch_path(points, true);
  auto& fg = fill_scratch();
  if (tess::fill(path, fg)) {
    append(verts, indices, fg.verts, fg.indices, [&](Point p) {
      return MeshVertex{colour_of(p), p};
    });
  }
  if (!(feather > 0)) return;
  // The fringe: a stroke 2 x feather wide centred on the edge whose inner half
  // is pulled back onto the edge and whose outer half fades to alpha 0.
  auto& sg = stroke_scratch();
  tess::StrokeOptions o = stroke_options(2 * feather, false);
  o.join = tess::Join::Round;
  if (!tess::stroke(path, o, sg)) return;
  float s = signed_area2(points) > 0 ? -1.0f : 1.0f;
  tess::Side outer = s == side_sign() ? tess::Side::Positive : tess::Side::Negative;
  append(verts, indices, sg.verts, sg.indices, [&](const tess::StrokeVertex& v) {
    if (v.side == outer) return MeshVertex{with_alpha(colour_of(v.point), 0), v.position()};
    return MeshVertex{colour_of(v.point), v.point};
  });
}

void Mesh::fill(std::span<const Point> points, Colour colour, float feather) {
  fill_with(
      points, [&](Point) { return colour; }, feather);
}

void Mesh::stroke_layer(std::span<const Point> points, bool closed, float width, bool round,
                        ColourOf colour_of) {
  if (points.size() < 2) return;
  auto& sg = stroke_scratch();
  if (!tess::stroke(scratch_path(points, closed), stroke_options(width, round), sg)) return;
  append(verts, indices, sg.verts, sg.indices, [&](const tess::StrokeVertex& v) {
    Point p = v.position();
    return MeshVertex{colour_of(p), p};
  });
}

void Mesh::stroke(std::span<const Point> points, bool closed, float width, bool round,
                  Colour colour, float px) {
  if (points.size() == 2 && !closed) {
    // One feathered quad strip: a solid core 2h - px wide, each side fading to
    // zero over 1.5 px.
    Point a = points[0], b = points[1];
    Point d{b[0] - a[0], b[1] - a[1]};
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (!(len >= 1e-6f)) return;
    if (!detail::has_room(verts, 8)) return;
    Point u{d[0] / len, d[1] / len};
    Point n{u[1], -u[0]};
    float h = std::max(width / 2, 0.2f * px);
    float e = round ? h : 0;
    Point p0{a[0] - u[0] * e, a[1] - u[1] * e};
    Point p1{b[0] + u[0] * e, b[1] + u[1] * e};
    Colour c0 = with_alpha(colour, 0);
    uint32_t base = uint32_t(verts.size());
    for (Point p : {p0, p1}) {
      auto at = [&](float off) { return Point{p[0] + n[0] * off, p[1] + n[1] * off}; };
      verts.push_back({c0, at(h + px)});
      verts.push_back({colour, at(h - px / 2)});
      verts.push_back({colour, at(-(h - px / 2))});
      verts.push_back({c0, at(-(h + px))});
    }
    for (uint32_t i : {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6}) {
      indices.push_back(base + i);
    }
    return;
  }
  // Stacked plain strokes, widest first: where k + 1 layers overlap the
  // coverage is (k + 1) x A / 6, a ramp of six steps 0.2 px apart. The path
  // is made once for the six, and each layer's colour is one constant.
  if (points.size() < 2) return;
  const Path& path = scratch_path(points, closed);
  float A = colour[3];
  for (int k = 0; k < STROKE_AA_LAYERS; ++k) {
    float fk = float(k);
    float w = std::max(width + 2 * px * (0.75f - 0.2f * fk), 0.2f * px);
    float alpha = clamp01(((fk + 1) * A / 6 - fk * A / 6) / (1 - fk * A / 6));
    Colour c = with_alpha(colour, alpha);
    auto& sg = stroke_scratch();
    if (!tess::stroke(path, stroke_options(w, round), sg)) continue;
    append(verts, indices, sg.verts, sg.indices, [&](const tess::StrokeVertex& v) {
      return MeshVertex{c, v.position()};
    });
  }
}

void Mesh::dashed_line(Point a, Point b, float dash, float gap, float width, Colour colour,
                       float px) {
  if (!(dash > 0)) return;
  Point d{b[0] - a[0], b[1] - a[1]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (!(len >= 0.001f) || !std::isfinite(len)) return;
  Point u{d[0] / len, d[1] / len};
  for (float s = 0; s < len;) {
    float e = std::min(s + dash, len);
    Point seg[2] = {{a[0] + u[0] * s, a[1] + u[1] * s}, {a[0] + u[0] * e, a[1] + u[1] * e}};
    stroke(seg, false, width, false, colour, px);
    float next = s + dash + gap;
    if (!(next > s)) break;  // a gap of -dash or less (or a lost step) would never advance
    s = next;
  }
}

void Mesh::ticks(Point centre, float radius, unsigned count, float length, float width,
                 Colour colour, float start, float px) {
  constexpr float two_pi = 2 * std::numbers::pi_v<float>;
  for (unsigned i = 0; i < count; ++i) {
    float t = float(i) / float(count) * two_pi + start;
    float c = std::cos(t), s = std::sin(t);
    Point seg[2] = {{centre[0] + radius * c, centre[1] + radius * s},
                    {centre[0] + (radius + length) * c, centre[1] + (radius + length) * s}};
    stroke(seg, false, width, false, colour, px);
  }
}

}  // namespace kelvview::ui::vector
