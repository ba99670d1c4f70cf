#pragma once
// The body jobs of the sample game's cars as the scene load makes them
// (cars 1 and 2 on track 1, one worker), caught by the body-job hook before
// they run and sorted by cage size.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/hooks.hpp"
#include "support/sample_game_dir.hpp"

namespace kelv_test {

inline std::vector<kelvview::scene::BodyJob> sample_body_jobs() {
  using namespace kelvview::scene;
  std::mutex lock;
  std::vector<BodyJob> jobs;
  SceneHooks hooks = default_hooks();
  hooks.run_body_job = [&](BodyJob& job) {
    const std::lock_guard hold(lock);
    jobs.push_back(job);
    return GeneratedBody{};
  };
  hooks.parallelism = [] { return 1u; };
  const auto s = load_scene(sample_game_dir(), 1, {1, 2}, {}, false, {}, nullptr, hooks);
  EXPECT_TRUE(s) << s.error();
  std::sort(jobs.begin(), jobs.end(),
            [](const BodyJob& a, const BodyJob& b) { return a.cage.size() < b.cage.size(); });
  return jobs;
}

}  // namespace kelv_test
