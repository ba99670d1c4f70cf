// The replay viewer's overlay: its time texts, the card and the folded bar by
// the card's fade, and the transport card in the shot run at 1280 x 720 on
// the sample demo (the bar's played part ends at the clock; the telemetry
// diagram unfolds above it).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelvrun/hud/hud_transport.hpp"
#include "kelvrun/hud/overlay.hpp"
#include "kelvview/ui/ui.hpp"
#include "sample_demo.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

using kelvrun::hud::CardLayout;
using kelvrun::playback::Playback;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using kelvview::ui::UiVertex;
namespace ht = kelvrun::hud_transport;

namespace {

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

constexpr float W = 853.333f;  // the HUD canvas of a 16:9 window
constexpr float U = 2.0f / 3.0f;

Playback viewer(float alpha, float unfold) {
  Playback pb;
  pb.length = 60000;
  pb.lap_marks = {6000, 26000, 44000};
  pb.finish = 58000;
  pb.best_lap = 1;
  for (int i = 0; i < 354; ++i) pb.trace.push_back(float(100 + 60 * std::sin(i * 0.1)));
  pb.card_alpha = alpha;
  pb.unfold = unfold;
  return pb;
}

std::vector<UiVertex> overlay(const Playback& pb, double clock) {
  Batch b = Batch::for_hud(shared_ui(), Canvas{W, 480, false}, false);
  kelvrun::hud::draw_overlay(b, CardLayout{U, W, 1.5f}, pb, clock, "CHASE", {}, 0);
  return std::move(b).into_layer().vertices;
}

// A vertex of colour rgb at alpha a lies in the rows y0..y1.
bool has(const std::vector<UiVertex>& vs, uint32_t rgb, float a, float y0, float y1) {
  const auto c = ht::hex(rgb, a);
  for (const UiVertex& v : vs)
    if (v.pos[1] >= y0 - 0.01f && v.pos[1] <= y1 + 0.01f && std::abs(v.color[0] - c[0]) < 0.002f &&
        std::abs(v.color[1] - c[1]) < 0.002f && std::abs(v.color[2] - c[2]) < 0.002f &&
        std::abs(v.color[3] - a) < 0.002f)
      return true;
  return false;
}

}  // namespace

TEST(PlaybackOverlay, TimeTexts) {
  using kelvrun::hud::lap_text;
  using kelvrun::hud::time_text;
  const std::pair<double, const char*> times[] = {
      {6000, "0:00.0"},     {5960, "0:00.0"},                      // -0.04 s: no sign
      {3600, "-0:02.4"},    {71300, "1:05.3"}, {65960, "1:00.0"},  // 59.96 s rounds up
      {-100000, "-1:46.0"},
  };
  for (const auto& [ms, text] : times) EXPECT_EQ(time_text(ms), text) << ms;
  EXPECT_EQ(lap_text(83456), "1:23.456");
  EXPECT_EQ(lap_text(9050), "0:09.050");
}

TEST(PlaybackOverlay, CardAndFoldedBarByTheCardsFade) {
  // Folded (no diagram): the card's top at 480 - 116 u; the folded bar's
  // track 480 - 40.5 u .. 480 - 37.5 u.
  const float card_top = 480 - 116 * U, track = 480 - 40.5f * U;
  const struct {
    float alpha;
    bool card, folded;
  } cases[] = {{0.01f, false, true}, {0.5f, true, true}, {1.0f, true, false}};
  for (const auto& c : cases) {
    const auto vs = overlay(viewer(c.alpha, 0), 30000);
    // The card's body fill at 0.42 of the fade, the folded track at 0.4 of
    // what the fade leaves.
    EXPECT_EQ(has(vs, ht::NAVY, 0.42f * c.alpha, card_top, 480 - 34 * U), c.card) << c.alpha;
    EXPECT_EQ(has(vs, ht::G_LINE, 0.4f * (1 - c.alpha), track, track + 3 * U), c.folded) << c.alpha;
    if (!c.card) {
      for (const UiVertex& v : vs) ASSERT_GT(v.pos[1], card_top) << c.alpha;
    }
  }
}

TEST(PlaybackOverlay, DiagramUnfoldsAboveTheBar) {
  // Unfolded, the card grows upwards by 82 u and the trace's played line
  // runs from the content's left edge to the play head.
  const auto vs = overlay(viewer(1, 1), 30000);
  const float xl = W / 2 - 333 * U, xh = xl + 706 * U * 0.5f;
  const float yg = 480 - 198 * U + 51 * U;
  float left = 1e9f, right = -1e9f;
  for (const UiVertex& v : vs)
    if (std::abs(v.color[0] - ht::hex(0xe6f6ff)[0]) < 0.002f && v.color[3] > 0.99f &&
        v.pos[1] > yg && v.pos[1] < yg + 76 * U) {
      left = std::min(left, v.pos[0]);
      right = std::max(right, v.pos[0]);
    }
  EXPECT_NEAR(left, xl, 2 * U);
  EXPECT_NEAR(right, xh, 2 * U);
  EXPECT_TRUE(has(vs, ht::NAVY, 0.42f, 480 - 198 * U, 480 - 190 * U));
  // Folded, nothing of it.
  for (const UiVertex& v : overlay(viewer(1, 0), 30000)) ASSERT_GT(v.pos[1], 480 - 198 * U + 40);
}

namespace {

kelv_test::Picture replay_shot(const std::string& words) {
  static const kelv_test::TempDir out;
  static int n = 0;
  const auto png = out.path() / ("replay" + std::to_string(n++) + ".png");
  const auto& game = kelv_test::sample_game_dir();
  return kelv_test::shot_picture(
      KELVRUN_EXE,
      {game.string(), "--shot", "race", png.string(), "--size", "1280x720", "--remaster",
       "--replay", (game / "Demos" / kelv_sample::SAMPLE_DEMO).string(), "--playback", words,
       "--sim-seconds", "0.05"},
      png);
}

// The played part's blue (0x8fd0ff) against the track around it.
bool played_blue(std::array<int, 3> c) {
  return c[2] > 230 && c[1] > 180 && c[0] > 110 && c[0] < 175;
}

}  // namespace

TEST(PlaybackOverlay, ShotOfTheCardAtTheClock) {
  auto demo =
      kelv_data::qde::Qde::load(kelv_test::sample_game_dir() / "Demos" / kelv_sample::SAMPLE_DEMO);
  ASSERT_TRUE(demo) << demo.error();
  const double end = double(demo->records.back().time_ms);
  // 1.5 window pixels per canvas unit at 720 high; u = 2/3.
  const float k = 1.5f, xl = (W / 2 - 333 * U) * k;
  const float xh = xl + 706 * U * k * float(36000 / end);  // 30 s after the green light
  const uint32_t bar_y = uint32_t((480 - 57 * U) * k);     // the seek bar's middle

  const kelv_test::Picture folded = replay_shot("at=30,paused");
  ASSERT_EQ(folded.w, 1280u);
  // Blue up to the knob at the clock's x, not past it.
  EXPECT_GT(folded.count(uint32_t(xl + 4), bar_y - 1, uint32_t(xh - 12), bar_y + 2, played_blue),
            int(3 * (xh - 16 - xl) * 0.9f));
  EXPECT_EQ(folded.count(uint32_t(xh + 12), bar_y - 1, uint32_t(xl + 706 * U * k), bar_y + 2,
                         played_blue),
            0);

  // With telemetry the diagram opens above the bar, which stays put.
  const kelv_test::Picture open = replay_shot("at=30,paused,tele");
  ASSERT_EQ(open.w, 1280u);
  EXPECT_GT(open.count(uint32_t(xl + 4), bar_y - 1, uint32_t(xh - 12), bar_y + 2, played_blue),
            int(3 * (xh - 16 - xl) * 0.9f));
  // The diagram's band, above the folded card's top, is glass now: most of
  // it differs from the folded picture, and the bar's row does not.
  const uint32_t g0 = uint32_t((480 - 147 * U) * k), g1 = uint32_t((480 - 110 * U) * k);
  const uint32_t x0 = uint32_t(xl + 4), x1 = uint32_t(xl + 706 * U * k - 4);
  int differ = 0, bar_differ = 0;
  for (uint32_t y = g0; y < g1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const auto a = open.at(x, y), b = folded.at(x, y);
      differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    }
  for (uint32_t x = x0; x < uint32_t(xh - 12); ++x)
    bar_differ += open.at(x, bar_y) != folded.at(x, bar_y);
  EXPECT_GT(differ, int(0.6f * float((g1 - g0) * (x1 - x0))));
  EXPECT_LT(bar_differ, int(0.1f * (xh - 12 - float(x0))));
}
