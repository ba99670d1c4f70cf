#pragma once
// The body mesh build: the edited cage of one car becomes a closed triangle
// list in which sharp cage edges are rounded by bevel strips, smooth regions
// are shaded smoothly and no gap opens between faces.
//
// First half: polygons are kept (area above 1e-6 m^2), welded on the WELD
// grid into faces that share points, linked across their edges (border,
// smooth or sharp), and every face is set in from its sharp edges (its
// inset), with insets shared round smooth fans and withdrawn where they would
// fold a face. Second half: the inset outlines are triangulated, the gaps
// along linked edges closed by strips (rounded across sharp edges, flat
// across smooth ones), the holes at the points by corner patches, and close
// points merged. Output in the scene frame (z of positions and normals
// negated). All arithmetic in 32-bit floats; no result depends on the order
// of a hash map.

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::body {

struct BodyMesh {
  std::vector<Vertex> vertices;  // three per triangle
  std::vector<uint32_t> faces;   // per triangle the cage face it was made on
};

// ---- welded faces and their tables ---------------------------------------------

struct WeldedFaces {
  struct Source {
    uint32_t poly = 0;              // index into the kept polygons
    std::vector<uint32_t> corners;  // per face corner, the polygon's corner
  };
  std::vector<Vec3> points;
  std::vector<std::vector<uint32_t>> faces;  // loops of point indexes, CCW about the normal
  std::vector<Vec3> normals;                 // unit
  std::vector<Source> sources;
};

// (start point, end point) -> (face, corner); the first face entered keeps it.
using EdgeMap = std::unordered_map<uint64_t, std::array<uint32_t, 2>>;
inline uint64_t edge_key(uint32_t a, uint32_t b) {
  return (uint64_t(a) << 32) | b;
}

enum class LinkKind : uint8_t { Border, Smooth, Sharp };
struct EdgeLink {
  LinkKind kind = LinkKind::Border;
  uint32_t face = 0;  // the neighbour (smooth and sharp links)
  uint32_t edge = 0;  // its edge, running the other way
};

struct UvFrame {
  Vec3 o{}, e{}, b{};
  float x0 = 0, y0 = 0;
  std::array<float, 4> inv{};  // (yk, -y1, -xk, x1) / det
  float x1 = 0, y1 = 0, xk = 0, yk = 0, det = 0;
  Vec2 t0{}, d1{}, dk{};
};

// Step 1: the polygons whose Newell area is above 1e-6 m^2, with their cage
// indexes.
std::vector<uint32_t> kept_polygons(const std::vector<CagePoly>& cage);
// Steps 2 and 3: welding of the kept polygons; the directed-edge map.
WeldedFaces weld(const std::vector<const CagePoly*>& kept);
EdgeMap edge_map(const WeldedFaces& w);

// Everything the per-face operations read. Built in the order of the fields.
struct FaceTables {
  const WeldedFaces* w = nullptr;
  std::vector<const CagePoly*> kept;
  std::vector<std::vector<EdgeLink>> links;
  std::vector<std::optional<UvFrame>> frames;
  std::vector<std::vector<uint8_t>> kinks;
  std::vector<std::vector<Vec3>> normals;  // corner normals

  size_t corners(uint32_t f) const { return w->faces[f].size(); }
  const Vec3& point(uint32_t f, size_t c) const { return w->points[w->faces[f][c]]; }
};

EdgeLink edge_link(const FaceTables& t, const EdgeMap& map, uint32_t f, uint32_t i,
                   float smooth_deg);
std::vector<std::vector<EdgeLink>> edge_links(const FaceTables& t, const EdgeMap& map,
                                              float smooth_deg);
Vec3 corner_normal(const FaceTables& t, uint32_t f, uint32_t c);
std::vector<std::vector<Vec3>> corner_normals(const FaceTables& t);
Vec3 edge_inward(const FaceTables& t, uint32_t f, size_t i);
bool is_kink(const FaceTables& t, uint32_t f, size_t c);
std::vector<std::vector<uint8_t>> corner_kinks(const FaceTables& t);
std::optional<UvFrame> uv_frame(const FaceTables& t, uint32_t f);
std::vector<std::optional<UvFrame>> uv_frames(const FaceTables& t);
// The vertex of point P of face f with normal N: the nearest corner's colour,
// the frame's texture coordinates, the polygon's layer and env, z negated.
Vertex face_vertex(const FaceTables& t, uint32_t f, const Vec3& p, const Vec3& n);

// A point of a refined face piece as the facing triangulation gives it: a
// corner of the inner outline keeps that corner's normal; a new point takes
// position and normal from the mean-value weights of the outline projected
// into the face's plane (`flat`, u and v axes at outline[0]).
Vertex piece_vertex(const FaceTables& t, uint32_t f, const std::vector<Vec3>& outline,
                    const std::vector<Vec2>& flat, const Vec3& u, const Vec3& v,
                    const smooth::FillVertex& p);

// ---- insets and strips --------------------------------------------------------------

// (face, corner) -> a held inset point.
using FixedCorners = std::unordered_map<uint64_t, Vec3>;
inline uint64_t corner_key(uint32_t f, uint32_t c) {
  return (uint64_t(f) << 32) | c;
}

std::vector<uint32_t> kink_list(const FaceTables& t, uint32_t f);
Vec3 inset_corner(const FaceTables& t, uint32_t f, uint32_t j, float w, const FixedCorners* fixed);
std::vector<Vec3> inset_outline(const FaceTables& t, uint32_t f, float w,
                                const std::vector<uint32_t>& kinks, const FixedCorners* fixed);
bool inset_flipped(const FaceTables& t, uint32_t f, const std::vector<Vec3>& outline);
struct FaceInset {
  std::vector<Vec3> outline;
  float width = 0;
};
FaceInset face_inset(const FaceTables& t, uint32_t f, float bevel);

enum class StripKind : uint8_t { Skip, Smooth, Sharp };
struct StripEnd {
  Vec3 p{}, np{};  // face f's inset point and corner normal
  Vec3 q{}, nq{};  // the neighbour's
  Vec3 at{};       // the edge's point
  Vec3 c{};        // the control point
};
struct BevelStrip {
  StripKind kind = StripKind::Skip;
  uint32_t f = 0, k = 0, g = 0, m = 0;
  StripEnd a, b;
  uint64_t wanted = 0;
  uint64_t most = std::numeric_limits<uint64_t>::max();
};
struct StripPoint {
  uint64_t owner = 0;
  Vec3 pos{}, normal{};
};
BevelStrip bevel_strip(const FaceTables& t, const std::vector<std::vector<Vec3>>& outlines,
                       uint32_t f, uint32_t k, const bodyfile::BodyRecipe& recipe);
std::vector<StripPoint> strip_samples(const BevelStrip& s, const StripEnd& end, uint64_t n);

// ---- the build ---------------------------------------------------------------------------

// Pure function of the cage and the recipe's Body values (bevel, segments,
// bevel_tol, smooth_deg); degenerate input is dropped silently.
BodyMesh build(const std::vector<CagePoly>& cage, const bodyfile::BodyRecipe& recipe);

}  // namespace kelvview::procgen::body
