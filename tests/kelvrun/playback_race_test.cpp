// The replay viewer on the sample game's recorded race (8 cars, 3 laps): the
// race's cars placed from the file, played to the end, seeks that give the
// same race bit for bit, and the race view showing the race as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/qde.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/playback/playback.hpp"
#include "kelvrun/playback/session_race.hpp"
#include "sample_demo.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using kelvrun::playback::Playback;
using kelvrun::playback::SessionRace;
using kelvview::drive::Session;

namespace {

class PlaybackRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_dir = new kelv_test::TempDir;
    ASSERT_TRUE(kelv_sample::write_sample_game(suite_dir->path()));
    auto q = kelv_data::qde::Qde::load(suite_dir->path() / "Demos" / kelv_sample::SAMPLE_DEMO);
    ASSERT_TRUE(q) << q.error();
    suite_demo = new kelv_data::qde::Qde(std::move(*q));
  }
  static void TearDownTestSuite() {
    delete suite_demo;
    delete suite_dir;
    suite_demo = nullptr;
    suite_dir = nullptr;
  }
  // Eight cars as recorded, placed from the file; the last is the recorded
  // player.
  static Session race() {
    auto s = Session::load(suite_dir->path(), 1, std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 1, 2}, 7,
                           std::nullopt, kelv_sim::race::Difficulty(1), 3, true, std::nullopt);
    EXPECT_TRUE(s) << s.error();
    return std::move(*s);
  }
  // The sample demo watched through the Game, in the viewer's look (the
  // remaster look with the modern HUD) or in the plain demo play.
  static kelvrun::front::Game watching(bool viewer) {
    auto g = kelvrun::front::Game::load(suite_dir->path());
    if (viewer) {
      g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
      g.prefs->settings.view.modern_hud = true;
    }
    EXPECT_TRUE(g.start_recording_race(*suite_demo));
    g.set_screen(kelvrun::Screen::Race);
    return g;
  }
  static kelv_test::TempDir* suite_dir;
  static kelv_data::qde::Qde* suite_demo;
};
kelv_test::TempDir* PlaybackRace::suite_dir = nullptr;
kelv_data::qde::Qde* PlaybackRace::suite_demo = nullptr;

// Every car's physics state and the clocks, compared bit for bit.
void expect_same_race(const kelv_sim::session::Race& a, const kelv_sim::session::Race& b) {
  EXPECT_EQ(a.clock_ms, b.clock_ms);
  EXPECT_EQ(a.countdown, b.countdown);
  EXPECT_EQ(a.acc, b.acc);
  ASSERT_EQ(a.cars.size(), b.cars.size());
  for (size_t i = 0; i < a.cars.size(); ++i) {
    const auto &x = a.cars[i].car, &y = b.cars[i].car;
    EXPECT_EQ(kelv_sim::session::CarPose::of(x), kelv_sim::session::CarPose::of(y)) << i;
    EXPECT_EQ(x.vel.x, y.vel.x) << i;
    EXPECT_EQ(x.vel.y, y.vel.y) << i;
    EXPECT_EQ(x.vel.z, y.vel.z) << i;
    EXPECT_EQ(x.rpm, y.rpm) << i;
    EXPECT_EQ(a.cars[i].progress.distance, b.cars[i].progress.distance) << i;
    EXPECT_EQ(a.cars[i].progress.lap, b.cars[i].progress.lap) << i;
  }
}

}  // namespace

TEST_F(PlaybackRace, OpensWithTheRecordedPlayersLaps) {
  Session s = race();
  const auto track = s.race.track.analyse();
  const Playback pb = Playback::open(*suite_demo, &track);
  EXPECT_EQ(pb.length, double(suite_demo->records.back().time_ms));
  ASSERT_EQ(pb.lap_marks.size(), 3u);
  EXPECT_EQ(pb.lap_marks[0], 6000);
  ASSERT_TRUE(pb.finish);
  EXPECT_GT(*pb.finish, pb.lap_marks[2]);
  EXPECT_LE(*pb.finish, pb.length);
  ASSERT_TRUE(pb.best_lap);
  EXPECT_LT(*pb.best_lap, 3u);
}

TEST_F(PlaybackRace, PlaysToTheEndWithTheCarOnItsRecordedLine) {
  Session s = race();
  const auto track = s.race.track.analyse();
  Playback pb = Playback::open(*suite_demo, &track);
  SessionRace r(s, *suite_demo);
  pb.speed = 4;
  int frames = 0;
  while (!pb.end_choice && frames < 60 * 60) {
    pb.update(r, *suite_demo, 7, 1.0f / 60, std::nullopt);
    ++frames;
    if (frames == 600) {
      // The placed car stands where the file has it at the clock.
      const auto sample = kelv_sim::demo::step(*suite_demo, 7, r.clock());
      ASSERT_TRUE(sample);
      const auto& car = s.race.cars[7].car;
      const auto rot = kelv_data::qde::angles_to_matrix(*sample);
      const auto up = rot[1];
      const float off = car.model_offset();
      EXPECT_NEAR(car.pos.x, sample->position[0] - up[0] * off, 1e-3);
      EXPECT_NEAR(car.pos.z, sample->position[2] - up[2] * off, 1e-3);
    }
  }
  EXPECT_TRUE(pb.end_choice);
  EXPECT_FALSE(pb.playing);
  EXPECT_NEAR(r.clock(), pb.length, 20);
  // Every car, moved by the file, ran its laps.
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(s.race.cars[i].recorded) << i;
    EXPECT_GE(s.race.cars[i].progress.lap, 3u) << i;
  }
  EXPECT_GE(pb.keyframes.size(), size_t(pb.length / 500) - 2);
}

TEST_F(PlaybackRace, SeekingFromBeforeAndAfterGivesTheSameRaceBitForBit) {
  Session s = race();
  Playback pb = Playback::open(*suite_demo, nullptr);
  SessionRace r(s, *suite_demo);
  pb.speed = 4;
  while (r.clock() < 30000) pb.update(r, *suite_demo, 7, 1.0f / 60, std::nullopt);
  const double t = 21234;
  pb.seek(r, t);  // from after: a jump back
  const auto after = s.race;
  EXPECT_NEAR(r.clock(), t, 1.0);
  pb.seek(r, 3000);
  pb.seek(r, t);  // from before the keyframe that covers t
  expect_same_race(s.race, after);
  // A seek onto a keyframe gives the race as it was recorded there.
  const auto& k = pb.keyframes[40];
  s.race.restore_snapshot(static_cast<const kelvrun::playback::RaceKeyframe&>(*k.snapshot).race);
  const auto at_key = s.race;
  pb.seek(r, 29000);
  pb.seek(r, k.time);
  expect_same_race(s.race, at_key);
  EXPECT_EQ(r.clock(), k.time);
}

// A seek re-simulates the race it skips: the race it lands on, with every
// lap and checkpoint time the HUD shows, is the race played through at
// normal speed, and at 4x.
TEST_F(PlaybackRace, SeekingGivesTheRaceOfPlayingThrough) {
  Session played = race();
  Playback pb = Playback::open(*suite_demo, nullptr);
  SessionRace r(played, *suite_demo);
  while (r.clock() < 27000) pb.update(r, *suite_demo, 7, 1.0f / 60, std::nullopt);
  const double t = r.clock();
  const auto& me = played.race.cars[7].progress;
  ASSERT_TRUE(me.best_lap);  // a lap done before t
  for (const uint32_t speed : {2u, 4u}) {
    SCOPED_TRACE(speed);
    Session other = race();
    Playback fast = Playback::open(*suite_demo, nullptr);
    SessionRace o(other, *suite_demo);
    fast.speed = speed;
    while (o.clock() < t - 1000) fast.update(o, *suite_demo, 7, 1.0f / 60, std::nullopt);
    fast.seek(o, t);
    expect_same_race(other.race, played.race);
    const auto& p = other.race.cars[7].progress;
    EXPECT_EQ(p.best_lap, me.best_lap);
    EXPECT_EQ(p.last_lap, me.last_lap);
    EXPECT_EQ(p.lap_start, me.lap_start);
    EXPECT_EQ(p.key_times, me.key_times);
  }
}

// The headless seek of the sample demo to 20 s, just past the end of the
// player's first lap: the HUD's best lap is the lap as played, and the lap's
// message, which was shown before the seek's target, is gone.
TEST_F(PlaybackRace, ASeekKeepsTheLapsAndDropsTheirMessages) {
  using kelvrun::front::Game;
  Session played = race();
  Playback pb = Playback::open(*suite_demo, nullptr);
  SessionRace r(played, *suite_demo);
  while (r.clock() < 26000) pb.update(r, *suite_demo, 7, 1.0f / 60, std::nullopt);
  const auto best = played.race.cars[7].progress.best_lap;
  ASSERT_TRUE(best);

  Game g = watching(true);
  ASSERT_TRUE(g.road->race);
  ASSERT_TRUE(g.apply_playback_words("at=20"));
  for (int i = 0; i < 6; ++i) g.update(1.0f / 60, {});
  const auto& play = *g.road->race;
  EXPECT_EQ(play.session.race.cars[play.session.followed].progress.best_lap, best);
  EXPECT_FALSE(play.lap_message);
  EXPECT_FALSE(play.session.lap_flash);
}

TEST_F(PlaybackRace, WatchedThroughTheGame) {
  using kelvrun::front::Game;
  Game g = Game::load(suite_dir->path());
  EXPECT_EQ(g.apply_playback_words("paused").error(), "--playback: no race");
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_hud = true;
  ASSERT_TRUE(g.start_recording_race(*suite_demo));
  ASSERT_TRUE(g.road->playback);
  ASSERT_TRUE(g.transport_mode());
  g.set_screen(kelvrun::Screen::Race);
  const std::pair<const char*, const char*> refused[] = {
      {"rate=3", "--playback rate: 0.25 0.5 1 2 4"},
      {"at=soon", "--playback at=soon: a number"},
      {"cam=side", "--playback cam: chase far incar bumper tv"},
      {"ptr=3", "--playback ptr=X:Y: window px"},
      {"paused,zoom",
       "--playback zoom: at=S paused rate=R tele idle ended cam=NAME hold=-1|1 ptr=X:Y press"},
  };
  for (const auto& [words, message] : refused)
    EXPECT_EQ(g.apply_playback_words(words).error(), message) << words;
  EXPECT_FALSE(g.road->playback->playing);  // the words before a refused one apply
  g.road->playback->playing = true;
  auto words = g.apply_playback_words("at=10,rate=4,tele,hold=-1,ptr=20:30,press,cam=far");
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(words->keys, std::vector{kelvrun::controls::KeyCode::ArrowLeft});
  EXPECT_EQ(words->pointer, (std::array<uint32_t, 2>{20, 30}));
  EXPECT_TRUE(words->press);
  EXPECT_EQ(g.road->race->session.cam_mode, kelvrun::front::CameraMode::FarChase);
  EXPECT_EQ(g.road->playback->unfold, 1.0f);
  EXPECT_FALSE(g.road->playback->trace.empty());
  const auto clock = [&] { return kelv_sim::demo::clock_ms(g.road->race->session.race); };
  // The race's clock counts whole ticks.
  const double at = clock();
  EXPECT_NEAR(at, 16000, 1000.0 / 60);
  // The race tick plays it at 4x with the recorded car placed.
  for (int i = 0; i < 15; ++i) g.update(1.0f / 60, {});
  EXPECT_NEAR(clock() - at, 1000, 1000.0 / 60);
  ASSERT_TRUE(g.apply_playback_words("ended"));
  g.update(1.0f / 60, {});
  EXPECT_TRUE(g.road->playback->end_choice);
  ASSERT_TRUE(g.road->race->message);
  EXPECT_EQ(g.road->race->message->text, "End of demo play!");
  // BACK TO THE LIST: the race goes, the recordings screen comes.
  g.road->playback->leave = true;
  g.update(1.0f / 60, {});
  EXPECT_FALSE(g.road->race);
  for (int i = 0; i < 30 && g.pending_screen; ++i) g.update(1.0f / 60, {});
  EXPECT_EQ(g.screen, kelvrun::Screen::Replays);
  EXPECT_FALSE(g.road->playback);
}

// Watching the sample demo through the Game, in the plain look and in the
// viewer's: every recorded car is in the race and stands where the file has
// it; the speed the race view reads is the recording's own (not the jump
// between placements); nothing slides on the grid before the green light;
// and the race ends in the recorded order.
TEST_F(PlaybackRace, TheRaceViewShowsTheRecordedRace) {
  using kelvrun::front::Game;
  namespace demo = kelv_sim::demo;
  const auto& recs = suite_demo->records;
  const size_t n = recs.front().cars.size();
  // The slowest and fastest speed (km/h) of car k between the records within
  // 250 ms of t; standing before the first record.
  auto recorded_speeds = [&](size_t k, double t) {
    float lo = 1e9f, hi = 0.0f;
    for (size_t i = 1; i < recs.size(); ++i) {
      if (recs[i].time_ms < t - 250 || recs[i - 1].time_ms > t + 250) continue;
      const auto& a = recs[i - 1].cars[k].position;
      const auto& b = recs[i].cars[k].position;
      const float d = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
      const float kmh = d / float(recs[i].time_ms - recs[i - 1].time_ms) * 3600.0f;
      lo = std::min(lo, kmh);
      hi = std::max(hi, kmh);
    }
    return hi < lo ? std::pair{0.0f, 0.0f} : std::pair{lo, hi};  // none: before the first
  };
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "plain");
    Game g = watching(viewer);
    ASSERT_TRUE(g.road->race);
    EXPECT_EQ(g.transport_mode(), viewer);
    auto& session = g.road->race->session;
    auto& r = session.race;
    ASSERT_EQ(r.cars.size(), n);
    EXPECT_EQ(session.followed, g.road->race->demo_slot);
    if (viewer) g.road->playback->speed = 4;  // x4
    size_t checked = 0;
    const double end = double(recs.back().time_ms);
    for (int f = 0; f < 60 * 120 && demo::clock_ms(r) < end; ++f) {
      g.update(1.0f / 60, {});
      ASSERT_TRUE(g.road->race);
      const double t = demo::clock_ms(r);
      if (r.countdown > 0) {
        ASSERT_EQ(session.skids.segments().size(), 0u) << "skid marks on the grid at " << t;
        ASSERT_EQ(session.spawned.smoke, 0u) << t;
      }
      if (f % 10 != 0 || t > end) continue;
      for (size_t k = 0; k < n; ++k) {
        const auto sample = demo::step(*suite_demo, k, t);
        ASSERT_TRUE(sample);
        const auto& car = r.cars[k];
        const auto up = kelv_data::qde::angles_to_matrix(*sample)[1];
        const float off = car.car.model_offset();
        ASSERT_NEAR(car.car.pos.x, sample->position[0] - up[0] * off, 1e-3) << k << " at " << t;
        ASSERT_NEAR(car.car.pos.z, sample->position[2] - up[2] * off, 1e-3) << k << " at " << t;
        const auto [lo, hi] = recorded_speeds(k, t);
        // The forward part of the motion: a little less in a slide.
        const float kmh = std::fabs(car.substep_out.speed_kmh);
        ASSERT_GE(kmh, 0.85f * lo - 2.0f) << k << " at " << t;
        ASSERT_LE(kmh, hi + 2.0f) << k << " at " << t;
        ASSERT_EQ(car.substep_out.gear, sample->gear) << k << " at " << t;
      }
      ++checked;
    }
    EXPECT_GT(checked, 100u);
    // Every car took part and they finished in the recorded order.
    const auto track = r.track.analyse();
    const auto stats = kelv_sim::demo_stats::DemoStats::compute(*suite_demo, track);
    ASSERT_TRUE(stats);
    EXPECT_EQ(r.order(), stats->order);
    for (size_t k = 0; k < n; ++k) {
      const auto& finished = r.cars[k].progress.finished;
      const auto& recorded = stats->cars[k].race_time;
      ASSERT_EQ(finished.has_value(), recorded.has_value()) << k;
      if (finished) {
        EXPECT_NEAR(double(*finished), double(*recorded), 70.0) << k;  // about a record apart
      }
    }
  }
}

// The camera of a watched recording rides on the car where the file places
// it, in the viewer and in the plain demo play: at speed the bumper eye
// stood a tick's travel (0.7 m at 160 km/h) behind where it belongs, inside
// the car's nose.
TEST_F(PlaybackRace, TheCameraRidesOnThePlacedCar) {
  using kelvrun::front::Game;
  using kelvview::drive::CamMode;
  for (const bool viewer : {true, false}) {
    SCOPED_TRACE(viewer ? "viewer" : "plain");
    Game g = watching(viewer);
    ASSERT_TRUE(g.road->race);
    auto& s = g.road->race->session;
    if (viewer) {
      ASSERT_TRUE(g.apply_playback_words("at=20,cam=bumper"));
    } else {
      while (kelv_sim::demo::clock_ms(s.race) < 26000) g.update(1.0f / 60, {});
      s.cam_mode = CamMode::Bumper;
    }
    for (int i = 0; i < 6; ++i) g.update(1.0f / 60, {});
    const auto& car = s.race.cars[s.followed];
    ASSERT_GT(car.substep_out.speed_kmh, 100.0f);
    const auto cp = s.race.car_view(s.followed);
    float front = 0;
    for (const auto& c : car.car.params.corners) front = std::max(front, c.z);
    const float ahead = kelv_sim::vec::dot(s.view_pose().eye - cp.pos, cp.rot.axis[2]);
    EXPECT_NEAR(ahead, front + kelv_tune::tune::load_f32(kelvview::drive::BUMPER_AHEAD), 0.01f);
  }
}

// A watched recording draws its computer cars in their drivers' colours, as
// the sample game's profiles give them (the recording keeps no driver colour
// for a computer car), and the recorded player in the player's colour: on the
// glass map (dots and the numbers over them), the classic minimap, the name
// plates and the standings rows, in the plain look and in the viewer's.
TEST_F(PlaybackRace, TheRecordedCarsWearTheirDriversColours) {
  using Rgb = std::array<uint8_t, 3>;
  const std::pair<const char*, Rgb> drivers[] = {
      {"Ada Quill", {200, 40, 40}},   {"Bo Varden", {40, 80, 200}},
      {"Cyd Ostrel", {60, 180, 60}},  {"Dag Ellery", {210, 60, 30}},
      {"Eli Brandt", {30, 90, 210}},  {"Fenn Arkwright", {70, 170, 70}},
      {"Gus Palmer", {230, 200, 40}}, {"Sam Sample", {60, 100, 255}},
  };
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "plain");
    auto g = watching(viewer);
    ASSERT_TRUE(g.road->race);
    for (int f = 0; f < 60 * 14; ++f) g.update(1.0f / 60, {});  // into the race
    const auto& session = g.road->race->session;
    ASSERT_EQ(session.race.cars.size(), std::size(drivers));
    EXPECT_EQ(session.followed, std::size(drivers) - 1);
    const auto hud = kelvrun::hud::gather(g, session, false, 1);
    ASSERT_TRUE(hud.glass_map);
    ASSERT_TRUE(hud.minimap);
    ASSERT_EQ(hud.row_cars.size(), std::size(drivers));
    ASSERT_EQ(hud.minimap->colours.size(), std::size(drivers));
    std::vector<Rgb> dots;
    for (const auto& d : hud.glass_map->dots)
      if (!d.ghost) dots.push_back(d.colour);
    ASSERT_EQ(dots.size(), std::size(drivers));
    for (size_t k = 0; k < std::size(drivers); ++k) {
      const auto& [name, rgb] = drivers[k];
      SCOPED_TRACE(name);
      EXPECT_EQ(hud.row_cars[k].name, name);
      EXPECT_EQ(hud.row_cars[k].colour, rgb);   // plate stripe and standings chip
      EXPECT_EQ(dots[k], rgb);                  // glass dot and its number
      const auto& c = hud.minimap->colours[k];  // classic dot and plate text
      EXPECT_EQ((Rgb{uint8_t(std::lround(c[0] * 255)), uint8_t(std::lround(c[1] * 255)),
                     uint8_t(std::lround(c[2] * 255))}),
                rgb);
    }
  }
}
