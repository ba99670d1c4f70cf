// Game::draw: the plan of a frame's layers read headless, the questions and
// the display countdown that stand over the screen, and the classic question
// box drawn through Game::draw into a tiny target on the renderer.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelvrun/front/confirm.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/render_fixture.hpp"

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
  g.display_revert.state = DisplayRevert::State::Open;
  g.display_revert.seconds_left = 15;
  ASSERT_EQ(overlay_layers(g, 640, 400).size(), 1u);
  g.quit_confirm = true;
  const auto layers = overlay_layers(g, 640, 400);
  ASSERT_EQ(layers.size(), 2u);
  for (const auto& l : layers) EXPECT_EQ(layer_kind(l), LAYER_UI);
  // The exit box draws the same whatever the countdown shows; the countdown's
  // box is the last layer.
  const auto exit_only = [&] {
    Game e;
    e.ui = g.ui;
    e.quit_confirm = true;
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
  g.settings.menu_stretch = true;
  g.quit_confirm = true;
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
    g.quit_choice = selected;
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
