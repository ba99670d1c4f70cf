// A steady frame makes no GPU objects: once a screen has drawn a few frames
// into its target, the frames after it (the race running on, the menu's
// animation going on) leave the device's counts of created buffers, textures,
// views, samplers, bind groups, pipelines and query sets as they were. The
// 2D layer's vertex buffers and the glow's uniform and bind group are made
// per call by design, so those (the renderer counts them) are left out.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render_fixture.hpp"
#include "support/sample_game_dir.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;
using kelvview::render::GraphicsMode;

constexpr uint32_t W = 640, H = 400;

std::string counts_text(const gpu::CreatedCounts& c) {
  return "buffers " + std::to_string(c.buffers) + ", textures " + std::to_string(c.textures) +
         ", views " + std::to_string(c.views) + ", samplers " + std::to_string(c.samplers) +
         ", bind groups " + std::to_string(c.bind_groups) + ", pipelines " +
         std::to_string(c.pipelines) + ", query sets " + std::to_string(c.query_sets);
}

gpu::CreatedCounts minus(const gpu::CreatedCounts& a, const gpu::CreatedCounts& b) {
  return {a.buffers - b.buffers,      a.textures - b.textures,       a.views - b.views,
          a.samplers - b.samplers,    a.bind_groups - b.bind_groups, a.pipelines - b.pipelines,
          a.query_sets - b.query_sets};
}

struct Case {
  const char* what;
  GraphicsMode mode;
  bool modern_menu;
  bool race;
};

class SteadyFrame : public testing::TestWithParam<Case> {};

TEST_P(SteadyFrame, MakesNoObjectsBeyondTheUiLayersOwn) {
  const Case& c = GetParam();
  auto& gp = render_test::gpu();
  Game g = Game::load(kelv_test::sample_game_without_bodies_dir());
  gp.upload_ui_atlas(g.ui->atlas.pixels());
  g.prefs->settings.view.graphics_mode = c.mode;
  g.prefs->settings.view.modern_menu = c.modern_menu;
  const kelvrun::front::HeldKeys up{kelvrun::controls::KeyCode::ArrowUp};
  if (c.race) {
    ASSERT_TRUE(g.start_race());
    g.set_screen(Screen::Race);
  } else {
    g.set_screen(Screen::Main);
  }
  auto tex = render_test::target(W, H);
  const auto view = tex.create_view();
  const auto depth = gp.depth_target(W, H);
  // One frame of the screen, the game running on.
  const auto frame = [&] {
    g.update(1.0f / 60.0f, c.race ? up : kelvrun::front::HeldKeys{});
    kelvrun::shell::front_calls::prepare_render(g, gp);
    auto enc = gp.device.create_command_encoder();
    kelvrun::shell::front_calls::draw(g, gp, enc, view, depth, W, H);
    render_test::submit(enc);
  };
  for (int i = 0; i < 30; ++i) frame();
  for (int i = 0; i < 10; ++i) {
    const gpu::CreatedCounts before = gp.device.created();
    const uint64_t ui_before = gp.ui_call_objects;
    frame();
    gpu::CreatedCounts made = minus(gp.device.created(), before);
    const uint64_t ui = gp.ui_call_objects - ui_before;
    // The UI layers' own: a batch's vertex and index buffers, the glow's
    // uniforms, bind groups and buffers.
    ASSERT_GE(made.buffers + made.bind_groups, ui) << c.what;
    EXPECT_EQ(made.buffers + made.bind_groups - ui, 0u)
        << c.what << ", frame " << i << ": " << counts_text(made) << " (the UI layers' " << ui
        << ")";
    made.buffers = made.bind_groups = 0;
    EXPECT_EQ(made, gpu::CreatedCounts{}) << c.what << ", frame " << i << ": " << counts_text(made);
  }
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SteadyFrame,
    testing::Values(Case{"classic race", GraphicsMode::Classic, false, true},
                    Case{"classic main menu", GraphicsMode::Classic, false, false},
                    Case{"modern main menu", GraphicsMode::Remaster, true, false},
                    Case{"remaster race", GraphicsMode::Remaster, false, true}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
