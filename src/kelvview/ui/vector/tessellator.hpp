#pragma once
// The 2D path tessellator: polygon fills (convex outlines fanned directly,
// others through GLU's tessellator, even-odd rule, self-intersections
// allowed) and polyline strokes (our own stroker:
// butt or round caps, miter or round joins, miter limit).
//
// Each call writes into a fresh pair of lists (vertices, u32 triangle indices)
// and reports success; on failure both lists are left empty. Paths are
// straight segments only, so the tolerance matters only for round caps and
// joins, which are flattened to within it.

#include <cstdint>
#include <vector>

#include "kelvview/ui/vector/path.hpp"

namespace kelvview::ui::vector::tess {

// The largest vertex index an output may use; a call that would need more
// fails.
inline constexpr uint64_t MAX_VERTEX_INDEX = 4'294'967'294u;  // 2^32 - 2

struct FillGeometry {
  std::vector<Point> verts;
  std::vector<uint32_t> indices;
};

// Triangles covering the inside of the closed path (even-odd rule). Every
// output triangle has the same orientation. Fails on a non-finite coordinate
// or a tessellator error.
bool fill(const Path& path, FillGeometry& out);

// The fill of several closed contours together (even-odd rule, crossings
// resolved), reporting for every output vertex which input point it is:
// points are numbered over all contours in order; a vertex GLU made at a
// crossing has none (NO_SOURCE). Contours of fewer than 3 points are skipped
// (their points keep their numbers). Fails on a non-finite coordinate or a
// tessellator error.
inline constexpr uint32_t NO_SOURCE = UINT32_MAX;
struct ContourFill {
  std::vector<Point> verts;
  std::vector<uint32_t> sources;  // one per vertex
  std::vector<uint32_t> indices;
};
bool fill_contours(const std::vector<std::vector<Point>>& contours, ContourFill& out);

enum class Cap : uint8_t { Butt, Round };
enum class Join : uint8_t { Miter, Round };

struct StrokeOptions {
  float width = 1;
  Cap start_cap = Cap::Butt;
  Cap end_cap = Cap::Butt;
  Join join = Join::Miter;
  float miter_limit = 4;  // miter length over line width; longer miters are bevelled
  float tolerance = 0.05f;
};

// Which side of the path a stroke vertex lies on: Positive is the side of the
// segment direction turned by +90 degrees in (x, y), i.e. (-dy, dx).
enum class Side : uint8_t { Positive, Negative };

struct StrokeVertex {
  Point point;       // the point on the path the vertex belongs to
  Point normal;      // point + normal * half_width is the vertex position
  float half_width;  // width / 2
  Side side;
  Point position() const {
    return {point[0] + normal[0] * half_width, point[1] + normal[1] * half_width};
  }
};

struct StrokeGeometry {
  std::vector<StrokeVertex> verts;
  std::vector<uint32_t> indices;
};

// Triangles covering the outline of the path at the given width. Consecutive
// repeated points are skipped; a path with fewer than two distinct points gives
// no triangles (and succeeds). Fails on non-finite input or width.
bool stroke(const Path& path, const StrokeOptions& options, StrokeGeometry& out);

}  // namespace kelvview::ui::vector::tess
