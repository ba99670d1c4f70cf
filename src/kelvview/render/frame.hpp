#pragma once
// The draw request of one 3D view, as far as the race view fills it: the
// camera, the viewport, the car instances and the effect meshes of a race.
// The frame renderer owns the record and adds its own fields to it; the race
// view (drive::camera_shake) and the rear-view mirror fill only these.
//
// Frames: scene space (metres, y up, z negated with respect to the
// simulation; a simulation point (x, y, z) is the scene point (x, y, -z)).
// Matrices are column-major 4x4, model to scene. Projection contract: with
// cy, sy the cosine and sine of yaw and cp, sp those of pitch the view
// direction is (sy cp, sp, -cy cp) and the right axis (cy, 0, sy); a point at
// `depth` in front of the eye and x, y off it along the right and up axes
// lies at (W/2 + F x / depth, H/2 - F y / depth) in a W x H picture, where
// F = W / 2 / tan(fov_x / 2) on pictures up to 4:3 and the 4:3 width of the
// picture's height (F = H 2/3 at fov_x 90) on wider ones.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelvview/render/vertex.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvview::render {

// The view's camera.
struct Camera {
  std::array<float, 3> eye{};  // scene space
  float yaw = 0;               // radians
  float pitch = 0;             // radians
  float fov_x = 90;            // degrees across a 4:3 picture
  float zoom = 1;              // narrows the field of view by this factor
  float far_scale = 1;         // scales the far plane and fog distances

  bool operator==(const Camera&) const = default;
};

// A rectangle of the window in pixels; a zero size means the whole window.
struct Viewport {
  float x = 0, y = 0, width = 0, height = 0;

  bool operator==(const Viewport&) const = default;
};

// One drawn model: a scene model slot (car c's part p is c x CAR_MESHES + p,
// a prop is its prop index) and where it stands.
struct Instance {
  uint32_t model = 0;
  std::array<float, 16> matrix{};  // column-major, model to scene
  std::array<float, 3> tint{1, 1, 1};
  uint8_t level = 0;      // body detail level to draw (0 = the best)
  bool followed = false;  // the car the camera follows

  bool operator==(const Instance&) const = default;
};

// The per-car record the car shading reads (lamps, brake lights, flips).
struct CarRecord {
  std::array<float, 3> position{};  // scene space, the car's model origin
  uint32_t car = 0;                 // car index in the race
  float brake = 0;                  // 0..1, lights the brake lamps
  bool flipped = false;             // drawn upside down

  bool operator==(const CarRecord&) const = default;
};

struct Frame {
  Camera camera;
  Viewport viewport;
  bool mirrored = false;               // drawn mirrored left to right (the rear-view mirror)
  std::vector<Instance> cars;          // bodies and wheels
  std::vector<Instance> followed_car;  // the followed car's own instances
  std::vector<Instance> props;         // the finish emblem
  std::vector<std::array<float, 3>> flip_points;  // upside-down cars, scene space
  std::vector<CarRecord> car_records;
  std::vector<Vertex> shadows;  // blob shadow quads, 6 vertices each
  std::vector<Vertex> skids;    // skid mark quads (vs_skid conventions)
  bool detailed_skids = false;  // skids drawn with the detailed shading
  std::vector<Vertex> smoke;    // smoke and grass quads (fs_smoke conventions)
  std::vector<Vertex> sparks;   // spark streaks (fs_spark conventions)
  std::vector<Vertex> light_walls;
  std::vector<Vertex> trails;  // grass footprints (grass shader's car list fills from cars)
  // The pressing cars the grass bends under: scene x, y, z and radius.
  std::vector<std::array<float, 4>> grass_cars;
  // The view's 2D layer, drawn over it (the mirror's frame).
  std::optional<ui::Batch> overlay;
};

}  // namespace kelvview::render
