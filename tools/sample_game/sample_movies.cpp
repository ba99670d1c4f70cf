#include "sample_movies.hpp"

#include <algorithm>

#include "file_out.hpp"
#include "support/pak_fixture.hpp"
#include "support/smk_writer.hpp"

namespace kelv_sample {

namespace smk = kelv_test::smk;

namespace {

// Frame k of a movie carries the sound of period k + LEAD - 1, frame 0 that
// of the first LEAD periods (the Smacker lead of the sound).
constexpr uint32_t SOUND_LEAD = 26;

// A triangle tone: 16-bit samples as stored, or 8-bit values 0..255; one
// value per channel and sample frame, interleaved.
std::vector<uint16_t> tone(uint32_t first, uint32_t count, uint32_t channels, uint32_t bits) {
  std::vector<uint16_t> out;
  const int32_t step = bits == 16 ? 600 : 4, amp = 10 * step;
  for (uint32_t i = first; i < first + count; ++i) {
    // 20 steps up, 20 down: a 200 Hz tone at 8000 Hz.
    const int32_t phase = int32_t(i % 40);
    const int32_t v = phase < 20 ? -amp + step * phase : amp - step * (phase - 20);
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t s = c == 0 ? v : -v;
      out.push_back(bits == 16 ? uint16_t(int16_t(s)) : uint16_t(128 + s));
    }
  }
  return out;
}

}  // namespace

std::array<SampleMovie, MOVIE_ENTRIES> sample_movies() {
  std::array<SampleMovie, MOVIE_ENTRIES> m{};
  m[0] = {.width = 320, .height = 120, .frames = 20, .double_rows = true, .channels = 2,
          .bits = 16};
  m[1] = {.width = 320, .height = 120, .frames = 10, .double_rows = false, .channels = 1,
          .bits = 8};
  m[2] = {.width = 320, .height = 120, .frames = 10, .double_rows = false, .channels = 0,
          .bits = 16};
  for (uint32_t i = 3; i < MOVIE_ENTRIES; ++i)
    m[i] = {.width = 320, .height = 200, .frames = 5, .double_rows = false, .channels = 0,
            .bits = 16};
  return m;
}

std::array<uint8_t, 3> movie_colour(uint32_t entry, uint32_t frame) {
  const uint32_t k = entry * 7 + frame;
  return {uint8_t((k * 13 + 5) % 64), uint8_t(63 - (k * 7) % 64), uint8_t((k * 29 + 10) % 64)};
}

std::vector<uint8_t> movie_stream(const SampleMovie& m, uint32_t entry) {
  smk::Stream s;
  s.width = m.width;
  s.height = m.height;
  s.rate = int32_t(MOVIE_PERIOD_MS);
  // Every block solid in colour 0: one block-type leaf that reads no bits,
  // so a frame's video data is empty.
  s.trees = smk::tree_block({.mmap = {}, .mclr = {}, .full = {}, .type = {smk::block_type(3, 63, 0)}});
  if (m.channels) s.audio_rates[0] = smk::audio_rate_word(MOVIE_RATE, m.channels, m.bits, true);
  const uint32_t per_period = MOVIE_RATE * MOVIE_PERIOD_MS / 1000;
  for (uint32_t k = 0; k < m.frames; ++k) {
    const auto c = movie_colour(entry, k);
    // Entry 0 set, then skips of 128 and 127 entries.
    std::vector<uint8_t> body = smk::palette_record({c[0], c[1], c[2], 0xFF, 0xFE});
    uint8_t type = 1;
    const uint32_t first = k == 0 ? 0 : k + SOUND_LEAD - 1;
    const uint32_t periods = k == 0 ? std::min(SOUND_LEAD, m.frames) : 1;
    if (m.channels && first < m.frames) {
      const auto rec = smk::audio_record(smk::packed_audio(
          tone(first * per_period, periods * per_period, m.channels, m.bits), m.channels, m.bits));
      body.insert(body.end(), rec.begin(), rec.end());
      type |= 2;
    }
    s.frames.emplace_back(type, std::move(body));
  }
  return s.bytes();
}

std::vector<uint8_t> movie_archive() {
  const auto movies = sample_movies();
  std::vector<std::vector<uint8_t>> streams;
  std::vector<kelv_test::PakFixtureEntry> entries;
  uint32_t at = uint32_t(12 + 12 * MOVIE_ENTRIES);
  for (uint32_t i = 0; i < MOVIE_ENTRIES; ++i) {
    streams.push_back(movie_stream(movies[i], i));
    entries.push_back({.word0 = i, .start = at, .flags = movies[i].double_rows ? 1u << 20 : 0});
    at += uint32_t(streams.back().size());
  }
  std::vector<uint8_t> out = kelv_test::pak_head(entries);
  for (const auto& s : streams) out.insert(out.end(), s.begin(), s.end());
  return out;
}

kelv_data::Result<void> write_sample_movies(const std::filesystem::path& dir) {
  return write_bytes(dir / "movies" / "movies.pak", movie_archive());
}

}  // namespace kelv_sample
