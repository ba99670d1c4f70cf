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

// Every suite deriving from this one gets its own sample game folder, written
// before its first test and removed after its last.
class SampleGameSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    auto ok = kelv_sample::write_sample_game(dir_->path());
    ASSERT_TRUE(ok) << ok.error();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static const std::filesystem::path& game_dir() { return dir_->path(); }

 private:
  static inline TempDir* dir_ = nullptr;
};

}  // namespace kelv_test
