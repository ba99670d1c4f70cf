#pragma once
// The race view: a running race as the player sees it. It wraps the `Race`
// with the followed car, the cameras, the effects (skid marks, smoke, grass,
// sparks, light walls, grass footprints) and the race timeline, and keeps the
// fields the HUD reads and the front end writes each frame.
//
// Owns: the `Race`, its effect rings and keyframes, sized when the session is
// built (Session::load, Session::from_replay) so that a frame allocates
// nothing once warm (a keyframe a second copies the race). Main thread only.
// Units: metres, seconds, radians; the race clock in ms. Poses are in
// simulation coordinates, the camera record and every vertex list in scene
// space (z negated). The view only reads the simulation: a race advanced with
// or without it gives the same bits.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-sim/eggs.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"
#include "kelv-sim/session.hpp"
#include "kelvview/drive/camera.hpp"
#include "kelvview/fx/effects.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/timeline/timeline.hpp"

namespace kelvview::scene {
struct Scene;
struct Halo;
}  // namespace kelvview::scene

namespace kelvview::drive {

using kelv_sim::car::CarInput;
using kelv_sim::session::CarPose;
using kelv_sim::session::Race;
using mesh::Vertex;
using render::Instance;

extern kelv_tune::tune::F32Cell SMOKE_RATE, SKID_FULL_SLIDE, SKID_MIN_STRENGTH, SPARK_MIN_IMPULSE,
    SHADOW_ALPHA, EMBLEM_AHEAD, HEAD_LAMP_RANGE, HEAD_LAMP_GAIN, TAIL_LAMP_RANGE, TAIL_LAMP_GAIN,
    BRAKE_LAMP_GAIN;
extern kelv_tune::tune::UsizeCell SPARKS_PER_HIT;

// A computer driver of the grid.
using GridDriver = kelv_sim::race::DriverProfile;

// Particles spawned since the race started.
struct SpawnCounts {
  uint64_t smoke = 0, grass = 0, sparks = 0;

  bool operator==(const SpawnCounts&) const = default;
};

// The HUD's flashes, written by the front end.
struct LapFlash {
  uint32_t time_ms = 0;
  bool best = false;
  bool has_delta = false;
  int64_t delta = 0;  // ms
};
struct CheckpointFlash {
  uint32_t number = 0;
  uint32_t split_ms = 0;
};
struct SectorFlash {
  uint32_t sector = 0;
  int64_t delta = 0;  // ms
};
// Signed ms against the last lap, the lap record ever and the race record ever.
struct RecordDeltas {
  std::optional<int32_t> last_lap, lap_record, race_record;
};
struct Session;
// The proximity arrows' fade weights, one per car, 0..1 (drive/proximity.cpp).
struct Proximity {
  std::vector<float> fade;

  // Once per race frame: picks the nearest opponents beside or behind the
  // followed car that the camera does not show and fades their arrows in,
  // the others out. aspect: window width / height.
  static void update(Session& session, float dt, float aspect);
};
// The replay transport card's state.
struct Transport {
  uint8_t rate = 2;  // index 0..4 into the rates; 2 is real time
  float hint = 0;    // hint visibility 0..1
  uint8_t hint_kind = 0;
  bool paused = false;
  float position_s = 0;  // time shown on the card
  float length_s = 0;
};

// What the session takes of the scene: the effect layers, the tyre layer,
// the wheel hubs and widths, the car lamps, the finish emblems, and which
// car slots have meshes.
// A car lamp as a light, in the car's model space (scene axes, the car's
// front towards -z): where it sits, its colour, whether it is a tail light
// (a red lamp) and whether it faces forward (it sits in the front half).
struct LampMark {
  std::array<float, 3> position{};
  std::array<float, 3> colour{};
  bool tail = false;
  bool forward = true;

  bool operator==(const LampMark&) const = default;
};

// The lamp marks of a car's halos: one per halo, at its segment's middle.
std::vector<LampMark> lamp_marks(std::span<const kelvview::scene::Halo> halos);

struct SceneMarks {
  std::vector<uint32_t> smoke, grass, sparks;  // texture layers of the frames
  std::optional<float> tyre_layer;
  std::vector<std::array<std::array<float, 3>, 4>> hubs;  // scene space, per car
  std::vector<float> wheel_radius;
  std::vector<std::array<float, 4>> wheel_half_widths;
  std::vector<size_t> lamps;                       // car halos per car
  std::vector<std::vector<LampMark>> lamp_lights;  // per car
  std::array<std::optional<uint32_t>, 3> emblems;  // prop slot per place 1..3
  std::vector<bool> has_meshes;
};

// The race view record of one frame: everything the renderer draws of the race.
struct RaceView {
  CameraRecord camera;
  std::vector<Instance> cars;   // bodies and wheels
  std::vector<Instance> props;  // the finish emblem
  std::vector<render::CarRecord> car_records;
  std::vector<Vertex> shadows, skids, smoke, sparks, light_walls, trails;
  std::vector<render::GrassCar> grass_cars;  // nearest the eye first
  std::vector<std::array<float, 3>> flip_points;
  double sim_time = 0;  // s since the race was placed on the grid
  bool detailed_skids = false;
  uint8_t name_look = render::NAME_LOOK_NONE;   // the picture's warp
  float wobble_phase = 0;                       // radians
  std::optional<render::CeilingSky> ceiling{};  // the Hell and underwater skies
  std::vector<render::CarLamp> car_lamps;
  std::array<float, 3> gain{1, 1, 1};                // the Hell look's lightning
  std::optional<std::array<float, 3>> fog_colour{};  // the underwater look's fog
};

struct Session {
  Race race;
  size_t followed = 0;
  uint64_t track = 0;  // index into the game's track table
  CameraRecord camera;
  CamMode cam_mode = CamMode::Chase;
  bool fly_by = true;                // the start fly-by camera shows before GO
  bool rear_view = false;            // the camera looks back (not the finish camera)
  std::array<float, 2> free_look{};  // radians: turn round the car, tilt
  bool pull_in = true;               // keep the chase eye in front of walls (remaster)
  bool follow = true;                // ease the chase cameras by follow_pair
  FollowPair follow_pair = FOLLOW_NORMAL;
  bool smoke = true;          // spawn smoke and grass
  bool sparks = true;         // spawn sparks
  bool graphics_mode = true;  // the remaster look
  SpawnCounts spawned;

  // Written by the front end, read by the HUD; the view computes none.
  bool playback = false;
  std::optional<kelv_sim::replay::Replay> recorder;
  std::optional<kelv_sim::replay::Replay> ghosts;  // a recorded race drawn as ghost cars
  std::optional<kelv_sim::ghost::Ghost> ghost;
  bool no_ghost_badge = false;
  std::optional<std::string> note;
  std::optional<LapFlash> lap_flash;
  std::optional<CheckpointFlash> checkpoint_flash;
  std::optional<SectorFlash> sector_flash;
  RecordDeltas record_deltas;
  Proximity proximity;
  std::optional<Transport> transport;
  kelv_sim::eggs::Eggs eggs;
  uint8_t egg_kind = 0;
  float map_span = 0;  // m
  std::optional<kelv_sim::cheats::NameCheat> name_cheat;

  // The view's own state.
  SceneMarks marks;
  fx::SkidMarks skids;
  fx::Effects effects;
  fx::LightWalls walls;
  fx::Trails trails;
  timeline::Timeline timeline;
  ChaseState chase_state;
  Pose pose;                                    // the latest frame's camera pose
  std::vector<float> emit;                      // particle spawn accumulators, 2 per car
  std::vector<float> wheel_angle;               // rad, 4 per car
  std::vector<kelv_sim::vec::Vec3> last_print;  // 2 per car
  std::vector<size_t> sample_hint;              // per car
  size_t tint_next = 0;                         // the car whose tint is updated next
  uint32_t tint_frame = 0;
  std::vector<std::array<float, 3>> tints;  // per car
  std::vector<float> shadow_size;           // per car: half the hull diagonal, m
  uint32_t rng = 0x2545f491;

  // A session on a new race: the player's car followed (the last car without
  // a player). The race builder's message on failure.
  static kelv_data::Result<Session> load(const std::filesystem::path& game_dir, uint32_t track,
                                         std::span<const uint32_t> cars,
                                         std::optional<size_t> player,
                                         std::optional<uint32_t> division,
                                         kelv_sim::race::Difficulty difficulty, uint32_t laps,
                                         bool catch_up,
                                         std::optional<std::vector<GridDriver>> drivers);
  // The view of a replay's race (grid, rules, tick rate), following its player.
  static kelv_data::Result<Session> from_replay(const std::filesystem::path& game_dir,
                                                const kelv_sim::replay::Replay& replay);
  // A session around a race already built.
  static Session wrap(Race race, std::optional<size_t> player);

  // One frame: a keyframe when due, the race's fixed ticks, the effects, the
  // camera. In a replay `input` is the recorded input of `input_car`.
  void advance(float dt, const CarInput& input, size_t input_car, bool replay);
  // advance without player input.
  void tick(float dt);
  // The camera alone (paused or scrubbed replays).
  void camera_tick(float dt);
  // Clears particles, skid marks, light walls and footprints.
  void reset_effects();
  // The chase cameras start again from behind the car.
  void reset_camera();
  // Follows the next car.
  void next_car();
  // The frame's pose: view_pose, or the top-down name cheat's.
  Pose race_view_pose() const;
  // The start fly-by before GO, else the camera mode's pose.
  Pose view_pose() const { return pose; }
  // The start camera is chosen, the race gives a fly-by pose and is not over.
  bool in_start_fly_by() const;
  // After GO: cuts the timeline at the present and respawns the followed car.
  bool restart_timeline();
  // The in-car eye looking back and the point it looks at (scene space).
  std::pair<std::array<float, 3>, std::array<float, 3>> in_car_look_back() const;

  // The race view record of the frame (view.cpp).
  RaceView view(const Pose& pose, bool skid_marks, bool detailed) const;
  void view_into(RaceView& out, const Pose& pose, bool skid_marks, bool detailed) const;
  // Gatherers the main view and the rear-view mirror share.
  void car_meshes(std::vector<Instance>& out, bool mark_followed) const;
  void followed_car_meshes(std::vector<Instance>& out) const;
  void flip_points(std::vector<std::array<float, 3>>& out) const;
  void car_flags(std::vector<uint32_t>& out) const;
  void car_positions(std::vector<std::array<float, 3>>& out) const;
  void car_list(std::vector<size_t>& out) const;
  // The per-car records of the cars with meshes.
  void car_records(std::vector<render::CarRecord>& out) const;
  // The lamps of the cars with meshes as lights (scene space): headlights
  // beam along the car, tail lights glow behind it, brighter braking.
  void car_lamps(std::vector<render::CarLamp>& out) const;
  // The eye's right and up axes of a pose (simulation coordinates).
  static std::pair<kelv_sim::vec::Vec3, kelv_sim::vec::Vec3> eye_axes(const Pose& pose);
  // The particle quads seen from a pose.
  void particle_quads(const Pose& pose, std::vector<Vertex>& smoke,
                      std::vector<Vertex>& sparks) const;
  void light_wall_quads(std::vector<Vertex>& out) const { walls.quads(out); }
  std::vector<Vertex> skid_mark_quads() const;
  // Blob shadows under every car not flagged in `without` (per car).
  void blob_shadows(std::span<const bool> without, std::vector<Vertex>& out) const;
  // The body level every car is drawn with.
  uint8_t body_level() const;

 private:
  void size_view_state();
  void update_effects(float dt);
  void car_effects(size_t i, float dt);
  Pose mode_pose(float dt);
  float rand01();
};

// Bits of Session::car_flags.
inline constexpr uint32_t FLAG_FOLLOWED = 1, FLAG_HUMAN = 2, FLAG_FLIPPED = 4, FLAG_FINISHED = 8;

// The session takes the scene's mark lists.
void scene_marks(Session& session, const scene::Scene& scene);
// One blob shadow under a pose: a dark quad on the ground, size (m, half its
// length) times the car scale.
void blob_shadow(const Session& session, const CarPose& pose, float size, float car_scale,
                 std::vector<Vertex>& out);
// The frame of a race view record.
render::Frame camera_shake(const RaceView& view);
// How the race's picture is warped, and the warp's phase (radians): the
// wobble of the underwater name cheat, or of the club egg while it shows.
// The phase steps by WOBBLE_STEP on a 30 Hz clock that starts with the
// countdown, wrapping at 2π.
struct ViewWarp {
  uint8_t look = render::NAME_LOOK_NONE;
  float phase = 0;
};
ViewWarp view_warp(const Session& session);
// The cloud-ceiling sky of the Hell and underwater name cheats seen from
// `eye` (scene space): their sky gradients, the ceiling scrolled by the
// cheat's scroll per metre of eye position; none for any other race.
std::optional<render::CeilingSky> ceiling_sky(const Session& session,
                                              const std::array<float, 3>& eye);
// The Hell look's lightning: a frame flashes when the roll of its 30 Hz
// tick of the race clock (0..32767, a hash of the tick) lies strictly
// between FLASH_LO and FLASH_HI.
bool lightning(const Session& session);
// The Hell and underwater name cheats' light: the lightning's brightness
// gain over the Hell brightness, the flash sky on the ceiling, and the
// underwater fog colour. Other races keep gain 1 and the track's fog.
void cheat_light(const Session& session, RaceView& view);
// A car's body and wheel instances at a pose.
std::vector<Instance> car_preview_meshes(const Session& session, size_t car, const CarPose& pose);
// The body and wheel instances of scene car `slot` that the race does not
// drive (a recorded car drawn beside the race): at a pose, its model origin
// `offset` (m) above the physics origin along the car's up axis, its wheels
// turned by `spin` (rad). Nothing when the scene holds no meshes for it.
std::vector<Instance> scene_car_meshes(const Session& session, size_t slot, const CarPose& pose,
                                       float offset, float spin);
// The menu drive's car instances (model slots from model_base) with the followed car.
void car_meshes_for(std::vector<Instance>& out, const Session& session, uint32_t model_base,
                    bool mark_followed);
// The first seven car numbers of 1..10 other than the player's, then the player's.
std::vector<uint32_t> default_grid(uint32_t player_car);

// The demo car's view data: whether it casts a shadow and the shadow's size.
struct SheetFloats {
  bool shadow = true;
  float size = 1;  // m: half the hull's diagonal

  bool operator==(const SheetFloats&) const = default;
};
kelv_data::Result<SheetFloats> sheet_floats(const std::filesystem::path& game_dir, uint32_t car);

}  // namespace kelvview::drive
