#pragma once
// A race load on the road of a Game that the test holds: the loader waits
// on a channel whose sender goes to the test, which sends the result (or
// drops the sender) as the loader thread would.

#include <memory>
#include <optional>
#include <utility>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvview/loading/progress.hpp"

namespace kelv_test {

inline kelvrun::jobs::Sender<kelvrun::front::LoadResult> hold_race_load(
    kelvrun::front::Game& g, kelvrun::front::RaceEntry entry = {}) {
  auto [tx, rx] = kelvrun::jobs::channel<kelvrun::front::LoadResult>();
  g.road->loader.emplace(
      kelvrun::front::RaceLoad{.receiver = std::move(rx),
                               .entry = std::move(entry),
                               .loaded = std::nullopt,
                               .ready = std::nullopt,
                               .started = kelvrun::front::LoadClock::now(),
                               .progress = std::make_shared<kelvview::loading::LoadProgress>()});
  return std::move(tx);
}

}  // namespace kelv_test
