// The sample game's menu art as the classic and modern menus show it: the
// sprites that mark a focus, the controls screen's labels on their plates,
// the track pictures' names inside the windows that show them, the colour
// strip's driver colours, the drivers' pictures in the modern toning and the
// stand-in pictures of the single and loading screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kelv-data/tga.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/ui.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"
#include "ui_art.hpp"

using kelvrun::Screen;
using kelvrun::front::Game;
using kelvview::ui::Box;
using kelvview::ui::DrawRecord;

namespace {

class SampleMenuArt : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
    g = Game::load(dir.path());
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  }
  // The draw record of the current screen on a 640 x 400 window (one window
  // pixel a canvas unit), its slide settled.
  DrawRecord record() {
    g.screen_time = 2.0f;
    kelvview::ui::DrawRecorder recorder;
    const auto layers = kelvrun::front::draw_screen(g, 640, 400);
    for (size_t i = 0; i < layers.size(); ++i)
      if (const auto* l = std::get_if<kelvview::ui::UiLayer>(&layers[i]); l && l->record_id)
        recorder.drawn(l->record_id, uint32_t(i), l->canvas, 640, 400, l->triangles());
    return recorder.record();
  }
  // The boxes of a sprite's frames named "m:<name>:<frame>", any frame.
  static std::vector<kelvview::ui::BoxRecord> sprites(const DrawRecord& r, std::string_view name) {
    std::vector<kelvview::ui::BoxRecord> out;
    const std::string prefix = "m:" + std::string(name) + ":";
    for (const auto& b : r.boxes)
      if (b.name.starts_with(prefix)) out.push_back(b);
    return out;
  }
  // The colour of an atlas texel, 0..255.
  std::array<int, 3> texel(std::string_view key, uint32_t x, uint32_t y) const {
    const auto r = g.ui->atlas_rect(key);
    EXPECT_TRUE(r) << key;
    if (!r) return {};
    const uint8_t* t =
        &g.ui->atlas.pixels()[((size_t(r->y) + y) * kelvview::ui::ATLAS + r->x + x) * 4];
    return {t[0], t[1], t[2]};
  }
  kelv_test::TempDir dir;
  Game g;
};

// Every task label of the controls screen stands on its row's plate, as
// high as the others: none reaches past its plate into the next row.
TEST_F(SampleMenuArt, ControlsTaskLabelsStandOnTheirPlates) {
  g.set_screen(Screen::Controls);
  const DrawRecord r = record();
  auto plates = sprites(r, "ctrla");
  ASSERT_EQ(plates.size(), 10u);
  std::sort(plates.begin(), plates.end(), [](auto& a, auto& b) { return a.box.y0 < b.box.y0; });
  const char* labels[] = {"tlef", "trig",  "tacc", "tbre", "tgup",
                          "tgdo", "thorn", "thbr", "tsht", "tmenu"};
  for (size_t i = 0; i < 10; ++i) {
    const auto l = sprites(r, labels[i]);
    ASSERT_EQ(l.size(), 1u) << labels[i];
    EXPECT_GE(l[0].box.y0, plates[i].box.y0) << labels[i];
    EXPECT_LE(l[0].box.y1, plates[i].box.y1) << labels[i];
  }
}

// A plate that marks a focus is lit on the element that has it: the
// controls screen's CONTROL LAYOUT plate while the layout list has the
// focus, the recordings screen's list header and row backdrops while the
// list has it; plain otherwise.
TEST_F(SampleMenuArt, FocusPlatesAreLitWhereTheFocusIs) {
  struct Case {
    const char* what;
    Screen screen;
    const char* sprite;
    bool focused;
  };
  const Case cases[] = {
      {"layout list focused", Screen::Controls, "selco", true},
      {"task list focused", Screen::Controls, "selco", false},
      {"recordings list focused", Screen::Replays, "fghos", true},
      {"mode buttons focused", Screen::Replays, "fghos", false},
  };
  for (const Case& c : cases) {
    g.set_screen(c.screen);
    g.menu->controls_layouts = c.focused;
    g.recordings->recordings_column = c.focused ? 2 : 0;
    const DrawRecord r = record();
    const auto s = sprites(r, c.sprite);
    ASSERT_EQ(s.size(), 1u) << c.what;
    // The plate's face between its border and its caption.
    const auto face = texel(s[0].name, 4, 4);
    const bool lit = face[0] > 200 && face[2] < 120;  // the orange highlight
    EXPECT_EQ(lit, c.focused) << c.what << ": " << s[0].name;
  }
  // The recordings list's row backdrops follow the list's focus too.
  for (const bool focused : {true, false}) {
    g.recordings->recordings_column = focused ? 2 : 0;
    const DrawRecord r = record();
    for (const auto& b : sprites(r, "mupp")) {
      const auto face = texel(b.name, 4, 4);
      EXPECT_EQ(face[0] > 200 && face[2] < 120, focused) << b.name;
    }
  }
}

// A track picture's baked name lies inside both windows that show the
// picture: the classic track screen's ellipse inscribed in the picture and
// the modern compass, which stretches the picture to 2.4 by 2 radii and
// shows the circle in its middle. The name's pixels are those that differ
// from the picture drawn without a name.
TEST_F(SampleMenuArt, TrackPictureNamesStayInsideTheirWindows) {
  ASSERT_FALSE(g.installed->tracks.empty());
  for (const auto& t : g.installed->tracks) {
    const auto named = kelv_data::tga::Tga::parse(kelv_sample::track_picture(t.name, t.number));
    const auto plain = kelv_data::tga::Tga::parse(kelv_sample::track_picture("", t.number));
    ASSERT_TRUE(named && plain) << t.name;
    const float w = float(named->width), h = float(named->height);
    size_t ink = 0, outside = 0;
    for (uint32_t y = 0; y < named->height; ++y)
      for (uint32_t x = 0; x < named->width; ++x) {
        const size_t i = (size_t(y) * named->width + x) * 4;
        if (std::equal(&named->rgba[i], &named->rgba[i] + 4, &plain->rgba[i])) continue;
        // The name's white letters and their black shadow (the night track's
        // city depends on its name too).
        const int sum = named->rgba[i] + named->rgba[i + 1] + named->rgba[i + 2];
        if (sum != 0 && sum != 3 * 255) continue;
        ++ink;
        const float cx = float(x) + 0.5f - w / 2, cy = float(y) + 0.5f - h / 2;
        const float classic = std::hypot(cx / (w / 2), cy / (h / 2));
        const float compass = std::hypot(cx / (w / 2.4f), cy / (h / 2));
        if (std::max(classic, compass) > 1.0f) ++outside;
      }
    EXPECT_GT(ink, 100u) << t.name << ": the name is drawn";
    EXPECT_EQ(outside, 0u) << t.name;
  }
}

// The graphics screen's Screen page runs its rows far down: the key help
// under them, with or without the help lines of the row in focus, keeps
// clear of the page dots at the canvas's foot, whichever row has the focus.
TEST_F(SampleMenuArt, GraphicsKeyHelpKeepsClearOfThePageDots) {
  g.set_screen(Screen::Graphics);
  for (size_t cursor = 0; cursor <= 22; ++cursor) {
    g.cursor = cursor;
    const DrawRecord r = record();
    const auto dots = sprites(r, "dots");
    ASSERT_EQ(dots.size(), 1u);
    const auto help = std::find_if(r.texts.begin(), r.texts.end(), [](const auto& t) {
      return t.text == "arrows: change    esc: back";
    });
    ASSERT_NE(help, r.texts.end()) << "cursor " << cursor;
    EXPECT_LE(help->ink.y1 + 4, dots[0].box.y0) << "cursor " << cursor;
  }
}

// The personal screen's colour strip offers the settings' default driver
// colour as one of its cells, and colours round the wheel: a red, a green
// and a blue.
TEST_F(SampleMenuArt, ColourStripOffersTheDefaultDriverColour) {
  const kelvrun::front::Settings defaults;
  const auto& strip = g.installed->colour_strip;
  const auto has = [&](auto pred) { return std::any_of(strip.begin(), strip.end(), pred); };
  EXPECT_TRUE(has([&](const auto& c) {
    return c[0] == defaults.player_colour.r && c[1] == defaults.player_colour.g &&
           c[2] == defaults.player_colour.b;
  }));
  for (size_t k = 0; k < 3; ++k)
    EXPECT_TRUE(has([&](const auto& c) {
      return int(c[k]) > int(c[(k + 1) % 3]) + 100 && int(c[k]) > int(c[(k + 2) % 3]) + 100;
    })) << "channel "
        << k;
}

// The drivers' pictures in the modern menus' toning (three shades of blue)
// still tell the drivers apart: any two differ over a good part of their
// pixels, and each holds more than a face-shaped blot on its ground.
TEST_F(SampleMenuArt, DriverPicturesDifferInTheModernToning) {
  std::vector<std::string> keys;
  for (const auto& [key, rect] : g.ui->atlas.entries())
    if (key.starts_with("duo:")) keys.push_back(key);
  ASSERT_GE(keys.size(), 3u);
  // Each picture's luminance on a 32 x 32 grid of its middle.
  const auto grid = [&](const std::string& key) {
    const auto r = *g.ui->atlas_rect(key);
    std::vector<int> out;
    for (uint32_t j = 0; j < 32; ++j)
      for (uint32_t i = 0; i < 32; ++i) {
        const auto c = texel(key, r.w / 8 + i * r.w * 3 / 4 / 32, r.h / 8 + j * r.h * 3 / 4 / 32);
        out.push_back((c[0] * 3 + c[1] * 6 + c[2]) / 10);
      }
    return out;
  };
  std::vector<std::vector<int>> grids;
  for (const auto& k : keys) grids.push_back(grid(k));
  for (size_t a = 0; a < grids.size(); ++a) {
    std::set<int> tones(grids[a].begin(), grids[a].end());
    EXPECT_GE(tones.size(), 12u) << keys[a] << ": shading and features";
    for (size_t b = a + 1; b < grids.size(); ++b) {
      size_t differ = 0;
      for (size_t i = 0; i < grids[a].size(); ++i)
        differ += std::abs(grids[a][i] - grids[b][i]) > 12 ? 1 : 0;
      EXPECT_GT(differ, grids[a].size() / 10) << keys[a] << " and " << keys[b];
    }
  }
}

// The stand-in pictures show something in their bodies: the single screen's
// box beyond its face and scan lines, the loading picture's lower part
// beyond a plain gradient (rows of more than one colour).
TEST_F(SampleMenuArt, StandInPicturesHoldPictures) {
  const auto box = g.ui->atlas_rect("m:scr7:0");
  ASSERT_TRUE(box);
  std::set<std::array<int, 3>> colours;
  for (uint32_t y = 20; y + 4 < box->h; ++y)
    for (uint32_t x = 4; x + 4 < box->w; ++x) colours.insert(texel("m:scr7:0", x, y));
  EXPECT_GE(colours.size(), 5u) << "the box's body holds a picture";

  const auto loading = g.ui->atlas_rect("bg:loading");
  ASSERT_TRUE(loading);
  size_t varied = 0, rows = 0;
  for (uint32_t y = 110; y < 400; y += 5, ++rows) {
    std::set<std::array<int, 3>> row;
    for (uint32_t x = 0; x < loading->w; x += 4) row.insert(texel("bg:loading", x, y));
    varied += row.size() >= 3 ? 1 : 0;
  }
  EXPECT_GT(varied, rows / 2) << "the loading picture's lower part holds a picture";
}

}  // namespace
