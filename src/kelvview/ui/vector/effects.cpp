// Soft shadows, soft-edged fills, glow sources, gradients and colour planes of
// a Mesh. Softness is geometry: rings of vertices whose alpha falls to zero.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/ui/vector/mesh.hpp"
#include "kelvview/ui/vector/mesh_detail.hpp"

namespace kelvview::ui::vector {

using detail::has_room;
using detail::with_alpha;

namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;

float length(Point v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}
float dot(Point a, Point b) {
  return a[0] * b[0] + a[1] * b[1];
}
// The edge direction d turned to (d.y, -d.x), normalised with a floor of 1e-6.
Point edge_normal(Point d) {
  // The floor makes a zero-length edge give a zero normal instead of a division by zero.
  float l = std::max(length(d), 1e-6f);
  return {d[1] / l, -d[0] / l};
}
Point at(Point p, Point dir, float dist) {
  return {p[0] + dir[0] * dist, p[1] + dir[1] * dist};
}
Point polar(Point c, float rx, float ry, float angle) {
  return {c[0] + rx * std::cos(angle), c[1] + ry * std::sin(angle)};
}
// segments must not be 0. For j == segments the angle is a full turn, which the gradient shapes
// use to repeat their first column at the seam.
float angle_of(unsigned j, unsigned segments) {
  return float(j) / float(segments) * TWO_PI;
}

// The mean of the points, not the centre of the area: closely spaced points pull it towards them.
// pts must not be empty.
Point centroid(const std::vector<Point>& pts) {
  float sx = 0, sy = 0;
  for (const Point& p : pts) {
    sx += p[0];
    sy += p[1];
  }
  return {sx / float(pts.size()), sy / float(pts.size())};
}

// For each point the chord between its two neighbours turned by a right angle,
// flipped to point away from the centroid. Keeps rings evenly spaced on gently
// curved outlines such as rounded rectangles.
void outward_normals(const std::vector<Point>& pts, Point c, std::vector<Point>& out) {
  size_t n = pts.size();
  out.resize(n);
  // Indices wrap so that the first and last points are neighbours; adding n before subtracting 1
  // keeps the unsigned value from wrapping below zero.
  for (size_t i = 0; i < n; ++i) {
    const Point& next = pts[(i + 1) % n];
    const Point& prev = pts[(i + n - 1) % n];
    Point nrm = edge_normal({next[0] - prev[0], next[1] - prev[1]});
    // The flip makes the result independent of the winding, provided the outline faces away from
    // the centroid at each point, as a convex one does. For the square 0..10, corner (0, 0) has
    // the chord (10, -10) and gets the normal (-0.71, -0.71).
    if (dot(nrm, {pts[i][0] - c[0], pts[i][1] - c[1]}) < 0) nrm = {-nrm[0], -nrm[1]};
    out[i] = nrm;
  }
}

// The outline without repeated points and its outward normals, in lists
// reused on this thread so a shadow or soft fill allocates only its output.
struct Outline {
  std::vector<Point> pts, nrm;
};
// The result is one object per thread, overwritten by the next call, so a caller must finish with
// it before asking again. The normals are left empty for the caller to fill.
Outline& outline_of(std::span<const Point> points) {
  thread_local Outline o;
  o.pts.clear();
  for (const Point& p : points) {
    // Each point is compared with the last one kept, not with its predecessor, so a run of tiny
    // steps still yields a point once it has moved more than 0.001 on either axis.
    if (o.pts.empty() || std::fabs(p[0] - o.pts.back()[0]) > 0.001f ||
        std::fabs(p[1] - o.pts.back()[1]) > 0.001f) {
      o.pts.push_back(p);
    }
  }
  // A closing point equal to the first is dropped, because the rings close themselves by wrapping
  // their indices.
  if (o.pts.size() >= 2 && o.pts.back() == o.pts.front()) o.pts.pop_back();
  o.nrm.clear();
  return o;
}

void push_tri(std::vector<uint32_t>& idx, uint32_t a, uint32_t b, uint32_t c) {
  idx.push_back(a);
  idx.push_back(b);
  idx.push_back(c);
}

// Two triangles joining ring q to ring c (n points each, closed around).
void join_rings(std::vector<uint32_t>& idx, uint32_t q, uint32_t c, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // The last step wraps to point 0: with n = 4, i = 3 joins back to j = 0. Each step adds 6
    // indices, the figure the callers reserve by.
    uint32_t j = (i + 1) % n;
    push_tri(idx, q + i, c + i, c + j);
    push_tri(idx, q + i, c + j, q + j);
  }
}

// The six triangles between two columns of four vertices each (h and h + 4),
// shared by the hue ring and the polygon band.
void four_band(std::vector<uint32_t>& idx, uint32_t h) {
  // Three strips of two triangles: h + r + 4 is the same row in the next column and h + r + 5 the
  // row after it. The next column must directly follow in the vertex list.
  for (uint32_t r = 0; r < 3; ++r) {
    push_tri(idx, h + r, h + r + 1, h + r + 5);
    push_tri(idx, h + r, h + r + 5, h + r + 4);
  }
}

}  // namespace

void Mesh::shadow(std::span<const Point> points, float blur, Colour colour) {
  shadow_path(points, blur, {0, 0}, colour);
}

void Mesh::shadow_offset(std::span<const Point> points, float dx, float dy, float blur,
                         Colour colour) {
  shadow_path(points, blur, {dx, dy}, colour);
}

// Builds rings from the outline outwards, each joined to the one before. The inside of the shape
// is left uncovered.
void Mesh::shadow_path(std::span<const Point> points, float blur, Point offset, Colour colour) {
  // Written as a negation so that a NaN blur is refused as well.
  if (!(blur > 0)) return;
  Outline& o = outline_of(points);
  const std::vector<Point>& pts = o.pts;
  size_t n = pts.size();
  if (n < 3) return;
  // Checked before anything is appended, so a refused shadow leaves the mesh as it was.
  if (!has_room(verts, uint64_t(n) * (SHADOW_RINGS + 1))) return;
  outward_normals(pts, centroid(pts), o.nrm);
  const std::vector<Point>& nrm = o.nrm;
  uint32_t base = uint32_t(verts.size());
  detail::reserve_more(verts, n * (SHADOW_RINGS + 1));
  detail::reserve_more(indices, n * SHADOW_RINGS * 6);
  for (int k = 0; k <= SHADOW_RINGS; ++k) {
    float t = float(k) / SHADOW_RINGS;
    // The square makes the shadow fade quickly at first and gently at the end: half way out a
    // quarter of the alpha is left, and the last ring has none.
    float a = colour[3] * (1 - t) * (1 - t);
    for (size_t i = 0; i < n; ++i) {
      // The offset lengthens the band on the side it points to and shortens it
      // on the other; it does not move the shape.
      float reach = std::max(blur + dot(nrm[i], offset), 0.2f);
      // With blur 10 and offset (4, 0), the band reaches 14 on the right, 6 on the left and 10 at
      // the top. The floor of 0.2 keeps the rings outside the outline when the offset exceeds the
      // blur. Ring 0 lies on the outline itself.
      verts.push_back({with_alpha(colour, a), at(pts[i], nrm[i], reach * t)});
    }
  }
  for (int k = 1; k <= SHADOW_RINGS; ++k) {
    join_rings(indices, base + uint32_t((k - 1) * n), base + uint32_t(k * n), uint32_t(n));
  }
}

// Unlike a shadow this covers the inside too: a fan from the centroid to the innermost ring, then
// rings out to the faded edge.
void Mesh::soft_fill(std::span<const Point> points, float width, Colour colour) {
  if (!(width > 0)) return;
  Outline& o = outline_of(points);
  const std::vector<Point>& pts = o.pts;
  size_t n = pts.size();
  if (n <= 2) return;
  if (!has_room(verts, 1 + uint64_t(n) * (SOFT_FILL_RINGS + 1))) return;
  Point c = centroid(pts);
  outward_normals(pts, c, o.nrm);
  const std::vector<Point>& nrm = o.nrm;
  detail::reserve_more(verts, 1 + n * (SOFT_FILL_RINGS + 1));
  // Room for the fan's n triangles and for two triangles per point between successive rings.
  detail::reserve_more(indices, 3 * n + n * SOFT_FILL_RINGS * 6);
  uint32_t centre = uint32_t(verts.size());
  verts.push_back({colour, c});
  uint32_t first = centre + 1;
  for (int l = 0; l <= SOFT_FILL_RINGS; ++l) {
    // From 3 units inside the outline to width units outside it.
    float o = float(l) * (3 + width) / SOFT_FILL_RINGS - 3;
    // Inside the outline o is negative and f clamps to 0, so the colour stays full up to the edge.
    // With width 6, a ring at o = 3 has f = 0.5 and a quarter of the alpha, and the last, at o =
    // 6, has none. Within this loop o is the distance, not the outline.
    float f = std::clamp(o / width, 0.0f, 1.0f);
    float a = colour[3] * (1 - f) * (1 - f);
    for (size_t i = 0; i < n; ++i) verts.push_back({with_alpha(colour, a), at(pts[i], nrm[i], o)});
  }
  for (uint32_t i = 0; i < n; ++i)
    push_tri(indices, centre, first + i, first + (i + 1) % uint32_t(n));
  for (int l = 1; l <= SOFT_FILL_RINGS; ++l) {
    join_rings(indices, first + uint32_t((l - 1) * n), first + uint32_t(l * n), uint32_t(n));
  }
}

// ---- Glow sources ------------------------------------------------------------

namespace {

// Runs build() with the main layer set aside, then moves what it built to the
// glow layer and puts the main layer back untouched.
template <typename Build>
void into_glow(Mesh& m, Build&& build) {
  // Lets the ordinary stroke and fill code, which appends to the main layer, build glow geometry
  // unchanged.
  std::vector<MeshVertex> main_verts;
  std::vector<uint32_t> main_indices;
  std::swap(main_verts, m.verts);
  std::swap(main_indices, m.indices);
  build();
  // If the glow layer has no room the new geometry is dropped, but the main layer is still put
  // back below.
  if (has_room(m.glow_verts, m.verts.size())) {
    uint32_t base = uint32_t(m.glow_verts.size());
    m.glow_verts.insert(m.glow_verts.end(), m.verts.begin(), m.verts.end());
    detail::reserve_more(m.glow_indices, m.indices.size());
    // The build started from an empty layer, so its indices count from 0 and must be shifted: with
    // 100 glow vertices already there, index 3 becomes 103.
    for (uint32_t i : m.indices) m.glow_indices.push_back(base + i);
  }
  m.verts = std::move(main_verts);
  m.indices = std::move(main_indices);
}

// The cap keeps a colour that is already strong from exceeding full alpha after the gain.
Colour boosted(Colour c) {
  return with_alpha(c, std::min(c[3] * GLOW_GAIN, 1.0f));
}

}  // namespace

void Mesh::glow_stroke(std::span<const Point> points, bool closed, float width, float spread,
                       Colour colour) {
  Colour c = boosted(colour);
  into_glow(*this,
            [&] { stroke_layer(points, closed, width + spread, true, [&](Point) { return c; }); });
}

void Mesh::glow_outline(std::span<const Point> points, float width, float spread, Colour colour) {
  // Only capped, without the gain that glow_stroke and glow_fill apply.
  Colour c = with_alpha(colour, std::min(colour[3], 1.0f));
  into_glow(*this,
            [&] { stroke_layer(points, false, width + spread, true, [&](Point) { return c; }); });
}

void Mesh::glow_fill(std::span<const Point> points, float width, Colour colour) {
  Colour c = boosted(colour);
  // The fill covers the interior and the closed stroke widens it across the edge; both go to the
  // glow layer in a single move.
  into_glow(*this, [&] {
    fill_with(
        points, [&](Point) { return c; }, 0);
    stroke_layer(points, true, width, true, [&](Point) { return c; });
  });
}

// ---- Gradients ------------------------------------------------------------

void Mesh::disc_gradient(Point centre, float radius, Point hub, Colour hub_colour,
                         Colour rim_colour, unsigned segments) {
  // Room for the hub and segments + 1 rim points. Zero segments would divide by zero in angle_of.
  if (segments == 0 || !has_room(verts, uint64_t(segments) + 2)) return;
  uint32_t base = uint32_t(verts.size());
  verts.push_back({hub_colour, hub});
  // The rim's last point repeats its first, so the triangles need no wrapping: 3 segments give the
  // fans 0-1-2, 0-2-3 and 0-3-4 counted from base. The hub may lie off the centre, which shifts
  // the highlight.
  for (unsigned j = 0; j <= segments; ++j) {
    verts.push_back({rim_colour, polar(centre, radius, radius, angle_of(j, segments))});
  }
  for (uint32_t k = 0; k < segments; ++k) push_tri(indices, base, base + 1 + k, base + 2 + k);
}

void Mesh::ellipse_gradient(Point centre, Point radii, Colour centre_colour, Colour rim_colour,
                            unsigned segments) {
  if (segments == 0 || !has_room(verts, uint64_t(segments) + 2)) return;
  uint32_t base = uint32_t(verts.size());
  verts.push_back({centre_colour, centre});
  for (unsigned j = 0; j <= segments; ++j) {
    verts.push_back({rim_colour, polar(centre, radii[0], radii[1], angle_of(j, segments))});
  }
  for (uint32_t k = 0; k < segments; ++k) push_tri(indices, base, base + 1 + k, base + 2 + k);
}

void Mesh::circle_gradient(Point centre, float radius, Colour centre_colour, Colour rim_colour,
                           unsigned segments) {
  ellipse_gradient(centre, {radius, radius}, centre_colour, rim_colour, segments);
}

void Mesh::ring_gradient(Point centre, float inner, float outer, Colour inner_colour,
                         Colour outer_colour, unsigned segments) {
  if (segments == 0 || !has_room(verts, 2 * (uint64_t(segments) + 1))) return;
  uint32_t base = uint32_t(verts.size());
  // Vertices alternate inner and outer, so each segment is the quad e to e + 3 and the repeated
  // last pair closes the ring.
  for (unsigned j = 0; j <= segments; ++j) {
    float t = angle_of(j, segments);
    verts.push_back({inner_colour, polar(centre, inner, inner, t)});
    verts.push_back({outer_colour, polar(centre, outer, outer, t)});
  }
  for (uint32_t k = 0; k < segments; ++k) {
    uint32_t e = base + 2 * k;
    push_tri(indices, e, e + 1, e + 3);
    push_tri(indices, e, e + 3, e + 2);
  }
}

void Mesh::hue_ring(Point centre, float inner, float outer, unsigned segments,
                    ColourAtAngle colour_at, float fringe) {
  if (segments == 0 || !has_room(verts, 4 * (uint64_t(segments) + 1))) return;
  uint32_t base = uint32_t(verts.size());
  for (unsigned j = 0; j <= segments; ++j) {
    float t = angle_of(j, segments);
    Colour c = colour_at(t);
    // The fringe keeps the ring's own red, green and blue and loses only alpha, so the edges fade
    // without changing hue.
    Colour clear = with_alpha(c, 0);
    // A negative radius would place the vertex on the opposite side of the centre.
    float r0 = std::max(inner - fringe, 0.0f);
    verts.push_back({clear, polar(centre, r0, r0, t)});
    verts.push_back({c, polar(centre, inner, inner, t)});
    verts.push_back({c, polar(centre, outer, outer, t)});
    verts.push_back({clear, polar(centre, outer + fringe, outer + fringe, t)});
  }
  for (uint32_t k = 0; k < segments; ++k) four_band(indices, base + 4 * k);
}

void Mesh::hue_disc(Point centre, float radius, unsigned rings, unsigned segments,
                    ColourOf colour_of) {
  if (!has_room(verts, 1 + uint64_t(rings) * segments)) return;
  uint32_t c = uint32_t(verts.size());
  verts.push_back({colour_of(centre), centre});
  // Leaves only the centre vertex, without triangles; with no rings, the fan below would point at
  // vertices that were never added.
  if (rings == 0 || segments == 0) return;
  for (unsigned m = 1; m <= rings; ++m) {
    float r = float(m) * radius / float(rings);
    // Colours depend on position alone, so there is no repeated seam point here and the index
    // loops wrap with the modulo instead.
    for (unsigned j = 0; j < segments; ++j) {
      Point p = polar(centre, r, r, angle_of(j, segments));
      verts.push_back({colour_of(p), p});
    }
  }
  uint32_t ring1 = c + 1;
  for (uint32_t j = 0; j < segments; ++j)
    push_tri(indices, c, ring1 + j, ring1 + (j + 1) % segments);
  for (uint32_t m = 2; m <= rings; ++m) {
    // a starts the inner ring and b the outer one: with 8 segments, m = 2 joins ring1 + 0..7 to
    // ring1 + 8..15.
    uint32_t a = ring1 + (m - 2) * segments, b = a + segments;
    for (uint32_t j = 0; j < segments; ++j) {
      uint32_t j2 = (j + 1) % segments;
      push_tri(indices, a + j, b + j, b + j2);
      push_tri(indices, a + j, b + j2, a + j2);
    }
  }
}

void Mesh::colour_grid(float x, float y, float w, float h, unsigned cols, unsigned rows,
                       ColourOf colour_of) {
  // Widened before adding and multiplying, so a huge grid is refused by has_room instead of
  // wrapping to a small count.
  uint64_t count = (uint64_t(cols) + 1) * (uint64_t(rows) + 1);
  if (!has_room(verts, count)) return;
  uint32_t base = uint32_t(verts.size());
  for (unsigned g = 0; g <= rows; ++g) {
    // A zero count has one line of vertices at the near edge (no division by 0).
    float py = y + (rows ? float(g) * h / float(rows) : 0);
    for (unsigned i = 0; i <= cols; ++i) {
      Point p{x + (cols ? float(i) * w / float(cols) : 0), py};
      verts.push_back({colour_of(p), p});
    }
  }
  // The vertices exist by now, but a single line of them spans no cells.
  if (cols == 0 || rows == 0) return;
  uint32_t stride = cols + 1;
  for (uint32_t g = 0; g < rows; ++g) {
    for (uint32_t i = 0; i < cols; ++i) {
      uint32_t m = base + g * stride + i;
      // m + cols + 1 is the vertex below m, and m + cols + 2 the one below and to the right. With
      // 2 columns the first cell is 0-1-4 and 0-4-3.
      push_tri(indices, m, m + 1, m + cols + 2);
      push_tri(indices, m, m + cols + 2, m + cols + 1);
    }
  }
}

// Colours run top left, top right, bottom right, bottom left. The split follows the diagonal from
// the first to the third, so those two corners blend along it.
void Mesh::gradient_rect(float x, float y, float w, float h, const std::array<Colour, 4>& colours) {
  if (!has_room(verts, 4)) return;
  uint32_t b = uint32_t(verts.size());
  verts.push_back({colours[0], {x, y}});
  verts.push_back({colours[1], {x + w, y}});
  verts.push_back({colours[2], {x + w, y + h}});
  verts.push_back({colours[3], {x, y + h}});
  push_tri(indices, b, b + 1, b + 2);
  push_tri(indices, b, b + 2, b + 3);
}

void Mesh::polygon_band(std::span<const Point> points, Point reference, float inner, float outer,
                        ColourOf inner_colour_of, ColourOf outer_colour_of, float fringe) {
  size_t n = points.size();
  if (n < 3 || !has_room(verts, 4 * (uint64_t(n) + 1))) return;
  uint32_t base = uint32_t(verts.size());
  // Four rows per point: the faded inner fringe, the band's two edges and the faded outer fringe.
  // Offsets are measured along the point's outward direction, and negative ones lie inside the
  // polygon.
  const float offsets[4] = {inner - fringe, inner, outer, outer + fringe};
  for (size_t v = 0; v <= n; ++v) {  // column n repeats point 0 to close the band
    const Point& p = points[v % n];
    const Point& prev = points[(v % n + n - 1) % n];
    const Point& next = points[(v % n + 1) % n];
    // The normals of the two edges meeting at the point are summed to get the corner's direction.
    // At a right angle each makes 45 degrees with it, so the miter factor below is 1 / 0.71, about
    // 1.41.
    Point n_in = edge_normal({p[0] - prev[0], p[1] - prev[1]});
    Point n_out = edge_normal({next[0] - p[0], next[1] - p[1]});
    Point m{n_in[0] + n_out[0], n_in[1] + n_out[1]};
    float ml = std::max(length(m), 1e-6f);
    m = {m[0] / ml, m[1] / ml};
    // Points the direction away from the reference, whichever way the polygon winds.
    if (dot({p[0] - reference[0], p[1] - reference[1]}, m) < 0) m = {-m[0], -m[1]};
    // Miter factor: keeps the band's width along both edges at a corner (at most 2).
    float k = outer <= 0 ? 1 : 1 / std::max(std::fabs(dot(n_in, m)), 0.5f);
    Colour c1 = inner_colour_of(p), c2 = outer_colour_of(p);
    for (int r = 0; r < 4; ++r) {
      Colour c = r < 2 ? c1 : c2;
      // Rows outside inner..outer become transparent. With a fringe of 0 the outer rows coincide
      // with the edges and keep their alpha, giving a hard edge.
      if (!(offsets[r] >= inner && offsets[r] <= outer)) c[3] = 0;
      verts.push_back({c, at(p, m, k * offsets[r])});
    }
  }
  // Reads columns i and i + 1, up to the repeated column n, so no wrapping is needed.
  for (uint32_t i = 0; i < n; ++i) four_band(indices, base + 4 * i);
}

}  // namespace kelvview::ui::vector
