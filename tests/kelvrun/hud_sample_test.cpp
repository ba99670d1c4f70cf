// The HUD over a race on the sample game: the frame gathered from the Game
// and the race view, drawn in both looks on the HUD canvas of a 640 x 400
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/hud/eggs.hpp"
#include "kelvview/drive/session.hpp"
#include "sample_game.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvview::drive::Session;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;

TEST(HudSample, GathersTheRaceAndDrawsBothLooks) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  auto s = Session::load(dir.path(), 1, std::vector<uint32_t>{1, 2, 3}, 0, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  for (int f = 0; f < 60 * 8; ++f) s->tick(1.0f / 60);
  s->checkpoint_flash = kelvview::drive::CheckpointFlash{0, 1000};

  const auto frame = kelvrun::hud::gather(game, *s, false, 480.0f / 400);
  EXPECT_EQ(frame.laps, 2u);
  EXPECT_EQ(frame.cars_racing, 3u);
  EXPECT_GE(frame.position, 1u);
  EXPECT_LE(frame.position, 3u);
  EXPECT_EQ(frame.labels.size(), 3u);
  EXPECT_EQ(frame.total, frame.race_ms);
  ASSERT_TRUE(frame.minimap);
  EXPECT_EQ(frame.minimap->cars.back().car, s->followed);  // the player on top

  const Canvas canvas = Canvas::for_window(640, 400);
  for (bool glass : {false, true}) {
    Batch b = Batch::for_hud(*game.ui, canvas, glass);
    kelvrun::hud::draw(game, *s, b, false, 480.0f / 400);
    EXPECT_FALSE(b.vertices.empty()) << glass;
    for (const auto& v : b.vertices) {
      ASSERT_TRUE(std::isfinite(v.pos[0]) && std::isfinite(v.pos[1])) << glass;
    }
  }
}

// A race entered with RecordRace on records a demo: the mode row says REC
// (the Game keeps the recorder beside the race view), and nothing when the
// race is not recorded.
TEST(HudSample, ARecordedRaceShowsTheRecordingMode) {
  for (bool record : {false, true}) {
    auto game = kelvrun::front::Game::load(kelv_test::sample_game_without_bodies_dir());
    game.prefs->settings.record_race = record;
    ASSERT_TRUE(game.start_race());
    ASSERT_TRUE(game.road->race);
    EXPECT_EQ(bool(game.road->race->qde_recorder), record);
    EXPECT_EQ(kelvrun::hud::gather(game, game.road->race->session, false, 1).recording, record);
  }
}

// The PB badge: the player's best lap holds the track's lap record (the
// Game's records take the player's laps as they are driven, so a new record
// equals it); no badge for a slower best or without a best lap.
TEST(HudSample, PersonalBestFollowsTheTracksLapRecord) {
  auto game = kelvrun::front::Game::load(kelv_test::sample_game_without_bodies_dir());
  ASSERT_TRUE(game.start_race());
  auto& view = game.road->race->session;
  auto& me = view.race.cars[view.followed].progress;
  struct Case {
    std::optional<uint32_t> best, record;
    bool pb;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {std::nullopt, 40000, false},
      {41000, std::nullopt, true},
      {41000, 40000, false},
      {40000, 40000, true},
      {39000, 40000, true},
  };
  for (const Case& c : cases) {
    me.best_lap = c.best;
    game.road->race->records.lap.reset();
    if (c.record) {
      game.road->race->records.lap.emplace();
      game.road->race->records.lap->lap_ms = *c.record;
    }
    EXPECT_EQ(kelvrun::hud::gather(game, view, false, 1).pb, c.pb)
        << c.best.value_or(0) << " against " << c.record.value_or(0);
  }
}

// The tribute egg runs with the Tron name cheat alone, on its own clock: up to
// 12 s through the countdown, then race seconds + 12.
TEST(HudSample, TributeEggFollowsTheTronCheat) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  auto s = Session::load(dir.path(), 1, std::vector<uint32_t>{1, 2}, 0, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  EXPECT_FALSE(kelvrun::hud::gather(game, *s, false, 1).tribute_t);
  s->race.set_name_cheat(kelv_sim::cheats::NameCheat::Hell);
  EXPECT_FALSE(kelvrun::hud::gather(game, *s, false, 1).tribute_t);
  s->race.set_name_cheat(kelv_sim::cheats::NameCheat::Tron);
  for (int f = 0; f < 60 * 8; ++f) s->tick(1.0f / 60);
  const auto frame = kelvrun::hud::gather(game, *s, false, 480.0f / 400);
  ASSERT_TRUE(frame.tribute_t);
  EXPECT_FLOAT_EQ(*frame.tribute_t,
                  kelvrun::hud::tribute_time(s->race.countdown, float(frame.race_ms) / 1000));
  EXPECT_GT(*frame.tribute_t, 3);  // the band is up
  // Its band covers the bottom tenth of the canvas in both looks.
  const Canvas canvas = Canvas::for_window(640, 400);
  for (bool glass : {false, true}) {
    Batch b = Batch::for_hud(*game.ui, canvas, glass);
    kelvrun::hud::draw_frame(frame, b);
    const bool band = std::ranges::any_of(b.vertices, [&](const kelvview::ui::UiVertex& v) {
      return v.pos[1] == canvas.h && v.color[3] > 0.5f && v.color[0] == 0;
    });
    EXPECT_TRUE(band) << glass;
  }
}

TEST(HudSample, ClassicPlatesSkipAnchorsOffTheCanvas) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  const Canvas canvas = Canvas::for_window(640, 400);
  const std::vector<kelvrun::hud::CarLabel> labels = {{"RIVAL", {1, 0, 0, 1}}};
  Batch probe = Batch::for_hud(*game.ui, canvas, false);
  const float w = probe.classic_hud_text_width("RIVAL", 0.75f);
  ASSERT_GT(w, 0);
  struct Case {
    float x, y;
    bool drawn;
  };
  const Case cases[] = {
      {100, 100, true},     {-w + 1, 100, true},  // partly visible
      {-w - 1, 100, false}, {canvas.w + w + 1, 100, false},
      {100, -0.5f, false},  {100, canvas.h, false},
  };
  for (const auto& c : cases) {
    Batch b = Batch::for_hud(*game.ui, canvas, false);
    kelvrun::hud::classic_plates({{0, c.x, c.y, 10}}, labels, 0.55f, b);
    EXPECT_EQ(!b.vertices.empty(), c.drawn) << c.x << " " << c.y;
    for (const auto& v : b.vertices) EXPECT_FLOAT_EQ(v.color[3], 0.55f);
  }
}

bool has_corner(const Batch& b, float x, float y) {
  for (const auto& v : b.vertices)
    if (std::fabs(v.pos[0] - x) < 1e-3f && std::fabs(v.pos[1] - y) < 1e-3f) return true;
  return false;
}

TEST(HudSample, ClassicSpritePositions) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  const Canvas canvas = Canvas::for_window(640, 400);
  namespace classic = kelvrun::hud::classic;

  // Speed 0: one big digit, km/h 4 units after it; rev 0 draws no lit bar,
  // rev 1 the whole strip.
  Batch off = Batch::for_hud(*game.ui, canvas, false);
  classic::draw_cluster(off, "0", "R", 0);
  const float w = off.digits_width("0", true);
  ASSERT_GT(w, 0);
  EXPECT_TRUE(has_corner(off, 12 + w + 4, 31));
  Batch full = Batch::for_hud(*game.ui, canvas, false);
  classic::draw_cluster(full, "0", "R", 1);
  EXPECT_EQ(full.vertices.size(), off.vertices.size() + 6);
  const auto [mw, mh] = full.image_size("h:meter00");
  EXPECT_TRUE(has_corner(full, 18 + mw, 72 + mh));

  // Only position on: its caption at the top row, the text 18 below, both
  // ending at W - 12.
  classic::Column c;
  c.position = "2/3";
  Batch col = Batch::for_hud(*game.ui, canvas, false);
  classic::draw_column(col, c);
  const float right = canvas.w - 12;
  const auto [pw, ph] = col.image_size("h:pos");
  ASSERT_GT(pw, 0);
  EXPECT_TRUE(has_corner(col, right - pw, 8));
  EXPECT_TRUE(has_corner(col, right, 8 + ph));
  float max_x = 0, max_y = 0;
  for (const auto& v : col.vertices) {
    max_x = std::max(max_x, v.pos[0]);
    max_y = std::max(max_y, v.pos[1]);
  }
  EXPECT_LE(max_x, right + 1e-3f);
  EXPECT_GT(max_y, 26);
  // Everything off: nothing at all.
  Batch none = Batch::for_hud(*game.ui, canvas, false);
  classic::draw_column(none, {});
  EXPECT_TRUE(none.vertices.empty());
}

TEST(HudSample, RecordFlashSkipsAbsentDeltasWithoutAGap) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  const Canvas canvas = Canvas::for_window(640, 400);
  const auto lines = [&](kelvview::drive::RecordDeltas d) {
    Batch b = Batch::for_hud(*game.ui, canvas, false);
    kelvrun::hud::record_flash(d, b, canvas.w / 2, 48);
    float y0 = 1e9f, y1 = -1e9f;
    for (const auto& v : b.vertices) y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
    return std::pair(b.vertices.size(), y1 - y0);
  };
  const auto two = lines({100, std::nullopt, -100});
  const auto packed = lines({100, -100, std::nullopt});
  const auto one = lines({100, std::nullopt, std::nullopt});
  EXPECT_FLOAT_EQ(two.second, packed.second);       // captions differ, heights do not
  EXPECT_NEAR(two.second - one.second, 13, 1e-3f);  // the second line 13 lower
  EXPECT_EQ(lines({}).first, 0u);
}

TEST(HudSample, WrongWayBlinksAtTwoAndAHalfHertz) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  struct Case {
    float clock;
    size_t detail;
    bool finished;
    bool shown;
  };
  const Case cases[] = {
      {0.1f, kelvrun::hud::INFO_ALL, false, true},
      {0.3f, kelvrun::hud::INFO_ALL, false, false},
      {0.5f, kelvrun::hud::INFO_CUSTOM, false, true},
      {0.1f, kelvrun::hud::INFO_SELECTIVE, false, false},
      {0.1f, kelvrun::hud::INFO_ALL, true, false},
      {1e30f, kelvrun::hud::INFO_ALL, false, false},  // saturates to an odd phase
  };
  for (const auto& c : cases) {
    kelvrun::hud::Frame f;
    f.toggles = {};
    f.toggles.cluster = f.toggles.clock_total = f.toggles.clock_lap = false;
    f.toggles.clock_best = f.toggles.lap = f.toggles.position = false;
    f.race_ms = 60000;
    f.wrong_way = true;
    f.hud_clock = c.clock;
    f.info_detail = c.detail;
    f.finished = c.finished;
    f.checkpoint_info = kelvrun::hud::LEVEL_NONE;
    Batch b = Batch::for_hud(*game.ui, Canvas::for_window(640, 400), false);
    kelvrun::hud::draw_frame(f, b);
    // The finish block draws too when finished; the warning is what differs.
    const bool tww = has_corner(b, b.canvas.w / 2 - b.image_size("h:tww00")[0] / 2, 160);
    EXPECT_EQ(tww, c.shown) << c.clock << " " << c.detail << " " << c.finished;
  }
}

}  // namespace

namespace {

// Vertices whose colour is the glass map's dark pixel colour.
size_t dark_vertices(const Batch& b, size_t from) {
  size_t n = 0;
  for (size_t i = from; i < b.vertices.size(); ++i) {
    const auto& c = b.vertices[i].color;
    if (c[3] > 0.5f && std::abs(c[0] - 4 / 255.0f) < 1e-4f && std::abs(c[2] - 13 / 255.0f) < 1e-4f)
      ++n;
  }
  return n;
}

TEST(HudSample, GlassMapDrawsTheMarkerSpriteAsPixelRuns) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  ASSERT_TRUE(game.ui->atlas_rect(kelvrun::hud::glass::MARKER_SPRITE));
  ASSERT_FALSE(game.installed->tullinge.empty());
  ASSERT_TRUE(game.installed->tracks.at(0).shape);
  const auto& track = *game.installed->tracks[0].shape;
  const Canvas canvas = Canvas::for_window(640, 400);
  const kelvrun::glass::GlassScale scale{2.0f / 3.0f, canvas.w, 1.2f};
  kelvrun::hud::glass::MapDot me;
  me.me = true;
  me.colour = {255, 80, 0};
  me.position = {track.outline[0].x, track.outline[0].y, track.outline[0].z};
  auto draw = [&](bool marker) {
    Batch b = Batch::for_hud(*game.ui, canvas, true);
    auto dot = me;
    dot.marker = marker;
    const std::vector<kelvrun::hud::glass::MapDot> dots{dot};
    kelvrun::hud::glass::draw_map(b, scale, game.installed->tracks[0].map_info, track, {}, dots);
    return dark_vertices(b, 0);
  };
  EXPECT_GT(draw(true), draw(false));
}

}  // namespace

namespace {

TEST(HudSample, ArrowsOnlyInTheChaseCamerasAfterTheFlyBy) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto s = Session::load(dir.path(), 1, std::vector<uint32_t>{1, 2, 3}, 0, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  s->proximity.fade.assign(s->race.cars.size(), 1.0f);
  s->cam_mode = kelvview::drive::CamMode::Chase;
  if (s->in_start_fly_by()) {
    EXPECT_TRUE(kelvrun::hud::proximity_arrows(*s).empty());
  }
  for (int f = 0; f < 60 * 13; ++f) s->tick(1.0f / 60);
  ASSERT_FALSE(s->in_start_fly_by());
  struct Case {
    kelvview::drive::CamMode mode;
    bool arrows;
  };
  using kelvview::drive::CamMode;
  for (const Case c :
       {Case{CamMode::Chase, true}, Case{CamMode::FarChase, true}, Case{CamMode::InCar, false},
        Case{CamMode::Bumper, false}, Case{CamMode::Tv, false}}) {
    s->cam_mode = c.mode;
    const auto arrows = kelvrun::hud::proximity_arrows(*s);
    // Every other car has a fade of 1: an arrow each.
    EXPECT_EQ(arrows.size(), c.arrows ? s->race.cars.size() - 1 : 0u) << int(c.mode);
    for (const auto& a : arrows) {
      EXPECT_GE(a.red, 0);
      EXPECT_LE(a.red, 1);
      // Unit direction in the car's ground plane, the side across it.
      EXPECT_NEAR(a.dir[0] * a.dir[0] + a.dir[1] * a.dir[1] + a.dir[2] * a.dir[2], 1, 1e-4f);
      EXPECT_NEAR(a.dir[0] * a.up[0] + a.dir[1] * a.up[1] + a.dir[2] * a.up[2], 0, 1e-4f);
    }
  }
}

// The map eggs in the classic font: the club banner's two lines centred at
// any canvas width, the second 14 units below the first, each over its
// shadow 2 units down and right; the scroller draws bytes above 32 (from 128
// up as their Latin-1 characters) and leaves spaces and control bytes out
// without moving the characters after them.
TEST(HudSample, MapEggsClubBannerAndScroller) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto game = kelvrun::front::Game::load(dir.path());
  ASSERT_TRUE(game.ui);
  const auto is = [](const kelvview::ui::UiVertex& v, kelvview::ui::Colour c) {
    return v.color == c;
  };
  constexpr kelvview::ui::Colour WHITE{1, 1, 1, 1}, BLACK{0, 0, 0, 1};
  for (uint32_t width : {640u, 1280u}) {
    const Canvas canvas = Canvas::for_window(width, 400);
    Batch b = Batch::for_hud(*game.ui, canvas, false);
    kelvrun::hud::draw_map_eggs(b, 1, {}, {});
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, sx0 = 1e9f, sy0 = 1e9f;
    std::vector<float> tops;
    for (const auto& v : b.vertices) {
      if (is(v, WHITE)) {
        x0 = std::min(x0, v.pos[0]);
        x1 = std::max(x1, v.pos[0]);
        y0 = std::min(y0, v.pos[1]);
        tops.push_back(v.pos[1]);
      } else if (is(v, BLACK)) {
        sx0 = std::min(sx0, v.pos[0]);
        sy0 = std::min(sy0, v.pos[1]);
      }
    }
    ASSERT_LT(x0, x1) << width;
    // The width counts one font pixel after the last letter.
    EXPECT_NEAR((x0 + x1) / 2, canvas.w / 2, 1) << width;
    EXPECT_FLOAT_EQ(y0, canvas.h / 2) << width;
    EXPECT_TRUE(std::ranges::count(tops, canvas.h / 2 + 14) > 0) << width;
    EXPECT_FLOAT_EQ(sy0, y0 + 2) << width;
  }

  kelv_sim::eggs::Eggs eggs;
  eggs.scroll_on = true;
  const Canvas canvas = Canvas::for_window(640, 400);
  // The left edges of the scroller's white glyphs.
  const auto lefts = [&](std::string_view text) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    Batch b = Batch::for_hud(*game.ui, canvas, false);
    kelvrun::hud::draw_map_eggs(b, 2, eggs, bytes);
    std::vector<float> xs;
    for (size_t i = 0; i + 5 < b.vertices.size(); i += 6)  // a quad is six vertices
      if (is(b.vertices[i], WHITE)) xs.push_back(b.vertices[i].pos[0]);
    return xs;
  };
  const auto layout = kelv_sim::eggs::scroller_layout(eggs, 2, canvas.w);
  ASSERT_GT(layout.size(), 4u);
  Batch probe = Batch::for_hud(*game.ui, canvas, false);
  const float wa = probe.classic_hud_text_width("A", 1), wb = probe.classic_hud_text_width("B", 1);
  const auto both = lefts("AB");
  ASSERT_EQ(both.size(), layout.size());
  for (size_t k = 0; k < layout.size(); ++k)
    EXPECT_FLOAT_EQ(both[k], layout[k].x - (layout[k].index == 0 ? wa : wb) / 2) << k;
  // A space or a control byte in place of the A: only the Bs, where they were.
  std::vector<float> bs;
  for (const auto& c : layout)
    if (c.index == 1) bs.push_back(c.x - wb / 2);
  EXPECT_EQ(lefts(" B"), bs);
  EXPECT_EQ(lefts("\x01"
                  "B"),
            bs);
  // A byte from 128 up is a Latin-1 letter of its own.
  EXPECT_EQ(lefts("\xe9"
                  "B")
                .size(),
            layout.size());
}

}  // namespace
