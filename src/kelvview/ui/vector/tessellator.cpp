#include "kelvview/ui/vector/tessellator.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>

namespace kelvview::ui::vector::tess {

namespace {

bool finite(Point p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]);
}

// ---- Fill through GLU ------------------------------------------------------

// Per-call state shared with the GLU callbacks. GLU hands every output vertex
// back as the opaque pointer we gave it: (index into pos) + 1, so that no
// vertex is a null pointer.
struct FillContext {
  std::vector<Point> pos;       // input points, then vertices made at crossings
  std::vector<uint32_t> remap;  // pos index -> output vertex index, or NONE
  FillGeometry* out = nullptr;
  bool failed = false;
  static constexpr uint32_t NONE = UINT32_MAX;
};

void* tag_of(size_t index) {
  return reinterpret_cast<void*>(uintptr_t(index) + 1);
}
size_t index_of(void* tag) {
  return size_t(reinterpret_cast<uintptr_t>(tag) - 1);
}

void GLAPIENTRY on_begin(GLenum type, void* data) {
  // The edge-flag callback below makes GLU emit plain triangles only.
  if (type != GL_TRIANGLES) static_cast<FillContext*>(data)->failed = true;
}

void GLAPIENTRY on_edge_flag(GLboolean, void*) {}

void GLAPIENTRY on_vertex(void* tag, void* data) {
  auto& c = *static_cast<FillContext*>(data);
  size_t id = index_of(tag);
  if (c.failed || id >= c.pos.size()) {
    c.failed = true;
    return;
  }
  if (c.remap[id] == FillContext::NONE) {
    if (c.out->verts.size() > MAX_VERTEX_INDEX) {
      c.failed = true;
      return;
    }
    c.remap[id] = uint32_t(c.out->verts.size());
    c.out->verts.push_back(c.pos[id]);
  }
  c.out->indices.push_back(c.remap[id]);
}

void GLAPIENTRY on_combine(GLdouble coords[3], void* /*vertex_data*/[4], GLfloat /*weight*/[4],
                           void** out_data, void* data) {
  // Edges cross (self-intersecting outline): a new vertex at the crossing.
  auto& c = *static_cast<FillContext*>(data);
  c.pos.push_back({float(coords[0]), float(coords[1])});
  c.remap.push_back(FillContext::NONE);
  *out_data = tag_of(c.pos.size() - 1);
}

void GLAPIENTRY on_error(GLenum, void* data) {
  static_cast<FillContext*>(data)->failed = true;
}

using GluCallback = void(GLAPIENTRY*)();
template <typename F>
GluCallback callback(F f) {
  return reinterpret_cast<GluCallback>(f);
}

struct TessDeleter {
  void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

// One GLU tessellator per thread, set up once with our callbacks.
GLUtesselator* glu_tessellator() {
  thread_local std::unique_ptr<GLUtesselator, TessDeleter> tess = [] {
    std::unique_ptr<GLUtesselator, TessDeleter> t(gluNewTess());
    if (!t) return t;
    gluTessProperty(t.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessProperty(t.get(), GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    // All input lies in the z = 0 plane; giving the normal spares GLU from
    // guessing it (and keeps the output orientation fixed).
    gluTessNormal(t.get(), 0, 0, 1);
    gluTessCallback(t.get(), GLU_TESS_BEGIN_DATA, callback(on_begin));
    gluTessCallback(t.get(), GLU_TESS_EDGE_FLAG_DATA, callback(on_edge_flag));
    gluTessCallback(t.get(), GLU_TESS_VERTEX_DATA, callback(on_vertex));
    gluTessCallback(t.get(), GLU_TESS_COMBINE_DATA, callback(on_combine));
    gluTessCallback(t.get(), GLU_TESS_ERROR_DATA, callback(on_error));
    return t;
  }();
  return tess.get();
}

// ---- Convex fill -------------------------------------------------------------

// Most outlines filled here are convex (rounded rectangles, circles, bands):
// those are fanned from their first point without GLU, which allocates per
// vertex and per edge. Convex means: after dropping repeated points, every
// turn goes the same way (straight-on points allowed, reversals not) and the
// outline winds once (the x and the y direction each change sign at most
// twice round the loop). Writes the fan with the orientation `sign` (+1 or -1,
// GLU's) and gives true; gives false, out untouched, when not convex.
bool fill_convex(const std::vector<Point>& pts, int sign, FillGeometry& out) {
  thread_local std::vector<Point> q;
  q.clear();
  for (const Point& p : pts) {
    if (q.empty() || p != q.back()) q.push_back(p);
  }
  while (q.size() >= 2 && q.back() == q.front()) q.pop_back();
  const size_t n = q.size();
  if (n < 3 || n > MAX_VERTEX_INDEX) return false;
  struct Flips {
    int first = 0, last = 0, count = 0;
    void add(float d) {
      const int s = d > 0 ? 1 : (d < 0 ? -1 : 0);
      if (s == 0) return;
      if (first == 0) first = s;
      if (last != 0 && s != last) ++count;
      last = s;
    }
    int total() const { return count + (first != 0 && first != last); }
  } fx, fy;
  // Points cut along a straight edge stand off its line by rounding, turning
  // either way by a few 1e-5 radians: a turn within SLIGHT of straight on is
  // taken as straight on, as long as such turns against the outline's way add
  // up to no more than SLIGHT in all (a finely sampled concave curve does not).
  constexpr float SLIGHT = 1e-3f;
  int turn = 0;
  float slight_left = 0, slight_right = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point a = q[i], b = q[(i + 1) % n], c = q[(i + 2) % n];
    const Point d0{b[0] - a[0], b[1] - a[1]}, d1{c[0] - b[0], c[1] - b[1]};
    const float k = d0[0] * d1[1] - d0[1] * d1[0];
    if (!std::isfinite(k)) return false;
    const float ahead = d0[0] * d1[0] + d0[1] * d1[1];
    const float l2 = (d0[0] * d0[0] + d0[1] * d0[1]) * (d1[0] * d1[0] + d1[1] * d1[1]);
    if (k == 0 || (ahead > 0 && k * k <= SLIGHT * SLIGHT * l2)) {
      if (!(ahead > 0)) return false;  // a reversal
      if (k != 0) (k > 0 ? slight_left : slight_right) += std::fabs(k) / std::sqrt(l2);
    } else {
      const int s = k > 0 ? 1 : -1;
      if (turn != 0 && s != turn) return false;
      turn = s;
    }
    fx.add(d0[0]);
    fy.add(d0[1]);
  }
  if (turn == 0 || fx.total() > 2 || fy.total() > 2) return false;
  if ((turn > 0 ? slight_right : slight_left) > SLIGHT) return false;
  out.verts.assign(q.begin(), q.end());
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const Point a = q[0], b = q[i], c = q[i + 1];
    const Point ab{b[0] - a[0], b[1] - a[1]}, ac{c[0] - a[0], c[1] - a[1]};
    const float k = ab[0] * ac[1] - ab[1] * ac[0];
    const float scale = ab[0] * ab[0] + ab[1] * ab[1] + ac[0] * ac[0] + ac[1] * ac[1];
    // A point in line with the first one adds no area.
    if (!(std::fabs(k) > 1e-6f * scale) || !(std::fabs(k) > 1e-7f)) continue;
    const bool forward = (k > 0) == (sign > 0);
    out.indices.push_back(0);
    out.indices.push_back(forward ? i : i + 1);
    out.indices.push_back(forward ? i + 1 : i);
  }
  if (out.indices.empty()) out.verts.clear();
  return true;
}

// ---- Stroker ---------------------------------------------------------------

Point add(Point a, Point b) {
  return {a[0] + b[0], a[1] + b[1]};
}
Point sub(Point a, Point b) {
  return {a[0] - b[0], a[1] - b[1]};
}
Point mul(Point a, float s) {
  return {a[0] * s, a[1] * s};
}
float dot(Point a, Point b) {
  return a[0] * b[0] + a[1] * b[1];
}
float cross(Point a, Point b) {
  return a[0] * b[1] - a[1] * b[0];
}
Point left_normal(Point d) {
  return {-d[1], d[0]};
}
Point rotate(Point v, float a) {
  float c = std::cos(a), s = std::sin(a);
  return {c * v[0] - s * v[1], s * v[0] + c * v[1]};
}

// The vertex indices where a segment starts or ends: on its positive and its
// negative side.
struct Ends {
  uint32_t pos = 0, neg = 0;
};

class Stroker {
 public:
  Stroker(const StrokeOptions& o, StrokeGeometry& out)
      : o_(o), out_(out), hw_(o.width / 2), step_(arc_step(o, hw_)), cos_step_(std::cos(step_)) {}

  bool run(const Path& path);

 private:
  uint32_t vertex(Point p, Point normal, Side side) {
    if (out_.verts.size() > MAX_VERTEX_INDEX) ok_ = false;
    out_.verts.push_back({p, normal, hw_, side});
    pos_.push_back(out_.verts.back().position());
    return uint32_t(out_.verts.size() - 1);
  }
  // Every triangle is written with the same orientation, (b - a) x (c - a) < 0
  // in (x, y); exactly flat ones are dropped.
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    Point pa = pos_[a], pb = pos_[b], pc = pos_[c];
    float k = cross(sub(pb, pa), sub(pc, pa));
    if (k == 0 || !std::isfinite(k)) return;
    if (k > 0) std::swap(b, c);
    out_.indices.push_back(a);
    out_.indices.push_back(b);
    out_.indices.push_back(c);
  }
  // The largest angle (radians) one arc step may turn at radius hw within the
  // tolerance, at most a quarter turn.
  static float arc_step(const StrokeOptions& o, float hw);
  // Steps for an arc of the given angle (radians) at radius hw within tolerance.
  unsigned arc_steps(float angle) const;
  // A fan from the anchor over an arc about p from direction from (unit) turned
  // by sweep radians; the arc's first and last vertices are given.
  void arc_fan(uint32_t anchor, Point p, Point from, float sweep, uint32_t first, uint32_t last,
               Side side);
  void arc_fan(uint32_t anchor, Point p, Point from, float sweep, unsigned steps, uint32_t first,
               uint32_t last, Side side);
  void cap(Point p, Point d, bool at_start, Ends& ends);
  void join(Point p, Point d0, Point d1, float len0, float len1, Ends& end_in, Ends& start_out);

  const StrokeOptions& o_;
  StrokeGeometry& out_;
  // The position of every vertex written so far (out_.verts[i].position()),
  // which the triangles test; a per-thread list reused between strokes.
  std::vector<Point>& pos_ = positions();
  static std::vector<Point>& positions() {
    thread_local std::vector<Point> p;
    p.clear();
    return p;
  }
  float hw_;
  float step_, cos_step_;
  bool ok_ = true;
};

float Stroker::arc_step(const StrokeOptions& o, float hw) {
  float step = std::numbers::pi_v<float> / 2;
  float tol = o.tolerance > 0 ? o.tolerance : 0.05f;
  if (tol < hw) step = std::min(step, 2 * std::acos(1 - tol / hw));
  return step;
}

unsigned Stroker::arc_steps(float angle) const {
  angle = std::fabs(angle);
  float n = std::ceil(angle / step_);
  if (!(n >= 1)) return 1;
  // Bounded so a huge width cannot ask for an unbounded number of vertices.
  return unsigned(std::min(n, 256.0f));
}

void Stroker::arc_fan(uint32_t anchor, Point p, Point from, float sweep, uint32_t first,
                      uint32_t last, Side side) {
  arc_fan(anchor, p, from, sweep, arc_steps(sweep), first, last, side);
}

void Stroker::arc_fan(uint32_t anchor, Point p, Point from, float sweep, unsigned steps,
                      uint32_t first, uint32_t last, Side side) {
  uint32_t prev = first;
  for (unsigned i = 1; i < steps; ++i) {
    Point dir = rotate(from, sweep * float(i) / float(steps));
    uint32_t v = vertex(p, dir, side);
    triangle(anchor, prev, v);
    prev = v;
  }
  triangle(anchor, prev, last);
}

void Stroker::cap(Point p, Point d, bool at_start, Ends& ends) {
  Point n = left_normal(d);
  ends.pos = vertex(p, n, Side::Positive);
  ends.neg = vertex(p, mul(n, -1), Side::Negative);
  if ((at_start ? o_.start_cap : o_.end_cap) != Cap::Round) return;
  // Half a circle around p on the far side of the segment: from +n through -d
  // to -n at the start, from -n through d to +n at the end. The fan is anchored
  // at the arc's first vertex, so it needs no centre vertex.
  const float pi = std::numbers::pi_v<float>;
  unsigned steps = arc_steps(pi);
  Point from = at_start ? n : mul(n, -1);
  uint32_t first = at_start ? ends.pos : ends.neg;
  uint32_t last = at_start ? ends.neg : ends.pos;
  uint32_t prev = UINT32_MAX;
  for (unsigned i = 1; i < steps; ++i) {
    Point dir = rotate(from, pi * float(i) / float(steps));
    uint32_t v = vertex(p, dir, dot(dir, n) >= 0 ? Side::Positive : Side::Negative);
    if (prev != UINT32_MAX) triangle(first, prev, v);
    prev = v;
  }
  if (prev != UINT32_MAX) triangle(first, prev, last);
}

void Stroker::join(Point p, Point d0, Point d1, float len0, float len1, Ends& end_in,
                   Ends& start_out) {
  Point n0 = left_normal(d0), n1 = left_normal(d1);
  float k = cross(d0, d1), c = dot(d0, d1);
  if (std::fabs(k) < 1e-6f && c > 0) {  // straight on: the segments share two vertices
    Point m = add(n0, n1);
    m = mul(m, 1 / std::sqrt(dot(m, m)));
    end_in.pos = start_out.pos = vertex(p, m, Side::Positive);
    end_in.neg = start_out.neg = vertex(p, mul(m, -1), Side::Negative);
    return;
  }
  // A turn towards +n (k > 0) has its outer side on -n.
  float out_sign = k > 0 ? -1.0f : 1.0f;
  Side out_side = k > 0 ? Side::Negative : Side::Positive;
  Side in_side = k > 0 ? Side::Positive : Side::Negative;
  float denom = 1 + c;  // 1 + cos(turn); the miter vector is (n0 + n1) / denom
  Point miter = denom > 1e-6f ? mul(add(n0, n1), 1 / denom) : Point{0, 0};
  // The inner offset lines meet hw * tan(turn / 2) back from p along each segment;
  // that corner is used when it stays within half of both segments.
  float back = denom > 1e-6f ? hw_ * std::fabs(k) / denom : INFINITY;
  bool inner_ok = back <= 0.5f * std::min(len0, len1);

  uint32_t o0 = vertex(p, mul(n0, out_sign), out_side);
  uint32_t o1 = vertex(p, mul(n1, out_sign), out_side);
  uint32_t in0, in1, anchor;
  if (inner_ok) {
    in0 = in1 = anchor = vertex(p, mul(miter, -out_sign), in_side);
  } else {
    // Segments overlap on the inner side; the outer wedge is fanned from p.
    in0 = vertex(p, mul(n0, -out_sign), in_side);
    in1 = vertex(p, mul(n1, -out_sign), in_side);
    anchor = vertex(p, {0, 0}, in_side);
  }
  if (o_.join == Join::Round && c >= cos_step_) {
    triangle(anchor, o0, o1);  // a turn within one arc step: the arc is its chord
  } else if (o_.join == Join::Round) {
    float turn = std::acos(std::clamp(c, -1.0f, 1.0f));
    arc_fan(anchor, p, mul(n0, out_sign), -out_sign * turn, o0, o1, out_side);
  } else if (denom > 1e-6f && std::sqrt(2 / denom) <= o_.miter_limit) {
    uint32_t tip = vertex(p, mul(miter, out_sign), out_side);
    triangle(anchor, o0, tip);
    triangle(anchor, tip, o1);
  } else {
    triangle(anchor, o0, o1);  // bevel
  }
  bool out_pos = out_side == Side::Positive;
  end_in = out_pos ? Ends{o0, in0} : Ends{in0, o0};
  start_out = out_pos ? Ends{o1, in1} : Ends{in1, o1};
}

bool Stroker::run(const Path& path) {
  if (!std::isfinite(o_.width) || !std::isfinite(o_.miter_limit)) return false;
  // Per-thread working lists, reused so a stroke allocates only its output.
  thread_local std::vector<Point> pts, dir;
  thread_local std::vector<float> len;
  thread_local std::vector<Ends> starts, ends;
  auto gap = [](Point a, Point b) {
    Point d = sub(b, a);
    return std::sqrt(dot(d, d));
  };
  // Points closer than a representable length to the previous one are repeats.
  pts.clear();
  for (const Point& p : path.points) {
    if (!finite(p)) return false;
    if (pts.empty() || gap(pts.back(), p) > 0) pts.push_back(p);
  }
  if (path.closed && pts.size() >= 2 && !(gap(pts.back(), pts.front()) > 0)) pts.pop_back();
  if (pts.size() < 2 || !(hw_ > 0)) return true;

  size_t m = pts.size();
  size_t nseg = path.closed ? m : m - 1;
  dir.resize(nseg);
  len.resize(nseg);
  for (size_t j = 0; j < nseg; ++j) {
    len[j] = gap(pts[j], pts[(j + 1) % m]);
    if (!std::isfinite(len[j])) return false;  // coordinates too far apart for f32
    dir[j] = mul(sub(pts[(j + 1) % m], pts[j]), 1 / len[j]);
  }
  // starts[j] / ends[j]: the vertices where segment j starts and ends.
  starts.assign(nseg, Ends{});
  ends.assign(nseg, Ends{});
  if (path.closed) {
    for (size_t j = 0; j < m; ++j) {
      size_t in = (j + m - 1) % m;
      join(pts[j], dir[in], dir[j], len[in], len[j], ends[in], starts[j]);
    }
  } else {
    cap(pts[0], dir[0], true, starts[0]);
    for (size_t j = 1; j + 1 < m; ++j)
      join(pts[j], dir[j - 1], dir[j], len[j - 1], len[j], ends[j - 1], starts[j]);
    cap(pts[m - 1], dir[nseg - 1], false, ends[nseg - 1]);
  }
  for (size_t j = 0; j < nseg; ++j) {
    triangle(starts[j].pos, ends[j].pos, ends[j].neg);
    triangle(starts[j].pos, ends[j].neg, starts[j].neg);
  }
  return ok_;
}

}  // namespace

namespace {

// GLU's fill of c.pos cut into contours of the given sizes, in order, into
// c.out (a contour of fewer than 3 points draws nothing; its points keep
// their numbers); false on a tessellator error.
bool glu_contours(FillContext& c, std::span<const size_t> sizes) {
  GLUtesselator* t = glu_tessellator();
  if (!t) return false;
  c.failed = false;
  c.remap.assign(c.pos.size(), FillContext::NONE);
  // GLU copies the coordinates when a vertex is given, so one buffer is enough.
  GLdouble xyz[3];
  gluTessBeginPolygon(t, &c);
  size_t at = 0;
  for (const size_t n : sizes) {
    if (n >= 3) {
      gluTessBeginContour(t);
      for (size_t i = at; i < at + n; ++i) {
        xyz[0] = c.pos[i][0];
        xyz[1] = c.pos[i][1];
        xyz[2] = 0;
        gluTessVertex(t, xyz, tag_of(i));
      }
      gluTessEndContour(t);
    }
    at += n;
  }
  gluTessEndPolygon(t);
  return !c.failed && c.out->indices.size() % 3 == 0;
}

bool fill_glu(const Path& path, FillGeometry& out) {
  // Working lists kept on this thread between calls.
  thread_local FillContext c;
  c.out = &out;
  c.pos = path.points;
  const size_t size = path.points.size();
  if (!glu_contours(c, {&size, 1})) {
    out.verts.clear();
    out.indices.clear();
    return false;
  }
  return true;
}

// The orientation GLU gives its triangles (+1 when (b - a) x (c - a) > 0),
// read once from a small concave outline; the convex fans follow it.
int glu_sign() {
  static const int sign = [] {
    FillGeometry g;
    const Path l{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, true};
    if (!fill_glu(l, g) || g.indices.size() < 3) return 1;
    const Point a = g.verts[g.indices[0]], b = g.verts[g.indices[1]], c = g.verts[g.indices[2]];
    return cross(sub(b, a), sub(c, a)) > 0 ? 1 : -1;
  }();
  return sign;
}

}  // namespace

bool fill_contours(const std::vector<std::vector<Point>>& contours, ContourFill& out) {
  out = {};
  thread_local FillContext c;
  thread_local std::vector<size_t> sizes;
  FillGeometry geometry;
  c.out = &geometry;
  c.pos.clear();
  sizes.clear();
  for (const auto& contour : contours) {
    for (const Point& p : contour) {
      if (!finite(p)) return false;
      c.pos.push_back(p);
    }
    sizes.push_back(contour.size());
  }
  const size_t inputs = c.pos.size();
  if (!glu_contours(c, sizes)) return false;
  // Which input point each output vertex is: invert the remap.
  out.verts = std::move(geometry.verts);
  out.indices = std::move(geometry.indices);
  out.sources.assign(out.verts.size(), NO_SOURCE);
  for (size_t i = 0; i < inputs; ++i)
    if (c.remap[i] != FillContext::NONE) out.sources[c.remap[i]] = uint32_t(i);
  return true;
}

bool fill(const Path& path, FillGeometry& out) {
  out.verts.clear();
  out.indices.clear();
  for (const Point& p : path.points) {
    if (!finite(p)) return false;
  }
  if (fill_convex(path.points, glu_sign(), out)) return true;
  return fill_glu(path, out);
}

bool stroke(const Path& path, const StrokeOptions& options, StrokeGeometry& out) {
  out.verts.clear();
  out.indices.clear();
  Stroker s(options, out);
  if (!s.run(path)) {
    out.verts.clear();
    out.indices.clear();
    return false;
  }
  return true;
}

}  // namespace kelvview::ui::vector::tess
