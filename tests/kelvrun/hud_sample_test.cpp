// The HUD over a race on the sample game: the frame gathered from the Game
// and the race view, drawn in both looks on the HUD canvas of a 640 x 400
// window.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvrun/front/game.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvview/drive/session.hpp"
#include "sample_game.hpp"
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

}  // namespace
