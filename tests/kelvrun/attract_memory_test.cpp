// Memory over attract races: one Game runs the attract demo race after race
// on the same track, as the idle timer starts it again and again, and holds
// no more memory after the third race than after the first.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "support/sample_game_dir.hpp"

namespace kelvrun_test {
long bytes_held();  // alloc_count.cpp
}

using kelvrun::Screen;
using kelvrun::front::Game;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
// Long enough for the one-lap race to end by itself.
constexpr int MAX_FRAMES = 60 * 60 * 10;

// One attract race as the idle timer starts it: the threaded load, the race
// until it ends by itself, and the menu it returns to. The frames raced.
int attract_race(Game& g) {
  g.start_attract(true, 0);
  g.set_screen(Screen::Loading);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  int frames = 0;
  while (g.screen != Screen::Main && frames < MAX_FRAMES &&
         std::chrono::steady_clock::now() < give_up) {
    const bool loading = g.screen == Screen::Loading && g.road->loader;
    if (loading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.update(FRAME, {});
    g.prepare_render();
    if (g.screen == Screen::Race) ++frames;
  }
  return frames;
}

}  // namespace

TEST(AttractMemory, RacesAfterTheFirstHoldNoMoreMemory) {
  Game g = Game::load(kelv_test::sample_game_without_bodies_dir());
  g.prefs->settings.laps = 1;
  std::vector<long> held;
  for (int race = 0; race < 3; ++race) {
    const int frames = attract_race(g);
    EXPECT_GT(frames, 60 * 20) << "race " << race << " was not raced";
    EXPECT_EQ(g.screen, Screen::Main) << "race " << race << " did not end";
    held.push_back(kelvrun_test::bytes_held());
  }
  // A few kilobytes of slack for what the allocator rounds differently.
  EXPECT_LE(held[2], held[0] + 64 * 1024) << held[0] << " then " << held[1] << " then " << held[2];
}
