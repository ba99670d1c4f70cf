/*
 * Gives each test its own copy of the generated game on disk, so one test's edits cannot reach
 * another. Files are changed first, through track_sheet or dir(), and the race is built
 * afterwards, because Race::create reads them at that moment. Tests that expect a refusal pass
 * setup() to Race::create themselves; race() reports a refusal as a test failure.
 */
#pragma once
// A sample game folder per test, with helpers to change its files, and races
// built on it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kelv-sim/session.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelv_sim_test {

using kelv_sim::session::Race;
using kelv_sim::session::RaceSetup;

class SampleGame {
 public:
  SampleGame() { EXPECT_TRUE(kelv_sample::write_sample_game(dir_.path())); }

  const kelv_test::TempDir& dir() const { return dir_; }

  // The sample track sheet with the lines of `drop` (by key) removed and
  // `extra` put first (the first line of a key wins).
  void track_sheet(std::string_view extra, std::initializer_list<std::string_view> drop = {}) {
    std::string text(extra);
    for (std::string_view line : lines(TRACK)) {
      bool keep = true;
      // The key must be followed by a space, so dropping a key leaves longer keys that begin with
      // it: "StartSpline" would remove neither StartSpline1 nor StartSpline2.
      for (std::string_view k : drop)
        keep = keep && !(line.starts_with(k) && line.size() > k.size() && line[k.size()] == ' ');
      if (keep) text += std::string(line) + "\n";
    }
    dir_.write("Game/Track1.trk", text);
  }

  RaceSetup setup(std::vector<uint32_t> cars) const {
    RaceSetup s;
    s.game_dir = dir_.path();
    s.cars = std::move(cars);
    return s;
  }

  Race race(std::vector<uint32_t> cars, std::optional<size_t> human = std::nullopt) const {
    RaceSetup s = setup(std::move(cars));
    s.human = human;
    auto r = Race::create(s);
    EXPECT_TRUE(r) << r.error();
    return std::move(*r);
  }

 private:
  static std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    // A final newline adds no empty line, and a last line without one is still kept.
    while (!s.empty()) {
      const size_t end = s.find('\n');
      out.push_back(s.substr(0, end));
      s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    }
    return out;
  }

  // The views returned by lines() point into this literal and so stay valid.
  static constexpr std::string_view TRACK =
      "TrackName Oval Park\n"
      "BasePath Tracks\\Oval\n"
      "SplineName Tracks/Oval/centre.mot\n"
      "AITrackName Tracks/Oval\n"
      "CollisionName Tracks/Oval/oval.col\n"
      "MaterialsName Tracks/Oval/oval.mat\n"
      "CameraSplineName Tracks/Oval/tvcam.mot\n"
      "StartSpline1 start1.mot\n"
      "StartSpline2 start2.mot\n"
      "Laps 3\n"
      "StartGrid 10 10 2.5 2\n"
      "GoalCamera 58 4 150 0 10 0\n"
      "AI2 7 0 7 0 10 1 0.95 1 1.2 18 0\n";

  kelv_test::TempDir dir_;
};

}  // namespace kelv_sim_test
