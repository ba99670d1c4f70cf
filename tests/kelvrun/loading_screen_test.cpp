/*
 * Tests the loading screen in three layers: the model of rows and names built from the game state,
 * the stage and percentage worked out from a load fraction, and the turntable mesh that lights the
 * lap as loading goes on. The model tests start from one small game and change the race kind,
 * league, recordings or record files before building again. The mesh tests look for vertices of a
 * given colour and alpha, since these tell lit parts from unlit ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/menu_modern/loading.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun;
using front::Game;
using front::GameKind;
using front::LoadingModel;
namespace ld = menu_modern::loading;
using Rows = std::vector<std::pair<std::string, std::string>>;

namespace {

// Three tracks and three cars, with only the third track in the Final's division. The models built
// from it by the tests below rely on these settings.
Game small_game() {
  Game g;
  for (uint32_t n = 1; n <= 3; ++n) {
    front::TrackInfo t;
    t.number = n;
    t.name = "Track " + std::to_string(n);
    t.division = n == 3 ? 400 : 100;
    g.installed->tracks.push_back(t);
    front::CarInfo c;
    c.number = n;
    c.name = "Car " + std::to_string(n);
    g.installed->cars.push_back(c);
  }
  // The settings are zero-based positions in the lists, not the numbers: track 1 is "Track 2" and
  // car 2 is "Car 3".
  g.prefs->settings.track = 1;
  g.prefs->settings.car = 2;
  g.prefs->settings.laps = 5;
  g.prefs->settings.difficulty = 2;
  g.prefs->settings.catchup = false;
  return g;
}

// Laps 4 and catch-up on differ from the small game's 5 and off, so a test can tell whose values
// were shown. player_slot may name a slot that is not in used, which is how the fallback to
// another driver is reached. Each entry of used must be a valid slot index.
kelv_data::qde::Qde sample_recording(std::string track, uint32_t player_slot,
                                     std::vector<uint32_t> used) {
  kelv_data::qde::Qde q;
  q.track = std::move(track);
  q.laps = 4;
  q.catch_up = 1;
  q.player_slot = player_slot;
  for (uint32_t s : used) {
    q.slots[s].used = true;
    q.slots[s].driver = "Driver " + std::to_string(s);
    q.slots[s].car = "Demo car " + std::to_string(s);
  }
  return q;
}

}  // namespace

TEST(LoadingModel, RowsPerKind) {
  struct Case {
    GameKind kind;
    Rows rows;
    size_t field;
    std::string_view shown;
  };
  // Knockout shows 7 laps although the settings hold 5. The league race has no league loaded here,
  // so its division, race and field rows are absent, and the ghost race has no recording, so its
  // ghost name is empty.
  const Case cases[] = {
      {GameKind::QuickRace,
       {{"MODE", "SINGLE RACE"},
        {"DIFFICULTY", "Hard"},
        {"LAPS", "5"},
        {"FIELD", "8 CARS"},
        {"CATCH-UP", "OFF"}},
       8,
       "SINGLE RACE"},
      {GameKind::Knockout,
       {{"MODE", "KNOCKOUT"},
        {"DIFFICULTY", "Hard"},
        {"LAPS", "7"},
        {"FIELD", "8 CARS"},
        {"CATCH-UP", "OFF"}},
       8,
       "KNOCKOUT"},
      {GameKind::LeagueRace, {{"MODE", "LEAGUE"}, {"LAPS", "5"}}, 8, "LEAGUE"},
      {GameKind::TimeAttack,
       {{"MODE", "TIME ATTACK"}, {"GHOST", "NONE YET"}, {"LAPS", "5"}, {"FIELD", "YOU ALONE"}},
       1,
       "TIME ATTACK"},
      {GameKind::Ghostmode,
       {{"MODE", "GHOST RACE"}, {"GHOST", ""}, {"LAPS", "5"}, {"CATCH-UP", "OFF"}},
       1,
       "GHOST RACE"},
  };
  for (const Case& c : cases) {
    // A fresh game for each kind, so nothing set for one case reaches the next.
    Game g = small_game();
    g.kind = c.kind;
    const LoadingModel m = LoadingModel::build(g);
    EXPECT_EQ(m.rows, c.rows) << int(c.kind);
    EXPECT_EQ(m.field, c.field) << int(c.kind);
    EXPECT_EQ(m.kind, c.shown);
    EXPECT_EQ(m.car, "Car 3");
    EXPECT_EQ(m.track, 1u);
  }
}

TEST(LoadingModel, LeagueRowsNeverCountPastTheSeason) {
  Game g = small_game();
  g.kind = GameKind::LeagueRace;
  league::League lg;
  lg.name = "Winter";
  lg.places.resize(league::PLACES);
  struct Case {
    size_t human;
    uint32_t race_number;
    std::string division, race, field;
  };
  // Two tracks below code 400 race in Division 3 (1xx codes: tracks 1 and 2),
  // the final has the 4xx track alone.
  const Case cases[] = {
      {20, 0, "3", "1 OF 2", "8 CARS"},    {20, 1, "3", "2 OF 2", "8 CARS"},
      {20, 5, "3", "2 OF 2", "8 CARS"},    {1, 0, "FINAL", "1 OF 1", "2 CARS"},
      {1, 3, "FINAL", "1 OF 1", "2 CARS"},
  };
  for (const Case& c : cases) {
    // The same league is reused for all cases, so the previous human seat must be cleared before
    // the new one is set.
    for (auto& p : lg.places) p.human = false;
    lg.places[c.human].human = true;
    lg.race_number = c.race_number;
    // The league goes into the list after its seat and race number are set, because later edits to
    // lg do not reach the list's copy. With race_number 5 and two tracks, the sixth race is held
    // at "2 OF 2".
    g.league_play->leagues = {lg};
    g.league_play->league_cursor = 0;
    const LoadingModel m = LoadingModel::build(g);
    ASSERT_EQ(m.rows.size(), 5u);
    EXPECT_EQ(m.rows[0].second, "LEAGUE · Winter");
    EXPECT_EQ(m.rows[1].second, c.division);
    EXPECT_EQ(m.rows[2].second, c.race) << c.human << " " << c.race_number;
    EXPECT_EQ(m.rows[4].second, c.field);
  }
  // Without a player's place the league counts as Division 3; a division
  // without tracks shows 1 OF 1.
  for (auto& p : lg.places) p.human = false;
  g.league_play->leagues = {lg};
  // This leaves Division 3 with no track at all, while race_number is still 3 from the last case;
  // both the race and the count are held at 1.
  for (auto& t : g.installed->tracks) t.division = 400;
  EXPECT_EQ(LoadingModel::build(g).rows[1].second, "3");
  EXPECT_EQ(LoadingModel::build(g).rows[2].second, "1 OF 1");
}

TEST(LoadingModel, RecordingsChooseTrackLapsAndPlayerSlot) {
  Game g = small_game();
  g.kind = GameKind::Ghostmode;
  // A ghost race against a demo whose player slot is unused: the first used
  // slot's driver; the demo's laps and catch-up.
  g.road->ghost_recording = sample_recording("track 1", 5, {2, 4});
  // The lap count must come from the demo (4), not from the settings (5).
  LoadingModel m = LoadingModel::build(g);
  EXPECT_EQ(m.rows[1], (std::pair<std::string, std::string>{"GHOST", "Driver 2"}));
  EXPECT_EQ(m.rows[3].second, "ON");
  EXPECT_EQ(m.laps, 4u);
  EXPECT_EQ(m.track, 0u) << "the demo's track, name matched ignoring case";
  // A watched recording wins over the race kind; an unknown track falls back.
  g.road->pending_recording = sample_recording("Nowhere", 4, {2, 4});
  // The ghost recording is still set, so this also shows which of the two is preferred. Slot 4 is
  // both the player's and used, so its driver is taken, not the first used one.
  m = LoadingModel::build(g);
  EXPECT_EQ(m.kind, "RECORDING");
  EXPECT_EQ(m.rows[0].second, "RECORDED RACE");
  EXPECT_EQ(m.rows[1].second, "Driver 4");
  EXPECT_EQ(m.car, "Demo car 4");
  // No track is called "Nowhere", so the position from the settings, 1, is kept.
  EXPECT_EQ(m.track, 1u);
  EXPECT_EQ(m.field, 1u);
  // No used slot: slot 0's (empty) names.
  EXPECT_EQ(ld::demo_player(sample_recording("x", 3, {})), (std::pair<std::string, std::string>{}));
}

TEST(LoadingModel, PersonalBestFilesOfExactSize) {
  kelv_test::TempDir dir;
  Game g = small_game();
  g.headless->hiscores_override = dir.path();
  // Builds a zeroed file of n bytes with the time stored at offset at, lowest byte first; n must
  // be at least at + 4. For example 83456 ms is 0x14600 and is written as 00 46 01 00.
  auto file = [](size_t n, uint32_t ms, size_t at) {
    std::vector<uint8_t> b(n, 0);
    for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(ms >> (8 * i));
    return b;
  };
  // The race time sits at offset 4, the lap time below at offset 0. The race file's name is the
  // track's name followed by the lap count in two digits, here 05.
  dir.write_bytes("Track 205.CR", file(564, 600000, 4));
  const std::pair<size_t, std::optional<uint32_t>> cases[] = {
      {35, std::nullopt}, {36, 83456}, {37, std::nullopt}};
  // Each pass overwrites the same lap file with one of another length. One byte too few or too
  // many gives no best lap, while the race time from its own file is unaffected.
  for (const auto& [size, expected] : cases) {
    dir.write_bytes("Track 2.CL", file(size, 83456, 0));
    const LoadingModel m = LoadingModel::build(g);
    EXPECT_EQ(m.best_lap, expected) << size;
    EXPECT_EQ(m.best_race, 600000u);
  }
  // A track name that would leave the folder reads nothing.
  g.installed->tracks[1].name = "../Track 2";
  EXPECT_EQ(LoadingModel::build(g).best_lap, std::nullopt);
  // Without a folder (no kept data) both are unknown.
  g.headless->hiscores_override.reset();
  g.installed->tracks[1].name = "Track 2";
  EXPECT_EQ(LoadingModel::build(g).best_lap, std::nullopt);
}

TEST(LoadingStages, LiteralBoundariesAndPercent) {
  // A stage begins at its boundary value, as 0.43 gives 3, except stage 5, which begins just above
  // 0.78.
  const std::pair<float, size_t> stages[] = {{0.0f, 0},       {0.0099f, 0}, {0.01f, 1}, {0.11f, 2},
                                             {0.4299f, 2},    {0.43f, 3},   {0.52f, 4}, {0.78f, 4},
                                             {0.7800001f, 5}, {0.79f, 6},   {1.0f, 6}};
  for (const auto& [f, k] : stages) EXPECT_EQ(ld::stage_from_fraction(f), k) << f;
  // The percentage is cut, not rounded, so 0.999 shows 99 and 100 appears only at the end. NaN
  // needs its own answer, since converting it to int is undefined in C++.
  const std::pair<float, int> pct[] = {{0.0f, 0},   {0.5f, 50}, {0.999f, 99}, {1.0f, 100},
                                       {3.0f, 100}, {-1.0f, 0}, {NAN, 0}};
  for (const auto& [f, p] : pct) EXPECT_EQ(ld::percent_shown(f), p) << f;
  // The fixed fraction of an unentered screen is clamped and readies at 1.
  Game g;
  g.headless->load_progress_override = 1.5f;
  const auto st = ld::load_state(g);
  EXPECT_EQ(st.fraction, 1.0f);
  EXPECT_TRUE(st.ready);
  EXPECT_EQ(st.stage, 6u);
}

TEST(LoadingStages, DetailTexts) {
  LoadingModel m;
  m.car = "Red Arrow";
  m.field = 1;
  // With a field of one the car is named; with more, the number of cars takes its place. The last
  // argument is the CD track, which shows up only in stage 5, padded to two digits.
  EXPECT_EQ(ld::stage_detail(2, m, 4), "Red Arrow · PAINT · WHEELS");
  EXPECT_EQ(ld::stage_detail(6, m, 4), "CAR TO THE LINE");
  m.field = 8;
  EXPECT_EQ(ld::stage_detail(2, m, 4), "8 CARS · PAINT · WHEELS");
  EXPECT_EQ(ld::stage_detail(5, m, 4), "ENGINES · AMBIENCE · CD TRACK 04");
  EXPECT_EQ(ld::stage_detail(6, m, 4), "CARS TO THE GRID");
}

namespace {

// A circular lap of 64 points, radius 200 m, heights from `height(i)`;
// sector ends at a third and two thirds of the lap.
kelv_sim::race::TrackAnalysis ring(float (*height)(size_t)) {
  kelv_sim::race::TrackAnalysis t;
  // Point 64 would fall on point 0 again, so the lap is left open and its users close it. The
  // length is 2 pi times 200, about 1256.6 m, which puts the sector ends near 418.9 and 837.7 m.
  const size_t n = 64;
  for (size_t i = 0; i < n; ++i) {
    const float a = float(i) / n * 6.2831853f;
    t.outline.push_back({200 * std::cos(a), height(i), 200 * std::sin(a)});
    t.outline_distances.push_back(float(i) / n * 1256.6f);
  }
  t.length = 1256.6f;
  t.splits = {t.length / 3, 2 * t.length / 3};
  return t;
}

// Compares red, green and blue only; alpha is left out because it is what the callers look for
// separately.
bool same_rgb(const kelvview::ui::vector::Colour& a, const kelvview::ui::vector::Colour& b) {
  return std::abs(a[0] - b[0]) < 1e-5f && std::abs(a[1] - b[1]) < 1e-5f &&
         std::abs(a[2] - b[2]) < 1e-5f;
}
// True if at least one vertex has the colour at this alpha. The alpha inside c is ignored, and an
// empty mesh gives false, so a check for absence also passes when nothing was drawn.
bool has_alpha(const kelvview::ui::vector::Mesh& m, kelvview::ui::vector::Colour c, float alpha) {
  for (const auto& v : m.verts)
    if (same_rgb(v.colour, c) && std::abs(v.colour[3] - alpha) < 1e-4f) return true;
  return false;
}

const menu_modern::MenuLayout L{2.0f / 3, 853.333f, 0.5f};

}  // namespace

TEST(LapTurntable, LitByTheFraction) {
  // Heights climb from 0 to 21 m in steps of 3 and drop back every eight points. The input keeps
  // only a pointer to this lap, so it must outlive each mesh call.
  const auto hills = ring([](size_t i) { return float(i % 8) * 3; });
  ld::TurntableInput in{&hills, 0.0f, false, 0.0f, true, {1, 0, 0, 1}};
  using menu_modern::G_LINE;
  using menu_modern::G_S1;
  using menu_modern::G_S3;
  auto m = ld::turntable_mesh(in, L);
  EXPECT_TRUE(has_alpha(m, G_LINE, 0.42f)) << "unlit lap line";
  EXPECT_FALSE(has_alpha(m, G_S1, 1.0f)) << "nothing lit at 0";
  // At 0.5 the first half is lit: sector 1 fully, sector 3 not at all.
  in.fraction = 0.5f;
  // Half the lap is 628.3 m, past the end of sector 1 at 418.9 but short of sector 3 at 837.7, so
  // the light stops inside sector 2.
  m = ld::turntable_mesh(in, L);
  EXPECT_TRUE(has_alpha(m, G_S1, 1.0f));
  EXPECT_FALSE(has_alpha(m, G_S3, 1.0f));
  EXPECT_TRUE(has_alpha(m, G_LINE, 0.42f));
  // Ready lights everything.
  in.ready = true;
  // The fraction is still 0.5 here, so ready alone has to light the rest.
  m = ld::turntable_mesh(in, L);
  EXPECT_TRUE(has_alpha(m, G_S3, 1.0f));
  EXPECT_FALSE(has_alpha(m, G_LINE, 0.42f));
}

TEST(LapTurntable, CurtainsOnlyOverHeight) {
  using menu_modern::G_LINE;
  const auto hills = ring([](size_t i) { return float(i % 8) * 3; });
  // Every point is 12 m up, but height counts from the lap's lowest point, so this lap has none.
  const auto flat = ring([](size_t) { return 12.0f; });
  ld::TurntableInput in{&hills, 0.0f, false, 0.0f, true, {1, 0, 0, 1}};
  EXPECT_TRUE(has_alpha(ld::turntable_mesh(in, L), G_LINE, 0.2f)) << "unlit curtain tops";
  in.summary = &flat;
  const auto m = ld::turntable_mesh(in, L);
  // Without this check the next one would also pass on an empty mesh.
  EXPECT_FALSE(m.verts.empty());
  EXPECT_FALSE(has_alpha(m, G_LINE, 0.2f)) << "a flat lap hangs no curtains";
  // Too few points: nothing at all.
  kelv_sim::race::TrackAnalysis one;
  // A single point has no edge to draw.
  one.outline = {{0, 0, 0}};
  in.summary = &one;
  EXPECT_TRUE(ld::turntable_mesh(in, L).verts.empty());
}

TEST(LapTurntable, ResampleSpreadsByIndexAboveTheLowestPoint) {
  // Four corners, 10 apart in x and z, with differing heights. The three fives passed below are
  // the centre in x, the lowest height and the centre in z, and they are subtracted from each
  // point.
  const std::vector<kelv_sim::race::Vec3> square = {{0, 5, 0}, {10, 7, 0}, {10, 5, 10}, {0, 9, 10}};
  const auto lap = ld::resample_lap(square, 5, 5, 5);
  ASSERT_EQ(lap.size(), ld::LAP_POINTS);
  EXPECT_EQ(lap[0], (ld::LapPoint{-5, 0, -5}));
  EXPECT_EQ(lap[16], (ld::LapPoint{0, 1, -5})) << "half way from point 0 to point 1";
  // Each of the four edges gets 32 of the 128 points, so 112 is 3.5 edges along, midway between
  // the last corner and the first. Height 9 and height 5 average 7, which is 2 above the lowest.
  EXPECT_EQ(lap[112], (ld::LapPoint{-5, 2, 0})) << "the last edge closes the lap";
}
