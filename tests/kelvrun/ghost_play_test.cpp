// Racing against a recorded demo: preparing its cars, sampling them at a
// demo time, drawing them beside the race, and a race against the sample
// game's demo from its first message to the end of the recording.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "kelv-sim/demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_dots.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/playback/demo.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/sample_game_dir.hpp"

namespace {

using kelv_data::qde::Qde;
using kelv_data::qde::QdeCar;
using kelv_data::qde::QdeRecord;
using kelv_data::qde::QdeSlot;
using kelvrun::playback::demo::DemoPlayback;
using kelvrun::playback::demo::Role;
using kelvview::render::Instance;
using kelvview::scene::CAR_MESHES;

// A car heading along +z, moved along x and z alike.
QdeCar at_x(float x) {
  QdeCar c;
  c.position = {x, 0.5f, x};
  c.wheel_ext = {1, 1, 1, 1};
  return c;
}

QdeRecord record(uint32_t time, uint32_t mask, float x0, float x1, float x2) {
  return {{at_x(x0), at_x(x1), at_x(x2)}, mask, time};
}

// Three recorded cars in slots 0, 2 and 5, the player in slot 2; slot 5's
// car is not in the game's car table. Slot 5 is missing from the first
// record's mask; records 2 and 3 share one time.
Qde recording() {
  std::array<QdeSlot, kelv_data::qde::SLOT_COUNT> slots{};
  for (uint32_t s : {0u, 2u, 5u}) {
    slots[s].used = true;
    slots[s].driver = "driver " + std::to_string(s);
  }
  slots[0].car = "blue comet";
  slots[2].car = "Red Arrow";
  slots[5].car = "No Such Car";
  Qde q = Qde::create("Oval Park", 1, 0, 2, slots);
  q.records = {record(0, 0b000101, 0, 100, 200), record(100, 0b100101, 10, 110, 210),
               record(200, 0b100101, 20, 120, 220), record(200, 0b100101, 30, 130, 230),
               record(300, 0b100101, 40, 140, 240)};
  return q;
}

const std::vector<std::pair<std::string, uint32_t>> CAR_TABLE{{"Red Arrow", 1}, {"Blue Comet", 2}};

class GhostPlay : public kelv_test::SampleGameSuiteWithoutBodies {
 protected:
  static DemoPlayback prepared(Role role, size_t grid_cars) {
    auto p =
        kelvrun::playback::demo::parse(game_dir(), recording(), grid_cars, role, 2, CAR_TABLE, 3);
    EXPECT_TRUE(p) << p.error();
    return p ? std::move(*p) : DemoPlayback{};
  }
};

TEST_F(GhostPlay, PreparingKeepsEachCarsRowSlotAndNumber) {
  struct Car {
    size_t row;
    uint32_t slot;
    size_t race_car;
    uint32_t number;
  };
  struct Case {
    Role role;
    size_t grid;
    std::vector<Car> cars;
  };
  // Watched, the recorded player's car is the race's own: the later slot
  // keeps its row 2. An unknown car name takes the default car.
  for (const Case& c : {Case{Role::Ghost, 1, {{0, 0, 1, 2}, {1, 2, 2, 1}, {2, 5, 3, 3}}},
                        Case{Role::Demo, 0, {{0, 0, 0, 2}, {2, 5, 1, 3}}}}) {
    const DemoPlayback d = prepared(c.role, c.grid);
    ASSERT_EQ(d.cars.size(), c.cars.size()) << int(c.role);
    for (size_t i = 0; i < c.cars.size(); ++i) {
      EXPECT_EQ(d.cars[i].row, c.cars[i].row) << i;
      EXPECT_EQ(d.cars[i].slot, c.cars[i].slot) << i;
      EXPECT_EQ(d.cars[i].race_car, c.cars[i].race_car) << i;
      EXPECT_EQ(d.numbers[i], c.cars[i].number) << i;
      EXPECT_FLOAT_EQ(d.cars[i].wheel_radius, kelvrun::playback::demo::DEFAULT_WHEEL_RADIUS);
    }
  }
  // A car whose sheet cannot be read ends the preparation.
  auto broken = kelvrun::playback::demo::parse(game_dir(), recording(), 0, Role::Ghost, 2, {}, 99);
  EXPECT_FALSE(broken);
}

TEST_F(GhostPlay, SamplesFollowTheRecordsAndTheirMasks) {
  const DemoPlayback d = prepared(Role::Ghost, 1);
  struct Case {
    double t;
    std::vector<std::pair<uint32_t, float>> slot_x;  // the cars present, physics x
  };
  const std::vector<Case> cases{
      // Before the first record it holds; slot 5 is clear in that record's mask.
      {-500, {{0, 0}, {2, 100}}},
      {50, {{0, 5}, {2, 105}}},
      // From the second record on slot 5 is drawn too.
      {150, {{0, 15}, {2, 115}, {5, 215}}},
      // At a time two records share, the later of them with weight 0.
      {200, {{0, 30}, {2, 130}, {5, 230}}},
      {250, {{0, 35}, {2, 135}, {5, 235}}},
      // After the last it holds the last.
      {900, {{0, 40}, {2, 140}, {5, 240}}},
  };
  for (const Case& c : cases) {
    const auto samples = kelvrun::playback::demo::sample_at(d, c.t);
    ASSERT_EQ(samples.size(), c.slot_x.size()) << c.t;
    for (size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(samples[i].car->slot, c.slot_x[i].first) << c.t;
      EXPECT_NEAR(samples[i].pose.position.x, c.slot_x[i].second, 1e-3f) << c.t;
      // The model origin is lowered along the car's up axis to the physics origin.
      EXPECT_LT(samples[i].pose.position.y, 0.5f) << c.t;
    }
  }
  // The distance rolled along the heading goes with the time.
  EXPECT_NEAR(kelvrun::playback::demo::sample_at(d, 250).front().value, 35.0f, 1e-3f);
  EXPECT_NEAR(kelvrun::playback::demo::sample_at(d, -500).front().value, 0.0f, 1e-3f);
  EXPECT_FALSE(kelvrun::playback::demo::ended(d, 300));
  EXPECT_TRUE(kelvrun::playback::demo::ended(d, 301));

  DemoPlayback empty = d;
  empty.qde.records.clear();
  EXPECT_TRUE(kelvrun::playback::demo::sample_at(empty, 0).empty());
  EXPECT_TRUE(kelvrun::playback::demo::ended(empty, 0));
}

// One raced car in a scene that holds four cars' meshes: the recording's
// three cars stand in scene slots 1..3.
TEST_F(GhostPlay, RecordedCarsAreDrawnSeeThroughWithTheirShadows) {
  auto s =
      kelvview::drive::Session::load(game_dir(), 1, std::vector<uint32_t>{1}, 0, std::nullopt,
                                     kelv_sim::race::Difficulty::Medium, 1, false, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < 4 * CAR_MESHES; ++c) scene.car_meshes.push_back(kelvview::scene::Mesh(3));
  kelvview::drive::scene_marks(*s, scene);
  DemoPlayback d = prepared(Role::Ghost, 1);
  // The recording lies on the oval's ground where the race has it at 150 ms.
  const auto start = s->race.car_view(0).pos;
  for (auto& rec : d.qde.records)
    for (auto& car : rec.cars)
      car.position = {start.x + car.position[0] / 100, start.y + 0.5f, start.z + 1};
  s->race.acc = 0;
  s->race.countdown = 6.0f - 0.15f;

  std::vector<Instance> cars, second, through;
  s->car_meshes(cars, true);
  const size_t own = cars.size();
  kelvrun::front::ghost_poses(*s, &d, false, cars, second, through);
  EXPECT_EQ(cars.size(), own);        // the raced car stays solid
  ASSERT_EQ(through.size(), 3 * 5u);  // three bodies with four wheels each
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(through[5 * k].model, (k + 1) * CAR_MESHES) << k;
    EXPECT_FALSE(through[5 * k].followed);
  }
  // The body of slot 0's car at x = start + 0.15 (the records' 15 m / 100).
  EXPECT_NEAR(through[0].matrix[12], start.x + 0.15f, 0.02f);

  // The maps' dots: the ghost lap's first, then each recorded car where it is drawn.
  s->ghost = kelv_sim::ghost::Ghost{};
  s->ghost->samples.push_back({.time = 0, .position = {7, 8, 9}, .rotation = {}});
  s->ghost->lap_ms = 1000;
  const auto dots = kelvrun::front::ghost_dots(*s, &d);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[0], (std::array<float, 3>{7, 8, 9}));
  const auto recorded = kelvrun::playback::demo::sample_at(d, kelv_sim::demo::clock_ms(s->race));
  ASSERT_EQ(recorded.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const auto& p = recorded[k].pose.position;
    EXPECT_EQ(dots[k + 1], (std::array<float, 3>{p.x, p.y, p.z})) << k;
  }
  EXPECT_NEAR(dots[1][0], start.x + 0.15f, 0.02f);
  EXPECT_EQ(kelvrun::front::ghost_dots(*s, nullptr).size(), 1u);
  s->ghost.reset();

  std::vector<kelvview::mesh::Vertex> shadows;
  kelvrun::front::demo_shadows(*s, &d, shadows);
  EXPECT_EQ(shadows.size(), 3 * 6u);  // a quad under each
  std::vector<kelvview::mesh::Vertex> none;
  kelvrun::front::demo_shadows(*s, nullptr, none);
  EXPECT_TRUE(none.empty());
}

// A race against the sample game's recorded demo, cut to its first 6.5 s:
// the player's car alone on the grid, the recording's eight cars drawn
// beside it, the start and end messages.
TEST_F(GhostPlay, ARaceAgainstTheSampleDemo) {
  using kelvrun::front::Game;
  Game g = Game::load(game_dir());
  auto demo = Qde::load(game_dir() / "Demos" / "OvalRace.QDE");
  ASSERT_TRUE(demo) << demo.error();
  std::erase_if(demo->records, [](const QdeRecord& r) { return r.time_ms > 6500; });
  const auto slots = demo->car_slots().size();
  const double last = demo->records.back().time_ms;
  g.road->ghost_recording = std::move(*demo);
  g.kind = kelvrun::front::GameKind::Ghostmode;
  ASSERT_TRUE(g.start_race());
  g.set_screen(kelvrun::Screen::Race);
  ASSERT_TRUE(g.road->race);
  ASSERT_TRUE(g.road->race->ghost_demo);
  EXPECT_EQ(g.road->race->session.race.cars.size(), 1u);
  EXPECT_EQ(g.road->race->ghost_demo->cars.size(), slots);
  ASSERT_TRUE(g.road->race->message);
  EXPECT_EQ(g.road->race->message->text, "Ghost play started!");

  std::vector<Instance> cars, second, through;
  kelvrun::front::ghost_poses(g.road->race->session, &*g.road->race->ghost_demo, false, cars,
                              second, through);
  EXPECT_EQ(through.size(), slots * 5);
  // The HUD's map shows a dot for every recorded car.
  g.prefs->settings.hud_map = true;
  const auto hud = kelvrun::hud::gather(g, g.road->race->session, false, 1);
  ASSERT_TRUE(hud.minimap);
  EXPECT_EQ(hud.minimap->ghosts.size(), slots);

  bool ended = false;
  for (int f = 0; f < 60 * 20 && g.road->race && !ended; ++f) {
    g.update(1.0f / 60, {});
    ended = g.road->race->message && g.road->race->message->text == "End of ghost play!";
  }
  EXPECT_TRUE(ended);
  EXPECT_GT(kelv_sim::demo::clock_ms(g.road->race->session.race), last);
  EXPECT_EQ(g.screen, kelvrun::Screen::Race);  // the race goes on to its finish
}

}  // namespace
