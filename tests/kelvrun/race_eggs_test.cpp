// The race tick runs the map eggs on the viewed car: the roof spot starts the
// big letters, a long wait in the club circle shows the club banner and marks
// the club as seen; the eggs stay off with the track map switched off.
#include <gtest/gtest.h>

#include <string>

#include "kelv-sim/eggs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
namespace eggs = kelv_sim::eggs;

namespace {

class RaceEggs : public kelv_test::SampleGameSuiteWithoutBodies {};

TEST_F(RaceEggs, ViewedCarOnTheSpotSetsTheEggKind) {
  const kelv_sim::vec::Vec3 roof = eggs::ROOF_CENTRE;
  const kelv_sim::vec::Vec3 club{eggs::CLUB_CENTRE[0], 0.0f, eggs::CLUB_CENTRE[1]};
  struct Case {
    const char* track;
    bool map_on;
    kelv_sim::vec::Vec3 at;
    uint8_t kind;
    bool club_seen;
  };
  const Case cases[] = {
      {"HighRoofs", true, roof, 2, false},  {"HighRoofs", false, roof, 0, false},
      {"NIGHTCLUB", true, club, 1, true},   {"NightClub", false, club, 0, false},
      {"SampleRing", true, roof, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.track) + (c.map_on ? " map on" : " map off"));
    Game g = Game::load(game_dir());
    g.prefs->settings.laps = 1;
    ASSERT_TRUE(g.start_race());
    g.set_screen(kelvrun::Screen::Race);
    ASSERT_TRUE(g.road->race);
    g.installed->tracks.at(g.road->race->track).name = c.track;
    g.prefs->settings.hud_map = c.map_on;
    auto& s = g.road->race->session;
    // Four seconds on the spot: past the club's wait of 200 egg ticks.
    for (int i = 0; i < 240; ++i) {
      s.race.cars.at(s.followed).car.pos = c.at;
      g.update(1.0f / 60.0f, {});
    }
    EXPECT_EQ(s.egg_kind, c.kind);
    EXPECT_EQ(g.club_seen, c.club_seen);
    if (c.kind == 2) {
      EXPECT_TRUE(s.eggs.scroll_on);
    }
  }
}

}  // namespace
