#include "sample_game.hpp"
#include "body_content.hpp"
#include "car_model.hpp"
#include "classic_menu_art.hpp"
#include "control_layouts.hpp"
#include "file_out.hpp"
#include "fill_content.hpp"
#include "hud_extras.hpp"
#include "installed_tables.hpp"
#include "rim_content.hpp"
#include "sample_demo.hpp"
#include "sample_movies.hpp"

#include "league_content.hpp"
#include "remaster_art.hpp"
#include "render_art.hpp"
#include "sample_sounds.hpp"
#include "sample_stats.hpp"
#include "scene_art.hpp"
#include "ui_art.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kelv-data/ai_line.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/num.hpp"
#include "support/ai_line_writer.hpp"
#include "support/col_writer.hpp"
#include "support/lw_writer.hpp"
#include "support/myo_writer.hpp"

namespace kelv_sample {

namespace {

namespace lw = kelv_data::lightwave;
namespace ai = kelv_data::ai_line;
using kelv_data::Result;
using kelv_data::num::fmt_f32;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float LEFT_X = 50.0f;    // the left straight, driven towards +z
constexpr float RIGHT_X = 150.0f;  // the right straight, driven towards -z
constexpr float NEAR_Z = 80.0f;    // where the straights meet the near turn
constexpr float FAR_Z = 200.0f;    // and the far turn
constexpr float CENTRE_X = 100.0f;
constexpr float ROAD_HALF = ROAD_HALF_WIDTH;
constexpr float AI_POINT_STEP = 1.0f;  // m between AI line points
constexpr float AI_RADIUS = 50.0f;     // the corner radius the AI plans with

class Writer {
 public:
  explicit Writer(const std::filesystem::path& dir) : dir_(dir) {}

  Result<void> bytes(std::string_view rel, const std::vector<uint8_t>& data) const {
    return write_bytes(dir_ / std::filesystem::path(std::string(rel)), data);
  }
  Result<void> text(std::string_view rel, std::string_view s) const {
    return bytes(rel, std::vector<uint8_t>(s.begin(), s.end()));
  }

 private:
  std::filesystem::path dir_;
};

// Arc length measured from (LEFT_X, NEAR_Z) in the direction of travel.
OvalPoint oval_from_base(float s) {
  const float half = PI * RADIUS;
  const float l = lap_length();
  s = std::fmod(s, l);
  if (s < 0) s += l;
  OvalPoint p;
  if (s < STRAIGHT) {
    p = {LEFT_X, NEAR_Z + s, 0, 1, 0, 0};
  } else if (s < STRAIGHT + half) {
    const float a = (s - STRAIGHT) / RADIUS;
    p = {CENTRE_X - RADIUS * std::cos(a),
         FAR_Z + RADIUS * std::sin(a),
         std::sin(a),
         std::cos(a),
         RADIUS,
         1};
  } else if (s < 2 * STRAIGHT + half) {
    p = {RIGHT_X, FAR_Z - (s - STRAIGHT - half), 0, -1, 0, 2};
  } else {
    const float a = (s - 2 * STRAIGHT - half) / RADIUS;
    p = {CENTRE_X + RADIUS * std::cos(a),
         NEAR_Z - RADIUS * std::sin(a),
         -std::sin(a),
         -std::cos(a),
         RADIUS,
         3};
  }
  return p;
}

lw::MotionKey key(std::vector<float> values, float frame, float linear = 0, float tension = 0,
                  float continuity = 0, float bias = 0) {
  return {std::move(values), frame, linear, tension, continuity, bias};
}

// The centreline: KEYS keys evenly spaced from the start line. Channels x, y,
// z, heading (the level channel), pitch (checkpoint number), bank, scale x, y,
// z (the tint). Checkpoint 1 sits a third of the way round, checkpoint 2 two
// thirds.
std::string centreline() {
  lw::Motion m;
  m.version = 1;
  m.channels = 9;
  const float step = lap_length() / float(KEYS);
  for (uint32_t k = 0; k < KEYS; ++k) {
    const OvalPoint p = oval_at(step * float(k));
    float checkpoint = 0;
    if (k == KEYS / 3) checkpoint = 1;
    if (k == 2 * KEYS / 3) checkpoint = 2;
    const float level = p.radius == 0 ? 0.2f : 0.8f;
    m.keys.push_back(key({p.x, 2.0f, p.z, level, checkpoint, 0, 1, 1, 1}, float(k)));
  }
  return kelv_test::motion_text(m);
}

std::vector<uint8_t> ai_line() {
  ai::AiLineFile f;
  const uint32_t n = uint32_t(std::lround(lap_length() / AI_POINT_STEP));
  const float step = lap_length() / float(n);
  for (uint32_t i = 0; i < n; ++i) {
    const OvalPoint p = oval_at(step * float(i));
    f.points.push_back({.x = p.x,
                        .z = p.z,
                        .left = ROAD_HALF,
                        .right = ROAD_HALF,
                        .dir_x = p.dir_x,
                        .dir_y = 0,
                        .dir_z = p.dir_z,
                        .radius = p.radius == 0 ? 0.0f : AI_RADIUS,
                        .section = p.section});
  }
  f.sections = {{0}, {AI_RADIUS}, {0}, {AI_RADIUS}};
  return kelv_test::ai_line_bytes(f);
}

// The fly-by: spline 1 holds on the grid from behind, then rises over it;
// spline 2 sweeps along the straight ahead of the cars.
std::string start_spline(int which) {
  lw::Motion m;
  m.version = 1;
  m.channels = 9;
  if (which == 1) {
    m.keys.push_back(key({LEFT_X + 12, 6, 95, 0, 0, 0, 1, 1, 1}, 0));
    m.keys.push_back(key({LEFT_X + 6, 14, 120, 0, 0, 0, 1, 1, 1}, 25));
  } else {
    m.keys.push_back(key({LEFT_X - 10, 5, 175, 0, 0, 0, 1, 1, 1}, 0));
    m.keys.push_back(key({LEFT_X - 4, 3, 150, 0, 0, 0, 1, 1, 1}, 25));
  }
  return kelv_test::motion_text(m);
}

// Six camera posts 20 m outside the road, 6 m up, all of the panning kind
// (linear value 0). Tension 0.05 and bias 100 give a zoom that grows with the
// distance up to 5.
std::string tv_camera() {
  lw::Motion m;
  m.version = 1;
  m.channels = 9;
  for (int i = 0; i < 6; ++i) {
    const OvalPoint p = oval_at(lap_length() * float(i) / 6.0f);
    // Outside is to the left of the direction of travel on a right-turning oval.
    const float x = p.x - p.dir_z * 20.0f;
    const float z = p.z + p.dir_x * 20.0f;
    m.keys.push_back(key({x, 6, z, 0, 0, 0, 0, 0, 0}, float(i), 0, 0.05f, 0, 100));
  }
  return kelv_test::motion_text(m);
}

// A box-shaped object of the given half width and height, standing on its
// origin. Only its vertices matter to the props: they give the body's box.
std::vector<uint8_t> box_object(float half, float height) {
  kelv_data::myo::Myo m;
  for (float y : {0.0f, height})
    for (float z : {-half, half})
      for (float x : {-half, half}) m.vertices.push_back({x, y, z});
  m.centre = {0, height / 2, 0};
  m.radius = std::sqrt(2 * half * half + height * height / 4);
  return kelv_test::myo_file(m);
}

// A traffic cone: an orange four-sided frustum (sides and a small top, no
// base), base half-width `half`, top half-width `top`. Its vertex bounds and
// ball are those of box_object(half, height), so its physics is the box's.
std::vector<uint8_t> cone_object(float half, float top, float height) {
  kelv_data::myo::Myo m;
  for (float y : {0.0f, height})
    for (float z : {-1.0f, 1.0f})
      for (float x : {-1.0f, 1.0f}) {
        const float h = y == 0 ? half : top;
        m.vertices.push_back({x * h, y, z * h});
      }
  // Corner indexes: bottom 0-3, top 4-7, each as (x-, z-), (x+, z-), (x-, z+),
  // (x+, z+); wound so that the faces' normals point out of the cone.
  const std::array<std::array<uint16_t, 4>, 5> faces = {{
      {4, 5, 1, 0},  // z-
      {7, 6, 2, 3},  // z+
      {6, 4, 0, 2},  // x-
      {5, 7, 3, 1},  // x+
      {6, 7, 5, 4},  // top
  }};
  for (const auto& f : faces) {
    const kelv_data::Vec3 a = m.vertices[f[0]], b = m.vertices[f[1]], c = m.vertices[f[2]];
    const kelv_data::Vec3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                          v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    kelv_data::Vec3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n) x /= l;
    kelv_data::myo::MyoPoly p;
    p.kind = 1;
    p.colours.assign(1, {240, 110, 20, 0});
    p.corners.assign(f.begin(), f.end());
    p.trailer = 0;
    p.plane = uint16_t(m.planes.size());
    m.planes.push_back({n[0], n[1], n[2], -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2])});
    m.polygons.push_back(std::move(p));
  }
  m.centre = {0, height / 2, 0};
  m.radius = std::sqrt(2 * half * half + height * height / 4);
  return kelv_test::myo_file(m);
}

// The props: five loose cones along the left edge of the start straight, and
// a banner over the far end of the straight that rises and falls on a looped
// motion (seen by no rays, so it is no body).
std::string prop_scene() {
  lw::LwScene scene;
  scene.fps = 30;
  for (int i = 0; i < 5; ++i) {
    lw::LwObject cone;
    cone.name = "cone";
    lw::Motion m;
    m.version = 1;
    m.channels = 9;
    m.keys.push_back(key({LEFT_X - 7.5f, 0, 150.0f + 6.0f * float(i), 0, 0, 0, 1, 1, 1}, 0));
    cone.motion.value = lw::LwMotion::Inline{m};
    cone.polygon_size = 1;
    cone.edge_color = {CONE_TYPE, 0};
    scene.objects.push_back(std::move(cone));
  }
  lw::LwObject banner;
  banner.name = "banner";
  lw::Motion m;
  m.version = 1;
  m.channels = 9;
  m.keys.push_back(key({LEFT_X, 6, 190, 0, 0, 0, 1, 1, 1}, 0));
  m.keys.push_back(key({LEFT_X, 8, 190, 0, 0, 0, 1, 1, 1}, 30));
  m.keys.push_back(key({LEFT_X, 6, 190, 0, 0, 0, 1, 1, 1}, 60));
  banner.motion.value = lw::LwMotion::Inline{m};
  banner.end_behavior = 2;
  banner.unseen_by_rays = true;
  banner.edge_color = {BANNER_TYPE, 0};
  scene.objects.push_back(std::move(banner));
  return kelv_test::scene_text(scene);
}

std::string track_sheet() {
  return "TrackName Oval Park\n"
         "BasePath Tracks\\Oval\n"
         "SplineName Tracks/Oval/centre.mot\n"
         "AITrackName Tracks/Oval\n"
         "CollisionName Tracks/Oval/oval.col\n"
         "MaterialsName Tracks/Oval/oval.mat\n"
         "CameraSplineName Tracks/Oval/tvcam.mot\n"
         "StartSpline1 start1.mot\n"
         "StartSpline2 start2.mot\n"
         "SceneName Tracks/Oval/oval.lws\n"
         "Laps 3\n"
         "StartGrid 10 10 2.5 2\n"
         "GoalCamera 58 4 150 0 10 0\n"
         // speed, blend, acc, blend, grip, blend, brake target, blend, corner
         // grip, corner base, catch-up
         "AI1 6 0.5 6 0.5 9 1 0.95 1 1.0 18 0\n"
         "AI2 7 0 7 0 10 1 0.95 1 1.2 18 0\n"
         "AI3 8 0.5 8 0.5 10 1 0.95 1 1.4 18 0\n"
         "AID0 8 0.5 8 0.5 10 1 0.95 1 1.4 18 0\n"
         "AID1 7 0.5 7 0.5 10 1 0.95 1 1.3 18 0\n"
         "AID2 7 0 7 0 10 1 0.95 1 1.2 18 0\n"
         "AID3 6 0.5 6 0.5 9 1 0.95 1 1.0 18 0\n";
}

std::string material_library() {
  return "MaterialName asphalt\n"
         "sndcontact hit.wav 0 1 1 1\n"
         "sndspin spin.wav 1 1 0.8 1\n"
         "spinspeedlimit 7\n"
         "bumpy 0\n"
         "contactanimid 1\n"
         "sparkanimid 2\n"
         "skidmark 1\n"
         "MaterialName wall\n"
         "sndcontact crash.wav 0 2 1 1\n"
         "bumpy 0\n"
         "sparkanimid 2\n"
         "MaterialName grass\n"
         "spinspeedlimit 4\n"
         "bumpy 0\n"
         "contactanimid 2\n"
         "skidmark 0\n";
}

// The infield between the straights is grass: wheels on it throw grass and
// leave footprints. It stays clear of the road by its width again.
constexpr float GRASS_X0 = 68.0f, GRASS_X1 = 132.0f, GRASS_Z0 = 90.0f, GRASS_Z1 = 190.0f;

// The arena: flat ground (asphalt, the infield patch grass) inside four walls.
kelv_test::ColFile oval_col() {
  constexpr float CELL = 4.0f, H = WALL_HEIGHT;
  auto cells = [&](float extent) {
    return uint16_t(2 * int(std::ceil((extent + 2 * CELL) / CELL / 2)));
  };
  kelv_test::ColBuilder b({-CELL, -CELL, -CELL}, 1.0f / CELL,
                          {cells(ARENA_X), cells(H), cells(ARENA_Z)}, 1);
  using kelv_data::Vec3;
  // Ground rectangles, normal up: counter-clockwise seen from above.
  auto ground = [&](float x0, float z0, float x1, float z1, uint16_t material) {
    b.add_polygon(std::array{Vec3{x0, 0, z0}, Vec3{x0, 0, z1}, Vec3{x1, 0, z1}}, material);
    b.add_polygon(std::array{Vec3{x0, 0, z0}, Vec3{x1, 0, z1}, Vec3{x1, 0, z0}}, material);
  };
  ground(0, 0, ARENA_X, GRASS_Z0, 0);
  ground(0, GRASS_Z1, ARENA_X, ARENA_Z, 0);
  ground(0, GRASS_Z0, GRASS_X0, GRASS_Z1, 0);
  ground(GRASS_X1, GRASS_Z0, ARENA_X, GRASS_Z1, 0);
  ground(GRASS_X0, GRASS_Z0, GRASS_X1, GRASS_Z1, 2);
  // Walls, normals pointing into the arena.
  const Vec3 g0{0, 0, 0}, g1{ARENA_X, 0, 0}, g2{ARENA_X, 0, ARENA_Z}, g3{0, 0, ARENA_Z};
  auto up = [&](Vec3 p) { return Vec3{p[0], H, p[2]}; };
  b.add_polygon(std::array{g0, g1, up(g1), up(g0)}, 1);
  b.add_polygon(std::array{g1, g2, up(g2), up(g1)}, 1);
  b.add_polygon(std::array{g2, g3, up(g3), up(g2)}, 1);
  b.add_polygon(std::array{g3, g0, up(g0), up(g3)}, 1);
  return b.build();
}

struct CarSpec {
  std::string_view name;
  float weight, acc_force, max_rpm;
  // N at full steer on each front wheel. A race gives every computer car
  // 14000 and the player's car the sheet's own value, which the computer also
  // steers with under --autopilot: far below that (3000 was here once) the
  // car cannot hold the oval's 50 m turns at the speeds the line plans for.
  float turn_force;
  int speed_level, acc_level, grip_level;
  std::string_view gears;
};

// A car about 4.2 m long and 1.8 m wide. A race stands a car's physics origin
// MODEL_OFFSET (0.32 m) below the ground it is placed on, so the ground lies at
// y = 0.32 in the car's frame. The hubs sit at 0.52 with 0.3 m of spring travel
// either way: at the game's gravity each spring (0.3 m x 100000) carries a
// quarter of the car compressed by 0.32, that is 0.2 m below the hubs, right at
// the ground. A wheel whose hub sinks below the ground pushes no more, so the
// springs are stiff enough to hold a quarter of the car plus the largest pitch
// load transfer (PITCH_MAX, braking or accelerating hard) with travel to spare;
// softer springs let the nose or tail sink onto the hull at speed, where the
// car loses its steering or its drive and stops until it is reset. The hull's
// floor (0.5) and the probe points at the centre of mass (0.7) clear the ground.
std::string car_sheet(const CarSpec& c) {
  return fmt::format(
      "CarName {}\n"
      "SpeedLevel {}\n"
      "AccLevel {}\n"
      "GripLevel {}\n"
      "Gears 5\n"
      "PhyGearRatio {}\n"
      "PhyCornerFL -0.9 0.5 2.1\n"
      "PhyCornerFR 0.9 0.5 2.1\n"
      "PhyCornerBR 0.9 0.5 -2.1\n"
      "PhyCornerBL -0.9 0.5 -2.1\n"
      "PhyWeight {}\n"
      "PhyMinRPM 900\n"
      "PhyMaxRPM {}\n"
      "PhyAccForce {}\n"
      "PhyBrakeForce 9000\n"
      "PhyTurnForce {}\n"
      "PhyCenterMass 0 0.7 0\n"
      "PhyWheelFL -0.8 0.52 1.4\n"
      "PhyWheelFR 0.8 0.52 1.4\n"
      "PhyWheelBR 0.8 0.52 -1.3\n"
      "PhyWheelBL -0.8 0.52 -1.3\n"
      "PhySpringLength 0.3\n"
      "PhySpringStrength 100000\n",
      c.name, c.speed_level, c.acc_level, c.grip_level, c.gears, fmt_f32(c.weight),
      fmt_f32(c.max_rpm), fmt_f32(c.acc_force), fmt_f32(c.turn_force));
}

struct ProfileSpec {
  std::string_view file, name, nick, picture;
  int aggressiveness, eagerness;
  std::string_view colour;
};

std::string profile_sheet(const ProfileSpec& p) {
  return fmt::format(
      "PlayerName {}\n"
      "PlayerNick {}\n"
      "PlayerPicture {}\n"
      "Aggressiveness {}\n"
      "Eagerness {}\n"
      "CarColour1 {}\n"
      "CarColour2 30 30 30\n"
      "CarColour3 220 220 220\n"
      "PlayerColour {}\n",
      p.name, p.nick, p.picture, p.aggressiveness, p.eagerness, p.colour, p.colour);
}

}  // namespace

float lap_length() {
  return 2 * STRAIGHT + 2 * PI * RADIUS;
}

OvalPoint oval_at(float s) {
  return oval_from_base(s + START_OFFSET);
}

Result<void> write_sample_game(const std::filesystem::path& dir) {
  const Writer w(dir);
  // Moderate engine forces (each back wheel pushes with twice the force): a
  // much stronger engine keeps the pitch load transfer at its limit whenever
  // the throttle is open and squats the car past its back springs.
  static constexpr CarSpec CARS[] = {
      {"Red Arrow", 1000, 2100, 7000, 12000, 6, 6, 6, "40 60 90 120 150 180"},
      {"Blue Comet", 950, 2000, 7200, 12000, 5, 7, 5, "40 58 88 118 148 176"},
      {"Green Hornet", 1050, 2200, 6800, 12000, 7, 5, 6, "40 62 92 124 154 184"},
  };
  static constexpr ProfileSpec PROFILES[] = {
      {"ada.adp", "Ada Quill", "Quill", "ada.tga", 60, 40, "200 40 40"},
      {"bo.adp", "Bo Varden", "Bo", "bo.tga", 30, 70, "40 80 200"},
      {"cyd.adp", "Cyd Ostrel", "Cyd", "cyd.tga", 80, 50, "60 180 60"},
  };

  if (auto r = w.text("kelv.exe", ""); !r) return r;
  if (auto r = w.text("Game/Track1.trk", track_sheet() + track_map_line() + track_table_lines() +
                                             scene_track_lines() + render_track_lines());
      !r)
    return r;
  for (size_t i = 0; i < std::size(CARS); ++i)
    if (auto r = w.text(fmt::format("Game/car{:02}.car", i + 1),
                        car_sheet(CARS[i]) + car_file_line(unsigned(i + 1)) +
                            car_table_lines(unsigned(i + 1)) + scene_car_lines(unsigned(i + 1)));
        !r)
      return r;
  if (auto r = w.text("Data/Material.mat", material_library()); !r) return r;
  if (auto r = w.text("Tracks/Oval/oval.mat", "material asphalt\nmaterial wall\nmaterial grass\n");
      !r)
    return r;
  const kelv_test::ColFile col = oval_col();
  if (auto r = w.bytes("Tracks/Oval/oval.col", col.bytes()); !r) return r;
  if (auto r = w.text("Tracks/Oval/centre.mot", centreline()); !r) return r;
  if (auto r = w.bytes("Tracks/Oval/AI/ai.dat", ai_line()); !r) return r;
  if (auto r = w.text("Tracks/Oval/start1.mot", start_spline(1)); !r) return r;
  if (auto r = w.text("Tracks/Oval/start2.mot", start_spline(2)); !r) return r;
  if (auto r = w.text("Tracks/Oval/tvcam.mot", tv_camera()); !r) return r;
  if (auto r = w.text("Tracks/Oval/oval.lws", prop_scene()); !r) return r;
  if (auto r = w.bytes("Tracks/Oval/Objects/cone.myo", cone_object(0.3f, 0.06f, 0.8f)); !r)
    return r;
  if (auto r = w.bytes("Tracks/Oval/Objects/banner.myo", box_object(8.0f, 1.5f)); !r) return r;
  for (const ProfileSpec& p : PROFILES)
    if (auto r = w.text(fmt::format("League/Profiles/{}", p.file), profile_sheet(p)); !r) return r;
  if (auto r = write_ui_art(dir, unsigned(std::size(CARS))); !r) return r;
  if (auto r = write_classic_menu_art(dir); !r) return r;
  if (auto r = write_installed_tables(dir); !r) return r;
  if (auto r = write_league_content(dir); !r) return r;
  if (auto r = write_sample_stats(dir); !r) return r;
  if (auto r = write_scene_art(dir, unsigned(std::size(CARS))); !r) return r;
  if (auto r = add_world_lights(dir); !r) return r;
  if (auto r = write_remaster_art(dir); !r) return r;
  if (auto r = write_sample_sounds(dir); !r) return r;
  if (auto r = write_fill_content(dir); !r) return r;
  if (auto r = write_body_content(dir); !r) return r;
  if (auto r = write_rim_content(dir); !r) return r;
  if (auto r = write_car_model(dir); !r) return r;
  if (auto r = write_hud_extras(dir); !r) return r;
  if (auto r = write_control_layouts(dir); !r) return r;
  if (auto r = write_sample_demo(dir); !r) return r;
  if (auto r = write_sample_movies(dir); !r) return r;
  return {};
}

}  // namespace kelv_sample
