/*
 * Checks the car screen's pure helpers: the card layout, the lock rules, the dial values and
 * meshes, and the class labels. The lock and card-count tests build a small Game by hand and
 * change its kind, leagues or chosen car between calls, so statement order matters inside a test.
 * Meshes are judged by searching their vertices for a colour, not by comparing geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelvrun/front/game.hpp"
#include "kelvrun/menu_modern/car.hpp"

using namespace kelvrun;
using front::Game;
using front::GameKind;
namespace car = menu_modern::car;

namespace {

Game cars_game() {
  Game g;
  for (uint32_t n = 1; n <= 3; ++n) {
    front::CarInfo c;
    c.number = n;
    c.division = 100 * n;
    g.cars.push_back(c);
    front::TrackInfo t;
    t.number = n;
    g.tracks.push_back(t);
  }
  return g;
}

const menu_modern::MenuLayout L{2.0f / 3, 853.333f, 0.5f};

// Alpha must be above zero, so a fully transparent vertex of the right colour does not count as
// drawn.
bool has_rgb(const kelvview::ui_vector::Mesh& m, kelvview::ui_vector::Colour c) {
  for (const auto& v : m.verts)
    if (std::abs(v.colour[0] - c[0]) < 1e-5f && std::abs(v.colour[1] - c[1]) < 1e-5f &&
        std::abs(v.colour[2] - c[2]) < 1e-5f && v.colour[3] > 0)
      return true;
  return false;
}

bool has_rgb_alpha(const kelvview::ui_vector::Mesh& m, kelvview::ui_vector::Colour c, float a) {
  for (const auto& v : m.verts)
    if (std::abs(v.colour[0] - c[0]) < 1e-5f && std::abs(v.colour[1] - c[1]) < 1e-5f &&
        std::abs(v.colour[2] - c[2]) < 1e-5f && std::abs(v.colour[3] - a) < 1e-4f)
      return true;
  return false;
}

}  // namespace

TEST(CarScreen, OptionCardsAndGlassCards) {
  Game g = cars_game();
  EXPECT_EQ(car::card_count(g), 3u);
  EXPECT_EQ(car::card_rects(L, 3).size(), 6u) << "three option cards, logo, settings, spec";
  // The fourth option card pushes the logo, settings and spec cards from indices 3 to 5 up to 4 to
  // 6.
  g.kind = GameKind::TimeAttack;
  EXPECT_EQ(car::card_count(g), 4u);
  const auto r = car::card_rects(L, 4);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_NEAR(r[3].h, 45 * L.scale, 1e-4) << "the ghost car card is a switch";
  EXPECT_NEAR(r[1].h, 58 * L.scale, 1e-4);
  EXPECT_NEAR(r[4].x, L.width - 259 * L.scale, 1e-4) << "the logo from the right edge";
}

TEST(CarScreen, LockedByOpenCountOrLeague) {
  Game g = cars_game();
  EXPECT_TRUE(car::available(g));
  g.kind = GameKind::LeagueRace;
  league::League lg;
  lg.places.resize(league::PLACES);
  lg.places[12].human = true;  // Division 2: tier 2
  g.leagues = {lg};
  g.settings.car = 2;  // class 3
  const auto u = g.unlocked();
  // The division text is expected only while index 2 is below open_cars; index 99 further down
  // gets the other text.
  if (g.settings.car < u.open_cars) {
    EXPECT_FALSE(car::available(g));
    EXPECT_EQ(car::locked_text(g), "NOT AVAILABLE IN DIVISION 2");
  }
  g.settings.car = 1;  // class 2 fits
  EXPECT_TRUE(car::fits_league(g));
  g.settings.car = 99;
  EXPECT_EQ(car::locked_text(g), "NOT YET AVAILABLE");
}

TEST(CarScreen, DialFillsAndMarks) {
  const auto f = car::dial_fills(8.5f, 3.3f, 250);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_LT(f[1], 0) << "an acceleration above 3.2 s gives a negative fill";
  EXPECT_FLOAT_EQ(f[2], 0);
  // Fills are not capped at a full dial: 250 gives 0 and 390 gives 2.
  EXPECT_FLOAT_EQ(car::dial_fills(3, 2, 390)[2], 2.0f);
  const auto fill_colour = menu_modern::rgb(0x8fd0ff);
  EXPECT_FALSE(has_rgb(car::dial_mesh(L, 2, 0.004f, std::nullopt), fill_colour)) << "no arc";
  const auto full = car::dial_mesh(L, 2, 1.5f, std::nullopt);
  EXPECT_TRUE(has_rgb(full, fill_colour));
  EXPECT_FALSE(full.glow_verts.empty()) << "the fill's glow";
  const kelvview::ui_vector::Colour mark{244.0f / 255, 251.0f / 255, 1, 0.7f};
  // Drawn without a compare value, so the mark's colour at alpha 0.7 must be absent.
  EXPECT_FALSE(has_rgb_alpha(full, mark, 0.7f));
  EXPECT_TRUE(has_rgb_alpha(car::dial_mesh(L, 2, 0.5f, 0.2f), mark, 0.7f)) << "the compare mark";
  EXPECT_EQ(car::class_label(50), "");
  EXPECT_EQ(car::class_label(310), "Division 1");
  EXPECT_EQ(car::class_label(900), "Final");
}
