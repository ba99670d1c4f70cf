// The local light on the test renderer, driven by a test clock: when it asks
// for a probe volume, where the volume comes from (a bake on the calling
// thread, a background bake, the probe cache), how a background volume fades
// in, and the sun rules that hold a rebake back. Each test has a cache folder
// of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "kelvview/probes/cache.hpp"
#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace kelvview::render {
namespace {

using Clock = LocalLight::Clock;
using Sun = std::array<float, 3>;
using namespace std::chrono_literals;

constexpr auto FRAME = std::chrono::microseconds(16667);

// Two bricks of open space: a bake of a few milliseconds.
std::shared_ptr<const probes::ProbeInput> open_input() {
  probes::ProbeGrid grid;
  grid.bricks = {{0, 0, 0}, {1, 0, 0}};
  return std::make_shared<const probes::ProbeInput>(probes::ProbeInput::from_parts({}, grid));
}

// The sun at an elevation of `up` degrees, turned `turn` degrees about y.
Sun sun_at(float up, float turn) {
  const float e = up * 3.14159265f / 180, a = turn * 3.14159265f / 180;
  return {std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
}

class LocalLightTest : public testing::Test {
 protected:
  LocalLightTest() { view.graphics_mode = GraphicsMode::Remaster; }
  ~LocalLightTest() override { g.local_light_headless = false; }

  // Installs a one-texture scene lit from `sun` with the given probe input.
  void install(const Sun& sun, std::shared_ptr<const probes::ProbeInput> input = open_input()) {
    scene::Scene s;
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
    s.light_dir = sun;
    g.install_scene(s);
    g.set_probe_input(std::move(input));
  }
  void turn_sun(const Sun& sun) { g.scene()->light_dir = sun; }
  const LocalLightGpu& local() { return g.scene()->local; }
  // One frame at time t; what it printed.
  std::string frame(Clock::time_point t) {
    testing::internal::CaptureStdout();
    g.local_light.update(g, view, t);
    return testing::internal::GetCapturedStdout();
  }
  // Frames of 1/60 s from t until the pending bake has delivered (the bake
  // thread runs on the real clock, so each frame also waits a little); the
  // time of the frame that received it.
  Clock::time_point until_delivered(Clock::time_point t) {
    for (int i = 0; i < 2000 && g.local_light.pending; ++i) {
      std::this_thread::sleep_for(5ms);
      t += FRAME;
      frame(t);
    }
    EXPECT_FALSE(g.local_light.pending);
    return t;
  }

  kelv_test::TempDir cache;
  kelv_test::ScopedEnv env{"LOCALAPPDATA", cache.path().c_str()};
  Gpu& g = render_test::gpu();
  RemasterView view;
  const Clock::time_point t0 = Clock::now();
};

TEST_F(LocalLightTest, HeadlessBakeBindsInTheFirstFrameAndTheNextRunTakesTheCache) {
  g.local_light_headless = true;
  const Sun sun = sun_at(40, 10);
  install(sun);
  EXPECT_FALSE(local().bound);
  const std::string baked = frame(t0);
  EXPECT_TRUE(local().bound);
  EXPECT_FALSE(local().fade_start);
  EXPECT_EQ(local_strength(local(), t0), 1.0f);
  EXPECT_EQ(baked.rfind("local light: 2 bricks, 0 tris", 0), 0u) << baked;
  EXPECT_EQ(local().origin, (std::array<int32_t, 3>{0, 0, 0}));

  // The same scene and sun again (the next run): the volume comes from the
  // cache in the first frame, at full strength.
  install(sun);
  EXPECT_FALSE(local().bound);
  const std::string cached = frame(t0 + 10s);
  EXPECT_TRUE(local().bound);
  EXPECT_FALSE(local().fade_start);
  EXPECT_EQ(cached.rfind("local light: from the cache in ", 0), 0u) << cached;
  EXPECT_EQ(cached.find("bricks"), std::string::npos) << cached;
}

TEST_F(LocalLightTest, BackgroundBakeFadesInAndASettledSunRebakesAtFullStrength) {
  const Sun first = sun_at(40, 10);
  install(first);
  frame(t0);
  EXPECT_EQ(g.local_light.baked_sun, first);
  const Clock::time_point got = until_delivered(t0);
  ASSERT_TRUE(local().bound);
  ASSERT_TRUE(local().fade_start);
  EXPECT_EQ(*local().fade_start, got);
  EXPECT_NEAR(local_strength(local(), got + 500ms), 0.5f, 1e-3f);
  EXPECT_EQ(local_strength(local(), got + 2s), 1.0f);

  // A sun that moves every frame for a second asks for nothing.
  Clock::time_point t = got;
  for (int i = 1; i <= 60; ++i) {
    t += FRAME;
    turn_sun(sun_at(40, 10 + i));
    frame(t);
    ASSERT_EQ(g.local_light.baked_sun, first) << i;
    ASSERT_FALSE(g.local_light.pending) << i;
  }
  // Standing still, it waits LOCAL_SUN_SETTLE (0.5 s) from its last change.
  const Sun last = sun_at(40, 70);
  const Clock::time_point stopped = t;
  while (t + FRAME < stopped + 500ms) {
    t += FRAME;
    frame(t);
    ASSERT_EQ(g.local_light.baked_sun, first);
  }
  frame(stopped + 500ms);
  EXPECT_EQ(g.local_light.baked_sun, last);
  until_delivered(stopped + 500ms);
  EXPECT_TRUE(local().bound);
  EXPECT_FALSE(local().fade_start);  // a rebake of a bound volume does not fade
}

TEST_F(LocalLightTest, SmallTurnsDoNotRebake) {
  g.local_light_headless = true;  // rebakes as soon as the sun has turned enough
  const Sun first = sun_at(40, 10);
  install(first);
  frame(t0);
  ASSERT_EQ(g.local_light.baked_sun, first);
  struct Case {
    float turn;  // degrees about y from the baked sun
    bool rebake;
  };
  // LOCAL_SUN_TURN 0.999962 is about half a degree of arc (0.65 degrees
  // about y at an elevation of 40).
  Clock::time_point t = t0;
  for (const Case c : {Case{0.3f, false}, Case{0.6f, false}, Case{2.0f, true}}) {
    const Sun s = sun_at(40, 10 + c.turn);
    turn_sun(s);
    t += 1s;
    frame(t);
    EXPECT_EQ(g.local_light.baked_sun, c.rebake ? s : first) << c.turn;
  }
}

TEST_F(LocalLightTest, NothingHappensWithTheLocalLightOffOrInTheClassicLook) {
  install(sun_at(40, 10));
  for (const bool classic : {false, true}) {
    RemasterView v = view;
    v.local_light = classic;
    if (classic) v.graphics_mode = GraphicsMode::Classic;
    g.local_light.update(g, v, t0);
    EXPECT_FALSE(g.local_light.baked_sun);
    EXPECT_FALSE(g.local_light.pending);
  }
  // Switched on later: the request comes then.
  frame(t0 + 1s);
  EXPECT_TRUE(g.local_light.baked_sun);
  until_delivered(t0 + 1s);
  EXPECT_TRUE(local().bound);
}

}  // namespace
}  // namespace kelvview::render
