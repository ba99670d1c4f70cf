// Game::draw: the plan of a frame's layers read headless, the questions, name
// entries and the display countdown that stand over the screen in their
// order, the requester's scale, and pictures through Game::draw on the
// renderer: the classic question box and the sample game's main menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "kelvrun/front/confirm.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/menu_modern/text_requester.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render_fixture.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvview::ui::Canvas;
using kelvview::ui::UiLayer;
using Op = DrawStep::Op;

namespace {

DrawLayer ui_layer(bool glow, Canvas canvas = {640, 400, true}) {
  UiLayer l;
  l.canvas = canvas;
  l.vertices.resize(3);
  l.indices = {0, 1, 2};
  if (glow) {
    l.glow.resize(3);
    l.glow_indices = {0, 1, 2};
  }
  return l;
}

DrawLayer view_layer(uint8_t kind) {
  ViewLayer v;
  v.kind = kind;
  return v;
}

}  // namespace

TEST(FramePlan, LayersInOrderWithClearsAndSubmits) {
  const Canvas window{853.33f, 480, false};
  struct Case {
    const char* what;
    std::vector<DrawLayer> layers;
    std::vector<DrawStep> plan;
  };
  std::vector<Case> cases;
  cases.push_back({"a first 2D layer clears", {}, {{Op::Ui, 0, true}}});
  cases.back().layers.push_back(ui_layer(false));
  cases.push_back({"a first 2D layer with glow clears by an empty pass",
                   {},
                   {{Op::ClearUi, 0, true}, {Op::Glow, 0, false}, {Op::Ui, 0, false}}});
  cases.back().layers.push_back(ui_layer(true));
  cases.push_back({"a first 3D view leaves clearing to the renderer",
                   {},
                   {{Op::View, 0, false}, {Op::Glow, 1, false}, {Op::Ui, 1, false}}});
  cases.back().layers.push_back(view_layer(LAYER_RACE));
  cases.back().layers.push_back(ui_layer(true));
  cases.push_back(
      {"two 3D views are submitted apart",
       {},
       {{Op::View, 0, false}, {Op::Submit, 0, false}, {Op::Ui, 1, false}, {Op::View, 2, false}}});
  cases.back().layers.push_back(view_layer(0));
  cases.back().layers.push_back(ui_layer(false));
  cases.back().layers.push_back(view_layer(3));
  cases.push_back(
      {"2D layers on one canvas share an encoder", {}, {{Op::Ui, 0, true}, {Op::Ui, 1, false}}});
  cases.back().layers.push_back(ui_layer(false));
  cases.back().layers.push_back(ui_layer(false));
  cases.push_back({"a 2D layer on another canvas follows a submit",
                   {},
                   {{Op::Ui, 0, true}, {Op::Submit, 1, false}, {Op::Ui, 1, false}}});
  cases.back().layers.push_back(ui_layer(false));
  cases.back().layers.push_back(ui_layer(false, window));
  for (const auto& c : cases) {
    EXPECT_EQ(plan_draw(c.layers), c.plan) << c.what;
  }
  EXPECT_TRUE(plan_draw({}).empty());
}

TEST(FramePlan, CountdownRoundsUp) {
  const std::vector<std::pair<float, uint32_t>> cases = {{DisplayRevert::KEEP_SECONDS, 15},
                                                         {14.01f, 15},
                                                         {14.0f, 14},
                                                         {1.0f, 1},
                                                         {0.3f, 1},
                                                         {0.0f, 0},
                                                         {-0.2f, 0}};
  for (auto [left, shown] : cases) EXPECT_EQ(countdown_seconds(left), shown) << left;
  EXPECT_EQ(confirm_lines(ConfirmKind::KeepDisplay, 15)[1], "Reverting in 15 s");
  EXPECT_EQ(confirm_message(ConfirmKind::KeepDisplay, 15),
            "The screen settings changed. They revert in 15 s unless you keep them.");
  EXPECT_EQ(confirm_lines(ConfirmKind::SaveRecording, 0)[1], "");
}

TEST(FramePlan, QuestionsLieBelowTheCountdown) {
  Game g;
  g.ui = std::make_shared<kelvview::ui::Ui>();
  EXPECT_TRUE(overlay_layers(g, 640, 400).empty());
  g.prefs->display_revert.state = DisplayRevert::State::Open;
  g.prefs->display_revert.seconds_left = 15;
  ASSERT_EQ(overlay_layers(g, 640, 400).size(), 1u);
  g.menu->quit_confirm.open = true;
  const auto layers = overlay_layers(g, 640, 400);
  ASSERT_EQ(layers.size(), 2u);
  for (const auto& l : layers) EXPECT_EQ(layer_kind(l), LAYER_UI);
  // The exit box draws the same whatever the countdown shows; the countdown's
  // box is the last layer.
  const auto exit_only = [&] {
    Game e;
    e.ui = g.ui;
    e.menu->quit_confirm.open = true;
    return overlay_layers(e, 640, 400);
  }();
  ASSERT_EQ(exit_only.size(), 1u);
  EXPECT_EQ(std::get<UiLayer>(layers[0]).vertices.size(),
            std::get<UiLayer>(exit_only[0]).vertices.size());
}

TEST(FramePlan, ClassicBoxThroughGameDraw) {
  auto& gp = render_test::gpu();
  Game g;
  g.ui = std::make_shared<kelvview::ui::Ui>();
  if (!gp.has_atlas()) gp.upload_ui_atlas(g.ui->atlas.pixels());
  g.prefs->settings.menu_stretch = true;
  g.menu->quit_confirm.open = true;
  constexpr uint32_t W = 640, H = 400;
  // Without the menu font both labels are empty: button 0 at x 324, button 1 at 340.
  const std::array<std::string, 2> labels{"", ""};
  {
    auto b = kelvview::ui::Batch::for_hud(*g.ui, Canvas{640, 400, true}, false);
    const auto x = confirm_button_x(b, labels);
    ASSERT_EQ(x[0], 324.0f);
    ASSERT_EQ(x[1], 340.0f);
  }
  for (uint8_t selected : {0, 1}) {
    g.menu->quit_confirm.choice = selected;
    auto tex = render_test::target(W, H);
    auto depth = gp.depth_target(W, H);
    auto enc = gp.device.create_command_encoder();
    g.draw(gp, enc, tex.create_view(), depth, W, H);
    render_test::submit(enc);
    const auto img = render_test::read_rgba8(tex);
    // The box's own colour at its centre.
    const auto box = render_test::px(img, W, 312, 209);
    EXPECT_NEAR(box[0], 10, 2);
    EXPECT_NEAR(box[1], 10, 2);
    EXPECT_NEAR(box[2], 51, 2);
    // The veil over the cleared target outside the box: almost black, a hint of blue.
    const auto veil = render_test::px(img, W, 20, 20);
    EXPECT_LE(veil[0], 1);
    EXPECT_LE(veil[2], 8);
    // The white bar under the selected label only.
    const auto lit = render_test::px(img, W, selected == 0 ? 323 : 341, 238);
    const auto dark = render_test::px(img, W, selected == 0 ? 341 : 323, 238);
    EXPECT_GE(lit[0], 250) << int(selected);
    EXPECT_GE(lit[2], 250) << int(selected);
    EXPECT_NEAR(dark[2], 51, 2) << int(selected);
  }
}

namespace {

// The sample game's classic main menu drawn through Game::draw at 640 x 400
// (the screen dispatcher's layers), settled after two seconds of frames.
std::vector<uint8_t> draw_main(Game& g) {
  auto& gp = render_test::gpu();
  constexpr uint32_t W = 640, H = 400;
  auto tex = render_test::target(W, H);
  auto depth = gp.depth_target(W, H);
  auto enc = gp.device.create_command_encoder();
  g.draw(gp, enc, tex.create_view(), depth, W, H);
  render_test::submit(enc);
  return render_test::read_rgba8(tex);
}

int level(const render_test::Px& p) {
  return p[0] + p[1] + p[2];
}

}  // namespace

TEST(FramePicture, ClassicMainMenuShowsBackdropNeedleAndBrightFlyers) {
  auto& gp = render_test::gpu();
  Game g = Game::load(kelv_test::sample_game_without_bodies_dir());
  gp.upload_ui_atlas(g.ui->atlas.pixels());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  g.prefs->settings.menu_stretch = true;
  g.set_screen(kelvrun::Screen::Main);
  for (int i = 0; i < 120; ++i) g.update(1.0f / 60.0f, {});
  ASSERT_FALSE(g.classic_look->menu_fx.shapes.empty()) << "the flyers' line objects";
  const auto with = draw_main(g);
  // The backdrop: back.tga's own texel where nothing stands over it.
  const auto bg = g.ui->atlas_rect(kelvview::ui::atlas_key::BG_MENU);
  ASSERT_TRUE(bg);
  const uint8_t* texel =
      &g.ui->atlas.pixels()[(size_t(bg->y + 2) * kelvview::ui::ATLAS + bg->x + 2) * 4];
  const auto corner = render_test::px(with, 640, 2, 2);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(corner[k], texel[k], 2) << k;
  // The needle: menu orange half way from the dial's centre to its tip.
  const int32_t k0 = int32_t(kelvrun::front::slide_phase(g));
  const float cx = float(g.classic_look->sprite_pos.x_at(k0, 0, 30)),
              cy = float(g.classic_look->sprite_pos.y_at(k0, 0, 30));
  const float a = g.classic_look->classic_needle * 2.0f * std::numbers::pi_v<float> / 4096.0f;
  const float C = 2.6f * std::cos(a), S = 2.6f * std::sin(a);
  const auto needle =
      render_test::px(with, 640, uint32_t(cx - 20 * C), uint32_t(cy + 20 * S * 0.8333f));
  EXPECT_GE(needle[0], 240);
  EXPECT_NEAR(needle[1], 100, 8);
  EXPECT_LE(needle[2], 10);
  // The flyers' lines: the pixels they change are brighter than the picture
  // under them (a piece of line takes its colour from the picture at its
  // start, so a few of its pixels may stand over a brighter spot).
  for (auto& f : g.classic_look->menu_fx.flyers)
    f.shape = g.classic_look->menu_fx.shapes.size();  // drawn as none
  const auto without = draw_main(g);
  int changed = 0, brighter = 0;
  for (uint32_t y = 0; y < 400; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const auto p = render_test::px(with, 640, x, y), q = render_test::px(without, 640, x, y);
      if (p == q) continue;
      ++changed;
      brighter += level(p) > level(q) ? 1 : 0;
    }
  EXPECT_GT(changed, 50);
  EXPECT_GE(brighter, changed * 98 / 100);
}

TEST(FramePlan, OverlaysStandInTheirOrder) {
  Game g = Game::load(kelv_test::sample_game_without_bodies_dir());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  const auto alone = [&](auto set) {
    Game e;
    e.ui = g.ui;
    e.prefs->settings = g.prefs->settings;
    set(e);
    auto layers = overlay_layers(e, 640, 400);
    EXPECT_EQ(layers.size(), 1u);
    return layers.empty() ? UiLayer{} : std::get<UiLayer>(layers[0]);
  };
  const auto same = [](const DrawLayer& a, const UiLayer& b) {
    const auto& l = std::get<UiLayer>(a);
    return l.vertices.size() == b.vertices.size() &&
           std::equal(
               l.vertices.begin(), l.vertices.end(), b.vertices.begin(),
               [](const auto& x, const auto& y) { return x.pos == y.pos && x.color == y.color; });
  };
  // The league's question lies below its name entry, which shows the typed
  // name with a cursor that blinks once a second.
  g.league_play->league_dialog = LeagueDialog{0, 1};
  g.text_entry = TextEntry{2, ""};
  g.league_play->league_name = "Kelv";
  g.anim_time = 0.2f;
  const auto both = overlay_layers(g, 640, 400);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(same(both[0], alone([](Game& e) {
                     e.league_play->league_dialog = LeagueDialog{0, 1};
                   })));
  const auto entry = [&](float t) {
    return alone([&](Game& e) {
      e.text_entry = TextEntry{2, ""};
      e.league_play->league_name = "Kelv";
      e.anim_time = t;
    });
  };
  EXPECT_TRUE(same(both[1], entry(0.2f)));
  EXPECT_FALSE(same(both[1], entry(0.7f))) << "the cursor blinks";
  EXPECT_TRUE(same(both[1], entry(1.2f)));
  // The recorded race: first the question, then its name entry.
  const auto asked = alone([](Game& e) { e.road->recorded_demo = RecordedDemo{}; });
  const auto question = confirm_texts(g, 640, 400, ConfirmKind::SaveRecording, 0, 0);
  EXPECT_EQ(asked.vertices.size(), question.vertices.size());
  const auto named = alone([](Game& e) { e.road->recorded_demo = RecordedDemo{{}, "Lap", 0}; });
  EXPECT_NE(named.vertices.size(), question.vertices.size());
}

TEST(FramePlan, RequesterScaleFollowsTheWindowShape) {
  namespace mm = kelvrun::menu_modern;
  struct Case {
    uint32_t w, h;
    float scale;
  };
  // 16:9 reaches the full mockup scale; 4:3 has a 640-unit canvas.
  for (const Case c :
       {Case{1280, 720, 2.0f / 3}, Case{1920, 1080, 2.0f / 3}, Case{1024, 768, 0.5f}}) {
    const mm::MenuLayout l = mm::MenuLayout::for_window(c.w, c.h);
    EXPECT_NEAR(l.scale, c.scale, 1e-4f) << c.w << "x" << c.h;
    // The first key: 42.2 x 30 design units, 238 left of and 48 above the
    // centre (canvas width / 2, 240).
    const auto r = mm::requester::key_rect(l, 0);
    EXPECT_NEAR(r.w, 42.2f * c.scale, 1e-3f);
    EXPECT_NEAR(r.h, 30 * c.scale, 1e-3f);
    EXPECT_NEAR(r.x, l.width / 2 - 238 * c.scale, 1e-2f);
    EXPECT_NEAR(r.y, 240 - 48 * c.scale, 1e-2f);
  }
}
