#pragma once
// Frame: the draw request of one 3D view, handed to Gpu::draw_frame. The race
// view, the rear-view mirror, the menus' backdrop and the car previews each
// fill one per frame; nothing in it outlives the frame.
//
// Frames: scene space (metres, y up, z negated with respect to the
// simulation). Matrices are column-major 4x4, model to scene. Vertex lists
// are triangle lists in the `Vertex` conventions of their shaders (six
// vertices a quad). Colours are 0..1.
//
// The classic look reads the scene, the viewport, the instance lists, the
// effect lists and the 2D layer; the fields marked "remaster" are carried for
// the remaster look and ignored by the classic one. Lists longer than the
// renderer's room are cut, never written past it (see frame_renderer.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/camera.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvview::scene {
struct Scene;
}

namespace kelvview::render {

using mesh::Vertex;

// A rectangle of the window in pixels, (x, y) its top-left corner.
struct Viewport {
  float x = 0, y = 0, width = 0, height = 0;

  bool operator==(const Viewport&) const = default;
};

// One drawn model. For cars the slot is a scene car mesh: car c's mesh k
// (0 body, 1..4 wheels) is CAR_MESHES c + k; for props it is the prop index.
struct Instance {
  uint32_t model = 0;
  Mat4 matrix = IDENTITY;  // model to scene
  std::array<float, 3> tint{1, 1, 1};
  uint8_t level = 0;      // body detail level: 0 the full body, 1..3 the lower ones
  bool followed = false;  // the car the camera follows
  float wheel_spin = 0;   // radians; turns the calipers back on wheel meshes

  bool operator==(const Instance&) const = default;
};

// The per-car record of the car shading (lamps, brake lights).
struct CarRecord {
  std::array<float, 3> position{};  // scene space, the car's model origin
  uint32_t car = 0;                 // car index in the race
  float brake = 0;                  // 0..1
  bool flipped = false;

  bool operator==(const CarRecord&) const = default;
};

// A car's lamp as a light source (remaster).
struct CarLamp {
  std::array<float, 3> position{};
  float range = 0;
  std::array<float, 3> colour{};
  uint8_t kind = 0;  // 0 headlight, 1 tail light
  std::array<float, 3> axis{};
  std::array<float, 3> up{};

  bool operator==(const CarLamp&) const = default;
};

// A car that presses the grass (remaster), in scene space: the hull's
// footprint and where it is going.
struct GrassCar {
  std::array<float, 3> position{};
  float half_length = 0, half_width = 0;  // the hull's, m
  std::array<float, 2> forward{0, 1};     // xz, unit
  std::array<float, 2> velocity{};        // xz, m/s

  bool operator==(const GrassCar&) const = default;
};

// A mesh given by the caller (the backdrop's layer kind 3). Unlit meshes keep
// their vertex colours as the world does; lit ones take the object light.
struct MeshDraw {
  std::vector<Vertex> vertices;
  Mat4 matrix = IDENTITY;
  bool lit = false;
};

// The frosted region of a hologram besides its cards, window px: a rounded
// rectangle (centre xy, half extents zw, corner radius `corner`) or a dial
// face (a circle of centre xy and radius z cut by a flat bottom edge at y w).
struct GlassShape {
  bool rounded = false;
  Vec4 geom{};
  float corner = 0;

  bool operator==(const GlassShape&) const = default;
};

// Where a hologram frame frosts its picture behind the menus' glass
// (remaster): the cards (centre xy, half extents zw, window px) with their
// corner radius, and the shape; inside them the hologram is blurred with
// the gaussian sigma `blur` (window px) and scaled by `opacity`. No cards
// and no shape, or no blur: the hologram stays sharp everywhere.
struct GlassView {
  std::vector<Vec4> cards;  // at most HOLO_RECTS
  float radius = 0;
  std::optional<GlassShape> shape{};
  float blur = 0;
  float opacity = 1;
};

// Frosted cards over the scene (remaster).
struct SceneFrost {
  std::vector<Vec4> cards;  // at most FROST_CARDS
  float radius = 0;
  float blur = 0;
};

// The car preview's paint (remaster).
struct PreviewPaint {
  std::optional<uint32_t> slot{};
  float glow = 0;
  std::array<std::array<float, 3>, 3> colours{};
  std::array<uint8_t, 3> finishes{};
};

// The cloud-ceiling sky of the Hell and underwater looks: a gradient from
// `top` down to `bottom` under a ceiling of the track's environment picture
// that hangs over the eye, its texture shifted by `scroll` (texture repeats;
// the race view moves it with the eye). Colours 0..1.
struct CeilingSky {
  std::array<float, 3> top{}, bottom{};
  std::array<float, 2> scroll{};

  bool operator==(const CeilingSky&) const = default;
};

/// Frosted cards a frame carries at most.
inline constexpr size_t FROST_CARDS = 12;
/// The view mode every view is drawn as.
inline constexpr uint8_t VIEW_MODE_NORMAL = 2;

/// How the main view's picture is warped: not at all, or the wobble of the
/// underwater name cheat or of the club egg.
inline constexpr uint8_t NAME_LOOK_NONE = 0;
inline constexpr uint8_t NAME_LOOK_UNDERWATER = 1;
inline constexpr uint8_t NAME_LOOK_CLUB = 2;

// The warp of a name look over a W x H picture: the shader's a = (phase,
// zoom, amplitude in pixels, waves). None for NAME_LOOK_NONE or an unknown look.
struct WarpParams {
  float phase = 0, zoom = 1, amplitude = 0, waves = 0;
};
std::optional<WarpParams> name_look_warp(uint8_t look, float phase, float height);

struct Frame {
  // The scene drawn (the installed one's CPU record): halos, lights, props
  // and sky colours come from it. None: only what the frame lists.
  const scene::Scene* scene = nullptr;
  Camera camera;                       // as the frame's builder chose it; draw_frame takes its own
  std::optional<Viewport> viewport{};  // none: the whole window
  bool mirrored = false;               // x flipped (the rear-view mirror)

  std::vector<Instance> cars;          // bodies and wheels
  std::vector<Instance> cars_second;   // drawn after the first list
  std::vector<Instance> followed_car;  // the followed car's own instances (also in `cars`)
  std::vector<Instance> see_through;   // ghosts: additive, no depth writes
  std::vector<Instance> props;         // placed scene objects
  std::optional<Instance> finish_emblem{};
  std::vector<CarRecord> car_records;
  std::vector<std::array<float, 3>> flip_points;  // upside-down cars, scene space

  std::vector<Vertex> shadows;  // blob shadow quads
  std::vector<Vertex> skids;    // skid marks (skid vertex conventions)
  bool detailed_skids = false;  // remaster
  std::vector<Vertex> smoke;    // smoke and grass puffs
  std::vector<Vertex> sparks;
  std::vector<Vertex> light_walls;  // remaster
  std::vector<Vertex> trails;       // remaster
  // Cars pressing the grass (remaster), nearest the eye first; the first
  // MAX_GRASS_CARS are used.
  std::vector<GrassCar> grass_cars;
  // The race's simulation time (s): the clock of the grass trail, which
  // relaxes by the time passed since the previous frame that carried one.
  std::optional<double> sim_time{};
  // The cars' lamps as lights (remaster): headlights throw their beams and
  // tail lights their glow onto what lies near.
  std::vector<CarLamp> car_lamps;
  std::vector<MeshDraw> meshes;

  // Draw the menus' hologram instead of the scene: the hologram road's lines
  // and each car as a glowing shell with its edges, added over what the
  // target holds (and frosted behind the glass in the remaster look).
  bool hologram = false;
  float road_fade = 0;  // hologram road fade distance, m (0 none)
  GlassView glass;
  SceneFrost frost;
  PreviewPaint preview;
  // A menu car preview: only its cars are drawn (no sky, world or props), in
  // the remaster look offscreen with a transparent clear and then laid over
  // what lies under the viewport, so the screen shows round the car.
  bool studio = false;
  std::optional<CeilingSky> ceiling{};  // in place of the sky band and the sky
  // The picture's brightness per channel over the player's (the lightning
  // of the Hell look), and a fog colour in place of the track's (the
  // underwater look), 0..1.
  std::array<float, 3> gain{1, 1, 1};
  std::optional<std::array<float, 3>> fog_colour{};
  uint8_t name_look = NAME_LOOK_NONE;  // the picture's warp (NAME_LOOK_*)
  float wobble_phase = 0;              // radians
  uint8_t view_mode = VIEW_MODE_NORMAL;
  std::optional<ui::Batch> overlay{};  // the view's 2D layer (the mirror's frame)
  std::optional<float> focus{};        // depth of field focus, m (remaster)
};

}  // namespace kelvview::render
