/*
 * Checks the rear-view mirror's placement and viewing direction, the fit of a canvas into a
 * window, and how pointer positions in window pixels turn into canvas units. In the 1920 x 1080
 * cases one canvas unit is 1080 / 480 = 2.25 pixels, and the expected values follow from that
 * ratio. The later tests work on a whole game object: one moves the pointer and watches the replay
 * card's timer, the other copies driving statistics into it.
 */
#include "kelvrun/game/mirror.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvview::ui::Canvas;

TEST(Mirror, GeometryInA1920x1080Window) {
  const auto g = mirror_geometry(Canvas::for_window(1920, 1080), 1920, 1080);
  // The box is 200 x 56 units, centred at the top with y 6. Its left edge is (853.333 - 200) / 2 =
  // 326.667, and times 2.25 that is pixel 735; likewise 200 becomes 450, 56 becomes 126 and 6
  // becomes 13.5.
  EXPECT_FLOAT_EQ(g.viewport.x, 735.0f);
  EXPECT_FLOAT_EQ(g.viewport.y, 13.5f);
  EXPECT_FLOAT_EQ(g.viewport.w, 450.0f);
  EXPECT_FLOAT_EQ(g.viewport.h, 126.0f);
  const float left = (480.0f * 1920 / 1080 - 200) / 2;
  EXPECT_FLOAT_EQ(g.box.x, left);
  // The top and bottom bars are 204 wide and cover the corners, so the side bars need only the
  // box's height and do not overlap them.
  const Rect frame[] = {
      {left - 2, 4, 204, 2}, {left - 2, 62, 204, 2}, {left - 2, 6, 2, 56}, {left + 200, 6, 2, 56}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g.frame[i].x, frame[i].x) << i;
    EXPECT_EQ(g.frame[i].y, frame[i].y) << i;
    EXPECT_EQ(g.frame[i].w, frame[i].w) << i;
    EXPECT_EQ(g.frame[i].h, frame[i].h) << i;
  }
  // The frame lies 2 units = 4.5 pixels around the viewport.
  EXPECT_FLOAT_EQ(g.frame[0].y * 2.25f, g.viewport.y - 4.5f);
}

TEST(Mirror, CanvasFitLetterboxesOrStretches) {
  struct Case {
    Canvas canvas;
    uint32_t w, h;
    CanvasFit fit;
  };
  // Without stretching, the smaller ratio serves both axes and the rest is split evenly: 1280 x
  // 1000 gives min(2, 2.5) = 2 and (1000 - 800) / 2 = 100 above and below. With stretching each
  // axis takes its own ratio and no offset is left.
  const Case cases[] = {
      {{640, 400, false}, 1280, 1000, {2, 2, 0, 100}},
      {{640, 400, false}, 1600, 800, {2, 2, 160, 0}},
      {{640, 400, true}, 1280, 1000, {2, 2.5f, 0, 0}},
      {Canvas::for_window(800, 600), 800, 600, {1.25f, 1.25f, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto f = canvas_fit(c.canvas, c.w, c.h);
    EXPECT_FLOAT_EQ(f.scale_x, c.fit.scale_x);
    EXPECT_FLOAT_EQ(f.scale_y, c.fit.scale_y);
    EXPECT_FLOAT_EQ(f.offset_x, c.fit.offset_x);
    EXPECT_FLOAT_EQ(f.offset_y, c.fit.offset_y);
  }
}

TEST(Mirror, LookAngles) {
  constexpr float PI = std::numbers::pi_v<float>;
  const float big = std::numeric_limits<float>::max();
  struct Case {
    std::array<float, 3> eye, target;
    float yaw, pitch;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, -5}, 0, 0},        // looking along -z
      {{1, 1, 1}, {1, 1, 9}, PI, 0},        // backwards along +z
      {{0, 0, 0}, {3, 0, 0}, PI / 2, 0},    // towards +x
      {{0, 0, 0}, {0, 2, -2}, 0, PI / 4},   // up 45 degrees
      {{5, 5, 5}, {5, 5, 5}, 0, 0},         // coincident: (0, 0, -1)
      {{-big, 0, 0}, {big, 0, big}, 0, 0},  // absurdly far: (0, 0, -1)
  };
  for (const Case& c : cases) {
    const auto a = look_angles(c.eye, c.target);
    // Magnitudes are compared because looking straight backwards may come out as plus or minus pi,
    // which is the same direction.
    EXPECT_NEAR(std::fabs(a.yaw), std::fabs(c.yaw), 1e-6f);
    EXPECT_NEAR(a.pitch, c.pitch, 1e-6f);
  }
  // Coincident points have no direction to normalise, and in the far case the difference overflows
  // to infinity; both fall back to straight ahead.
  EXPECT_EQ(look_angles({5, 5, 5}, {5, 5, 5}).dir, (std::array<float, 3>{0, 0, -1}));
  EXPECT_TRUE(MIRROR_VIEW.mirrored);
  EXPECT_EQ(MIRROR_VIEW.zoom, 1.0f);
  EXPECT_EQ(MIRROR_VIEW.far_scale, 1.0f);
  // 450 x 126: min(225, 84) / tan(45 degrees) = 84.
  EXPECT_NEAR(view_focal(450, 126, 1.0f, PI / 2), 84.0f, 1e-4f);
  // The width is the limit here: min(150, 400) * 2 / tan(45 degrees) = 300.
  EXPECT_NEAR(view_focal(300, 600, 2.0f, PI / 2), 300.0f, 1e-4f);
}

TEST(Mirror, PointerOnTheCanvas) {
  Game g;
  g.set_pointer(960, 540, 1920, 1080);
  ASSERT_TRUE(g.pointing->pointer);
  EXPECT_FLOAT_EQ(g.pointing->pointer->x, 960 / 2.25f);
  EXPECT_FLOAT_EQ(g.pointing->pointer->y, 240.0f);
  EXPECT_FLOAT_EQ(g.pointing->pointer->canvas_w, 480.0f * 1920 / 1080);
  g.set_pointer(-9, -4.5f, 1920, 1080);  // outside: stored unchanged
  EXPECT_FLOAT_EQ(g.pointing->pointer->x, -4.0f);
  EXPECT_FLOAT_EQ(g.pointing->pointer->y, -2.0f);

  // Over a watched replay (a race and its playback) in the remaster look
  // with the modern HUD the transport card comes up; anywhere else, or with
  // a playback left over from a race that has gone, nothing changes.
  Game h = Game::load(kelv_test::sample_game_without_bodies_dir());
  ASSERT_TRUE(h.start_race());
  ASSERT_TRUE(h.road->race);
  decltype(h.road->race) race;
  // Holds the race outside the game between cases, so that a case without one can be set up
  // without starting another.
  race.swap(h.road->race);
  struct Case {
    kelvrun::Screen screen;
    bool remaster, modern, race;
    bool shown;
  };
  const Case cases[] = {
      {kelvrun::Screen::Race, true, true, true, true},
      {kelvrun::Screen::Race, true, true, false, false},
      {kelvrun::Screen::Race, false, true, true, false},
      {kelvrun::Screen::Race, true, false, true, false},
      {kelvrun::Screen::Main, true, true, true, false},
  };
  for (const Case& c : cases) {
    h.screen = c.screen;
    h.prefs->settings.view.graphics_mode = c.remaster ? kelvview::render::GraphicsMode::Remaster
                                                      : kelvview::render::GraphicsMode::Classic;
    h.prefs->settings.view.modern_hud = c.modern;
    if (c.race) h.road->race.swap(race);
    // A new playback with its timer at 0 each time keeps a timer set by an earlier case from being
    // mistaken for this one's.
    h.road->playback.emplace().card_timer = 0.0f;
    h.set_pointer(10, 10, 640, 480);
    EXPECT_EQ(h.road->playback->card_timer, c.shown ? kelvrun::playback::SHOW_FOR : 0.0f)
        << int(c.screen) << c.remaster << c.modern << c.race;
    // Swapped back out, otherwise the next case with a race would swap the empty holder in.
    if (c.race) h.road->race.swap(race);
  }
}

TEST(Mirror, CloneStatsRecord) {
  Game g;
  kelvrun::stats::DrivingStats s;
  s.distance = 1234.5;
  s.play_time = 60;
  for (uint32_t page : {2u, 3u, 9u}) {
    clone_stats_record(g, s, page);
    EXPECT_EQ(g.statistics->stats.distance, 1234.5);
    // Page numbers above 3 are held at 3, so 9 opens page 3, while 2 and 3 stay as they are.
    EXPECT_EQ(g.statistics->stats_page, std::min(page, 3u));
  }
}
