#pragma once
// The synthetic sample game as a test fixture: one folder per process for
// tests that only read it, and a suite base class for tests that write into it
// (records, saves) and so want a fresh folder per suite.

#include <gtest/gtest.h>

#include <filesystem>

#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelv_test {

// Written on first use and removed when the process exits.
inline const std::filesystem::path& sample_game_dir() {
  static const TempDir dir;
  static const bool written = [] {
    auto ok = kelv_sample::write_sample_game(dir.path());
    EXPECT_TRUE(ok) << ok.error();
    return bool(ok);
  }();
  (void)written;
  return dir.path();
}

// Removes the sample cars' body recipes from a written sample game: its races
// then load without running the body generator, by far the slowest step of a
// race load (and many times slower under the sanitizers). For tests that race
// or draw but never look at a generated body; the remaster look then draws the
// classic car models.
inline void remove_body_recipes(const std::filesystem::path& game) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(game / "remaster" / "cars", ec))
    if (e.path().extension() == ".body") std::filesystem::remove(e.path());
  EXPECT_FALSE(ec) << ec.message();
}

// The sample game without body recipes (remove_body_recipes), one folder per
// process, written on first use.
inline const std::filesystem::path& sample_game_without_bodies_dir() {
  static const TempDir dir;
  static const bool written = [] {
    auto ok = kelv_sample::write_sample_game(dir.path());
    EXPECT_TRUE(ok) << ok.error();
    remove_body_recipes(dir.path());
    return bool(ok);
  }();
  (void)written;
  return dir.path();
}

// Every suite deriving from this one gets its own sample game folder, written
// before its first test and removed after its last.
class SampleGameSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_dir = new TempDir;
    auto ok = kelv_sample::write_sample_game(suite_dir->path());
    ASSERT_TRUE(ok) << ok.error();
  }
  static void TearDownTestSuite() {
    delete suite_dir;
    suite_dir = nullptr;
  }
  static const std::filesystem::path& game_dir() { return suite_dir->path(); }

 private:
  static inline TempDir* suite_dir = nullptr;
};

// A suite's own sample game folder without body recipes (remove_body_recipes).
class SampleGameSuiteWithoutBodies : public SampleGameSuite {
 protected:
  static void SetUpTestSuite() {
    SampleGameSuite::SetUpTestSuite();
    remove_body_recipes(game_dir());
  }
};

}  // namespace kelv_test
