#pragma once
// Aero parts of a generated body: the foils that replace a cage's wing faces
// with a lofted aerofoil on struts (a cage pass), and the separately built
// parts "splitter", "wing" and "fins"; with the machinery they share: the
// recipe's edge lines made whole curves (mirrored across x = 0, smoothed by a
// centripetal Catmull-Rom spline sampled about every CURVE_STEP) and the two
// looks of a part (carbon fibre or matte black).
//
// Cage frame throughout (metres, x right, y up, z forward); part vertex lists
// carry z negated (position (x, y, -z), normal (nx, ny, -nz)) and go in
// through body::push_tri. Counts that come from recipe numbers (sections,
// curve samples, fin stations) are computed in double and bounded by
// MAX_COUNT: a record or part over it is left out and counted by the caller.
// Plain functions; no state; run on the body workers.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::aero {

using mesh::Vertex;

/// Points per surface of a foil section (half-cosine spacing).
inline constexpr size_t FOIL_N = 14;
/// Points per side of a strut's section.
inline constexpr size_t STRUT_N = 8;
/// Smoothing angle of lofts and struts, degrees (the trailing edge and caps fold further).
inline constexpr float FOIL_SMOOTH = 45.0f;
/// Point spacing of a smoothed edge curve, m.
inline constexpr float CURVE_STEP = 0.02f;
/// Matte black of parts without carbon.
inline constexpr Vec4 BLADE = {0.045f, 0.045f, 0.05f, 1.0f};
/// Fins' top is sampled this often along z, m.
inline constexpr float FIN_STEP = 0.01f;
/// Fins never hang below this height, m.
inline constexpr float FIN_FLOOR = 0.23f;
/// How far pylons and fins reach into the surface they meet, m.
inline constexpr float BURY = 0.01f;
/// End plates stand out this fraction of the chord beyond the slab on each side.
inline constexpr float PLATE_OVERHANG = 0.1f;
/// Most sections of a foil, samples of a curve, or stations of all fins together.
inline constexpr double MAX_COUNT = 4096;

// ---- curves ---------------------------------------------------------------------

// The mirror images (x negated) of the points off the centre line (x > 1e-4),
// last point first.
std::vector<Vec3> mirror_points(std::span<const Vec3> points);
// The centripetal Catmull-Rom spline through at least two points, about
// CURVE_STEP apart, every input point kept; none when the curve would need
// more than MAX_COUNT samples.
std::optional<std::vector<Vec3>> catmull_rom(std::span<const Vec3> points);
// An edge line mirrored, splined (three points or more) and cut back to x >= -1e-4;
// none when the spline is over its limit.
std::optional<std::vector<Vec3>> edge_curve(std::span<const Vec3> points);
// The curve (rising in x) at x, linearly between its points; its ends outside.
Vec3 point_at_x(std::span<const Vec3> curve, float x);

// ---- part looks and faces ---------------------------------------------------------

struct PartLook {
  bool carbon = false;  // the job has a carbon layer and the record asks for carbon
  float layer = -1;     // the carbon weave's layer
};
// The look of a part record: carbon only with a layer and the record's flag.
PartLook part_look(bool record_carbon, std::optional<float> carbon_layer);

Vertex part_vertex(const PartLook& look, const Vec3& p, const Vec3& n);
// One flat quad facing away from `centre`.
void push_face(std::vector<Vertex>& out, const PartLook& look, const Vec3& centre,
               const std::array<Vec3, 4>& q);
// A six-sided box of two quads whose corners correspond.
void push_box(std::vector<Vertex>& out, const PartLook& look, const std::array<Vec3, 4>& a,
              const std::array<Vec3, 4>& b);
// A quad with a normal per corner (shaded smooth).
void push_quad(std::vector<Vertex>& out, const PartLook& look, const std::array<Vec3, 4>& c,
               const std::array<Vec3, 4>& n);

// ---- foils ------------------------------------------------------------------------

// The thickness law of a four-digit section with a closed trailing edge.
float thickness_law(float s);

struct FoilSection {
  float x = 0;
  Vec3 lead{};       // L, the leading point
  Vec3 chord{};      // K, trailing minus leading point (x part 0)
  float length = 0;  // |K|
  Vec3 up{};         // U, unit, perpendicular to K
  std::array<Vec3, 2 * FOIL_N> outline{};
};

// The 28 outline points: upper surface trailing to leading edge, then lower
// surface back towards the trailing edge.
std::array<Vec3, 2 * FOIL_N> section_outline(const Vec3& lead, const Vec3& chord, const Vec3& up,
                                             float length, float thickness, float camber);
FoilSection foil_section(const bodyfile::Foil& foil, std::span<const Vec3> le,
                         std::span<const Vec3> te, float x);
// Sections at i * span / n for i = -n..n.
std::vector<FoilSection> span_sections(const bodyfile::Foil& foil, std::span<const Vec3> le,
                                       std::span<const Vec3> te, float span, uint32_t n);
// One side of a strut's horizontal section (9 points, front to back, +x side).
std::array<Vec3, STRUT_N + 1> strut_side(const Vec3& top, float chord, float ratio);
// The points with y on the section's camber line at their z.
void onto_camber(std::span<Vec3> points, const FoilSection& s, float camber);
// The template face for a new face over plan point (x, z).
const CagePoly& pick_template(std::span<const CagePoly> caught, float x, float z);

// Replaces each Foil line's caught faces by a closed loft with its struts.
// Returns the number of lines left out for their section or sample counts
// (their caught faces are still removed).
uint32_t apply_foils(std::vector<CagePoly>& cage, std::span<const bodyfile::Foil> lines);

// The feet under a list of points: each 1 cm below the highest surface more
// than 1 cm below it; none when any point finds no such surface.
std::optional<std::vector<Vec3>> sample_height(std::span<const CagePoly> cage,
                                               std::span<const Vec3> points);

// ---- splitter, wing, fins ----------------------------------------------------------

std::vector<Vec3> edge_normals(std::span<const Vec3> edge);
std::vector<float> taper_weights(std::span<const float> arc, float taper);
std::vector<float> nose_setback(std::span<const float> weights, float thickness, uint64_t nose);
std::vector<Vec3> outer_edge(std::span<const Vec3> edge, std::span<const Vec3> normals,
                             std::span<const float> weights, std::span<const float> setback,
                             float reach);
std::vector<Vec3> inner_edge(std::span<const Vec3> edge, std::span<const Vec3> normals,
                             float depth);

// The part's triangles; none when it is left out for its sample count (the
// fins: stations summed over all fins).
std::optional<std::vector<Vertex>> build_splitter(const bodyfile::Splitter& s,
                                                  std::optional<float> carbon_layer);

struct Foot {
  bool found = false;
  Vec3 point{};
};
std::array<Foot, 4> pylon_feet(const std::array<Vec3, 4>& corners, std::span<const CagePoly> cage,
                               const bodyfile::Wing& wing);
std::vector<Vertex> build_wing(const bodyfile::Wing& wing, std::span<const CagePoly> cage,
                               std::optional<float> carbon_layer);

struct FinSection {
  float z = 0, top = 0, bottom = 0;
};
std::optional<FinSection> fin_section(std::span<const CagePoly> cage, const bodyfile::Fins& fins,
                                      float x, float z);
std::optional<std::vector<Vertex>> build_fins(const bodyfile::Fins& fins,
                                              std::span<const CagePoly> cage,
                                              std::optional<float> carbon_layer);

}  // namespace kelvview::procgen::aero
