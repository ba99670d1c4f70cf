#pragma once
// Mesh: a list of coloured triangles built from vector shapes (fills with an
// antialiased fringe, antialiased strokes, dashes, ticks, soft shadows, glow
// sources and gradients), appended to a batch as a whole.
//
// Antialiasing is geometry: every edge carries a thin fringe whose alpha falls
// to zero. Operations that antialias take px, the size of one window pixel in
// canvas units. Operations only ever append; every index refers to a vertex of
// its own layer's list. Triangle winding is not normalised.

#include <cstdint>
#include <span>
#include <vector>

#include "kelvview/ui/vector/path.hpp"

namespace kelvview::ui::vector {

struct MeshVertex {
  Colour colour;
  Point pos;
};

// Alpha gain of glow sources (capped at 1): the blurred source needs a higher
// peak to look like the stacked strokes it stands for.
inline constexpr float GLOW_GAIN = 1.4f;
// Plain strokes stacked by an antialiased stroke of three or more points.
inline constexpr int STROKE_AA_LAYERS = 6;
// Rings of a soft shadow (0 on the outline .. SHADOW_RINGS transparent) and of a
// soft-edged fill.
inline constexpr int SHADOW_RINGS = 20;
inline constexpr int SOFT_FILL_RINGS = 24;

struct Mesh {
  std::vector<MeshVertex> verts;
  std::vector<uint32_t> indices;
  std::vector<MeshVertex> glow_verts;  // sources for the renderer's glow pass
  std::vector<uint32_t> glow_indices;

  // Empties every list but keeps its room: a mesh rebuilt every frame in the
  // same place (a thread_local scratch mesh) stops allocating.
  void clear() {
    verts.clear();
    indices.clear();
    glow_verts.clear();
    glow_indices.clear();
  }

  // ---- Fills and strokes -------------------------------------------------

  // The closed polygon (even-odd), each vertex coloured by colour_of at its
  // position; with feather > 0 the edge fades to transparent over feather units
  // outside the polygon. Fewer than 3 points add nothing.
  void fill_with(std::span<const Point> points, ColourOf colour_of, float feather);
  void fill(std::span<const Point> points, Colour colour, float feather);
  // Antialiased stroke: two points (open) make one feathered quad strip; longer
  // or closed paths stack STROKE_AA_LAYERS plain strokes. round selects round
  // caps and joins, else butt caps and miter joins.
  void stroke(std::span<const Point> points, bool closed, float width, bool round, Colour colour,
              float px);
  // One plain stroke, each vertex coloured by colour_of at its position.
  void stroke_layer(std::span<const Point> points, bool closed, float width, bool round,
                    ColourOf colour_of);
  void dashed_line(Point a, Point b, float dash, float gap, float width, Colour colour, float px);
  // count radial marks from radius to radius + length, the first at angle start.
  void ticks(Point centre, float radius, unsigned count, float length, float width, Colour colour,
             float start, float px);

  // ---- Shadows and soft edges (main layer) -------------------------------

  void shadow(std::span<const Point> points, float blur, Colour colour);
  void shadow_offset(std::span<const Point> points, float dx, float dy, float blur, Colour colour);
  // A band fading outwards from the outline over blur units, lengthened on the
  // side the offset points to; the inside is not covered.
  void shadow_path(std::span<const Point> points, float blur, Point offset, Colour colour);
  // A filled shape whose edge fades out over width units outside the outline.
  void soft_fill(std::span<const Point> points, float width, Colour colour);

  // ---- Glow sources (glow layer) -----------------------------------------

  void glow_stroke(std::span<const Point> points, bool closed, float width, float spread,
                   Colour colour);
  void glow_outline(std::span<const Point> points, float width, float spread, Colour colour);
  void glow_fill(std::span<const Point> points, float width, Colour colour);

  // ---- Gradients and colour planes (main layer) --------------------------

  void disc_gradient(Point centre, float radius, Point hub, Colour hub_colour, Colour rim_colour,
                     unsigned segments);
  void ellipse_gradient(Point centre, Point radii, Colour centre_colour, Colour rim_colour,
                        unsigned segments);
  void circle_gradient(Point centre, float radius, Colour centre_colour, Colour rim_colour,
                       unsigned segments);
  void ring_gradient(Point centre, float inner, float outer, Colour inner_colour,
                     Colour outer_colour, unsigned segments);
  void hue_ring(Point centre, float inner, float outer, unsigned segments, ColourAtAngle colour_at,
                float fringe);
  void hue_disc(Point centre, float radius, unsigned rings, unsigned segments, ColourOf colour_of);
  void colour_grid(float x, float y, float w, float h, unsigned cols, unsigned rows,
                   ColourOf colour_of);
  // Corners in the order top left, top right, bottom right, bottom left.
  void gradient_rect(float x, float y, float w, float h, const std::array<Colour, 4>& colours);
  void polygon_band(std::span<const Point> points, Point reference, float inner, float outer,
                    ColourOf inner_colour_of, ColourOf outer_colour_of, float fringe);
};

// +1 or -1: the y sign of the stroker's Positive side for a path running along
// +x. Measured once per process on first use.
float side_sign();

}  // namespace kelvview::ui::vector
