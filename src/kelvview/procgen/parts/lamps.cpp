/*
 * Turns halo segments and lamp descriptions into lamp vertices and light strips. build pairs a
 * halo with the nearest suitably tagged cage faces, gathers both in a Site, then runs projectors
 * or reflector and lastly build_leds; these share one Out that appends to the Built being
 * returned. Details are laid out on a flat plane and dropped onto the faces by raycast_faces,
 * where a miss means the point is off the lens. Work that exceeds the set limits is skipped and
 * counted in left_out.
 */
#include "kelvview/procgen/parts/lamps.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <variant>

#include "kelvview/procgen/body/body.hpp"

namespace kelvview::procgen::lamps {

using body::add;
using body::cross;
using body::dot;
using body::scale;
using body::sub;

// Casts a ray at p from the side d points to and returns the nearest hit with its face index. The
// ray goes on past p, so a point laid out on a flat plane still finds a face that curves away
// behind it.
std::optional<RayHit> raycast_faces(std::span<const CagePoly* const> faces, const Vec3& p,
                                    const Vec3& d) {
  // Starting 0.3 d in front of p lets faces that bulge past the layout plane be found. Faces
  // further out than that lie behind the start and are missed.
  const Vec3 o = add(p, scale(d, 0.3f));
  const Vec3 dir = {-d[0], -d[1], -d[2]};
  std::optional<RayHit> best;
  float best_t = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    const std::vector<Vec3>& pts = faces[f]->points;
    if (pts.size() < 3) continue;
    const Vec3& c = pts[0];
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
      const Vec3 e1 = sub(pts[k], c), e2 = sub(pts[k + 1], c);
      const Vec3 pv = cross(dir, e2);
      const float det = dot(e1, pv);
      // A tiny determinant means a degenerate triangle or a ray lying in its plane. The negated
      // test also drops NaN, and the sign is not checked, so both sides of a face count as hits.
      if (!(std::fabs(det) >= 1e-12f)) continue;
      const Vec3 s = sub(o, c);
      const Vec3 q = cross(s, e1);
      const float a = dot(s, pv) / det;
      const float b = dot(dir, q) / det;
      if (!(a >= 0 && b >= 0 && a + b <= 1)) continue;
      const float t = dot(e2, q) / det;
      if (!(t > 0)) continue;
      // Ties keep the earlier face, so a ray through a shared edge gives the same face on repeated
      // casts over the same list.
      if (best && !(t < best_t)) continue;
      best_t = t;
      best = RayHit{sub(o, scale(d, t)), {}, f};
    }
  }
  if (!best) return best;
  const Vec3& n = faces[best->face]->normal;
  // A zero normal makes inv infinite, and d then takes its place. Callers can rely on a usable
  // normal as long as d is one.
  const float inv = 1.0f / std::sqrt(dot(n, n));
  best->normal = std::isfinite(inv) && inv > 0 ? scale(n, inv) : d;
  return best;
}

namespace {

using Vec4 = procgen::Vec4;

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

std::optional<Vec3> unit(const Vec3& v) {
  return body::unit(v);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  return add(a, scale(sub(b, a), t));
}

// The rest of the code works in the game frame; this is where position and normal both get their z
// negated for the output. Flipping just one of them would turn the lighting round.
Vertex vertex(const Vec3& p, const Vec3& n, const Vec4& colour, float env) {
  Vertex v;
  v.pos = {p[0], p[1], -p[2]};
  v.normal = {n[0], n[1], -n[2]};
  v.color = colour;
  v.env = env;
  v.layer = -1.0f;
  return v;
}

// A point with its normal, game frame.
struct PN {
  Vec3 p{}, n{};
};

void tri(std::vector<Vertex>& out, const PN& a, const PN& b, const PN& c, const Vec4& colour,
         float env) {
  body::push_tri(out, vertex(a.p, a.n, colour, env), vertex(b.p, b.n, colour, env),
                 vertex(c.p, c.n, colour, env));
}

bool same_tag(const Rgb& a, const Rgb& b) {
  return a == b;
}

// Smallest corner distance of the faces tagged `tag` to a..b; +inf for none.
float lamp_distance(std::span<const CagePoly> cage, const Rgb& tag, const Vec3& a, const Vec3& b) {
  // Starting at infinity makes a tag without faces fail the REACH test in build.
  float best = std::numeric_limits<float>::infinity();
  for (const CagePoly& f : cage) {
    if (!same_tag(f.tag, tag)) continue;
    for (const Vec3& p : f.points) best = body::min_num(best, segment_distance(p, a, b));
  }
  return best;
}

// Sum of the fan triangles' areas of a face.
float face_area(const CagePoly& f) {
  float a = 0;
  for (size_t k = 1; k + 1 < f.points.size(); ++k)
    a += body::length(cross(sub(f.points[k], f.points[0]), sub(f.points[k + 1], f.points[0]))) /
         2.0f;
  return a;
}

// Orthonormal basis vector of Duff et al. for n: the second of the pair.
Vec3 basis_vector(const Vec3& n) {
  // s takes the sign of n[2], so for a unit n the sum s + n[2] is at least 1 in size and the
  // division holds even at n = (0, 0, -1), where the result is (0, -1, 0).
  const float s = std::signbit(n[2]) ? -1.0f : 1.0f;
  const float a = -1.0f / (s + n[2]);
  const float b = n[0] * n[1] * a;
  return {b, s + n[1] * n[1] * a, -n[1]};
}

// The vector v made perpendicular to n.
Vec3 flatten(const Vec3& v, const Vec3& n) {
  // Dividing by dot(n, n) means n need not be unit length, but it must not be zero.
  return sub(v, scale(n, dot(v, n) / dot(n, n)));
}

// What the builders need to know about one halo. The lamp and face pointers are borrowed from the
// spans given to build, and start to end is the halo's own line.
struct Site {
  const bodyfile::Lamp* lamp = nullptr;
  uint64_t halo = 0;
  Vec3 start{}, end{};
  std::vector<const CagePoly*> faces;
  Vec3 normal{};
  Vec4 light{};
};

// The across vector: normal x halo direction, pointing up.
Vec3 across(const Site& s) {
  // A halo parallel to the normal, or of zero length, has no cross product direction, so plain up
  // is used. The flip below gives lamps on both sides of the body the same sense of up.
  Vec3 v = unit(cross(s.normal, sub(s.end, s.start))).value_or(Vec3{0, 1, 0});
  if (v[1] < 0) v = scale(v, -1.0f);
  return v;
}

// References into the Built that build returns. Builders append to the vectors and add one to
// left_out for a part they refuse because of its size.
struct Out {
  std::vector<Vertex>& vertices;
  std::vector<LampStrip>& strips;
  uint32_t& left_out;
};

// ---- projector pods -------------------------------------------------------------

// clang-format off
constexpr std::array<Vec2, 7> FACE_PROFILE = {
    {{1.0f, 0.0f}, {0.96f, 0.1f}, {0.9f, 0.12f}, {0.84f, 0.12f}, {0.82f, 0.06f}, {0.62f, 0.06f},
     {0.6f, 0.0f}}};
// clang-format on

struct Ring {
  // Radius and position along AIM, then the radial and axial parts of the normal.
  float r, z, nr, nz;
};

// One revolved band of a pod about its axis AIM at c.
void pod_band(std::vector<Vertex>& out, const Vec3& c, const Ring& r0, const Ring& r1,
              const Vec4& colour, float env) {
  // The angle runs through the x-y plane, starting at +y. The radial and axial normal parts are
  // combined per angle, which gives smooth shading round the band.
  const auto at = [&](const Ring& ring, float th) {
    const Vec3 w = {-std::sin(th), std::cos(th), 0};
    const Vec3 p = add(add(c, scale(w, ring.r)), scale(AIM, ring.z));
    const Vec3 n = unit(add(scale(w, ring.nr), scale(AIM, ring.nz))).value_or(AIM);
    return PN{p, n};
  };
  for (uint32_t i = 0; i < UNIT_SEGMENTS; ++i) {
    const float t0 = float(i) / float(UNIT_SEGMENTS) * TAU;
    const float t1 = float(i + 1) / float(UNIT_SEGMENTS) * TAU;
    tri(out, at(r0, t0), at(r0, t1), at(r1, t1), colour, env);
    // When r1 has shrunk to the axis its two points coincide and this triangle would have no area.
    // A band that closes to a point must therefore pass the centre as r1, as the lens does.
    if (r1.r > 1e-6f) tri(out, at(r0, t0), at(r1, t1), at(r1, t0), colour, env);
  }
}

// How far the lens reaches from `base` along `dir`, in SCAN steps.
std::optional<float> across_reach(const Site& s, const Vec3& base, const Vec3& dir) {
  std::optional<float> last;
  // Stops at the first miss, so lens beyond a gap does not count. With hits at steps 1 and 2 and a
  // miss at 3 the result is 2 * SCAN; a miss at step 1 gives nullopt.
  for (uint32_t k = 1; k <= ACROSS_N; ++k) {
    const float d = float(k) * SCAN;
    if (!raycast_faces(s.faces, add(base, scale(dir, d)), s.normal)) break;
    last = d;
  }
  return last;
}

// Draws a projector whose front rim is centred on c: a barrel running back by len, the stepped
// face from FACE_PROFILE, and a domed lens in the middle. Radii and depths scale with r, while len
// is set by the caller.
void pod(std::vector<Vertex>& out, const Vec3& c, float r, float len, const Vec4& light) {
  pod_band(out, c, {r, -len, 1, 0}, {r, 0, 1, 0}, BARREL, mesh::GLOSS_ENV);
  for (size_t k = 0; k + 1 < FACE_PROFILE.size(); ++k) {
    const Vec2 a = FACE_PROFILE[k], b = FACE_PROFILE[k + 1];
    // The normal is the profile step turned by a quarter. The profile runs inwards, so a flat step
    // such as (0.82, 0.06) to (0.62, 0.06) gives (0, 0.2), which normalises to straight along AIM.
    float nr = b[1] - a[1], nz = a[0] - b[0];
    const float l = std::sqrt(nr * nr + nz * nz);
    if (l > 0 && std::isfinite(l)) {
      nr /= l;
      nz /= l;
    } else {
      nr = 0;
      nz = 1;
    }
    Vec4 colour = CHROME;
    float env = mesh::METAL_ENV;
    // The step indices are tied to FACE_PROFILE: step 4 is the flat lit ring and step 5 the drop
    // down to the lens edge. Adding a profile point before them means changing these numbers.
    if (k == 4) {
      colour = light;
      env = mesh::LAMP_ENV;
    } else if (k == 5) {
      colour = CUP_BACK;
      env = 0.0f;
    }
    pod_band(out, c, {r * a[0], r * a[1], nr, nz}, {r * b[0], r * b[1], nr, nz}, colour, env);
  }
  // The lens is a cap of a sphere with radius big, found from its height sag and its edge radius
  // a. With a = 0.6 and sag = 0.2, big is (0.04 + 0.36) / 0.4 = 1. The edge radius matches the
  // last profile point, so the two meet without a gap.
  const float sag = LENS_SAG * r, a = 0.6f * r;
  const float big = (sag * sag + a * a) / (2.0f * sag);
  const auto ring = [&](float rho) {
    // Height of the cap over the rim plane: 0 at rho = a and sag at the centre. The max keeps
    // rounding from putting a negative number under the root.
    const float h = std::sqrt(std::max(big * big - rho * rho, 0.0f)) + sag - big;
    return Ring{rho, h, rho / big, (h - (sag - big)) / big};
  };
  for (uint32_t k = 0; k < LENS_RINGS; ++k) {
    const float f0 = 1.0f - float(k) / float(LENS_RINGS);
    const float f1 = 1.0f - float(k + 1) / float(LENS_RINGS);
    pod_band(out, c, ring(a * f0), ring(a * f1), LENS_GLASS, mesh::GLOSS_ENV);
  }
}

void projectors(Out& out, const Site& s, const bodyfile::Projectors& p) {
  // The product is taken in double so that large 64-bit counts cannot wrap round and slip under
  // the limit. Zero rows count as one.
  const double rows = double(std::max<uint64_t>(p.rows, 1));
  if (double(p.count) * rows > MAX_SAMPLES) {
    ++out.left_out;
    return;
  }
  const float r = p.radius;
  const float inset = s.lamp->pane.inset;
  const Vec3 v = across(s);
  const Vec3 d = sub(s.end, s.start);
  const uint64_t nrows = std::max<uint64_t>(p.rows, 1);
  for (uint64_t m = 0; m < nrows; ++m) {
    // Rows are centred on the middle: two rows sit at -0.5 and +0.5 times ROW_PITCH * r, a single
    // row at 0.
    const float off = (float(m) - float(nrows - 1) / 2.0f) * ROW_PITCH * r;
    for (uint64_t i = 0; i < p.count; ++i) {
      // Pods sit in the middle of equal shares of the halo, and span pulls them towards its
      // centre. Two pods land at 0.25 and 0.75 with span 1, at 0.375 and 0.625 with span 0.5.
      const float t = 0.5f + p.span * ((float(i) + 0.5f) / float(p.count) - 0.5f);
      const Vec3 base = add(s.start, scale(d, t));
      // The two reaches find the middle of the lens at this spot, since the halo line may run off
      // centre. With up 0.10 and down 0.04 the pod moves up by 0.03.
      const float up = across_reach(s, base, v).value_or(0.0f);
      const float down = across_reach(s, base, scale(v, -1.0f)).value_or(0.0f);
      const Vec3 at = add(base, scale(v, (up - down) / 2.0f + off));
      const auto hit = raycast_faces(s.faces, at, s.normal);
      // A row offset can push the pod off the lens. It is then dropped without being counted in
      // left_out.
      if (!hit) continue;
      const Vec3& nh = hit->normal;
      const float lw = dot(nh, AIM);
      const Vec3 nperp = sub(nh, scale(AIM, lw));
      const float lx = body::length(nperp);
      // Room between the face and the front of the pod, less the part taken up by the lens dome,
      // which bulges along AIM.
      const float depth = inset - CLEAR - std::max(lw, 0.0f) * r * LENS_SAG;
      Vec3 c;
      float len;
      // The face looks nearly along AIM, so the pod moves straight out along the face normal. The
      // other branch divides by lx and would throw the pod far sideways here. NaN also ends up in
      // this branch.
      if (!(lx >= 0.3f)) {
        c = add(hit->point, scale(nh, std::max(depth, 0.0f)));
        len = std::max(depth, 0.0f) + 0.004f;
      } else {
        const Vec3 u = scale(nperp, 1.0f / lx);
        // Moving x along u raises a point by x * lx over the face, so the rim point furthest along
        // u ends up exactly depth above it. With depth 0.06 and lx 0.6 that point is 0.1 along u,
        // and the centre lies r short of it.
        c = add(hit->point, scale(u, depth / lx - r));
        // Going back along AIM loses lw of height per unit, so this length takes the highest
        // barrel edge to 0.004 below the face plane. With depth 0.06 and lw 0.8 it is 0.064 / 0.8
        // = 0.08. The floor of 0.2 stops steep faces from giving very long barrels.
        len = (dot(nh, scale(u, depth / lx)) + 0.004f) / std::max(lw, 0.2f);
      }
      pod(out.vertices, c, r, len, s.light);
    }
  }
}

// ---- reflector bowl and bulbs --------------------------------------------------------

Vec2 plane_point(const PlaneFrame& f, const Vec3& p) {
  const Vec3 d = sub(p, f.o);
  return {dot(d, f.e1), dot(d, f.e2)};
}

Vec3 from_plane(const PlaneFrame& f, float u, float v) {
  return add(add(f.o, scale(f.e1, u)), scale(f.e2, v));
}

// The reflector surface as a height over the lens, in plane coordinates. It keeps a reference to
// the frame and a view of the bulbs, so both must outlive it and the bulb list must not grow once
// it is made.
struct Bowl {
  const PlaneFrame& frame;
  std::span<const Vec2> bulbs;
  float inset, big_h;

  float nearest(float u, float v) const {
    float best = std::numeric_limits<float>::infinity();
    for (const Vec2& b : bulbs) best = std::min(best, std::hypot(u - b[0], v - b[1]));
    return best;
  }
  // Height grows with the square of the distance to the nearest bulb: LIFT at a bulb, inset + LIFT
  // at big_h and beyond. Halfway to big_h it is a quarter of inset plus LIFT. big_h must be
  // positive before this is called.
  float depth(float u, float v) const {
    const float q = nearest(u, v) / big_h;
    return std::min(q * q, 1.0f) * inset + LIFT;
  }
  // Raises the node along nd but shades it from ns. The two differ at a fold, where both sides
  // must move to the same place yet keep their own normals.
  Vertex vertex_of(const BowlNode& n) const {
    const float k = depth(n.uv[0], n.uv[1]);
    const Vec3 p = add(n.point, scale(n.nd, k));
    // Central differences over one grid step give the slope of the height, and tilting ns against
    // it yields the normal of the curved surface.
    constexpr float h = BOWL_STEP / 2;
    const float ku = (depth(n.uv[0] + h, n.uv[1]) - depth(n.uv[0] - h, n.uv[1])) / BOWL_STEP;
    const float kv = (depth(n.uv[0], n.uv[1] + h) - depth(n.uv[0], n.uv[1] - h)) / BOWL_STEP;
    const Vec3 nn = unit(sub(sub(n.ns, scale(frame.e1, ku)), scale(frame.e2, kv))).value_or(n.ns);
    return vertex(p, nn, CHROME, mesh::METAL_ENV);
  }
};

// Away from folds the direction of displacement and the shading normal are the same. fold_cut is
// what makes nodes where they differ.
BowlNode node_of(const Vec2& uv, const RayHit& h) {
  return {uv, h.face, h.point, h.normal, h.normal};
}

// Builds the bowl by sampling the lens on a square grid, trimming cells at the lens outline,
// splitting them along creases between faces and raising the result with Bowl. The bulbs are then
// added as domes.
void reflector(Out& out, const Site& s, const bodyfile::Reflector& r) {
  if (double(r.count) * double(std::max<uint64_t>(r.rows, 1)) > MAX_SAMPLES) {
    ++out.left_out;
    return;
  }
  const std::vector<Vec3> centres =
      bulb_centres(s.start, s.end, across(s), r.count, r.rows, r.pitch);
  if (centres.empty()) return;
  PlaneFrame f;
  f.o = scale(add(s.start, s.end), 0.5f);
  f.n = s.normal;
  // The first axis follows the halo, projected into the plane. A halo along the normal, or one
  // without length, leaves nothing to follow, so some perpendicular axis is taken instead.
  f.e1 = unit(flatten(sub(s.end, s.start), f.n)).value_or(basis_vector(f.n));
  f.e2 = cross(f.n, f.e1);
  std::vector<Vec2> bulbs;
  for (const Vec3& c : centres) bulbs.push_back(plane_point(f, c));

  constexpr int32_t N = 2 * BOWL_N + 1;
  std::vector<std::optional<RayHit>> grid(size_t(N) * size_t(N));
  const auto at = [&](int32_t i, int32_t j) -> std::optional<RayHit>& {
    // i and j run from -BOWL_N to BOWL_N, so the offset makes the indices start at zero.
    return grid[size_t(i + BOWL_N) * size_t(N) + size_t(j + BOWL_N)];
  };
  Bowl bowl{f, bulbs, s.lamp->pane.inset, 0};
  for (int32_t i = -BOWL_N; i <= BOWL_N; ++i)
    for (int32_t j = -BOWL_N; j <= BOWL_N; ++j) {
      at(i, j) =
          raycast_faces(s.faces, from_plane(f, float(i) * BOWL_STEP, float(j) * BOWL_STEP), f.n);
      // big_h becomes the largest distance from an on-lens grid point to its nearest bulb. It
      // changes throughout this scan, so Bowl::depth may be used only after the loops.
      if (at(i, j))
        bowl.big_h = std::max(bowl.big_h, bowl.nearest(float(i) * BOWL_STEP, float(j) * BOWL_STEP));
    }
  // Leaves before depth divides by big_h. This also covers a grid without hits, and then the bulbs
  // are not drawn either.
  if (bowl.big_h < 0.001f) return;

  // Draws the piece as a fan round its first node, so pieces are expected to be convex or nearly
  // so.
  const auto emit = [&](const std::vector<BowlNode>& piece) {
    if (piece.size() < 3) return;
    const Vertex v0 = bowl.vertex_of(piece[0]);
    Vertex prev = bowl.vertex_of(piece[1]);
    for (size_t k = 2; k < piece.size(); ++k) {
      const Vertex cur = bowl.vertex_of(piece[k]);
      body::push_tri(out.vertices, v0, prev, cur);
      prev = cur;
    }
  };
  for (int32_t i = -BOWL_N; i < BOWL_N; ++i)
    for (int32_t j = -BOWL_N; j < BOWL_N; ++j) {
      const std::array<std::array<int32_t, 2>, 4> cs = {
          {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
      bool any = false;
      for (const auto& c : cs) any = any || at(c[0], c[1]).has_value();
      // A cell with four missed corners is skipped, even if a sliver of lens passes between them.
      if (!any) continue;
      std::vector<BowlNode> poly;
      for (size_t k = 0; k < 4; ++k) {
        const auto& a = cs[k];
        const auto& b = cs[(k + 1) % 4];
        const auto& ha = at(a[0], a[1]);
        const auto& hb = at(b[0], b[1]);
        const Vec2 pa = {float(a[0]) * BOWL_STEP, float(a[1]) * BOWL_STEP};
        const Vec2 pb = {float(b[0]) * BOWL_STEP, float(b[1]) * BOWL_STEP};
        if (ha) poly.push_back(node_of(pa, *ha));
        if (ha.has_value() == hb.has_value()) continue;
        // The search runs from the hit end to the missed end, whichever way the cell is walked.
        // Neighbouring cells walk a shared side in opposite directions and still get the same
        // outline point, so no crack opens.
        const Vec2 in = ha ? pa : pb, outp = ha ? pb : pa;
        RayHit kept = ha ? *ha : *hb;
        float lo = 0, hi = 1;
        // lo is known to hit and hi to miss. For an outline at 0.3 of the side, the midpoint 0.5
        // misses, 0.25 hits and 0.375 misses, leaving lo at 0.25. The node uses lo and its stored
        // hit, so it lies on the lens.
        for (uint32_t step = 0; step < EDGE_BISECT; ++step) {
          const float mid = (lo + hi) / 2;
          const float u = in[0] + (outp[0] - in[0]) * mid, v = in[1] + (outp[1] - in[1]) * mid;
          if (const auto h = raycast_faces(s.faces, from_plane(f, u, v), f.n)) {
            lo = mid;
            kept = *h;
          } else {
            hi = mid;
          }
        }
        poly.push_back(
            node_of({in[0] + (outp[0] - in[0]) * lo, in[1] + (outp[1] - in[1]) * lo}, kept));
      }
      if (poly.size() < 3) continue;
      // Compares against the first node only. Cells whose normals agree skip the costly search for
      // folds.
      bool flat = true;
      for (const BowlNode& n : poly) flat = flat && dot(n.ns, poly[0].ns) >= FOLD_COS;
      if (flat) {
        emit(poly);
        continue;
      }
      // A stack of pieces with the number of cuts that led to them. The limit on cuts bounds the
      // work, with at most 2 to the power FOLD_CUTS pieces from one cell.
      std::vector<std::pair<std::vector<BowlNode>, uint32_t>> work;
      work.emplace_back(std::move(poly), 0);
      while (!work.empty()) {
        // The entry is moved into a local before the pop, because the pushes below may reallocate
        // the stack.
        auto [piece, cuts] = std::move(work.back());
        work.pop_back();
        bool split = false;
        if (cuts < FOLD_CUTS)
          for (size_t a = 0; a < piece.size() && !split; ++a)
            for (size_t b = a + 1; b < piece.size() && !split; ++b)
              if (auto two = fold_cut(piece, a, b, s.faces, f)) {
                work.emplace_back(std::move((*two)[0]), cuts + 1);
                work.emplace_back(std::move((*two)[1]), cuts + 1);
                split = true;
              }
        // A piece that no pair of nodes can divide is drawn as it is, even if it still bends over
        // a crease.
        if (!split) emit(piece);
      }
    }

  // A bulb whose centre misses the lens gets no dome, though it has already shaped the bowl around
  // it.
  for (const Vec2& b : bulbs) {
    const auto hit = raycast_faces(s.faces, from_plane(f, b[0], b[1]), f.n);
    if (!hit) continue;
    const Vec3& nh = hit->normal;
    const Vec3 c = add(hit->point, scale(nh, LIFT));
    const float rad = r.bulb;
    const auto pt = [&](uint32_t m, uint32_t k) {
      const float th = float(m) / float(DOME_SEGMENTS) * TAU;
      const float ph = float(k) / float(DOME_RINGS) * (TAU / 4);
      // e1 and e2 are square to the plane normal rather than to nh, so on a tilted face dir is not
      // quite unit length. The position uses it as it is, and the shading normal is normalised.
      const Vec3 dir =
          add(scale(add(scale(f.e1, std::cos(th)), scale(f.e2, std::sin(th))), std::cos(ph)),
              scale(nh, std::sin(ph)));
      return PN{add(c, scale(dir, rad)), unit(dir).value_or(nh)};
    };
    for (uint32_t m = 0; m < DOME_SEGMENTS; ++m)
      for (uint32_t k = 0; k < DOME_RINGS; ++k) {
        tri(out.vertices, pt(m, k), pt(m + 1, k), pt(m + 1, k + 1), s.light, mesh::LAMP_ENV);
        // In the last ring the upper two points meet at the top of the dome, so one triangle fills
        // the gap.
        if (k + 1 < DOME_RINGS)
          tri(out.vertices, pt(m, k), pt(m + 1, k + 1), pt(m, k + 1), s.light, mesh::LAMP_ENV);
      }
  }
}

// ---- LED panes ---------------------------------------------------------------------

struct Pane {
  // Midpoint, normal, across axis and up axis. Across grows towards x = 0, so "inner" below means
  // the high end of a row.
  Vec3 m{}, n{}, a{}, u{};
  std::vector<const CagePoly*> faces;
  std::vector<uint8_t> scan;  // (SCAN_N + 1)^2 flags, row-major: row = across

  // Index 100 is the midpoint in both directions. The outlines, facet_frame and the scan in
  // build_leds share that number, so SCAN_N cannot be changed without them.
  bool flag(int32_t r, int32_t c) const { return scan[size_t(r) * (SCAN_N + 1) + size_t(c)] != 0; }
  Vec3 point(float x, float y) const { return add(add(m, scale(a, x)), scale(u, y)); }
};

// The slanted frame LED paths are written in, in pane coordinates: o is the inset inner bottom
// corner, e runs outwards along the bottom edge, f runs up the inner edge, and w is the unit of
// length.
struct Facet {
  Vec2 o{}, e{}, f{};
  float w = 0;
  float q = 0, c = 0;  // the inner edge before the inset: across = q up + c
};

// One direction to stand for the whole pane. faces must not be empty, since the branch for small
// panes falls back on index 0.
Vec3 pane_normal(std::span<const CagePoly* const> faces) {
  const auto unit_n = [](const CagePoly* p) { return unit(p->normal); };
  if (faces.size() == 1) return unit_n(faces[0]).value_or(Vec3{0, 1, 0});
  // With few faces the largest one decides, so LEDs lie flat on it instead of on an average that
  // fits none. Equal areas pick the later face.
  if (faces.size() <= FAIRED_PANE) {
    size_t best = 0;
    float best_area = -1;
    for (size_t k = 0; k < faces.size(); ++k) {
      const float a = face_area(*faces[k]);
      if (a >= best_area) {
        best_area = a;
        best = k;
      }
    }
    return unit_n(faces[best]).value_or(Vec3{0, 1, 0});
  }
  // With many faces the normals are averaged by area, so clusters of small faces do not outweigh
  // large ones.
  Vec3 sum{0, 0, 0};
  for (const CagePoly* p : faces)
    if (const auto n = unit_n(p)) sum = add(sum, scale(*n, face_area(*p)));
  return unit(sum).value_or(Vec3{0, 1, 0});
}

// The lowest hit in each row that has one. Rows are visited in order, so front and back are the
// outermost and innermost points, which facet_frame uses for the width.
std::vector<Vec2> bottom_outline(const Pane& p) {
  std::vector<Vec2> out;
  for (int32_t r = 0; r <= SCAN_N; ++r)
    for (int32_t c = 0; c <= SCAN_N; ++c)
      if (p.flag(r, c)) {
        out.push_back({float(r - 100) * SCAN, float(c - 100) * SCAN});
        break;
      }
  return out;
}

std::vector<Vec2> top_outline(const Pane& p) {
  std::vector<Vec2> out;
  for (int32_t r = 0; r <= SCAN_N; ++r)
    for (int32_t c = SCAN_N; c >= 0; --c)
      if (p.flag(r, c)) {
        out.push_back({float(r - 100) * SCAN, float(c - 100) * SCAN});
        break;
      }
  return out;
}

// The innermost hit per height, for heights from lo to hi. Points are stored as (up, across),
// swapped compared with the other outlines, so that line_fit can handle a nearly upright edge.
std::vector<Vec2> inner_outline(const Pane& p, float lo, float hi) {
  std::vector<Vec2> out;
  for (int32_t c = 0; c <= SCAN_N; ++c) {
    const float up = float(c - 100) * SCAN;
    if (!(lo <= up && up <= hi)) continue;
    for (int32_t r = SCAN_N; r >= 0; --r)
      if (p.flag(r, c)) {
        out.push_back({up, float(r - 100) * SCAN});
        break;
      }
  }
  return out;
}

// Least squares y = slope x + intercept.
std::optional<Vec2> line_fit(std::span<const Vec2> pts) {
  if (pts.size() < 2) return std::nullopt;
  float mx = 0, my = 0;
  for (const Vec2& p : pts) {
    mx += p[0];
    my += p[1];
  }
  mx /= float(pts.size());
  my /= float(pts.size());
  float sxx = 0, sxy = 0;
  for (const Vec2& p : pts) {
    sxx += (p[0] - mx) * (p[0] - mx);
    sxy += (p[0] - mx) * (p[1] - my);
  }
  // Points that share one x have no finite slope. As an example of a good fit, (0, 1) and (2, 2)
  // give slope 0.5 and intercept 1.
  if (!(sxx > 1e-9f)) return std::nullopt;
  const float slope = sxy / sxx;
  return Vec2{slope, my - slope * mx};
}

// Finds the pane's inner bottom corner by fitting straight lines to its bottom and inner edges and
// intersecting them after the inset. Rounded corners thus do not disturb the frame. An edge that
// cannot be fitted gives nullopt, and the lamp then gets no LEDs.
std::optional<Facet> facet_frame(const Pane& p, float led_inset) {
  const std::vector<Vec2> bottom = bottom_outline(p);
  if (bottom.empty()) return std::nullopt;
  const float w = bottom.back()[0] - bottom.front()[0];
  const float e = bottom.back()[0];
  // Uses the bottom edge from 50 to 10 percent of the width away from the inner end. With w = 1
  // and e = 0.4 that is -0.1 to 0.3, which keeps the corner itself out of the fit.
  std::vector<Vec2> fit;
  for (const Vec2& q : bottom)
    if (e - 0.5f * w <= q[0] && q[0] <= e - 0.1f * w) fit.push_back(q);
  const auto bl = line_fit(fit);
  if (!bl) return std::nullopt;
  const float xq = e - 0.1f * w;
  const int32_t rq = int32_t(std::clamp(std::round(xq / SCAN + 100.0f), 0.0f, 200.0f));
  std::optional<float> top;
  for (int32_t c = SCAN_N; c >= 0 && !top; --c)
    if (p.flag(rq, c)) top = float(c - 100) * SCAN;
  if (!top) return std::nullopt;
  const float ybot = (*bl)[0] * xq + (*bl)[1];
  // Leaves out a fifth of the height at top and bottom, so the fit of the inner edge is not bent
  // by the corners.
  const float mu = 0.2f * (*top - ybot);
  const std::vector<Vec2> inner = inner_outline(p, ybot + mu, *top - mu);
  const auto il = line_fit(inner);
  if (!il) return std::nullopt;
  const float l = (*bl)[0], q = (*il)[0];
  const float d = led_inset * w;
  // Moving a line by d at right angles shifts its intercept by d * sqrt(1 + slope^2). The bottom
  // line moves up and the inner line moves outwards.
  const float b2 = (*bl)[1] + d * std::sqrt(1 + l * l);
  const float c2 = (*il)[1] - d * std::sqrt(1 + q * q);
  Facet f;
  // Solves y = l x + b2 together with x = q y + c2. For a square pane with l = q = 0, bottom at
  // -0.2, inner edge at 0.4 and d = 0.05 this gives (0.35, -0.15).
  f.o[0] = (q * b2 + c2) / (1 - l * q);
  f.o[1] = l * f.o[0] + b2;
  const float sl = std::sqrt(1 + l * l), sq = std::sqrt(1 + q * q);
  f.e = {-1 / sl, -l / sl};
  f.f = {q / sq, 1 / sq};
  f.w = w;
  f.q = q;
  f.c = (*il)[1];
  return f;
}

// Projects a pane point onto the lens and raises it by LIFT to keep it clear of the surface.
// nullopt means the point is off the pane or too near its border.
std::optional<PN> place_on_pane(const Pane& p, float clip, float x, float y) {
  const auto hit = raycast_faces(p.faces, p.point(x, y), p.n);
  if (!hit) return std::nullopt;
  // Four extra rays at distance clip approximate a margin to the outline. A clip of zero skips
  // them and just needs the point itself to hit.
  if (clip > 0) {
    const std::array<Vec2, 4> around = {
        {{x + clip, y}, {x - clip, y}, {x, y + clip}, {x, y - clip}}};
    for (const Vec2& q : around)
      if (!raycast_faces(p.faces, p.point(q[0], q[1]), p.n)) return std::nullopt;
  }
  return PN{add(hit->point, scale(hit->normal, LIFT)), hit->normal};
}

float len2(const Vec2& a, const Vec2& b) {
  return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// Samples of a polyline: per segment `pieces(len)` pieces, the shared points once.
template <class Pieces>
std::optional<std::vector<Vec2>> resample(std::span<const Vec2> path, Pieces&& pieces) {
  double total = 0;
  // The first pass only counts, so an oversized path is refused before memory is taken. pieces
  // must give at least 1, because the second pass divides by it.
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const double n = pieces(len2(path[k], path[k + 1]));
    if (!(n <= MAX_SAMPLES)) return std::nullopt;
    total += n;
  }
  if (total > MAX_SAMPLES) return std::nullopt;
  std::vector<Vec2> out;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const Vec2 a = path[k], b = path[k + 1];
    const auto n = uint32_t(pieces(len2(a, b)));
    for (uint32_t i = k == 0 ? 0 : 1; i <= n; ++i) {
      const float t = float(i) / float(n);
      out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
    }
  }
  return out;
}

struct LedCtx {
  const Pane& pane;
  float clip;
  uint64_t halo;
  Vec4 light;
};

// Lays round dots along the path and collects runs of placed dots as strips. A null verts gives
// strips without geometry, which build_leds uses for repeated rows.
void led_dots(std::vector<Vertex>* verts, std::vector<LampStrip>& strips, const LedCtx& cx,
              std::span<const Vec2> path, float rho, float s, float g, float width,
              uint32_t& left_out) {
  // The pitch is stretched or squeezed to fit whole steps into a segment: length 0.1 at pitch 0.03
  // gives 3 steps of about 0.033. A segment has at least one step.
  const auto pieces = [&](float len) { return std::max(std::round(double(len) / double(s)), 1.0); };
  // Whole path first: a zero pitch or a huge path is left out before any loop.
  double total = 0;
  for (size_t k = 0; k + 1 < path.size(); ++k) total += pieces(len2(path[k], path[k + 1]));
  if (!(total <= MAX_SAMPLES)) {
    ++left_out;
    return;
  }
  std::vector<Vec3> run;
  // Half a pitch is added at both ends of a run so that the strip covers the outer dots' share of
  // the path.
  const auto flush = [&] { push_strips(strips, cx.halo, run, width, s / 2); };
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const Vec2 a = path[k], b = path[k + 1];
    const float len = len2(a, b);
    const auto n = uint32_t(pieces(len));
    const Vec2 dir = len > 0 ? Vec2{(b[0] - a[0]) / len, (b[1] - a[1]) / len} : Vec2{0, 0};
    for (uint32_t i = k == 0 ? 0 : 1; i <= n; ++i) {
      const float t = float(i) / float(n);
      const Vec2 x = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
      // Also needs the pane to exist at distance g further along the path, so a row stops short of
      // the border. A failed dot ends the run, and no strip bridges the gap.
      if (g != 0 && !place_on_pane(cx.pane, cx.clip, x[0] + dir[0] * g, x[1] + dir[1] * g)) {
        flush();
        continue;
      }
      const auto centre = place_on_pane(cx.pane, cx.clip, x[0], x[1]);
      if (!centre) {
        flush();
        continue;
      }
      // The ring is complete before anything is drawn, so a dot is either whole or absent. The
      // last entry repeats the first angle to close it.
      std::array<PN, DOT_SEGMENTS + 1> ring;
      bool ok = true;
      for (uint32_t q = 0; q <= DOT_SEGMENTS && ok; ++q) {
        const float th = float(q) / float(DOT_SEGMENTS) * TAU;
        const auto p =
            place_on_pane(cx.pane, cx.clip, x[0] + rho * std::cos(th), x[1] + rho * std::sin(th));
        if (p)
          ring[q] = *p;
        else
          ok = false;
      }
      if (!ok) {
        flush();
        continue;
      }
      if (verts)
        for (uint32_t q = 0; q < DOT_SEGMENTS; ++q)
          tri(*verts, *centre, ring[q], ring[q + 1], cx.light, mesh::LAMP_ENV);
      run.push_back(centre->p);
    }
  }
  flush();
}

// Draws a ribbon of half width hw along the path, broken wherever its centre or one of its sides
// leaves the pane.
void led_bar(std::vector<Vertex>& verts, std::vector<LampStrip>& strips, const LedCtx& cx,
             std::span<const Vec2> path, float hw, uint32_t& left_out) {
  const auto samples = resample(
      path, [](float len) { return std::max(std::ceil(double(len) / double(BAR_STEP)), 1.0); });
  if (!samples) {
    ++left_out;
    return;
  }
  const std::vector<Vec2>& sm = *samples;
  const size_t n = sm.size();
  std::vector<Vec3> run;
  // Places both sides of sample j at right angles to the line between samples from and to. Using
  // the neighbours on both sides turns the ribbon gradually at corners.
  const auto sides = [&](size_t j, size_t from, size_t to) -> std::optional<std::array<PN, 2>> {
    float dx = sm[to][0] - sm[from][0], dy = sm[to][1] - sm[from][1];
    const float l = std::hypot(dx, dy);
    if (l > 0 && std::isfinite(l)) {
      dx /= l;
      dy /= l;
    } else {
      dx = dy = 0;
    }
    const Vec2 d = {hw * -dy, hw * dx};
    const auto pa = place_on_pane(cx.pane, cx.clip, sm[j][0] + d[0], sm[j][1] + d[1]);
    if (!pa) return std::nullopt;
    const auto pb = place_on_pane(cx.pane, cx.clip, sm[j][0] - d[0], sm[j][1] - d[1]);
    if (!pb) return std::nullopt;
    return std::array<PN, 2>{*pa, *pb};
  };
  for (size_t j = 0; j < n; ++j) {
    const size_t prev = j > 0 ? j - 1 : 0, next = std::min(j + 1, n - 1);
    const auto centre = place_on_pane(cx.pane, cx.clip, sm[j][0], sm[j][1]);
    const auto cur = centre ? sides(j, prev, next) : std::nullopt;
    if (!centre || !cur) {
      // push_strips empties run, and that is what makes the next placed sample start a new ribbon
      // without a quad across the gap.
      push_strips(strips, cx.halo, run, hw, 0);
      continue;
    }
    if (!run.empty()) {
      // Repeats the neighbours sample j - 1 had in its own pass (j - 2 and j), so its sides come
      // out the same and consecutive quads share an edge.
      const size_t back2 = j >= 2 ? j - 2 : 0;
      if (const auto before = sides(j - 1, back2, j)) {
        tri(verts, (*before)[0], (*cur)[0], (*cur)[1], cx.light, mesh::LAMP_ENV);
        tri(verts, (*before)[0], (*cur)[1], (*before)[1], cx.light, mesh::LAMP_ENV);
      }
    }
    run.push_back(centre->p);
  }
  push_strips(strips, cx.halo, run, hw, 0);
}

// Converts points from facet units to pane coordinates after shifting them by k steps. k may be
// fractional, as when build_leds asks for the line midway between copies.
std::vector<Vec2> path_copy(std::span<const Vec2> pts, const Facet& f, float k, const Vec2& step) {
  std::vector<Vec2> out;
  out.reserve(pts.size());
  for (const Vec2& p : pts) {
    const float x = p[0] + k * step[0], y = p[1] + k * step[1];
    out.push_back(
        {f.o[0] + f.w * (x * f.e[0] + y * f.f[0]), f.o[1] + f.w * (x * f.e[1] + y * f.f[1])});
  }
  return out;
}

float cross2(const Vec2& a, const Vec2& b, const Vec2& p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// The rim's path: the scan outline's convex hull, clockwise, from its inner
// bottom point, simplified and moved in by `gap` with mitred corners.
std::vector<Vec2> rim_points(const Pane& p, const Facet& f, float gap) {
  std::vector<Vec2> pts = bottom_outline(p);
  const std::vector<Vec2> top = top_outline(p);
  pts.insert(pts.end(), top.begin(), top.end());
  std::stable_sort(pts.begin(), pts.end(), [](const Vec2& a, const Vec2& b) {
    return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
  });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  std::vector<Vec2> hull;
  if (pts.size() > 2) {
    std::vector<Vec2> lower, upper;
    for (const Vec2& q : pts) {
      // Andrew's monotone chain: points that do not make a left turn are dropped, including those
      // on a straight line.
      while (lower.size() >= 2 && !(cross2(lower[lower.size() - 2], lower.back(), q) > 0))
        lower.pop_back();
      lower.push_back(q);
    }
    for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
      while (upper.size() >= 2 && !(cross2(upper[upper.size() - 2], upper.back(), *it) > 0))
        upper.pop_back();
      upper.push_back(*it);
    }
    // The last point of either chain is the first of the other, so both are removed before
    // joining.
    lower.pop_back();
    upper.pop_back();
    hull = lower;
    hull.insert(hull.end(), upper.begin(), upper.end());
  } else {
    hull = pts;
  }
  // The chains run counterclockwise. The inward normals and the choice of start below depend on
  // the clockwise order made here.
  std::reverse(hull.begin(), hull.end());
  if (hull.empty()) return hull;
  size_t start = 0;
  // The value measures how far a point lies inwards along the slant of the inner edge. Ties take
  // the later point, which in clockwise order is the lower one.
  for (size_t k = 0; k < hull.size(); ++k)
    if (hull[k][0] - f.q * hull[k][1] >= hull[start][0] - f.q * hull[start][1]) start = k;
  std::rotate(hull.begin(), hull.begin() + std::ptrdiff_t(start), hull.end());
  std::vector<Vec2> simple = simplify(hull);
  const size_t n = simple.size();
  const float by = gap * f.w;
  // Points to the right of the direction of travel, which is inwards on a clockwise path: going
  // along the top in +x gives (0, -1). A segment without length gives zero.
  const auto normal = [](const Vec2& a, const Vec2& b) -> Vec2 {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float l = std::hypot(dx, dy);
    if (!(l > 0) || !std::isfinite(l)) return {0, 0};
    return {dy / l, -dx / l};
  };
  std::vector<Vec2> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const Vec2& prev = simple[(k + n - 1) % n];
    const Vec2& cur = simple[k];
    const Vec2& next = simple[(k + 1) % n];
    const Vec2 na = normal(prev, cur), nb = normal(cur, next);
    const float c = na[0] * nb[0] + na[1] * nb[1];
    // The mitre keeps both adjoining sides at distance by: a square corner has c = 0 and moves by
    // one unit along both normals. Near a full reversal 1 + c approaches zero, so one normal is
    // used alone.
    Vec2 d = c < -0.95f ? na : Vec2{(na[0] + nb[0]) / (1 + c), (na[1] + nb[1]) / (1 + c)};
    d = {d[0] * by, d[1] * by};
    const float l = std::hypot(d[0], d[1]);
    // Sharp corners would still shoot far out: at c = -0.9 the mitre is about 4.5 times by, and it
    // is cut to 4.
    const float most = 4 * std::fabs(by);
    if (l > most) d = {d[0] * most / l, d[1] * most / l};
    out.push_back({cur[0] + d[0], cur[1] + d[1]});
  }
  return out;
}

// A closed rim is drawn as one bar. An open rim leaves out what lies near the inner edge, which
// can split it into several bars.
void led_rim(std::vector<Vertex>& verts, std::vector<LampStrip>& strips, const LedCtx& cx,
             const Pane& p, const Facet& f, const bodyfile::Rim& rim, uint32_t& left_out) {
  std::vector<Vec2> path = rim_points(p, f, rim.gap);
  if (path.empty()) return;
  const float hw = rim.width * f.w / 2;
  if (rim.closed) {
    path.push_back(path.front());
    led_bar(verts, strips, cx, path, hw, left_out);
    return;
  }
  const float root = std::sqrt(1 + f.q * f.q);
  // Signed distance from the inner edge as fitted before the inset, positive on the outer side.
  const auto out_of = [&](const Vec2& q) { return (f.q * q[1] + f.c - q[0]) / root; };
  const float t = (rim.gap + rim.width) * f.w;
  std::vector<Vec2> piece;
  // Clips the path against the line at distance t. The side from the last point back to the first
  // is not walked, since an open rim has no bar there.
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const Vec2 a = path[k], b = path[k + 1];
    const float da = out_of(a), db = out_of(b);
    if (da >= t && db >= t) {
      if (piece.empty()) piece.push_back(a);
      piece.push_back(b);
    } else if (da >= t && t > db) {
      if (piece.empty()) piece.push_back(a);
      // Fraction of the way from a to the crossing. With da = 0.05, db = 0.01 and t = 0.03 it is
      // 0.5. The entering case below measures the same thing from b.
      const float s = (da - t) / (da - db);
      piece.push_back({a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s});
      led_bar(verts, strips, cx, piece, hw, left_out);
      piece.clear();
    } else if (da < t && t <= db) {
      const float s = (db - t) / (db - da);
      piece.push_back({b[0] + (a[0] - b[0]) * s, b[1] + (a[1] - b[1]) * s});
      piece.push_back(b);
    }
  }
  if (piece.size() >= 2) led_bar(verts, strips, cx, piece, hw, left_out);
}

// Sets up the pane and its scan, derives the facet frame from them and then draws the LEDs in that
// frame. The order matters, since facet_frame and led_rim read the finished scan.
void build_leds(Out& out, const Site& s, float led_inset) {
  const bodyfile::Lamp& lamp = *s.lamp;
  if (lamp.leds.empty() || s.faces.empty()) return;
  Pane p;
  p.m = scale(add(s.start, s.end), 0.5f);
  p.n = pane_normal(s.faces);
  for (const CagePoly* face : s.faces) {
    const auto n = unit(face->normal);
    // Keeps faces within about 32 degrees of the pane normal, so parts of the lens that wrap round
    // the body do not distort the outline.
    if (n && dot(*n, p.n) > 0.85f) p.faces.push_back(face);
  }
  // The across axis points towards x = 0 on either side of the body, so one LED description comes
  // out mirrored on left and right lamps.
  const float sigma = std::signbit(p.m[0]) ? -1.0f : 1.0f;
  p.a = unit(flatten({-sigma, 0, 0}, p.n)).value_or(Vec3{0, 0, 0});
  p.u = cross(p.n, p.a);
  if (p.u[1] < 0) p.u = scale(p.u, -1.0f);
  p.scan.assign(size_t(SCAN_N + 1) * size_t(SCAN_N + 1), 0);
  for (int32_t r = 0; r <= SCAN_N; ++r)
    for (int32_t c = 0; c <= SCAN_N; ++c)
      p.scan[size_t(r) * (SCAN_N + 1) + size_t(c)] =
          raycast_faces(p.faces, p.point(float(r - 100) * SCAN, float(c - 100) * SCAN), p.n)
              .has_value();
  const auto facet = facet_frame(p, led_inset);
  if (!facet) return;
  const float w = facet->w;
  // Receives strips that must not be returned: those of LEDs without a halo and those of single
  // rows within a repeated group. It is discarded at the end.
  std::vector<LampStrip> thrown;
  for (const bodyfile::Led& led : lamp.leds) {
    std::vector<LampStrip>& target = led.halo ? out.strips : thrown;
    const LedCtx cx{p, led.clip * w, s.halo, s.light};
    const uint64_t copies = std::max<uint64_t>(led.repeat, 1);
    if (const auto* d = std::get_if<bodyfile::Dots>(&led.style)) {
      const float rho = d->dot * w, sp = d->pitch * w, g = led.margin * w;
      for (uint64_t k = 0; k < copies; ++k) {
        const std::vector<Vec2> path = path_copy(led.pts, *facet, float(k), led.step);
        led_dots(&out.vertices, copies < 2 ? target : thrown, cx, path, rho, sp, g, rho,
                 out.left_out);
      }
      if (copies >= 2) {
        const float mid = float(copies - 1) / 2.0f;
        const std::vector<Vec2> path = path_copy(led.pts, *facet, mid, led.step);
        // Repeated rows share one strip along their middle, wide enough to reach the outer rows.
        // Three copies have mid = 1, so the width is the dot radius plus one step length.
        const float width = rho + w * mid * std::hypot(led.step[0], led.step[1]);
        led_dots(nullptr, target, cx, path, rho, sp, g, width, out.left_out);
      }
    } else if (const auto* b = std::get_if<bodyfile::Bar>(&led.style)) {
      for (uint64_t k = 0; k < copies; ++k) {
        const std::vector<Vec2> path = path_copy(led.pts, *facet, float(k), led.step);
        led_bar(out.vertices, target, cx, path, b->width * w / 2, out.left_out);
      }
    } else if (const auto* rim = std::get_if<bodyfile::Rim>(&led.style)) {
      led_rim(out.vertices, target, cx, p, *facet, *rim, out.left_out);
    }
  }
}

}  // namespace

// Distance from p to the nearest point of the segment a to b. The lower bound on the divisor makes
// a segment without length act as the point a.
float segment_distance(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 d = sub(b, a);
  const float t = std::clamp(dot(sub(p, a), d) / std::max(dot(d, d), 1e-12f), 0.0f, 1.0f);
  return body::length(sub(p, add(a, scale(d, t))));
}

// Tests corners, not face interiors, so a large face whose corners are all REACH or further away
// is left out. The pointers refer into cage and keep its order.
std::vector<const CagePoly*> halo_faces(std::span<const CagePoly> cage, const Rgb& tag,
                                        const Vec3& a, const Vec3& b) {
  std::vector<const CagePoly*> out;
  for (const CagePoly& f : cage) {
    if (!same_tag(f.tag, tag) || f.points.empty()) continue;
    bool near = false;
    for (const Vec3& p : f.points) near = near || segment_distance(p, a, b) < REACH;
    if (near) out.push_back(&f);
  }
  return out;
}

// Spreads the bulbs evenly over the halo, at the middle of equal shares: two bulbs sit at 0.25 and
// 0.75. Two rows lie half a pitch to either side. The counts are not limited here; reflector
// checks them first.
std::vector<Vec3> bulb_centres(const Vec3& start, const Vec3& end, const Vec3& across_v,
                               uint64_t count, uint64_t rows, float pitch) {
  std::vector<Vec3> out;
  const uint64_t nrows = std::max<uint64_t>(rows, 1);
  for (uint64_t r = 0; r < nrows; ++r) {
    const Vec3 off = scale(across_v, (float(r) - float(nrows - 1) / 2.0f) * pitch);
    for (uint64_t k = 0; k < count; ++k) {
      const float w = (float(k) + 0.5f) / float(count);
      out.push_back(add(add(scale(start, 1 - w), scale(end, w)), off));
    }
  }
  return out;
}

// Corners closer than 1e-5 count as the same. The copies come from a, so swapping the arguments
// can change the last digits.
std::vector<Vec3> shared_corners(const CagePoly& a, const CagePoly& b) {
  std::vector<Vec3> out;
  for (const Vec3& p : a.points)
    for (const Vec3& q : b.points)
      if (body::length(sub(p, q)) < 1e-5f) {
        out.push_back(p);
        break;
      }
  return out;
}

// Cuts a piece in two along the crease between the faces under nodes ia and ib. The first result
// holds the side of ia. nullopt means this pair gives no usable cut, and the caller tries another.
std::optional<std::array<std::vector<BowlNode>, 2>> fold_cut(const std::vector<BowlNode>& piece,
                                                             size_t ia, size_t ib,
                                                             std::span<const CagePoly* const> faces,
                                                             const PlaneFrame& frame) {
  const BowlNode& a = piece[ia];
  const BowlNode& b = piece[ib];
  const float d = dot(a.ns, b.ns);
  // Nearly equal normals need no cut. Nearly opposite ones are refused because the mitre below
  // divides by 1 + d.
  if (!(d < FOLD_COS) || d < -0.9f) return std::nullopt;
  // Ordering the faces makes the edge come out the same whichever node is named first, so
  // neighbouring cells cut along identical points.
  const size_t lo = std::min(a.face, b.face), hi = std::max(a.face, b.face);
  if (hi >= faces.size()) return std::nullopt;
  const std::vector<Vec3> common = shared_corners(*faces[lo], *faces[hi]);
  std::optional<std::pair<Vec3, Vec3>> edge;
  float best = 0;
  for (size_t i = 0; i < common.size(); ++i)
    for (size_t j = i + 1; j < common.size(); ++j) {
      const float l = body::length(sub(common[j], common[i]));
      if (!edge || l > best) {
        edge = {common[i], common[j]};
        best = l;
      }
    }
  if (!edge || !(best > 1e-4f)) return std::nullopt;
  const Vec2 pp = plane_point(frame, edge->first), qq = plane_point(frame, edge->second);
  const float ex = qq[0] - pp[0], ey = qq[1] - pp[1];
  // An edge seen almost end on in the plane has no reliable direction to divide the piece by.
  if (!(std::hypot(ex, ey) > 0.001f * best)) return std::nullopt;
  const auto side = [&](const Vec2& x) { return (x[1] - pp[1]) * ex - (x[0] - pp[0]) * ey; };
  const float sa = side(a.uv);
  if (!(side(b.uv) * sa < 0)) return std::nullopt;
  // The mitre of both normals, with a dot product of 1 with each, so raising a node by k along it
  // lifts it k above both faces. At a right angle d is 0 and m is simply the sum.
  const Vec3 m = scale(add(a.ns, b.ns), 1.0f / (1.0f + d));
  const float sgn = std::signbit(sa) ? -1.0f : 1.0f;
  const auto s = [&](const BowlNode& x) { return side(x.uv) * sgn; };
  std::array<std::vector<BowlNode>, 2> two;
  two[0].reserve(8);
  two[1].reserve(8);
  const size_t n = piece.size();
  for (size_t k = 0; k < n; ++k) {
    const BowlNode& cur = piece[k];
    const BowlNode& next = piece[(k + 1) % n];
    const float sc = s(cur), sn = s(next);
    // Nodes exactly on the crease go to both halves, so the halves still share that border.
    if (sc >= 0) two[0].push_back(cur);
    if (sc <= 0) two[1].push_back(cur);
    if (!(sc * sn < 0)) continue;
    // Sorting the two ends makes neighbouring cells interpolate a shared side in the same
    // direction and reach the same rounded result.
    const bool cur_first =
        cur.uv[0] < next.uv[0] || (cur.uv[0] == next.uv[0] && cur.uv[1] < next.uv[1]);
    const BowlNode& F = cur_first ? cur : next;
    const BowlNode& L = cur_first ? next : cur;
    // With distances 3 and -1 the crossing lies at 3 / 4 of the way from F to L.
    const float t = s(F) / (s(F) - s(L));
    const Vec2 c = {F.uv[0] + (L.uv[0] - F.uv[0]) * t, F.uv[1] + (L.uv[1] - F.uv[1]) * t};
    // Takes the cut back from the plane to the real edge, so the new node lies on the crease line
    // itself. It gets one position and one mitre in both halves but each half's own shading
    // normal.
    const float lambda = ((c[1] - pp[1]) * ey + (c[0] - pp[0]) * ex) / (ex * ex + ey * ey);
    const Vec3 x = lerp(edge->first, edge->second, lambda);
    two[0].push_back({c, a.face, x, a.ns, m});
    two[1].push_back({c, b.face, x, b.ns, m});
  }
  if (two[0].size() < 3 || two[1].size() < 3) return std::nullopt;
  return two;
}

// Douglas-Peucker: drops points that stay within tolerance of the line between the ends, otherwise
// splits at the furthest one. The first and last points are kept.
std::vector<Vec2> simplify(std::span<const Vec2> pts, float tolerance) {
  if (pts.size() < 3) return {pts.begin(), pts.end()};
  const Vec2 a = pts.front(), b = pts.back();
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  // When the ends coincide the bound avoids dividing by zero, and distances are then measured from
  // that point.
  const float l2 = std::max(dx * dx + dy * dy, 1e-24f);
  float worst = -1;
  size_t split = 0;
  for (size_t k = 1; k + 1 < pts.size(); ++k) {
    const float t =
        std::clamp(((pts[k][0] - a[0]) * dx + (pts[k][1] - a[1]) * dy) / l2, 0.0f, 1.0f);
    const float d = std::hypot(pts[k][0] - (a[0] + dx * t), pts[k][1] - (a[1] + dy * t));
    if (d > worst) {
      worst = d;
      split = k;
    }
  }
  if (!(worst > tolerance)) return {a, b};
  std::vector<Vec2> left = simplify(pts.subspan(0, split + 1), tolerance);
  const std::vector<Vec2> right = simplify(pts.subspan(split), tolerance);
  // The split point ends the left part and starts the right one, so the second copy is skipped.
  left.insert(left.end(), right.begin() + 1, right.end());
  return left;
}

// Turns a run of points into as few long strips as a greedy walk finds, appends them and empties
// run for the caller's next stretch. Extension is added at the two outer ends only.
void push_strips(std::vector<LampStrip>& out, uint64_t halo, std::vector<Vec3>& run, float width,
                 float extension) {
  if (run.empty()) return;
  const size_t first = out.size();
  if (run.size() == 1) {
    // A lone point becomes a strip without length.
    out.push_back({halo, run[0], run[0], width, false, false});
  } else {
    size_t c = 0;
    while (c + 1 < run.size()) {
      size_t end = c + 1;
      // Moves the end forward while the skipped points stay within a quarter of width of the
      // straight line, and stops at the first failure. The next strip starts at the point where
      // this one ended.
      for (size_t e = c + 2; e < run.size(); ++e) {
        bool ok = true;
        for (size_t k = c + 1; k < e && ok; ++k)
          ok = segment_distance(run[k], run[c], run[e]) <= 0.25f * width;
        if (!ok) break;
        end = e;
      }
      out.push_back({halo, run[c], run[end], width, c != 0, false});
      c = end;
    }
    // Begins at first, because out may already hold strips from earlier runs that must not be
    // joined to these.
    for (size_t k = first; k + 1 < out.size(); ++k) out[k].joined_after = true;
  }
  LampStrip& head = out[first];
  // References are taken after the last push_back, as growth would invalidate them. A single strip
  // is both head and tail and is lengthened at both ends.
  if (const auto d = unit(sub(head.end, head.start)))
    head.start = sub(head.start, scale(*d, extension));
  LampStrip& tail = out.back();
  if (const auto d = unit(sub(tail.end, tail.start)))
    tail.end = add(tail.end, scale(*d, extension));
  run.clear();
}

Built build(std::span<const CagePoly> cage, std::span<const HaloSegment> halos,
            std::span<const bodyfile::Lamp> lamp_lines) {
  Built built;
  Out out{built.vertices, built.strips, built.left_out};
  // The loop reads lamp_lines[0] without a check, so an empty list has to leave here.
  if (lamp_lines.empty() || cage.empty()) return built;
  for (size_t h = 0; h < halos.size(); ++h) {
    const HaloSegment& halo = halos[h];
    size_t pick = 0;
    float pick_d = lamp_distance(cage, lamp_lines[0].pane.tag, halo.start, halo.end);
    for (size_t k = 1; k < lamp_lines.size(); ++k) {
      const float d = lamp_distance(cage, lamp_lines[k].pane.tag, halo.start, halo.end);
      // Strictly smaller, so on equal distance the earlier lamp line wins.
      if (body::total_less(d, pick_d)) {
        pick = k;
        pick_d = d;
      }
    }
    // Also skips halos whose lamp tags match no face, since their distance is infinite.
    if (!(pick_d < REACH)) continue;
    Site s;
    s.lamp = &lamp_lines[pick];
    // Strips carry this index, which lets the receiver match them to its halos.
    s.halo = h;
    s.start = halo.start;
    s.end = halo.end;
    s.faces = halo_faces(cage, s.lamp->pane.tag, halo.start, halo.end);
    if (s.faces.size() > MAX_HALO_FACES) {
      ++built.left_out;
      continue;
    }
    Vec3 sum{0, 0, 0};
    // Faces count equally here whatever their size, unlike in pane_normal. Normals without a
    // direction are left out of the sum.
    for (const CagePoly* f : s.faces)
      if (const auto n = unit(f->normal)) sum = add(sum, *n);
    s.normal = unit(sum).value_or(Vec3{0, 1, 0});
    // Scales colour channels from 0..255 to 0..1, so 255 becomes 1.0.
    s.light = {halo.colour[0] / 255.0f, halo.colour[1] / 255.0f, halo.colour[2] / 255.0f, 1.0f};
    if (const auto* p = std::get_if<bodyfile::Projectors>(&s.lamp->kind))
      projectors(out, s, *p);
    else if (const auto* r = std::get_if<bodyfile::Reflector>(&s.lamp->kind))
      reflector(out, s, *r);
    // LEDs are added whichever lamp kind was drawn, including when projectors or reflector gave up
    // early.
    build_leds(out, s, s.lamp->led_inset);
  }
  return built;
}

}  // namespace kelvview::procgen::lamps
