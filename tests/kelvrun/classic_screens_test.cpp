// The classic screens: slide phase and strips, glitches, the menu routines,
// the background's lines and projection, and the dial screens drawn from the
// sample game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "kelv-data/sprpos.hpp"
#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/classic/slide_fx.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/screens/sound/sound_classic.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvrun/screens/track_car/track_car_classic.hpp"
#include "kelvview/raster.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/utf8.hpp"
#include "sample_game.hpp"
#include "support/lob_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvview::ui::Batch;
namespace fx = kelvrun::front::slide_fx;
namespace track_car = kelvrun::screens::track_car;

namespace {

// Spans are kept in the order walk_rows reports them, so comparing the returned vector checks the
// order and number of spans as well as their contents.
std::vector<fx::Span> spans(int32_t x, int32_t y, int32_t w, const fx::SlideMesh& mesh) {
  std::vector<fx::Span> out;
  fx::walk_rows(x, y, w, mesh, [&](const fx::Span& s) { out.push_back(s); });
  return out;
}

fx::SlideMesh rows(std::vector<fx::SlideRow> r) {
  fx::SlideMesh m;
  m.groups.push_back(std::move(r));
  return m;
}

}  // namespace

// The phase falls in a straight line from 256 to 0: half of the 150 ms gives 256 * 75 / 150 = 128.
// Times before the start hold 256 and times after the end hold 0, so a caller may pass a negative
// or late time.
TEST(SlidePhase, FallsOverTheFirst150Ms) {
  const std::pair<float, uint32_t> cases[] = {{-5, 256}, {0, 256}, {75, 128}, {150, 0}, {400, 0}};
  for (auto [ms, k] : cases) EXPECT_EQ(slide_phase_at(ms), k) << ms;
  // A slot from 100 to -20 stands at 40 half way.
  kelv_data::sprpos::SpritePos sp = kelv_data::sprpos::SpritePos::empty();
  // The table is flat: 256 values to a set and 8 to a slot, so set 3, slot 4 starts at 3 * 256 + 4
  // * 8 = 800. The two values written are the ends of that slot's x movement. At phase 128 it has
  // covered half of the 120 px between them, which gives 40.
  sp.values[256 * 3 + 8 * 4 + 0] = 100;
  sp.values[256 * 3 + 8 * 4 + 1] = -20;
  EXPECT_EQ(sp.x_at(int32_t(slide_phase_at(75)), 3, 4), 40);
}

// A buffer line is 960 columns wide, of which 640 show; the rest are guard columns. An image that
// runs past 960 carries on at column 0 of the next line, and pixels that land in the guard columns
// give no span.
TEST(SlideStrips, WalkTheBufferWithItsGuardColumns) {
  struct Case {
    // A row is {p, offset, source row}, where p counts lines down from y. An expected span is
    // {source column, source row, width, buffer x, buffer y}.
    const char* what;
    int32_t x, y, w;
    std::vector<fx::SlideRow> rows;
    std::vector<fx::Span> want;
  };
  // For 400 px at x 700, columns 0-259 fill 700 to 959 and stay hidden. Column 260 then lands at x
  // 0 of the line below, so y goes from 5 to 6 and 140 columns remain. The two p cases differ on
  // purpose: p 400 drops the valid row after it as well, while p -1 drops just its own row.
  const Case cases[] = {
      {"100 px at 600: the first 40 show", 600, 0, 100, {{0, 0, 0}}, {{0, 0, 40, 600, 0}}},
      {"400 px at 700: columns 260-399 open the next line",
       700,
       5,
       400,
       {{0, 0, 3}},
       {{260, 3, 140, 0, 6}}},
      {"p past the view ends the group", 0, 0, 10, {{400, 0, 0}, {1, 0, 1}}, {}},
      {"negative p skips the row", 0, 0, 10, {{-1, 0, 0}, {2, 0, 1}}, {{0, 1, 10, 0, 2}}},
      {"offsets move a row", 10, 10, 4, {{0, -3, 0}}, {{0, 0, 4, 7, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(spans(c.x, c.y, c.w, rows(c.rows)), c.want) << c.what;
  EXPECT_TRUE(spans(0, 0, 0, rows({{0, 0, 0}})).empty()) << "zero width";
}

// The first three arguments of build_mesh are the kind, the strength and the phase, with phase 0
// at rest and 256 fully out. Several kinds are held against the identity mesh, which is what an
// undistorted image must give: row i on line i with no offset.
TEST(SlideMesh, KindsShapeTheRows) {
  uint32_t state = 1, hash = 2;
  auto identity = [](uint32_t n) {
    std::vector<fx::SlideRow> r;
    for (uint32_t i = 0; i < n; ++i) r.push_back({int32_t(i), 0, i});
    return r;
  };
  // Strength 40 and phase 200 are both non-zero here, so the identity result shows that kind 0
  // ignores them in its rows.
  const auto k0 = fx::build_mesh(0, 40, 200, 3, 8, state, hash);
  ASSERT_EQ(k0.groups.size(), 1u);
  EXPECT_EQ(k0.groups[0], identity(8)) << "kind 0 slides undistorted";
  EXPECT_TRUE(fx::build_mesh(9, 40, 200, 3, 8, state, hash).empty()) << "kind 9 hides";
  const auto k4_rest = fx::build_mesh(4, 0, 0, 3, 8, state, hash);
  EXPECT_EQ(k4_rest.groups[0], identity(8)) << "a quarter turn, upright at rest";
  // Fully out, the quarter turn shows the image edge on: the 8 lines all read source row 8 / 2 =
  // 4.
  const auto k4_out = fx::build_mesh(4, 0, 256, 3, 8, state, hash);
  for (const auto& r : k4_out.groups[0]) EXPECT_EQ(r.row, 4) << "collapsed to the centre line";
  EXPECT_EQ(fx::build_mesh(8, 0, 128, 3, 8, state, hash).groups[0], identity(8))
      << "strength 0 keeps scale 1";
  // Jitter rows only move right with kind 2.
  const auto k2 = fx::build_mesh(2, 64, 256, 3, 40, state, hash);
  ASSERT_EQ(k2.groups.size(), 1u);
  for (const auto& r : k2.groups[0]) EXPECT_GE(r.offset, 0);
}

// A second step for the same slot and frame must return the stored answer and leave the seed and
// hash alone. Otherwise drawing a frame twice would move the random sequence on and change each
// later glitch. The slot's counter stays below the third argument, so 20 gives 0 to 19.
TEST(Glitches, MemoAnswersTwiceWithoutDrawing) {
  fx::Glitches g = fx::Glitches::reseeded(12345);
  for (uint64_t f = 0; f < 300; ++f) {
    const fx::Glitch a = g.step(6, f, 20);
    const uint32_t seed = g.seed, hash = g.hash;
    EXPECT_EQ(g.step(6, f, 20), a);
    EXPECT_EQ(g.seed, seed);
    EXPECT_EQ(g.hash, hash);
    EXPECT_GE(g.counters[6], 0);
    EXPECT_LE(g.counters[6], 19);
  }
  EXPECT_EQ(g.step(32, 0, 20), fx::Glitch{}) << "slots past 31 never glitch";
}

// A slot with its turn_over flag set can start a full turn, which its counter measures in 4096ths.
// The test waits for a turn to begin and then follows it down to 0.
TEST(Glitches, FlaggedSlotTurnsOverThroughAWholeRevolution) {
  fx::Glitches g = fx::Glitches::reseeded(777);
  g.turn_over[2] = true;
  // The frame number has to rise on each try, because a repeated frame gets the remembered answer
  // and the wait would not end. The limit of 100000 turns a glitch that does not start into a
  // failure instead of a hang.
  uint64_t f = 0;
  while (g.step(2, f, 10).kind != fx::Glitch::Kind::TurnOver) ASSERT_LT(++f, 100000u);
  EXPECT_EQ(g.counters[2], 4096);
  // The counter stands at 4096 on the first frame of the turn and reaches 0 on the sixteenth step
  // after it. The loop counts the steps that leave it above 0, hence 15. Even steps of 256 fit
  // this: 3840 after one, 256 after fifteen, then 0.
  int more = 0;
  while (g.step(2, ++f, 10).kind == fx::Glitch::Kind::TurnOver && g.counters[2] > 0) ++more;
  EXPECT_EQ(more, 15);
  EXPECT_EQ(g.counters[2], 0) << "ends upright";
}

TEST(ClassicMenu, RollFrames) {
  // The times are unevenly spaced because the frames are: the roll climbs to frame 7 and comes
  // back down. The last time, 0.529, lies just inside the 0.53 s after which the roll repeats.
  const std::pair<float, uint32_t> cases[] = {{0.1f, 1}, {0.21f, 2}, {0.23f, 4}, {0.3f, 7},
                                              {0.5f, 5}, {0.51f, 4}, {0.529f, 2}};
  for (auto [t, f] : cases) EXPECT_EQ(roll_frame(t), f) << t;
}

// The cursor row is kept in the middle of the window: cursor 29 with 15 rows leaves 7 rows above
// it, so the first is 22. The start is not held back at the end of the list, so rows 30 to 36 stay
// empty. Near the top it stops at 0. A cursor past the end counts as the last entry: 9 of 5
// becomes 4, and with 4 rows one stands above it, giving 3.
TEST(ClassicMenu, ScrollWindow) {
  struct Case {
    size_t n, cursor, rows, first;
  };
  const Case cases[] = {{30, 29, 15, 22}, {30, 3, 15, 0}, {5, 9, 4, 3}, {0, 0, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(scroll_first(c.n, c.cursor, c.rows), c.first) << c.cursor;
}

// U+0087 and U+0088 take two bytes each in UTF-8. A lone byte 0x87 in the constant would be
// malformed text, so the check decodes the string and also requires that nothing follows the one
// character.
TEST(ClassicMenu, StepArrowsAreTheFontsArrowCharacters) {
  // Texts are UTF-8: each arrow is the one character the font keeps it at.
  for (auto [text, code] : {std::pair{ARROW_LEFT, U'\u0087'}, std::pair{ARROW_RIGHT, U'\u0088'}}) {
    kelvview::ui::Utf8 it(text);
    ASSERT_FALSE(it.done());
    EXPECT_EQ(uint32_t(it.next()), uint32_t(code));
    EXPECT_TRUE(it.done());
  }
}

TEST(ClassicMenu, DialLayouts) {
  EXPECT_EQ(dial_layout(Screen::Single), SINGLE_DIAL);
  EXPECT_EQ(dial_layout(Screen::Options), OPTIONS_DIAL);
  EXPECT_EQ(dial_layout(Screen::League), LEAGUE_DIAL);
  EXPECT_EQ(dial_layout(Screen::Track), MAIN_DIAL);
}

// The line is cut to the 640 px canvas first and then split into pieces of 8 px: 640 / 8 = 80,
// each drawn as two triangles with 6 vertices. The return value is the number of pieces, so a
// rejected line answers 0 and adds no vertices.
TEST(MenuFx, RampLineClipsAndSplitsIntoPieces) {
  kelvview::ui::Ui ui;
  MenuFx menu;
  Batch b = Batch::for_hud(ui, kelvview::ui::MENU, false);
  EXPECT_EQ(ramp_line(menu, b, -100, 200, 700, 200, 3), 80u);
  EXPECT_EQ(b.vertices.size(), 80u * 6);
  EXPECT_EQ(ramp_line(menu, b, -100, -5, 700, -5, 3), 0u) << "outside";
  EXPECT_EQ(ramp_line(menu, b, NAN, 0, 10, 10, 3), 0u) << "not finite";
  EXPECT_EQ(ramp_line(menu, b, 10, 10, 10, 10, 3), 1u) << "a point is one piece";
}

// The two numbers are added to form the map index: 5 + 3 = 8 reads the entry holding 8 * 20 = 160.
// Red is the low byte of an entry and comes out as component 0.
TEST(MenuFx, RampColourReadsTheMapUpToItsEnd) {
  MenuFx menu;
  for (uint32_t i = 0; i < 10; ++i) menu.colour_map.push_back(0xFF000000u | (i * 20));
  EXPECT_FLOAT_EQ(ramp_colour(menu, 5, 3)[0], 160.0f / 255.0f);
  EXPECT_EQ(ramp_colour(menu, 5, 5), (std::array<float, 4>{1, 1, 1, 1})) << "past the map: white";
  // resize fills just the new entries 10 to 63 with red 7. 60 + 30 = 90 would lie past all 64
  // entries and give white, so reading 7 shows that the index is capped before the map's length is
  // tested.
  menu.colour_map.resize(64, 0xFF000000u | 7);
  EXPECT_FLOAT_EQ(ramp_colour(menu, 60, 30)[0], 7.0f / 255.0f) << "entry 62 at most";
}

// Depth is the turned z plus the offset's z plus 6, and a point shows when that is above 0.5. With
// offset 234 the depth is 240, so 10 units become 288 * 10 / 240 = 12 px across and 240 * 10 / 240
// = 10 px down.
TEST(MenuFx, Projection) {
  const Spin none = Spin::of_steps(0, 0, 0);
  struct Case {
    std::array<float, 3> p, offset;
    ProjectedPoint want;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 194}, {true, 320, 200}},
      {{10, 10, 0}, {0, 0, 234}, {true, 332, 210}},  // focal 288 across, 240 down
      {{0, 0, 0}, {0, 0, -5.5f}, {false, 0, 0}},     // depth 0.5: hidden
      {{0, 0, 0}, {0, 0, -5.6f}, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    const ProjectedPoint p = project_point(c.p, none, c.offset, {320, 200});
    EXPECT_EQ(p.visible, c.want.visible);
    // The coordinates of a hidden point are not compared; callers have to test visible before they
    // use x and y.
    if (p.visible) {
      EXPECT_NEAR(p.x, c.want.x, 1e-3);
      EXPECT_NEAR(p.y, c.want.y, 1e-3);
    }
  }
  // A quarter turn of angle 1: the depth row takes minus y.
  const Spin quarter = Spin::of_steps(1024, 0, 0);
  // Minus y makes the first depth 14.5 - 10 + 6 = 10.5, which is visible. The second is -4.5 - 10
  // + 6 = -8.5 and hidden; with plus y it would be 11.5 and visible, so this line is the one that
  // pins the sign.
  EXPECT_TRUE(project_point({0, 10, 0}, quarter, {0, 0, 4.5f + 10.0f}, {320, 200}).visible);
  EXPECT_FALSE(project_point({0, 10, 0}, quarter, {0, 0, 4.5f - 10.0f + 1.0f}, {320, 200}).visible);
  std::vector<ProjectedPoint> out;
  const std::array<float, 3> pts[] = {{0, 0, 0}, {0, 0, -1000}};
  project_points(pts, none, {0, 0, 194}, {320, 200}, out);
  // Hidden points keep their place in the output. Lines refer to points by index, so leaving one
  // out would join the wrong ends.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].visible);
  EXPECT_FALSE(out[1].visible);
}

// The points are moved so that the middle of their bounding box is the origin, here (3, 6, 8),
// which leaves half sizes of 1, 2 and 2. A factor of 80 then brings the largest to 160 and keeps
// the proportions.
TEST(MenuFx, LineObjectsAreCentredScaledAndChecked) {
  kelv_test::TempDir dir;
  kelv_data::lob::Lob lob;
  lob.points = {{2, 4, 6}, {4, 8, 10}};
  lob.rest.resize(2);
  // The second pair names point 5 of 2. It has to be dropped at load time, since drawing looks
  // points up by these indices, but the rest of the object stays usable.
  lob.pairs = {{0, 1}, {1, 5}};
  dir.write_bytes("Data/LINEOBJ/LOBJ03.LOB", kelv_test::lob_bytes(lob));
  dir.write_bytes("Data/LINEOBJ/lobj05.lob", {1, 2, 3});
  const auto shape = load_line_object(dir.path(), 3);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->points, (std::vector<std::array<float, 3>>{{-80, -160, -160}, {80, 160, 160}}));
  EXPECT_EQ(shape->lines, (std::vector<std::array<uint32_t, 2>>{{0, 1}}))
      << "a line past the points is dropped";
  EXPECT_FALSE(load_line_object(dir.path(), 4)) << "missing";
  EXPECT_FALSE(load_line_object(dir.path(), 5)) << "malformed";
  // Loading the whole set leaves out numbers that are missing or malformed instead of failing, so
  // one good file among the two gives one shape.
  EXPECT_EQ(load_line_objects(dir.path()).size(), 1u);
}

// Flyers start with z 0, and the first move, even with no time passed, places them anew. A spawn
// inside the central square of 260 units each way is not allowed, though one of the two
// coordinates may be small.
TEST(MenuFx, FlyersSpawnFarAndAwayFromTheCentre) {
  MenuFx menu;
  menu.shapes.resize(2);
  move_flyers(menu, 0);
  for (const Flyer& f : menu.flyers) {
    EXPECT_LT(f.shape, 2u);
    EXPECT_GE(f.z, 1024.0f);
    EXPECT_LE(f.z, 3071.0f);
    EXPECT_GE(f.speed, 0.25f);
    EXPECT_LE(f.speed, 4.25f);
    EXPECT_FALSE(std::abs(f.x) < 260 && std::abs(f.y) < 260);
  }
  const Flyer before = menu.flyers[0];
  // The nearest spawn is 1024 away and the fastest flyer covers 4.25 * 10 = 42.5 here, so no flyer
  // can arrive and be placed again during this move. That is why z can be checked by plain
  // subtraction.
  move_flyers(menu, 10);
  EXPECT_FLOAT_EQ(menu.flyers[0].z, before.z - before.speed * 10);
  MenuFx empty;
  move_flyers(empty, 0);
  EXPECT_EQ(empty.flyers[0].z, 0.0f) << "no shapes: nothing spawns";
}

// Each test gets its own sample game on disk and its own loaded Game in Classic mode, so a test
// may change settings, tracks or cars without touching the next one. A fatal failure in SetUp
// keeps the test body from running.
class ClassicScreens : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
    g = Game::load(dir.path());
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  }
  // The one UI layer of the current screen, settled.
  kelvview::ui::UiLayer draw(Screen s, float time = 2.0f, float picture = 0.0f) {
    g.set_screen(s);
    g.screen_time = time;
    g.menu->pic_alpha = picture;
    auto layers = draw_screen(g, 1280, 720);
    EXPECT_EQ(layers.size(), 1u);
    if (layers.empty() || !std::holds_alternative<kelvview::ui::UiLayer>(layers[0])) return {};
    return std::get<kelvview::ui::UiLayer>(layers[0]);
  }
  // Whether a quad of the atlas image `key` has its top-left at (x, y).
  bool has_image_at(const kelvview::ui::UiLayer& layer, std::string_view key, float x, float y) {
    const auto r = g.ui->atlas_rect(key);
    if (!r) return false;
    for (const auto& v : layer.vertices)
      if (v.pos[0] == x && v.pos[1] == y && v.uv[0] == float(r->x) / 4096.0f &&
          v.uv[1] == float(r->y) / 4096.0f)
        return true;
    return false;
  }
  // Members are destroyed in reverse order, so dir has to stay above g: the folder then outlives
  // the Game loaded from it.
  kelv_test::TempDir dir;
  Game g;
};

TEST_F(ClassicScreens, DialScreensDrawTheirSpritesAtTheirSlots) {
  // set and slot index the sprite position table, and x and y without a phase give the resting
  // place. frame is 0 unless a row sets it, as the focused "selco" does.
  struct Case {
    Screen screen;
    uint32_t set, slot;
    const char* sprite;
    uint32_t frame = 0;
  };
  const Case cases[] = {
      {Screen::Main, 0, 5, "main"},         {Screen::Main, 0, 2, "scr0"},
      {Screen::Main, 0, 3, "msel"},         {Screen::Main, 0, 7, "tmul"},
      {Screen::Single, 10, 4, "singl"},     {Screen::Single, 10, 10, "info1"},
      {Screen::Single, 10, 9, "tghos"},     {Screen::Options, 7, 2, "opt"},
      {Screen::Options, 7, 10, "difin"},    {Screen::Graphics, 5, 3, "scr4"},
      {Screen::Sound, 6, 4, "snd1"},        {Screen::Sound, 6, 14, "sndc"},
      {Screen::Controls, 8, 4, "selco", 1},  // the task list has the focus
      {Screen::Multi, 9, 5, "tcrea"},       {Screen::Credits, 18, 3, "credi"},
  };
  for (const Case& c : cases) {
    const auto layer = draw(c.screen);
    EXPECT_EQ(layer.canvas.w, 640.0f);
    EXPECT_EQ(layer.canvas.h, 400.0f);
    const float x = float(g.classic_look->sprite_pos.x(c.set, c.slot)),
                y = float(g.classic_look->sprite_pos.y(c.set, c.slot));
    EXPECT_TRUE(has_image_at(layer, kelvview::ui::atlas_key::menu_sprite(c.sprite, c.frame), x, y))
        << c.sprite;
  }
  // The selected item shows its roll frame (0.3 s: frame 7).
  g.set_screen(Screen::Main);
  // Four whole rolls of 0.53 s are added to 0.3 s. The roll frame stays 7, while the time moves on
  // to 2.42 s, well after the slide has ended.
  const auto rolled = draw(Screen::Main, 0.3f + 0.53f * 4);
  EXPECT_TRUE(has_image_at(rolled, "m:tone:7", float(g.classic_look->sprite_pos.x(0, 6)),
                           float(g.classic_look->sprite_pos.y(0, 6))));
}

// The options screen's difficulty word shows the frame its roll stands on:
// settled on each level it reads that level's word (8 frames a word), and
// half way through a roll it shows the nearest frame.
TEST_F(ClassicScreens, DifficultyWordShowsItsRollFrame) {
  const float x = float(g.classic_look->sprite_pos.x(7, 11)),
              y = float(g.classic_look->sprite_pos.y(7, 11));
  struct Case {
    uint32_t difficulty;
    uint32_t frame;
  };
  // Level 3 has no word of its own in the strip and falls back to frame 0, the same as level 0.
  for (const Case c : {Case{0, 0}, Case{1, 8}, Case{2, 16}, Case{3, 0}}) {
    g.set_screen(Screen::Options);
    g.prefs->settings.difficulty = c.difficulty;
    g.menu->diff_roll = 4.0f;
    // One second of 60 equal steps lets the roll travel from its start at 4, between two words, to
    // the chosen level's word.
    for (int i = 0; i < 60; ++i) g.update_menu_anims(1.0f / 60, {});
    const auto layer = draw(Screen::Options);
    EXPECT_TRUE(has_image_at(layer, kelvview::ui::atlas_key::menu_sprite("emh", c.frame), x, y))
        << "difficulty " << c.difficulty;
  }
  g.set_screen(Screen::Options);
  // Frame 12 is half way between the words at 8 and 16, and 11.6 rounds up to it. The roll is set
  // after set_screen and drawn without entering the screen again, so nothing resets it in between.
  g.menu->diff_roll = 11.6f;
  g.screen_time = 2.0f;
  auto layers = draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(has_image_at(std::get<kelvview::ui::UiLayer>(layers[0]), "m:emh:12", x, y));
}

// The controls screen shows which column has the focus: on entry the task
// list has it ("selco" frame 1, the cursor row's label blinking); Left hands
// it to the layout list, and both go back to frame 0.
TEST_F(ClassicScreens, ControlsScreenShowsTheFocusedColumnAndTheCursorRow) {
  // Finds which of the first 8 frames of a sprite stands at a place; -1 means none does, which
  // fails both the equality and the at-least checks below.
  const auto frame_at = [&](const kelvview::ui::UiLayer& layer, std::string_view name, float x,
                            float y) -> int {
    for (uint32_t f = 0; f < 8; ++f)
      if (has_image_at(layer, kelvview::ui::atlas_key::menu_sprite(name, f), x, y)) return int(f);
    return -1;
  };
  const float x4 = float(g.classic_look->sprite_pos.x(8, 4)),
              y4 = float(g.classic_look->sprite_pos.y(8, 4));
  // Slot 24 is the origin of the table. Slot 29 adds the label's indent in x and slot 30's y is
  // the height of a row, so row 2 lies two of those heights below the origin.
  const float label_x =
      float(g.classic_look->sprite_pos.x(8, 24) + g.classic_look->sprite_pos.x(8, 29));
  const auto row_y = [&](int i) {
    return float(g.classic_look->sprite_pos.y(8, 24) + i * g.classic_look->sprite_pos.y(8, 30));
  };
  // The blink repeats every 0.512 s and is brightest a quarter of the way in. Four whole periods
  // move the time past the slide without changing the blink.
  const float peak = 0.512f * 4 + 0.128f;  // the label's blink at its brightest
  g.set_screen(Screen::Controls);
  g.cursor = 2;
  g.screen_time = peak;
  auto layers = draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 1u);
  auto layer = std::get<kelvview::ui::UiLayer>(layers[0]);
  EXPECT_EQ(frame_at(layer, "selco", x4, y4), 1);
  EXPECT_GE(frame_at(layer, "tacc", label_x, row_y(2)), 5) << "the cursor row blinks";
  EXPECT_EQ(frame_at(layer, "tlef", label_x, row_y(0)), 0);

  g.on_key(kelvrun::controls::KeyCode::ArrowLeft);
  ASSERT_TRUE(g.menu->controls_layouts);
  // The time is put back to the same peak after the key press. Frame 0 in the next picture is then
  // due to the lost focus and not to another moment of the blink.
  g.screen_time = peak;
  layers = draw_screen(g, 1280, 720);
  layer = std::get<kelvview::ui::UiLayer>(layers[0]);
  EXPECT_EQ(frame_at(layer, "selco", x4, y4), 0);
  EXPECT_EQ(frame_at(layer, "tacc", label_x, row_y(2)), 0);
}

// The loading screen shows the best times of the race being loaded, from the
// Game's loading model: a model with times draws other glyphs than one
// without (0:00,00), and the same glyphs as the times written out.
TEST_F(ClassicScreens, LoadingShowsTheModelsBestTimes) {
  const auto vertices = [&] {
    const auto layers = draw_screen(g, 1280, 720);
    EXPECT_EQ(layers.size(), 1u);
    return layers.empty() ? std::vector<kelvview::ui::UiVertex>{}
                          : std::get<kelvview::ui::UiLayer>(layers[0]).vertices;
  };
  // The sizes are compared first because memcmp reads as many bytes as a has, which would run past
  // the end of a shorter b.
  const auto same = [](const std::vector<kelvview::ui::UiVertex>& a,
                       const std::vector<kelvview::ui::UiVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  draw(Screen::Loading);
  ASSERT_TRUE(g.road->loading_model);
  // Both times are cleared in the model that entering the screen made, so the first two pictures
  // differ in nothing but the times. They are in milliseconds: 19550 is 19.55 s and 62383 is
  // 1:02.38.
  g.road->loading_model->best_lap.reset();
  g.road->loading_model->best_race.reset();
  const auto none = vertices();
  g.road->loading_model->best_lap = 19550;
  g.road->loading_model->best_race = 62383;
  const auto timed = vertices();
  EXPECT_FALSE(same(none, timed)) << "the model's times are drawn";
  // Without a model the screen falls back to the selection and no times.
  g.road->loading_model.reset();
  EXPECT_TRUE(same(vertices(), none));
  // The model's track is the one shown, not the selected one.
  draw(Screen::Loading);
  // The number of tracks is one past the last valid index. The screen has to check the range
  // before it reads the table, and then leaves out what depends on a track, so it has fewer
  // vertices than the fallback to the selection.
  g.road->loading_model->track = g.installed->tracks.size();
  const auto beyond = vertices();
  g.road->loading_model.reset();
  EXPECT_LT(beyond.size(), vertices().size()) << "a track outside the table: only the background";
}

// Drawing must depend on the Game's state alone: entering the same screen at the same time twice
// gives the same bytes. At time 0 the title is still off its resting place, which shows that the
// first comparison was made on settled sprites.
TEST_F(ClassicScreens, SameFrameSameBytesAndSlidingStartsOffRest) {
  const auto a = draw(Screen::Main), b = draw(Screen::Main);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(),
                           a.vertices.size() * sizeof(a.vertices[0])));
  const auto start = draw(Screen::Main, 0.0f);
  EXPECT_FALSE(has_image_at(start, "m:main:0", float(g.classic_look->sprite_pos.x(0, 5)),
                            float(g.classic_look->sprite_pos.y(0, 5))))
      << "at phase 256 the title is at its start position";
}

TEST_F(ClassicScreens, MenuPictureKeepsOrStretches) {
  g.prefs->settings.menu_stretch = false;
  auto layer = draw(Screen::Main);
  EXPECT_FALSE(layer.canvas.stretch);
  // The scale is the smaller of 1280 / 640 = 2 and 720 / 400 = 1.8. The picture is then 1152 px
  // wide, and entry 1 of the transform holds half of the 128 px left over.
  const auto xf = layer.canvas.xform(1280, 720);
  EXPECT_FLOAT_EQ(xf[1], 64.0f) << "64 px bars on each side";
  g.prefs->settings.menu_stretch = true;
  EXPECT_TRUE(draw(Screen::Main).canvas.stretch);
}

TEST_F(ClassicScreens, DispatcherArms) {
  g.set_screen(Screen::Race);
  EXPECT_TRUE(draw_screen(g, 64, 40).empty()) << "no race view: nothing";
  // The analysis screen has the modern look alone, in both graphics modes.
  g.screen = Screen::Analysis;
  // The analysis screen gives two layers or more, so draw(), which expects exactly one, cannot be
  // used for it.
  EXPECT_GE(draw_screen(g, 64, 40).size(), 2u);
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = false;
  g.set_screen(Screen::Main);
  EXPECT_EQ(draw_screen(g, 64, 40).size(), 1u) << "remaster with classic menus stays classic";
}

// The mask covers the unlit part of the gauge, in 4096ths of a turn. The whole sweep is 8 * 468 =
// 3744 steps starting at 3250, and angles wrap at 4096. Value 0 needs all eight triangles and
// value 1 needs one of zero width. The whole segments are one step wider than their spacing, 469
// against 468, so neighbours overlap.
TEST(CarScreen, GaugeMasks) {
  const auto v0 = track_car::gauge_mask(0.0f);
  ASSERT_EQ(v0.size(), 8u) << "seven whole segments and a partial eighth";
  EXPECT_EQ(v0[0], (std::array<int32_t, 2>{(7 * 468 + 3250) % 4096, (7 * 468 + 3719) % 4096}));
  EXPECT_EQ(v0[7], (std::array<int32_t, 2>{3250, 3718}));
  const auto v1 = track_car::gauge_mask(1.0f);
  ASSERT_EQ(v1.size(), 1u);
  EXPECT_EQ(v1[0][0], v1[0][1]) << "full: one triangle of zero width";
  EXPECT_EQ(track_car::gauge_mask(-0.5f).size(), 8u) << "below 0: the eight segments, nothing more";
  const auto over = track_car::gauge_mask(1.1f);
  ASSERT_EQ(over.size(), 1u);
  // 0.1 of the 3744 steps is 374. The end angle falls that far behind the start angle, and taken
  // modulo 4096 this reads as a width of 4096 - 374.
  EXPECT_EQ((over[0][1] - over[0][0] + 4096) % 4096, 4096 - 374) << "past the end, into the gap";
}

// A digit is 20 rows high on the strip, so 3 starts at row 60 and 9.5 at row 190. The first value
// turns at 30 rows a digit and goes backwards in unsigned arithmetic. 2^32 is not a multiple of
// 20, so uint32_t(-90) % 20 is 6, where a true modulo would give 10. A signed rewrite would change
// the picture.
TEST(TrackScreen, FlipCounterRowsAndOutline) {
  EXPECT_EQ(flip_rows(0.0f), (std::array<uint32_t, 2>{0, 0}));
  EXPECT_EQ(flip_rows(3.0f), (std::array<uint32_t, 2>{uint32_t(-90) % 20, 60}));
  EXPECT_EQ(flip_rows(9.5f), (std::array<uint32_t, 2>{uint32_t(-285) % 20, 190}));
  std::vector<ProjectedPoint> out;
  const std::array<float, 3> pts[] = {{0, 0, 0}, {0, 0, -2000}};
  track_car::project_outline(pts, {0, 0, 0}, {0, 105, 475}, {448, 170}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].visible);
  // The depth is 475 + 6 = 481, the same rule as in project_point, and the 105 units of offset are
  // scaled by the focal length of 240 below the centre at 170.
  EXPECT_NEAR(out[0].y, 170 + 240.0f * 105 / 481, 1e-3);
  EXPECT_FALSE(out[1].visible) << "behind the camera";
}

// The limit is 4 minus the player's division, so Division 3 allows class 1. A car's class is its
// division number in whole hundreds: 199 is still class 1 and 200 is class 2, the first one over
// the limit. With no league loaded, or outside a league race, no car is over it.
TEST_F(ClassicScreens, LeagueLimitIsFourMinusTheDivision) {
  ASSERT_FALSE(g.installed->cars.empty());
  g.kind = GameKind::LeagueRace;
  g.league_play->leagues.clear();
  EXPECT_FALSE(track_car::over_league_limit(g, 0)) << "no league in play: no limit";
  // The sample's league has the player in Division 3: class 1 cars only.
  g.use_leagues_dir(dir.path() / "Player" / "League");
  ASSERT_FALSE(g.league_play->leagues.empty());
  ASSERT_EQ(g.league_play->leagues[g.league_play->league_cursor].player_division(), 3u);
  ASSERT_GE(g.installed->cars.size(), 2u);
  g.installed->cars[0].division = 199;  // class 1
  g.installed->cars[1].division = 200;  // class 2
  EXPECT_FALSE(track_car::over_league_limit(g, 0));
  EXPECT_TRUE(track_car::over_league_limit(g, 1));
  g.kind = GameKind::QuickRace;
  EXPECT_FALSE(track_car::over_league_limit(g, 1)) << "only in a league race";
}

// A clip is {centre x, centre y, radius x, radius y}. Positive radii keep what is inside the
// ellipse and negative ones keep what is outside, so the car photo and the menu background share
// one edge without covering each other.
TEST_F(ClassicScreens, TrackAndCarWindowsClipToTheirEllipses) {
  const auto track = draw(Screen::Track, 2.0f, 1.0f);
  const auto trk = g.ui->atlas_rect(kelvview::ui::atlas_key::track(g.installed->tracks[0].number));
  ASSERT_TRUE(trk);
  bool picture = false;
  for (const auto& v : track.vertices)
    if (v.uv[0] == float(trk->x) / 4096.0f && v.uv[1] == float(trk->y) / 4096.0f) {
      picture = true;
      EXPECT_EQ(v.clip, (std::array<float, 4>{448, 167, 156, 131}));
      EXPECT_EQ(v.color, (std::array<float, 4>{1, 1, 1, 1})) << "an open track at full brightness";
    }
  EXPECT_TRUE(picture);

  const auto car = draw(Screen::Car, 2.0f, 1.0f);
  const auto photo = g.ui->atlas_rect(kelvview::ui::atlas_key::car(g.installed->cars[0].number));
  const auto back = g.ui->atlas_rect(kelvview::ui::atlas_key::BG_MENU);
  ASSERT_TRUE(photo && back);
  bool photo_seen = false, back_seen = false;
  for (const auto& v : car.vertices) {
    if (v.uv[0] == float(photo->x) / 4096.0f && v.uv[1] == float(photo->y) / 4096.0f) {
      photo_seen = true;
      EXPECT_EQ(v.clip, (std::array<float, 4>{427, 161, 161, 133}));
    }
    if (v.uv[0] == float(back->x) / 4096.0f && v.uv[1] == float(back->y) / 4096.0f) {
      back_seen = true;
      EXPECT_EQ(v.clip, (std::array<float, 4>{427, 161, -161, -133}))
          << "the background keeps the outside";
    }
  }
  EXPECT_TRUE(photo_seen);
  EXPECT_TRUE(back_seen);
}

// The cell with the smallest colour distance wins, and on a tie the lowest index. For {0, 0, 90}
// black is 90 away and blue 110, so cell 0 is taken. White is equally far from pure red and pure
// blue of the same strength, so cell 3 comes before 5 and 9.
TEST(ClassicMenu, NearestStripCell) {
  std::array<StripRgb, STRIP_CELLS> strip{};  // all black
  strip[3] = {200, 0, 0};
  strip[5] = {0, 0, 200};
  strip[9] = {0, 0, 200};  // an equal of 5: the first wins
  struct Case {
    StripRgb rgb;
    size_t cell;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0}, {{190, 20, 10}, 3}, {{10, 0, 120}, 5}, {{0, 0, 90}, 0}, {{255, 255, 255}, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nearest_strip_cell(strip, c.rgb), c.cell) << int(c.rgb[0]) << "," << int(c.rgb[2]);
}

// Wheels turn with the body, so they copy its first three matrix columns, and just the position is
// worked out per wheel. Wheel (1, 0, 2) goes to x 10 + 2 = 12, y 2 and z 30 - 1 = 29.
TEST(ClassicMenu, WheelInstancesFollowTheBody) {
  // A body turned a quarter about y (x -> -z) and moved to (10, 2, 30).
  const kelvview::render::Mat4 body = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 2, 30, 1};
  const std::array<std::array<float, 3>, 4> wheels = {
      {{1, 0, 2}, {-1, 0, 2}, {1, 0, -2}, {-1, 0, -2}}};
  std::vector<kelvview::render::Instance> out(1);
  push_wheel_instances(out, wheels, 3, 0, body);
  ASSERT_EQ(out.size(), 5u) << "appended after what was there";
  for (uint32_t i = 0; i < 4; ++i) {
    const auto& m = out[1 + i].matrix;
    // Each car has five models in a row, the body first and then its four wheels, so car 3's
    // wheels are 16 to 19. The order of the wheels array must match the order of the models.
    EXPECT_EQ(out[1 + i].model, 3 * 5 + i + 1);
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(m[k], body[k]) << "the body's turn";
    const auto& p = wheels[i];
    EXPECT_EQ(m[12], 10 + p[2]);
    EXPECT_EQ(m[13], 2 + p[1]);
    EXPECT_EQ(m[14], 30 - p[0]);
    EXPECT_EQ(m[15], 1.0f);
  }
}

TEST_F(ClassicScreens, LockedTrackPictureAtHalfBrightness) {
  ASSERT_GE(g.installed->tracks.size(), 2u);
  g.unlock_marks = std::vector<uint8_t>(g.installed->tracks.size(), 0);
  const size_t open = g.unlocked().open_tracks;
  ASSERT_LT(open, g.installed->tracks.size()) << "the sample needs a locked track";
  // The sample has one track picture: the locked entry borrows it.
  const size_t locked = open;
  g.installed->tracks[locked].number = g.installed->tracks[0].number;
  draw(Screen::Track, 2.0f, 1.0f);
  g.prefs->settings.track = locked;  // stepped onto after the screen opened
  const auto layers = draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 1u);
  const auto& layer = std::get<kelvview::ui::UiLayer>(layers[0]);
  const auto trk =
      g.ui->atlas_rect(kelvview::ui::atlas_key::track(g.installed->tracks[locked].number));
  bool seen = false;
  for (const auto& v : layer.vertices)
    if (v.uv[0] == float(trk->x) / 4096.0f && v.uv[1] == float(trk->y) / 4096.0f) {
      seen = true;
      // The three colours are halved and the alpha stays 1: a locked picture is darker, not
      // see-through.
      EXPECT_EQ(v.color, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    }
  EXPECT_TRUE(seen);
}

// The screens as pictures (the CPU rasteriser with nearest atlas texels, one
// pixel per canvas unit).
class ClassicPictures : public ClassicScreens {
 protected:
  // The target has the canvas's own size, 640 by 400, so slot positions can be used as pixel
  // coordinates without scaling.
  raster::UiPicture picture(Screen s, float pic) {
    const auto layer = draw(s, 2.0f, pic);
    raster::UiPicture out(640, 400);
    out.draw(layer.triangles(), g.ui->atlas.pixels(), kelvview::ui::ATLAS);
    return out;
  }
  // The atlas is a square of RGBA bytes, ATLAS texels to a line. The row is widened to size_t
  // before it is multiplied.
  std::array<float, 3> texel(std::string_view key, uint32_t dx, uint32_t dy) {
    const auto r = g.ui->atlas_rect(key);
    EXPECT_TRUE(r) << key;
    if (!r) return {};
    const uint8_t* t =
        &g.ui->atlas.pixels()[((size_t(r->y) + dy) * kelvview::ui::ATLAS + r->x + dx) * 4];
    return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f};
  }
  // The first opaque texel of an image whose neighbours right and below are
  // opaque too and of its colour (so a sample there is not an edge), in row
  // order; (0, 0) when none.
  std::pair<uint32_t, uint32_t> solid_texel(std::string_view key) {
    const auto r = g.ui->atlas_rect(key);
    if (!r) return {0, 0};
    const auto at = [&](uint32_t x, uint32_t y) {
      return &g.ui->atlas.pixels()[((size_t(r->y) + y) * kelvview::ui::ATLAS + r->x + x) * 4];
    };
    // The bound is written as y + 1 < r->h rather than y < r->h - 1. An image without height then
    // gives no rounds, where the subtraction could wrap in unsigned arithmetic; it also keeps the
    // texel to the right and the one below inside the image.
    for (uint32_t y = 0; y + 1 < r->h; ++y)
      for (uint32_t x = 0; x + 1 < r->w; ++x) {
        const uint8_t *a = at(x, y), *b = at(x + 1, y), *c = at(x, y + 1), *d = at(x + 1, y + 1);
        if (a[3] == 255 && std::equal(a, a + 4, b) && std::equal(a, a + 4, c) &&
            std::equal(a, a + 4, d))
          return {x, y};
      }
    return {0, 0};
  }
};

// The tolerance of 0.01 allows about two and a half steps of an 8-bit channel, enough for rounding
// in the blend.
void expect_rgb(std::array<float, 3> got, std::array<float, 3> want, const std::string& what) {
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 0.01f) << what << " channel " << k;
}

TEST_F(ClassicPictures, SpritesShowTheirColoursAtTheirSlots) {
  struct Case {
    Screen screen;
    uint32_t set, slot;
    const char* sprite;
  };
  const Case cases[] = {
      {Screen::Main, 0, 5, "main"},     {Screen::Main, 0, 3, "msel"},
      {Screen::Single, 10, 4, "singl"}, {Screen::Options, 7, 2, "opt"},
      {Screen::Track, 2, 4, "trsel"},   {Screen::Car, 3, 5, "cars"},
  };
  for (const Case& c : cases) {
    const auto pic = picture(c.screen, 1.0f);
    const int x = g.classic_look->sprite_pos.x(c.set, c.slot),
              y = g.classic_look->sprite_pos.y(c.set, c.slot);
    const std::string key = kelvview::ui::atlas_key::menu_sprite(c.sprite, 0);
    const auto [dx, dy] = solid_texel(key);
    expect_rgb(pic.at(x + int(dx), y + int(dy)), texel(key, dx, dy), c.sprite);
  }
}

TEST_F(ClassicPictures, TrackAndCarPicturesStayInsideTheirWindows) {
  // The track's turning outline stays out of the way.
  for (auto& t : g.installed->tracks) t.line_object.reset();
  struct Case {
    Screen screen;
    float cx, cy, rx, ry;
  };
  const Case cases[] = {{Screen::Track, 448, 167, 156, 131}, {Screen::Car, 427, 161, 161, 133}};
  for (const Case& c : cases) {
    // The two pictures differ only in the opacity of the track or car picture, so a pixel that is
    // equal in both was not touched by it.
    const auto dark = picture(c.screen, 0.0f), lit = picture(c.screen, 1.0f);
    const std::string what(kelvrun::SCREEN_NAMES[size_t(c.screen)]);
    // The centre shows the picture; just outside the ellipse, still inside
    // the picture's rectangle, the background stays the same.
    const auto centre = lit.at(int(c.cx), int(c.cy));
    EXPECT_GT(centre[0] + centre[1] + centre[2], dark.at(int(c.cx), int(c.cy))[0] + 0.05f) << what;
    // Three quarters of both radii is outside the ellipse, since 0.75² + 0.75² = 1.125 is more
    // than 1, yet still inside the rectangle around it. A picture cut to its rectangle instead of
    // the ellipse would show up here.
    for (const auto& [x, y] : {std::pair{c.cx + c.rx * 0.75f, c.cy - c.ry * 0.75f},
                               std::pair{c.cx - c.rx * 0.75f, c.cy + c.ry * 0.75f}})
      expect_rgb(lit.at(int(x), int(y)), dark.at(int(x), int(y)), what + " outside");
  }
  // A locked track's picture at half its brightness (its blinking notice off).
  g.clock = 0.6;
  g.unlock_marks = std::vector<uint8_t>(g.installed->tracks.size(), 0);
  const size_t locked = g.unlocked().open_tracks;
  ASSERT_LT(locked, g.installed->tracks.size());
  g.installed->tracks[locked].number = g.installed->tracks[0].number;
  const auto open = picture(Screen::Track, 1.0f);
  draw(Screen::Track, 2.0f, 1.0f);
  g.prefs->settings.track = locked;
  const auto layers = draw_screen(g, 1280, 720);
  raster::UiPicture half(640, 400);
  half.draw(std::get<kelvview::ui::UiLayer>(layers[0]).triangles(), g.ui->atlas.pixels(),
            kelvview::ui::ATLAS);
  // Both tracks now use the same picture number, so pixel (400, 140), which lies inside the
  // window, shows the same texel in both. The brightness is then the one difference.
  for (size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(half.at(400, 140)[k], open.at(400, 140)[k] * 0.5f, 0.01f) << k;
}

// The heading (hx, hz) is where the nose must point, and the model looks along its -z, so column 2
// is the heading negated. The fourth argument is taken off the height: 2 - 0.3 lowers the body so
// that its wheels touch the ground. Entry 5 stays 1 because the turn is about the vertical alone.
TEST(CarPreview, BodyMatrixFacesTheHeadingAndStandsOnItsWheels) {
  struct Case {
    float hx, hz;
    std::array<float, 2> nose;  // where the model's -z (its front) points, x and z
  };
  const Case cases[] = {{0, -1, {0, -1}}, {1, 0, {1, 0}}, {0, 1, {0, 1}}, {-1, 0, {-1, 0}}};
  for (const Case& c : cases) {
    const auto m = car_body_matrix(5, 2, -7, 0.3f, c.hx, c.hz);
    // The model's front (0, 0, -1) in the scene: minus column 2.
    EXPECT_NEAR(-m[8], c.nose[0], 1e-6) << c.hx << "," << c.hz;
    EXPECT_NEAR(-m[10], c.nose[1], 1e-6) << c.hx << "," << c.hz;
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ((std::array<float, 4>{m[12], m[13], m[14], m[15]}),
              (std::array<float, 4>{5, 2 - 0.3f, -7, 1}));
  }
}

TEST(CarPreview, WindowBoxStretchesOrKeepsTheMenuShape) {
  const std::array<float, 4> box = {266, 28, 322, 266};
  // Stretching scales each axis by itself: 1280 / 640 = 2 across and 720 / 400 = 1.8 down. When
  // the shape is kept, both use 1.8 and the 64 px bar is added to the position but not to the
  // width.
  EXPECT_EQ(menu_box_in_window(box, 1280, 720, true),
            (std::array<float, 4>{532, 28 * 1.8f, 644, 266 * 1.8f}));
  // Keep: k = 1.8 with (1280 - 1152) / 2 = 64 px bars.
  const auto keep = menu_box_in_window(box, 1280, 720, false);
  EXPECT_FLOAT_EQ(keep[0], 266 * 1.8f + 64);
  EXPECT_FLOAT_EQ(keep[1], 28 * 1.8f);
  EXPECT_FLOAT_EQ(keep[2], 322 * 1.8f);
}

TEST(GfxPages, RowFilterFollowsTheGraphicsMode) {
  using kelvview::render::GraphicsMode;
  Settings s = Settings::defaults();
  s.view.graphics_mode = GraphicsMode::Classic;
  const std::vector<GfxRow> classic = gfx_rows(GFX_PAGES[DETAIL_PAGE].rows, s);
  EXPECT_EQ(classic, (std::vector<GfxRow>{GfxRow::GraphicsMode, GfxRow::ModeSwitch, GfxRow::Fog}));
  EXPECT_EQ(gfx_rows(GFX_PAGES[3].rows, s),
            (std::vector<GfxRow>{GfxRow::CamStart, GfxRow::CamMirror, GfxRow::CamFreeLook}));
  EXPECT_EQ(gfx_rows_upto(GFX_PAGES[3].rows, s, 2),
            (std::vector<GfxRow>{GfxRow::CamStart, GfxRow::CamMirror}));
  // Each anti-aliasing choice controls its own strength row. With render AA off and post AA on,
  // exactly one row disappears and the post strength stays.
  s.view.graphics_mode = GraphicsMode::Remaster;
  s.view.render_aa = kelvview::render::RenderAaKind::Off;
  s.view.post_aa = kelvview::render::PostAaKind::Fxaa;
  const auto display = gfx_rows(GFX_PAGES[1].rows, s);
  EXPECT_EQ(display.size(), GFX_PAGES[1].rows.size() - 1) << "Render AA strength hidden";
  EXPECT_EQ(std::count(display.begin(), display.end(), GfxRow::PostAaStrength), 1);
  // The Screen page stops at Detail mode unless it is Custom.
  s.detail_mode = 1;
  const auto screen = gfx_page_list(SCREEN_PAGE, s);
  // SCREEN_CUSTOM_AFTER is the number of rows up to and including Detail mode. Rows added to the
  // Screen page before Detail mode have to raise it too.
  ASSERT_EQ(screen.size(), SCREEN_CUSTOM_AFTER);
  EXPECT_EQ(screen.back(), GfxRow::DetailMode);
  s.detail_mode = CUSTOM_DETAIL;
  EXPECT_EQ(gfx_page_list(SCREEN_PAGE, s).size(), GFX_PAGES[SCREEN_PAGE].rows.size());
}

// Cursor 0 is the tabs, row r is cursor r + 1, and larger values are the buttons. The selected row
// is centred and then held at both ends: row 17 would start the window at 10, but 20 - 15 = 5 is
// the last full window. This differs from scroll_first, which lets the window run past the end.
TEST(GfxPages, ScrollWindow) {
  struct Case {
    size_t n, s, cursor, first;
  };
  const Case cases[] = {
      {20, 15, 18, 5},  // row 17 selected: rows 5..19, hidden above only
      {20, 15, 0, 0},   // on the tabs
      {20, 15, 21, 5},  // on the buttons: held at the end
      {8, 8, 7, 0},     // everything shown
      {20, 15, 10, 2},  // row 9 in the middle
      {0, 0, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gfx_first_row(c.n, c.s, c.cursor), c.first) << c.n << " " << c.cursor;
}

// The angle falls evenly by 33.84 steps per percent: 4912 - 50 * 33.84 = 3220. Point 1 of the
// result is the needle's tip. It moves on an ellipse of 40 by 33.333, the same 6 to 5 shape as the
// projection's focal lengths of 288 and 240.
TEST(SoundScreen, VolumeNeedleTurns) {
  struct Case {
    float percent, turn;  // the needle's angle in 4096ths of a turn
  };
  for (const Case c : {Case{0, 4912}, Case{100, 1528}, Case{50, 3220}}) {
    const auto p = kelvrun::screens::sound::volume_needle(c.percent, 100, 100);
    const float a = c.turn * 2 * std::numbers::pi_v<float> / 4096;
    EXPECT_NEAR(p[1][0], 100 - 40 * std::cos(a), 1e-3) << c.percent;
    EXPECT_NEAR(p[1][1], 100 + 33.333f * std::sin(a), 1e-3) << c.percent;
  }
}

// Characters the font can show stay as UTF-8, the middle dot becomes a hyphen, and others become
// one question mark per character: the three-byte dash and the four-byte emoji give one each. A
// sequence cut off at the end of the text also gives one and must not read past the end.
TEST(SoundScreen, Latin1Fold) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Speakers", "Speakers"},       {"Realtek \xC2\xB7 HDMI", "Realtek - HDMI"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"}, {"\xE2\x80\x94 \xF0\x9F\x8E\xA7", "? ?"},
      {"bad \xC3", "bad ?"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(latin1_fold(in), out) << in;
}

// The song table's rows stand round the Game's scroll position and its flip
// counters show the Game's turning digits: the ones digit of row 0's song
// number at 3.5 shows the digit strip from 70 rows down.
TEST_F(ClassicScreens, SongTableFollowsTheScrollAndItsCounters) {
  draw(Screen::Sound);
  const float x11 = float(g.classic_look->sprite_pos.x(6, 11)),
              y11 = float(g.classic_look->sprite_pos.y(6, 11));
  const auto numa = g.ui->atlas_rect(kelvview::ui::atlas_key::menu_sprite("numa", 0));
  ASSERT_TRUE(numa);
  // Whether row 0's first counter shows the strip from source row sy.
  const auto row0_counter = [&](float sy) {
    const auto layers = draw_screen(g, 1280, 720);
    if (layers.empty()) return false;
    for (const auto& v : std::get<kelvview::ui::UiLayer>(layers[0]).vertices)
      if (v.pos[0] == x11 + 236 + 30 && v.pos[1] == y11 + 93 - 32 &&
          v.uv[0] == float(numa->x) / 4096.0f && v.uv[1] == (float(numa->y) + sy) / 4096.0f)
        return true;
    return false;
  };
  g.sound_page->song_scroll = 0;
  g.sound_page->song_digits[0][0] = 3.5f;
  EXPECT_FALSE(row0_counter(70)) << "row 0 is above the first track";
  // Row 0 shows the track just before the scroll position. At scroll 0 that is no track and its
  // counter is not drawn; at scroll 1 it is the first track. Digit 3.5 at 20 rows a digit is row
  // 70 of the strip.
  g.sound_page->song_scroll = 1;
  EXPECT_TRUE(row0_counter(70));
  g.sound_page->song_digits[0][0] = 0;
  EXPECT_TRUE(row0_counter(0));
}

TEST_F(ClassicScreens, NotAppliedShowsOnlyWithAPendingDisplayChange) {
  auto vertices = [&] {
    const auto layers = draw_screen(g, 1280, 720);
    return layers.empty() ? size_t(0) : std::get<kelvview::ui::UiLayer>(layers[0]).vertices.size();
  };
  draw(Screen::Graphics);
  g.prefs->display_snapshot->page = 1;
  const size_t applied = vertices();
  // A change is pending while the snapshot's display values differ from the settings. Flipping
  // vsync adds the note, and setting it back removes it with no other action, so the note follows
  // from the comparison and not from a stored flag.
  g.prefs->display_snapshot->display.vsync = !g.prefs->settings.vsync;
  EXPECT_GT(vertices(), applied) << "the pending change shows a note";
  g.prefs->display_snapshot->display.vsync = g.prefs->settings.vsync;
  EXPECT_EQ(vertices(), applied);
}

// A line ending in a colon is a heading. The values are line positions with blank lines counted:
// "Art:" after "B" at 3 skips 4 and stands at 5, and "C" follows at 7. A heading at the very top
// gets no blank line before it.
TEST(CreditsScreen, HeadingsStandBetweenBlankLines) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<uint32_t> counts;
  };
  const Case cases[] = {
      {{"A", "Cast:", "B"}, {0, 2, 4}},
      {{"Cast:", "A"}, {0, 2}},
      {{"Code:", "A", "B", "Art:", "C"}, {0, 2, 3, 5, 7}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(credit_counts(c.lines), c.counts);
}

TEST(ResultsScreen, RaceValues) {
  struct Case {
    std::optional<uint32_t> time;
    bool first;
    std::optional<uint32_t> leader, out_lap;
    std::string_view text;
  };
  // Times are in milliseconds: 84650 - 83450 = 1200 shows as +0:01,20. A time below the leader's
  // gives a gap of 0, where the plain unsigned difference would wrap to a huge number. A full time
  // starts with a space in place of the plus sign, so the digits line up.
  const Case cases[] = {
      {83450, true, 83450, std::nullopt, " 1:23,45"},
      {84650, false, 83450, std::nullopt, "+0:01,20"},
      {84650, false, std::nullopt, std::nullopt, " 1:24,65"},  // the winner has no time
      {80000, false, 83450, std::nullopt, "+0:00,00"},
      {std::nullopt, false, 83450, 3, "OUT lap 3"},
      {std::nullopt, false, 83450, std::nullopt, "--"},
  };
  for (const Case& c : cases) {
    ClassRow row;
    row.time = c.time;
    EXPECT_EQ(result_race_value(row, c.first, c.leader, c.out_lap), c.text);
  }
}

TEST_F(ClassicScreens, MultiMessageShowsBelowTheButtons) {
  const size_t plain = draw(Screen::Multi).vertices.size();
  // The text is set after the screen was entered and is drawn without entering it again, so the
  // larger vertex count comes from the message alone.
  g.menu->multi_text = "Multi player is not available yet.";
  const auto layers = draw_screen(g, 1280, 720);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_GT(std::get<kelvview::ui::UiLayer>(layers[0]).vertices.size(), plain);
}

TEST(StatisticsScreen, OverviewTexts) {
  kelvrun::stats::DrivingStats st;
  // The lambda holds st by reference, so the later calls see the changed figures. A label that
  // does not exist answers "(none)", which differs from the "-" shown for a value without data.
  auto value = [&](uint32_t page, std::string_view label) {
    for (const auto& l : stat_lines(st, {}, page))
      if (l.label == label) return l.value;
    return std::string("(none)");
  };
  // With no races there is nothing to divide by, so the share shows as a dash instead of a
  // percentage.
  EXPECT_EQ(value(0, "Wins:"), "0 (-)");
  EXPECT_EQ(value(0, "Favourite:"), "-");
  EXPECT_EQ(value(0, "Fastest lap:"), "-");
  EXPECT_EQ(value(0, "Top speed:"), "-");
  // The part of a second is cut off, not rounded: 7384.9 s is 2 h, 3 min and 4.9 s and shows as
  // 2:03:04. The car list is empty here, so the record's car appears by its number, #11. 1.005f is
  // stored slightly below 1.005 and therefore rounds to 1.00.
  st.play_time = 7384.9;
  st.races = 4;
  st.wins = 1;
  st.top_speed = kelvrun::stats::TopSpeedRecord{"Oval", 201.4f, 11};
  st.distance = 12345;
  st.longest_jump = 1.005f;
  EXPECT_EQ(value(0, "Play time:"), "2:03:04");
  EXPECT_EQ(value(0, "Wins:"), "1 (25 %)");
  EXPECT_EQ(value(0, "Top speed:"), "201 km/h Oval, #11");
  EXPECT_EQ(value(1, "Distance:"), "12.3 km");
  EXPECT_EQ(value(1, "Longest jump:"), "1.00 s");
}

TEST(StatisticsScreen, FavouriteAndFastestLapTies) {
  using kelvrun::stats::TrackLap;
  kelvrun::stats::DrivingStats st;
  // The first number is the distance and the fourth the races. Races count before distance: "Zero"
  // has by far the longest distance but no race and cannot win. "Alpha" has as many races as the
  // others but less distance.
  st.tracks["Alpha"] = {500, 10, 0, 3, TrackLap{61000, 2}};
  st.tracks["Beta"] = {900, 10, 0, 3, TrackLap{61000, 3}};
  st.tracks["Gamma"] = {900, 10, 0, 3, std::nullopt};
  st.tracks["Zero"] = {5000, 10, 0, 0, TrackLap{70000, 1}};
  // Beta and Gamma have as many races and as long a distance: the later name.
  EXPECT_EQ(favourite_circuit(st), "Gamma");
  std::vector<CarInfo> cars(1);
  // The lap record names its car by number, so car 2 is found by searching the list; its index
  // here is 0.
  cars[0].number = 2;
  cars[0].name = "Twin";
  const auto lines = stat_lines(st, cars, 0);
  EXPECT_EQ(lines[6].value, "Gamma (3x)");
  // The two ties resolve in opposite directions: the favourite takes the last name among equals
  // and the fastest lap the first. Sharing one comparison between them would change one of the
  // results.
  EXPECT_EQ(lines[7].value, "1:01,00 Alpha, Twin") << "equal laps: the first name";
}
