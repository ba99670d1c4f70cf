#pragma once
// The classic menu background: the installed game's Data/back.tga, two
// crenellated rings and three wire-frame line objects flying towards the
// viewer, every line brightening the picture through its own colour map.
//
// Owns: the line objects, back.tga's index image and colour map, the flyers,
// a clock (ms, advanced only on menu screens) and the flyers' generator. Built
// once by load_backdrop at start-up; main thread only. Coordinates are menu
// canvas units (640 x 400). Drawing allocates only the projected points of one
// object at a time.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kelvview::ui {
class Batch;
}

namespace kelvrun::front {

inline constexpr size_t FLYERS = 3;
inline constexpr float SCALE = 160.0f;  // largest coordinate of a loaded line object
inline constexpr std::array<float, 2> CANVAS = {640.0f, 400.0f};
inline constexpr uint32_t RAMP_MAX = 62;  // the highest colour-map entry a line brightens to
inline constexpr uint32_t BACKDROP_SEED = 6552;

// A line object: points centred on their bounding box, largest coordinate
// SCALE; lines as pairs of point numbers, each inside the points.
struct LineShape {
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<uint32_t, 2>> lines;
};

struct Flyer {
  uint64_t shape = 0;
  float speed = 0;  // depth units per ms
  float x = 0, y = 0, z = 0;
  std::array<uint32_t, 3> spin{};  // start angles in 4096ths of a turn
};

struct MenuFx {
  std::vector<LineShape> shapes;
  std::vector<uint8_t> index_image;  // back.tga's colour indexes, top row first
  uint64_t width = 0, height = 0;
  std::vector<uint32_t> colour_map;  // R + 256 G + 65536 B + 16777216 A
  std::array<Flyer, FLYERS> flyers{};
  double clock = 0;  // ms
  uint32_t seed = BACKDROP_SEED;
};

struct ProjectedPoint {
  bool visible = false;
  float x = 0, y = 0;
};

// Sines and cosines of the three spin angles.
struct Spin {
  float s1, c1, s2, c2, s3, c3;
  // From angles in 4096ths of a turn.
  static Spin of_steps(uint32_t a1, uint32_t a2, uint32_t a3);
};

// "Data/LINEOBJ/lobj{:02}.lob"; nothing when it is missing or malformed.
// Lines naming a point past the points are dropped.
std::optional<LineShape> load_line_object(const std::filesystem::path& game, uint32_t n);
std::vector<LineShape> load_line_objects(const std::filesystem::path& game);
// The objects, back.tga and the flyers placed by one move_flyers(0).
MenuFx load_backdrop(const std::filesystem::path& game);

ProjectedPoint project_point(std::array<float, 3> p, const Spin& spin, std::array<float, 3> offset,
                             std::array<float, 2> centre);
// One projected point per point, in order, into out (resized).
void project_points(std::span<const std::array<float, 3>> points, const Spin& spin,
                    std::array<float, 3> offset, std::array<float, 2> centre,
                    std::vector<ProjectedPoint>& out);

// Moves the flyers by ms and respawns those within depth 200.
void move_flyers(MenuFx& fx, double ms);

// The colour-map entry a piece over index v takes at level: min(v + level,
// RAMP_MAX); opaque white past the map. RGBA 0..1.
std::array<float, 4> ramp_colour(const MenuFx& fx, uint32_t v, uint32_t level);
// One brightening line, clipped to the canvas and drawn in 8-unit pieces;
// returns the number of pieces drawn.
uint32_t ramp_line(const MenuFx& fx, kelvview::ui::Batch& batch, float x0, float y0, float x1,
                   float y1, uint32_t level);
void draw_rings(const MenuFx& fx, kelvview::ui::Batch& batch, float c, float phase);
void draw_vector_art(const MenuFx& fx, kelvview::ui::Batch& batch);

}  // namespace kelvrun::front
