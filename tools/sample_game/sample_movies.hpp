#pragma once
// The sample game's movie archive, movies/movies.pak: Smacker streams written
// with the test fixture writer. Every frame is one flat colour (palette entry
// 0, which each frame sets anew) with its number in white (entry 1) centred in
// its top half, left out of frames too small for it, and, in frames of 64 rows
// or more, a band of 16 gradient entries (16-31) across the bottom quarter
// that slides 3 pixels a frame. The video is coded as an encoder would: each
// block unchanged, solid, mono or full, equal neighbours in runs, with the
// Huffman trees of the movie's own values; the sound tracks are triangle
// tones.
//
//   entry 0  320 x 120 shown with doubled rows (flag bit 20), 20 frames of
//            100 ms, 16-bit stereo sound at 8000 Hz
//   entry 1  320 x 120, 10 frames of 100 ms, 8-bit mono sound at 8000 Hz
//   entry 2  320 x 120, 10 frames of 100 ms, silent
//   3 .. 8   the league movies: 320 x 200, 5 frames of 100 ms, silent

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

struct SampleMovie {
  uint32_t width = 320, height = 120;
  uint32_t frames = 10;
  bool double_rows = false;
  uint32_t channels = 0;  // 0: silent
  uint32_t bits = 16;
};

inline constexpr uint32_t MOVIE_RATE = 8000;  // Hz
inline constexpr uint32_t MOVIE_PERIOD_MS = 100;
inline constexpr uint32_t MOVIE_ENTRIES = 9;

// The archive's entries in order.
std::array<SampleMovie, MOVIE_ENTRIES> sample_movies();

// Frame k's colour as the palette stores it: 6-bit red, green, blue.
std::array<uint8_t, 3> movie_colour(uint32_t entry, uint32_t frame);

// One movie's Smacker stream.
std::vector<uint8_t> movie_stream(const SampleMovie& m, uint32_t entry);

// The whole archive, "QOBA" directory first.
std::vector<uint8_t> movie_archive();

kelv_data::Result<void> write_sample_movies(const std::filesystem::path& dir);

}  // namespace kelv_sample
