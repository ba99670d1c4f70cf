// The headless shot run and the picture tools, run as the real program on the
// sample game at tiny sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/main/shot.hpp"
#include "kelvview/ui/image.hpp"
#include "scoped_env.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kelv_test::run_process;
using kelv_test::slurp;
using kelvrun::Screen;
using kelvrun::main::Options;

namespace {

const fs::path& sample_game() {
  return kelv_test::sample_game_dir();
}

struct Picture {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // Pixels are stored row by row, four bytes each: in a 64 pixel wide picture, (19, 7) starts at
  // byte (7 * 64 + 19) * 4 = 1868. There is no range check, so x and y must lie inside the
  // picture.
  std::array<int, 4> at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// A file that does not decode gives a picture of 0 x 0 without pixels. Check the size before
// calling at(), which would read past the empty vector.
Picture read_png(const fs::path& p) {
  const std::string bytes = slurp(p);
  auto img =
      kelvview::ui::decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (!img) return {};
  return {img->w, img->h, img->rgba};
}

// Allows one step of difference per channel, alpha included, so that rounding does not fail the
// test.
void expect_near(std::array<int, 4> got, std::array<int, 4> want, const char* what) {
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << what << " channel " << i;
}

}  // namespace

TEST(Shot, MainMenuShotIsWrittenTheSameEachRunAndTouchesNoPlayerFiles) {
  kelv_test::TempDir out;
  const fs::path appdata = out.path() / "appdata";
  // The directory must exist even if the program writes nothing, because fs::is_empty at the end
  // throws on a missing path.
  fs::create_directories(appdata);
  // Set before the first run and kept for the whole test, so both runs see the empty directory in
  // place of the real player files.
  kelv_test::ScopedEnv env("APPDATA", appdata.c_str());
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // Each run has its own file name. With a shared name, a second run that wrote nothing could
    // pass on the first run's picture.
    const fs::path png = out.path() / ("main" + std::to_string(run) + ".png");
    auto r = run_process(
        KELVRUN_EXE, {sample_game().string(), "--shot", "main", png.string(), "--size", "64x40"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + png.string() + "\n");
    EXPECT_EQ(r.err, "");
    const Picture pic = read_png(png);
    EXPECT_EQ(pic.w, 64u);
    EXPECT_EQ(pic.h, 40u);
    if (run == 0) {
      // The classic main menu: its blue background behind the dial, and the
      // selected first item's gold plate (canvas 186..282 x 66..86).
      const auto corner = pic.at(1, 1);
      // Compares channels with a margin instead of asking for an exact colour, so small shifts in
      // shade do not matter.
      EXPECT_GT(corner[2], corner[0] + 20) << "background is blue";
      const auto sprite = pic.at(19, 7);
      EXPECT_GT(sprite[0], 150) << "the selected item is gold";
      EXPECT_LT(sprite[2], 120);
    }
    // The files are compared byte for byte, not just their pixels, so anything in the PNG that
    // varies between runs fails here as well.
    if (run == 0)
      first = slurp(png);
    else
      EXPECT_EQ(slurp(png), first);
  }
  // Holds for both runs together: a settings or save file left by either one would show up here.
  EXPECT_TRUE(fs::is_empty(appdata));
}

TEST(Shot, RaceShotShowsSkyGroundAndTheFollowedCar) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "race.png";
  auto r = run_process(KELVRUN_EXE, {sample_game().string(), "--shot", "race", png.string(),
                                     "--size", "320x200", "--sim-seconds", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "screen after 2 s: Race\nwrote " + png.string() + "\n");
  const Picture pic = read_png(png);
  // The size is asserted, not just expected, because the fixed coordinates below, up to (310,
  // 197), are only valid in a picture of 320 x 200.
  ASSERT_EQ(pic.w, 320u);
  ASSERT_EQ(pic.h, 200u);
  // Sky at the top, the ground (grey road or green grass) at the bottom.
  const auto sky = pic.at(160, 2);
  EXPECT_GT(sky[2], sky[0] + 40) << "sky is blue";
  // Samples the left, middle and right near the bottom edge, since road and grass may each fill a
  // different part of it.
  for (uint32_t x : {10u, 160u, 310u}) {
    const auto ground = pic.at(x, 197);
    // Grey has equal channels and grass has more green than blue, so both pass. The sky colour
    // accepted above has blue more than 40 over red and would fail this limit of 25.
    EXPECT_LT(ground[2], ground[0] + 25) << "ground at " << x;
    EXPECT_LT(ground[2], ground[1] + 25) << "ground at " << x;
  }
  // The followed car, painted red in the sample game, stands near the centre.
  int red = 0;
  for (uint32_t y = 70; y < 140; ++y)
    for (uint32_t x = 110; x < 210; ++x) {
      const auto p = pic.at(x, y);
      // Red has to lead both other channels by more than 50, which leaves out grey road, green
      // grass and blue sky.
      if (p[0] > p[1] + 50 && p[0] > p[2] + 50) ++red;
    }
  // The window holds 100 x 70 = 7000 pixels, so the car needs to cover only a small part of it.
  // This leaves room for its exact place and size to change.
  EXPECT_GT(red, 100);
}

TEST(Shot, FogTuneSetsTheRacesFogAndNamesWhatItCannotRead) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "fog.png";
  // Full fog from 1 m on: the whole scene is the fog's colour.
  auto r =
      run_process(KELVRUN_EXE, {sample_game().string(), "--shot", "race", png.string(), "--size",
                                "160x100", "--sim-seconds", "1", "--remaster", "--fog-tune",
                                "start=0,full=1,opacity=1,colour=0.5 0.5 0.5,bogus=3,tint"});
  // Entries that cannot be read are reported on standard error but do not end the run; the
  // readable ones still take effect.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("--fog-tune: line 5: unknown key bogus\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--fog-tune: line 6: 'tint' needs R G B\n"), std::string::npos) << r.err;
  const Picture pic = read_png(png);
  ASSERT_EQ(pic.w, 160u);
  // The road, the grass and the car all lie past the fog's full distance.
  const auto road = pic.at(80, 95), grass = pic.at(5, 80), car = pic.at(80, 55);
  for (size_t c = 0; c < 3; ++c) {
    // The three places are compared with one another, not with the 0.5 grey given, so the test
    // does not depend on how the fog colour is turned into final pixel values.
    EXPECT_NEAR(road[c], grass[c], 6) << c;
    EXPECT_NEAR(road[c], car[c], 6) << c;
  }
}

TEST(Shot, FailuresWriteNoPicture) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "x.png";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // empty: any message
  };
  // Where a list holds several items, the message names the one that failed: the first ghost of
  // the pair, and nosuch but not tulvan among the cheats.
  const Case cases[] = {
      {{"--shot", "analysis", png.string(), "--compare", "/nonexistent/a.ghl,b.ghl"},
       "/nonexistent/a.ghl: No such file or directory\n"},
      {{"--shot", "main", png.string(), "--cheat", "tulvan,nosuch"}, "unknown cheat nosuch\n"},
      // Beyond every adapter's texture limit, yet small enough for memory.
      {{"--shot", "main", png.string(), "--size", "100000x1"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The game directory is added to a copy, so the messages below print just the options that
    // tell the cases apart.
    args.push_back(sample_game().string());
    auto r = run_process(KELVRUN_EXE, args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_EQ(r.out, "") << what;
    // The text for an oversized picture is left open, but a silent failure is still refused.
    if (c.err.empty())
      EXPECT_NE(r.err, "") << what;
    else
      EXPECT_EQ(r.err, c.err) << what;
    EXPECT_FALSE(fs::exists(png)) << what;
  }
}

TEST(Shot, LeagueOptionsContinueTheCurrentLeague) {
  // The sample's current league is Oval Cup (Division 3, race 2 next).
  struct Case {
    bool league;
    // Counted from 0, where 0 is the Final. Without a value no division is asked for, and the
    // league's own one stays.
    std::optional<uint64_t> div;
    // Without a value the seat is not checked.
    std::optional<size_t> seat;  // the player's place index afterwards
    std::string_view track;      // the selected track: the division's second race
  };
  const Case cases[] = {
      {true, std::nullopt, std::nullopt, "Harbour Loop"},
      {true, 0, 1, "Grand Final Park"},  // the Final's second seat; its one race
      {true, 2, 10, "Harbour Loop"},
      {false, 1, 2, "Oval Park"},  // the seat moves; the league is not continued
  };
  for (const Case& c : cases) {
    Options o;
    o.leagues = sample_game() / "Player" / "League";
    o.league = c.league;
    o.league_div = c.div;
    // Loaded anew for each case, because applying the options changes the game's league, screen
    // and settings.
    auto g = kelvrun::front::Game::load(sample_game());
    kelvrun::main::apply_league_options(g, o);
    SCOPED_TRACE(c.track);
    // The cursor is used as an index on the next line, so it must be in range before that.
    ASSERT_LT(g.league_play->league_cursor, g.league_play->leagues.size());
    const auto& lg = g.league_play->leagues[g.league_play->league_cursor];
    EXPECT_EQ(lg.file, "Oval Cup");
    if (c.seat) {
      ASSERT_LT(*c.seat, lg.places.size());
      EXPECT_TRUE(lg.places[*c.seat].human);
    }
    // The equality works both ways: a continued league must turn the game into a league race, and
    // a run that only moves the seat must not.
    EXPECT_EQ(g.kind == kelvrun::front::GameKind::LeagueRace, c.league);
    // Continuing the league leads on to the car screen; otherwise the main menu stays open.
    EXPECT_EQ(g.screen, c.league ? Screen::Car : Screen::Main);
    // The track setting is an index into the installed tracks. Checking the name it leads to keeps
    // the test independent of their order.
    ASSERT_LT(g.prefs->settings.track, g.installed->tracks.size());
    EXPECT_EQ(g.installed->tracks[g.prefs->settings.track].name, c.track);
  }
}

TEST(Shot, LeagueNameIsTypedIntoTheOpenRequester) {
  struct Case {
    bool modern;
    std::string name;  // the league name afterwards
  };
  // In the modern menu the typed name stands alone. In the classic one the text is added to the
  // word League already in the field, so typing Cup gives LeagueCup.
  const Case cases[] = {{true, "Night Cup"}, {false, "LeagueCup"}};
  for (const Case& c : cases) {
    Options o;
    o.league_name = c.modern ? "Night Cup" : "Cup";
    auto g = kelvrun::front::Game::load(sample_game());
    // The look must be chosen before the options are applied, since that call opens the requester
    // and types into it. The classic case keeps the settings as loaded.
    if (c.modern) {
      g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
      g.prefs->settings.view.modern_menu = true;
    }
    kelvrun::main::apply_league_options(g, o);
    EXPECT_EQ(g.screen, Screen::League) << c.modern;
    // The requester must still be open after the typing, with the name not yet confirmed. The
    // assertion also guards the access on the next line.
    ASSERT_TRUE(g.text_entry) << c.modern;
    EXPECT_EQ(g.text_entry->mode, 2) << c.modern;
    EXPECT_EQ(g.league_play->league_name, c.name) << c.modern;
  }
}

TEST(Shot, PictureOptionsSetTheViewRecord) {
  using kelvview::render::RemasterView;
  // Each case pairs a function that fills in the options with one that inspects the resulting
  // view. The lambdas capture nothing, which is what lets them convert to these plain function
  // pointers.
  struct Case {
    const char* what;
    void (*set)(Options&);
    bool (*check)(const RemasterView&);
  };
  // Values outside a setting's range are held to its nearest end and not refused: a fog strength
  // of 900 becomes 200, and a car detail distance of 1000 becomes 400.
  const Case cases[] = {
      {"car models original", [](Options& o) { o.car_models = 0; },
       [](const RemasterView& v) { return !v.generated_cars; }},
      {"halos classic, flares classic", [](Options& o) { o.halos = 0, o.flares = 0; },
       [](const RemasterView& v) { return !v.smooth_halos && !v.smooth_flares; }},
      {"colour grade", [](Options& o) { o.colour_grade = true; },
       [](const RemasterView& v) {
         // One switch sets three strengths together, each to 50.
         return v.colour_grade == 50 && v.vignette == 50 && v.grain == 50;
       }},
      {"fog strength held to 20..200", [](Options& o) { o.fog_strength = 900; },
       [](const RemasterView& v) { return v.fog_strength == 200; }},
      {"water, trees and texture pack off",
       [](Options& o) { o.water = false, o.trees = false, o.texture_pack = false; },
       [](const RemasterView& v) { return !v.water && !v.tree_models && !v.texture_pack; }},
      {"classic sky", [](Options& o) { o.sky = 0; },
       [](const RemasterView& v) { return !v.sky_hdri; }},
      {"sky look",
       [](Options& o) { o.sky_exposure = 2.0f, o.sky_yaw = 30.0f, o.no_sky_ambient = true; },
       [](const RemasterView& v) {
         // The option is worded as a negative and the view field as a positive, so no_sky_ambient
         // = true has to arrive as ambient = false.
         return v.sky_look.exposure == 2.0f && v.sky_look.yaw == 30.0f && !v.sky_look.ambient;
       }},
      {"sky sun off and ambient tint",
       [](Options& o) { o.no_sky_sun = true, o.sky_ambient_tint = 0.5f; },
       [](const RemasterView& v) {
         // Turning off the sun must leave the ambient light on. The single tint value of 0.5 is
         // spread over all three colour channels.
         return !v.sky_look.sun && v.sky_look.ambient &&
                v.sky_look.ambient_tint == std::array<float, 3>{0.5f, 0.5f, 0.5f};
       }},
      {"light shadows and their quality",
       [](Options& o) {
         o.light_shadows = kelvview::render::LightShadows::Off;
         o.shadow_quality = kelvview::render::ShadowQuality::Low;
       },
       [](const RemasterView& v) {
         return v.light_shadows == kelvview::render::LightShadows::Off &&
                v.shadow_quality == kelvview::render::ShadowQuality::Low;
       }},
      {"car detail distance held to 25..400", [](Options& o) { o.car_lod_distance = 1000; },
       [](const RemasterView& v) { return v.car_lod_distance == 400; }},
      {"grass level and range",
       [](Options& o) { o.grass = kelvview::render::GrassLevel::Ultra, o.grass_range = 180; },
       [](const RemasterView& v) {
         return v.grass == kelvview::render::GrassLevel::Ultra && v.grass_range == 180;
       }},
      {"view distance", [](Options& o) { o.view_distance = 1.5f; },
       [](const RemasterView& v) { return v.view_distance == 1.5f; }},
      {"classic HUD and menus", [](Options& o) { o.hud = 0, o.menu_style = 0; },
       [](const RemasterView& v) { return !v.modern_hud && !v.modern_menu; }},
      {"nothing given keeps the defaults", [](Options&) {},
       [](const RemasterView& v) { return v == RemasterView{}; }},
  };
  for (const Case& c : cases) {
    // Options and view both start from their defaults in each case, so a check sees only what its
    // own case has set. The last case relies on this to show that empty options change nothing.
    Options o;
    c.set(o);
    RemasterView v;
    kelvrun::main::apply_view_options(v, o);
    EXPECT_TRUE(c.check(v)) << c.what;
  }
}

// The count is cut to whole steps and comes out one below 60 per second: 59 for 1 s, 29 for 0.5 s
// and 1199 for 20 s. Zero, negative and NaN times give no steps, and a time too long to count
// gives the largest uint64_t instead of overflowing.
TEST(Shot, StepCounts) {
  struct Case {
    float seconds;
    uint64_t steps;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal even to itself, so the cases are told apart by the seconds printed with a
  // failure, not by comparing them.
  for (Case c : {Case{1, 59}, Case{0.5f, 29}, Case{20, 1199}, Case{0, 0}, Case{-3, 0}, Case{nan, 0},
                 Case{1e30f, UINT64_MAX}})
    EXPECT_EQ(kelvrun::main::step_count(c.seconds), c.steps) << c.seconds;
}

// Both pages are checked at fixed spots that no text or dial covers. The expected colours include
// an alpha of 255, so a background left transparent fails as well.
TEST(Tools, PagesShowTheirBackgroundsWhereNothingIsDrawn) {
  kelv_test::TempDir out;
  const fs::path spec = out.path() / "spec.png", sheet = out.path() / "sheet.png";
  auto r = run_process(
      KELVRUN_EXE, {sample_game().string(), "--font-specimen", spec.string(), "--size", "160x100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "wrote " + spec.string() + "\n");
  Picture pic = read_png(spec);
  // Both sides are asserted before the pixels are read, since the spots below reach x 150 and y
  // 79.
  ASSERT_EQ(pic.w, 160u);
  ASSERT_EQ(pic.h, 100u);
  // Right of the speedometer rows, clear of the text.
  expect_near(pic.at(150, 41), {64, 77, 89, 255}, "specimen band");
  expect_near(pic.at(150, 79), {0, 0, 0, 255}, "specimen below the band");

  r = run_process(KELVRUN_EXE, {sample_game().string(), "--rev-meter-sheet", sheet.string(),
                                "--size", "160x100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "wrote " + sheet.string() + "\n");
  pic = read_png(sheet);
  ASSERT_EQ(pic.w, 160u);
  // A spot by the lower left corner shows the page's own background, and the next one, further in,
  // the lighter panel.
  expect_near(pic.at(1, 98), {33, 34, 37, 255}, "sheet background");
  expect_near(pic.at(116, 33), {140, 153, 178, 255}, "sheet panel");
}
