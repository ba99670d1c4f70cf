#pragma once
// The lamps part of a generated car body: projector pods, reflector bowls with
// bulbs, and LED dots, bars and rims laid on the set-in lens panes, placed by
// the car's halo segments and styled by the recipe's Lamp lines; plus the ray
// cast onto cage faces that lamps, LED scans and vent feet use. Pure functions
// of their inputs, safe on many threads.
//
// Frames: geometry is worked out in the cage frame (x right, y up, z forward)
// and written with z negated; lamp strips stay in the cage frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::lamps {

using mesh::Vertex;

// One light of the lamps part: the job's halo segment it stands for and its
// two points (game frame, x in the cage frame until the pipeline shifts it).
// Made from a LampStrip: `value` is the strip's width, `number` its joined
// flags (JOINED_BEFORE, JOINED_AFTER).
struct LampLight {
  uint64_t segment = 0;
  std::array<Vec3, 2> ends{};
  float value = 0;
  uint16_t number = 0;
};
inline constexpr uint16_t JOINED_BEFORE = 1;
inline constexpr uint16_t JOINED_AFTER = 2;

// One straight stretch of LED light that a halo follows.
struct LampStrip {
  uint64_t halo_index = 0;
  Vec3 start{}, end{};
  float width = 0;  // half the bar width, or the dot radius (a block's for dotted rows)
  bool joined_before = false;
  bool joined_after = false;
};

struct RayHit {
  Vec3 point{};
  Vec3 normal{};
  size_t face = 0;  // index into the face list
};

// A halo further than this (m) from a lamp's faces gets nothing; also the
// distance within which a face belongs to a halo.
inline constexpr float REACH = 0.2f;
// Bowls, bulbs and LEDs sit this far (m) off the pane.
inline constexpr float LIFT = 0.002f;
// A halo with more lens faces than this builds nothing: each scan casts
// 40,401 rays against all of them.
inline constexpr size_t MAX_HALO_FACES = 1024;
// Most samples (LED dots, bar samples) or pods one record may ask for; a
// record over it is left out and counted.
inline constexpr double MAX_SAMPLES = 65'536;

// Projector pods.
inline constexpr uint32_t UNIT_SEGMENTS = 24;
inline constexpr Vec3 AIM = {0, 0, 1};
inline constexpr float CLEAR = 0.006f;
inline constexpr float LENS_SAG = 0.15f;
inline constexpr uint32_t LENS_RINGS = 4;
inline constexpr uint32_t ACROSS_N = 60;
inline constexpr float ROW_PITCH = 2.2f;
inline constexpr uint32_t UNIT_TRIS = 504;
inline constexpr uint32_t LIT_TRIS = 48;
inline constexpr Vec4 BARREL = {0.08f, 0.08f, 0.09f, 1.0f};
inline constexpr Vec4 LENS_GLASS = {0.12f, 0.14f, 0.18f, 1.0f};
inline constexpr Vec4 CHROME = {0.8f, 0.8f, 0.82f, 1.0f};
inline constexpr Vec4 CUP_BACK = {0.06f, 0.06f, 0.06f, 1.0f};

// Reflector bowls.
inline constexpr float BOWL_STEP = 0.005f;
inline constexpr int32_t BOWL_N = 100;  // grid nodes -100 ..= 100 a side
inline constexpr uint32_t EDGE_BISECT = 12;
inline constexpr float FOLD_COS = 0.99985f;
inline constexpr uint32_t FOLD_CUTS = 4;
inline constexpr uint32_t DOME_SEGMENTS = 10;
inline constexpr uint32_t DOME_RINGS = 3;

// LED panes.
inline constexpr size_t FAIRED_PANE = 8;
inline constexpr float SCAN = 0.005f;
inline constexpr int32_t SCAN_N = 200;
inline constexpr uint32_t DOT_SEGMENTS = 12;
inline constexpr float BAR_STEP = 0.01f;

// Casts a ray from O = P + 0.3 D along -D (through P and on without limit)
// against each face's fan of triangles (first corner, k, k + 1), Moller-
// Trumbore, borders included; faces of fewer than 3 corners are passed over.
// The nearest hit wins, the first found on a tie. The normal is the face's
// normal scaled to unit length, or D itself when that cannot be done. Reads
// only; allocates nothing.
std::optional<RayHit> raycast_faces(std::span<const CagePoly* const> faces, const Vec3& p,
                                    const Vec3& d);

// Distance of p to the segment a..b (its length squared floored at 1e-12).
float segment_distance(const Vec3& p, const Vec3& a, const Vec3& b);

// The cage faces, in order, tagged `tag` with a corner closer than REACH to
// the segment a..b.
std::vector<const CagePoly*> halo_faces(std::span<const CagePoly> cage, const Rgb& tag,
                                        const Vec3& a, const Vec3& b);

// The bulb centres of a reflector: rows of `count` along start..end, offset
// along `across` by the row pitch.
std::vector<Vec3> bulb_centres(const Vec3& start, const Vec3& end, const Vec3& across,
                               uint64_t count, uint64_t rows, float pitch);

// A node of a reflector bowl cell.
struct BowlNode {
  Vec2 uv{};
  size_t face = 0;
  Vec3 point{};
  Vec3 ns{};  // shading normal
  Vec3 nd{};  // offset direction
};
// The lens plane the bowl is sampled in: origin, normal and two axes.
struct PlaneFrame {
  Vec3 o{}, n{}, e1{}, e2{};
};
// The corners of face a lying within 1e-5 m of a corner of face b.
std::vector<Vec3> shared_corners(const CagePoly& a, const CagePoly& b);
// The piece cut along the fold between the faces of its nodes a and b, or
// none (see the reflector's fold rules).
std::optional<std::array<std::vector<BowlNode>, 2>> fold_cut(const std::vector<BowlNode>& piece,
                                                             size_t a, size_t b,
                                                             std::span<const CagePoly* const> faces,
                                                             const PlaneFrame& frame);

// Ramer-Douglas-Peucker with the given tolerance.
std::vector<Vec2> simplify(std::span<const Vec2> pts, float tolerance = 0.006f);

// Appends a run of LED centres as straight strips (see LampStrip) and empties
// the run.
void push_strips(std::vector<LampStrip>& out, uint64_t halo, std::vector<Vec3>& run, float width,
                 float extension);

struct Built {
  std::vector<Vertex> vertices;  // triangles, z negated
  std::vector<LampStrip> strips;
  uint32_t left_out = 0;  // records left out for passing MAX_SAMPLES or MAX_HALO_FACES
};

// The lamps part: for each halo in order, the nearest Lamp line within REACH
// builds its pods or bowl and its Led lines on the halo's lens faces.
Built build(std::span<const CagePoly> cage, std::span<const HaloSegment> halos,
            std::span<const bodyfile::Lamp> lamps);

}  // namespace kelvview::procgen::lamps
