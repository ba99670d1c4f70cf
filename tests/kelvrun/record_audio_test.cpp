// The offline audio recording: block counts, sample conversion, and the
// program writing its WAV file on the sample game.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "kelvrun/main/record_audio.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kelvrun::main::audio_blocks;
using kelvrun::main::to_pcm16;

namespace {

const fs::path& sample_game() {
  return kelv_test::sample_game_without_bodies_dir();
}

TEST(RecordAudio, BlocksAndSamples) {
  // The sixtieth as a 32-bit float is slightly above 1/60: whole seconds
  // give one block less than 60 a second.
  EXPECT_EQ(audio_blocks(20.0f), 1199u);
  EXPECT_EQ(audio_blocks(1.0f), 59u);
  EXPECT_EQ(audio_blocks(0.0f), 0u);
  EXPECT_EQ(audio_blocks(-3.0f), 0u);
  // About 6.7 hours fill the WAV's 32-bit sizes.
  EXPECT_TRUE(audio_blocks(6.0f * 3600));
  EXPECT_FALSE(audio_blocks(7.0f * 3600));
  EXPECT_FALSE(audio_blocks(1e30f));

  const std::pair<float, int16_t> cases[] = {
      {1.5f, 32767}, {-1.5f, -32768}, {0.99999f, 32766}, {-0.5f, -16383}, {0.0f, 0},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(to_pcm16(in), out) << in;
}

TEST(RecordAudio, WritesTheRaceSoundAsAWavFile) {
  kelv_test::TempDir out;
  struct Case {
    const char* seconds;
    uintmax_t bytes;
  };
  // trunc(S / 0.016666668) blocks of 735 stereo 16-bit frames after the header.
  const Case cases[] = {{"0", 44}, {"1", 173504}, {"20", 3525104}};
  for (const Case& c : cases) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
      const fs::path wav = out.path() / fmt::format("{}-{}.wav", c.seconds, run);
      auto r = kelv_test::run_process(KELVRUN_EXE, {sample_game().string(), "--record-audio",
                                                    wav.string(), "--sim-seconds", c.seconds});
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(r.out.ends_with("\nwrote " + wav.string() + "\n")) << r.out;
      EXPECT_NE(r.out.find("particles spawned: "), std::string::npos) << r.out;
      EXPECT_EQ(fs::file_size(wav), c.bytes) << c.seconds;
      const std::string bytes = kelv_test::slurp(wav);
      EXPECT_EQ(bytes.substr(0, 4), "RIFF");
      // The race's sounds reach the mix: the engines idle from the start.
      if (c.bytes > 44) {
        size_t loud = 0;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
          const int16_t v = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
          if (std::abs(int(v)) > 64) ++loud;
        }
        EXPECT_GT(loud, (bytes.size() - 44) / 2 / 4) << c.seconds << " s is (nearly) silent";
      }
      // After GO (12 s) the race sounds on: its last seconds are not silent.
      if (c.bytes > 44 + 13 * 44100 * 4) {
        size_t loud = 0;
        const size_t from = 44 + 13 * 44100 * 4;
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
          const int16_t v = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
          if (std::abs(int(v)) > 64) ++loud;
        }
        EXPECT_GT(loud, (bytes.size() - from) / 2 / 4) << "silent after GO";
      }
      if (run == 0)
        first = bytes;
      else
        EXPECT_EQ(bytes, first) << c.seconds << " s differs between runs";
    }
  }
  // Too long for a WAV file: refused before anything is raced or written.
  const fs::path wav = out.path() / "long.wav";
  auto r = kelv_test::run_process(KELVRUN_EXE, {sample_game().string(), "--record-audio",
                                                wav.string(), "--sim-seconds", "30000"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "--record-audio: 30000 s of sound is more than a WAV file holds\n");
  EXPECT_FALSE(fs::exists(wav));
}

}  // namespace
