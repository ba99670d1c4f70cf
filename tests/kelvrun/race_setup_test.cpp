/*
 * Checks how a Game becomes the setup of one race: the cars and drivers on the grid, the player's
 * seat, the track, laps, paints and tints. Each test starts from the same small installed game,
 * changes the mode, preferences, league or recording, then calls race_setup or recording_setup and
 * compares both the setup and the entry variant beside it. The calls also act on the Game: they
 * advance the menu random state, fill the league grid and write the chosen car into the league.
 * Later checks therefore read the Game as well as the result, and values needed from before a call
 * are saved first.
 */
#include <gtest/gtest.h>

#include "kelv-data/qde.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/league/league.hpp"

using namespace kelvrun::front;
namespace league = kelvrun::league;

namespace {

// Ten cars: numbers 1..10, divisions 100 (1..4), 200 (5..7), 300 (8..10).
Game setup_game() {
  // Selections are table indexes while setups carry numbers. Cars are numbered from 1 and tracks
  // from 10, so a mix-up of the two shows: car index 2 is car 3, and track index 1 is track 11.
  Game g;
  for (uint32_t i = 1; i <= 10; ++i)
    g.installed->cars.push_back({i, "Car" + std::to_string(i),
                                 i <= 4   ? 100u
                                 : i <= 7 ? 200u
                                          : 300u});
  const uint32_t codes[] = {100, 200, 300, 400};
  for (uint32_t i = 0; i < 4; ++i)
    g.installed->tracks.push_back({10 + i, "Track" + std::to_string(i), codes[i], 4, 0});
  g.prefs->settings.car = 2;  // car 3
  g.prefs->settings.track = 1;
  g.prefs->settings.laps = 6;
  // A fixed random state makes the draw of computer drivers repeatable.
  g.menu_rng = 99;
  return g;
}

// The same car name goes into all four division slots, so a test using these profiles gets that
// car whichever division the race looks up.
std::vector<league::Profile> profiles(size_t n, const std::string& car) {
  std::vector<league::Profile> out(n);
  for (size_t i = 0; i < n; ++i) {
    out[i].name = "P" + std::to_string(i);
    out[i].car_division = {car, car, car, car};
  }
  return out;
}

// Only slots 2 and 5 are used, with a gap between them, so a slot number differs from a position
// on the grid: slot 2 is car 0 and slot 5 is car 1. Slot 5 gets no driver, car or colours, which
// exercises the fallbacks for unnamed cars.
kelv_data::qde::Qde recording(std::string track, uint32_t player_slot) {
  std::array<kelv_data::qde::QdeSlot, 8> slots{};
  slots[2].used = true;
  slots[2].driver = "Rec";
  slots[2].car = "car7";
  slots[2].colours = {0x102030, 0, 0};
  slots[5].used = true;
  return kelv_data::qde::Qde::create(std::move(track), 5, 1, player_slot, slots);
}

}  // namespace

// The player always takes the last seat and counts towards the size: 12 profiles give 8 cars
// including the player, 5 give 5, and 1 leaves the player alone. With no profiles the grid is
// filled from the car table in order, leaving out the player's car 3 until the end, hence 1, 2, 4
// to 8, then 3.
TEST(RaceSetup, GridSizes) {
  struct Case {
    GameKind kind;
    size_t profiles;
    std::vector<uint32_t> cars;  // empty: only the count is checked
    size_t count;
    bool drivers;
  } cases[] = {
      {GameKind::QuickRace, 0, {1, 2, 4, 5, 6, 7, 8, 3}, 8, false},
      {GameKind::Knockout, 0, {1, 2, 4, 5, 6, 7, 8, 3}, 8, false},
      {GameKind::QuickRace, 12, {}, 8, true},
      {GameKind::QuickRace, 5, {}, 5, true},
      {GameKind::QuickRace, 1, {3}, 1, true},
      {GameKind::TimeAttack, 12, {3}, 1, false},
      {GameKind::Ghostmode, 12, {3}, 1, false},
      {GameKind::LeagueRace, 3, {}, 3, true},  // a league race with no league selected
  };
  for (const Case& c : cases) {
    Game g = setup_game();
    g.kind = c.kind;
    g.installed->drivers = profiles(c.profiles, "CAR9");
    const auto r = g.race_setup();
    ASSERT_TRUE(r) << r.error();
    const RaceSetup& s = r->setup;
    EXPECT_EQ(s.cars.size(), c.count);
    if (!c.cars.empty()) {
      EXPECT_EQ(s.cars, c.cars);
    }
    EXPECT_EQ(s.drivers.has_value(), c.drivers);
    EXPECT_EQ(s.player, c.count - 1);
    EXPECT_EQ(s.cars.back(), 3u);
    if (c.drivers) {
      ASSERT_EQ(s.drivers->size(), c.count);
      EXPECT_EQ(s.drivers->back(), player_driver(g.prefs->settings));
      EXPECT_EQ(s.drivers->back().nick, "You");
      for (size_t i = 0; i + 1 < c.count; ++i) EXPECT_EQ(s.cars[i], 9u);  // named ignoring case
    }
    EXPECT_EQ(s.track_number, 11u);
    EXPECT_EQ(s.laps, 6u);
    EXPECT_EQ(s.player_car, 3u);
    // std::get throws if the entry holds another alternative, so this line also checks that these
    // modes produce a race entry and not a recording entry.
    const auto& e = std::get<RaceEntryRace>(r->entry);
    EXPECT_EQ(e.knockout, c.kind == GameKind::Knockout);
    EXPECT_EQ(e.cars, s.cars);
    EXPECT_EQ(e.track_name, "Track1");
  }
}

// The player's car 3 is in division 100, which reads the last of a profile's four car slots.
// Profile 4 therefore brings Car2, while the others name a car that does not exist and fall back
// to car 3.
TEST(RaceSetup, ComputerDriversInRandomOrderWithTheirClassCars) {
  Game g = setup_game();
  g.installed->drivers = profiles(12, "nope");
  g.installed->drivers[4].car_division = {"Car1", "Car5", "Car6",
                                          "Car2"};  // slot 3 for a car below 200
  // Saved before race_setup moves the state on. Repeating the draw from this copy must give the
  // same drivers and leave the same final state, so the setup may draw no extra random numbers.
  const uint32_t rng = g.menu_rng;
  const auto r = g.race_setup();
  ASSERT_TRUE(r);
  uint32_t expect_rng = rng;
  const auto picked = league::pick_profiles(12, 8, expect_rng);
  EXPECT_EQ(g.menu_rng, expect_rng);
  for (size_t i = 0; i < picked.size(); ++i) {
    EXPECT_EQ((*r->setup.drivers)[i].name, "P" + std::to_string(picked[i]));
    EXPECT_EQ(r->setup.cars[i], picked[i] == 4 ? 2u : 3u);  // unknown car: the player's
  }
}

TEST(RaceSetup, AttractAndDemoModeHaveNoPlayer) {
  Game g = setup_game();
  g.attract_demo->attract = true;
  // An index into the track table: 3 selects track number 13, and the preferences' own track 1 is
  // ignored.
  g.attract_demo->attract_track = 3;
  // Set to values that would show if attract mode took them over: difficulty is expected to be 2
  // regardless, and the custom colours yield no paint because no car is the player's.
  g.prefs->settings.difficulty = 0;
  g.prefs->settings.custom_car_colours = true;
  g.prefs->settings.player_name = "plunt";
  g.prefs->settings.team_name = "zqv";
  auto r = g.race_setup();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->setup.player, std::nullopt);
  EXPECT_EQ(r->setup.laps, ATTRACT_LAPS);
  EXPECT_EQ(r->setup.difficulty, 2);
  EXPECT_FALSE(r->setup.catch_up);
  EXPECT_EQ(r->setup.track_number, 13u);
  EXPECT_TRUE(r->setup.paints.empty());
  EXPECT_FALSE(r->setup.tint);  // name cheats need a player

  g.attract_demo->attract = false;
  // Demo mode also drops the player but keeps the lap count from the preferences, unlike attract
  // mode.
  g.demo_mode = true;
  r = g.race_setup();
  EXPECT_EQ(r->setup.player, std::nullopt);
  EXPECT_EQ(r->setup.laps, 6u);
}

TEST(RaceSetup, PaintsAndNameCheats) {
  struct Case {
    const char* name;
    const char* team;
    std::optional<SceneTint> tint;
    bool tron;
  } cases[] = {
      {"PLUNT", "zqv", SceneTint{0.8f, 0.4f, 0.4f}, false},
      {"vinshek", "k7q", SceneTint{0.5f, 1.0f, 1.2f}, false},
      {"gasphol mi drev", "", std::nullopt, true},
      {"Someone", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Game g = setup_game();
    g.prefs->settings.player_name = c.name;
    g.prefs->settings.team_name = c.team;
    g.prefs->settings.custom_car_colours = true;
    const auto r = g.race_setup();
    EXPECT_EQ(r->setup.tint, c.tint) << c.name;
    EXPECT_EQ(r->setup.tron, c.tron);
    // One paint only, for seat 7: with no profiles installed the grid has 8 cars and the player is
    // the last.
    ASSERT_EQ(r->setup.paints.size(), 1u);
    EXPECT_EQ(r->setup.paints[0],
              (CarPaint{7, g.prefs->settings.car_finish, g.prefs->settings.car_colours}));
  }
}

TEST(RaceSetup, LeagueDivisions) {
  // The human's place picks the division: place 1 is in the top two and gives division 0 with 2
  // cars, place 5 is below ten and gives division 1 with 8 cars, and place 30 gives division 3.
  for (size_t human_place : {size_t(1), size_t(5), size_t(30)}) {
    Game g = setup_game();
    g.kind = GameKind::LeagueRace;
    uint32_t rng = 5;
    g.league_play->leagues.push_back(
        league::League::create("L", profiles(30, "car8"), league::Profile{}, rng, 20240101));
    // A reference into the Game's own league, so the checks after race_setup see what it wrote
    // there. Adding a league in between could move the vector's storage and leave the reference
    // dangling.
    auto& places = g.league_play->leagues[0].places;
    // Clears every human mark first, so that at most the one place chosen below is human.
    for (auto& p : places) p.human = false, p.car_division = {"car8", "car8", "car8", "car8"};
    if (human_place < places.size()) places[human_place].human = true;
    const auto r = g.race_setup();
    ASSERT_TRUE(r);
    const uint32_t division = human_place < 2 ? 0 : human_place < 10 ? 1 : 3;
    EXPECT_EQ(r->setup.league_division, division);
    EXPECT_EQ(r->setup.cars.size(), division == 0 ? 2u : 8u);
    EXPECT_EQ(g.road->league_grid.size(), r->setup.cars.size());
    const auto& e = std::get<RaceEntryRace>(r->entry);
    if (human_place < places.size()) {
      // Every place was given car8 above, so finding Car3 here shows that race_setup stored the
      // player's selected car for this division in the league itself.
      EXPECT_EQ(places[human_place].car_division[division], "Car3");
      ASSERT_TRUE(e.league_slot);
      EXPECT_EQ(r->setup.player, e.league_slot);
      EXPECT_EQ(r->setup.cars[*e.league_slot], 3u);
      if (division == 0) {
        EXPECT_EQ(*e.league_slot, 1u);  // the human starts second in the final
      }
    } else {
      // With no human among the places there is no league slot to report, and the player falls
      // back to the last of the 8 seats.
      EXPECT_FALSE(e.league_slot);
      EXPECT_EQ(r->setup.player, 7u);
    }
    // The human's seat carries the player's own driver, as the race gives
    // the human car; the others their league places'.
    for (const auto& [place, slot] : g.road->league_grid) {
      EXPECT_EQ((*r->setup.drivers)[slot], places[place].human
                                               ? player_driver(g.prefs->settings)
                                               : league::race_profile(places[place]));
      if (!places[place].human) {
        EXPECT_EQ(r->setup.cars[slot], 8u);
      }
    }
  }
}

// The recording overrides the preferences: track index 2 gives number 12 although the name differs
// in case, and its 5 laps replace the 6 selected.
TEST(RaceSetup, GhostRecordingAndTrackLookup) {
  Game g = setup_game();
  g.kind = GameKind::Ghostmode;
  g.road->ghost_recording = recording("TRACK2", 2);
  auto r = g.race_setup();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->setup.track_number, 12u);
  EXPECT_EQ(r->setup.laps, 5u);
  EXPECT_TRUE(r->setup.catch_up);
  ASSERT_TRUE(r->setup.recording);
  EXPECT_EQ(r->setup.recording->role, RecordingPlay::Role::Ghost);
  EXPECT_EQ(r->setup.recording->grid_cars, 1u);
  EXPECT_EQ(r->setup.recording->car_table.size(), 10u);
  EXPECT_TRUE(g.road->ghost_recording);  // the Game keeps its own

  g.unlock_marks = std::vector<uint8_t>{0, 0, 0, 0};  // only the first tier is open
  EXPECT_EQ(g.race_setup().error(), "Ghostmode error! Track not yet available.");
  g.road->ghost_recording = recording("Nowhere", 2);
  EXPECT_EQ(g.race_setup().error(), "Ghostmode error! Track not found.");
  // track_index returns the position in the table, 0 here, and not the track number 10.
  EXPECT_EQ(g.track_index("track0"), 0u);
}

TEST(RaceSetup, RecordingToWatch) {
  Game g = setup_game();
  auto r = g.recording_setup(recording("track3", 2));
  ASSERT_TRUE(r) << r.error();
  // Every recorded car races, in slot order; a car name not in the table
  // takes the selected car.
  EXPECT_EQ(r->setup.player, 0u);
  EXPECT_EQ(r->setup.cars, (std::vector<uint32_t>{7, 3}));
  ASSERT_TRUE(r->setup.drivers);
  ASSERT_EQ(r->setup.drivers->size(), 2u);
  EXPECT_EQ((*r->setup.drivers)[0].name, "Rec");
  EXPECT_EQ(r->setup.player_car, 3u);
  // Only the first car has a paint, its packed colour 0x102030 split into the bytes 10, 20 and 30.
  // Slot 5 recorded no colours and so adds no entry.
  EXPECT_EQ(r->setup.paints,
            (std::vector<CarPaint>{{0,
                                    {},
                                    {kelvrun::front::Rgb{0x10, 0x20, 0x30}, kelvrun::front::Rgb{},
                                     kelvrun::front::Rgb{}}}}));
  EXPECT_FALSE(r->setup.profile_paints);
  EXPECT_EQ(r->setup.recording->role, RecordingPlay::Role::Demo);
  EXPECT_EQ(r->setup.recording->player_slot, 2u);
  const auto& e = std::get<RaceEntryRecording>(r->entry);
  EXPECT_EQ(e.driver, "Rec");
  EXPECT_EQ(e.slot_position, 0u);
  // The entry keeps the track's index, 3, whereas a setup's track_number would be 13.
  EXPECT_EQ(e.track, 3u);
  // The player in the second used slot is the second car.
  auto later = g.recording_setup(recording("track3", 5));
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(later->setup.player, 1u);
  EXPECT_EQ(std::get<RaceEntryRecording>(later->entry).slot_position, 1u);
  // Slot 4 is not in use, so the recording has no car for its player and the setup is refused.
  EXPECT_EQ(g.recording_setup(recording("Track3", 4)).error(), "No started race recorded.");
}

// The drivers of a watched recording's computer cars: the profile the
// recording names (letter case ignored), else profile i modulo the table's
// size for race car i, else none (black); always under the recorded name and
// nick and with no car colours of their own (the recording's paint stays).
TEST(RaceSetup, RecordedComputerDriversTakeTheirProfilesColours) {
  using Rgb3 = std::array<uint8_t, 3>;
  std::vector<league::Profile> table(3);
  const Rgb3 colours[] = {{200, 40, 40}, {40, 80, 200}, {60, 180, 60}};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].name = "Driver " + std::to_string(i);
    table[i].colour = colours[i];
    // Multiplied in float because the checks below compare exactly: 0.1f times 3 rounds to the
    // same float as 0.3f.
    table[i].aggressiveness = 0.1f * float(i + 1);
  }
  struct Case {
    const char* driver;
    size_t profiles;  // how many of the table the game has
    Rgb3 colour;      // the computer car's (race car 1)
    float aggressiveness;
  };
  const Case cases[] = {
      {"driver 2", 3, {60, 180, 60}, 0.3f},  // by name, letter case ignored
      {"DRIVER 0", 3, {200, 40, 40}, 0.1f},
      {"Stranger", 3, {40, 80, 200}, 0.2f},  // no such name: profile 1 of 3
      {"Stranger", 1, {200, 40, 40}, 0.1f},  // profile 1 mod 1
      {"Stranger", 0, {0, 0, 0}, 0.5f},      // no profiles at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " of " + std::to_string(c.profiles));
    Game g = setup_game();
    g.installed->drivers.assign(table.begin(), table.begin() + std::ptrdiff_t(c.profiles));
    auto q = recording("track3", 2);
    // The player sits in slot 2, so slot 5 is the computer's car and becomes race car 1, the i in
    // the fallback i modulo the table's size.
    q.slots[5].driver = c.driver;
    q.slots[5].nick = "CPU";
    auto r = g.recording_setup(std::move(q));
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->setup.drivers);
    ASSERT_EQ(r->setup.drivers->size(), 2u);
    const GridDriver& d = (*r->setup.drivers)[1];
    EXPECT_EQ(d.player_colour, c.colour);
    EXPECT_EQ(d.aggressiveness, c.aggressiveness);
    EXPECT_EQ(d.name, c.driver);
    EXPECT_EQ(d.nick, "CPU");
    EXPECT_FALSE(d.car_colours);
  }
}
