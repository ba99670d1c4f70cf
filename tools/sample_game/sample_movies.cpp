#include "sample_movies.hpp"

#include <algorithm>
#include <string>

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

// The frame number's digits, three by five font pixels, a row's bits from
// the left.
constexpr std::array<std::array<uint8_t, 5>, 10> DIGITS = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};
// A font pixel is FONT_BLOCKS x FONT_BLOCKS blocks of 4 x 4 pixels; the
// number stands NUMBER_TOP blocks down, centred, in the frame's top half.
constexpr uint32_t FONT_BLOCKS = 2, NUMBER_TOP = 2;

// The frame's blocks, row after row: true where the number is drawn (palette
// entry 1), false for the flat colour (entry 0). No number in a frame too
// small to keep it in its top half.
std::vector<bool> number_blocks(uint32_t bw, uint32_t bh, uint32_t number) {
  std::vector<bool> lit(size_t(bw) * bh, false);
  const std::string text = std::to_string(number);
  const uint32_t n = uint32_t(text.size());
  const uint32_t width = (4 * n - 1) * FONT_BLOCKS, height = 5 * FONT_BLOCKS;
  if (bw < width + 2 || bh < 2 * (NUMBER_TOP + height)) return lit;
  const uint32_t left = (bw - width) / 2;
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t row = 0; row < 5; ++row)
      for (uint32_t col = 0; col < 3; ++col) {
        if (!((DIGITS[size_t(text[i] - '0')][row] >> (2 - col)) & 1)) continue;
        for (uint32_t dy = 0; dy < FONT_BLOCKS; ++dy)
          for (uint32_t dx = 0; dx < FONT_BLOCKS; ++dx) {
            const uint32_t x = left + (4 * i + col) * FONT_BLOCKS + dx;
            const uint32_t y = NUMBER_TOP + row * FONT_BLOCKS + dy;
            lit[size_t(y) * bw + x] = true;
          }
      }
  return lit;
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
  // Every block solid, one block a type value: entry 0 for the flat colour,
  // entry 1 for the frame number.
  const uint16_t flat = smk::block_type(3, 0, 0), digit = smk::block_type(3, 0, 1);
  smk::VideoCodes codes;
  s.trees = smk::tree_block({.mmap = {}, .mclr = {}, .full = {}, .type = {flat, digit}}, &codes);
  const uint32_t bw = m.width / 4, bh = m.height / 4;
  if (m.channels) s.audio_rates[0] = smk::audio_rate_word(MOVIE_RATE, m.channels, m.bits, true);
  const uint32_t per_period = MOVIE_RATE * MOVIE_PERIOD_MS / 1000;
  for (uint32_t k = 0; k < m.frames; ++k) {
    const auto c = movie_colour(entry, k);
    // Entries 0 and 1 set (the number in white), then skips of 128 and 126.
    std::vector<uint8_t> body = smk::palette_record({c[0], c[1], c[2], 63, 63, 63, 0xFF, 0xFD});
    uint8_t type = 1;
    const uint32_t first = k == 0 ? 0 : k + SOUND_LEAD - 1;
    const uint32_t periods = k == 0 ? std::min(SOUND_LEAD, m.frames) : 1;
    if (m.channels && first < m.frames) {
      const auto rec = smk::audio_record(smk::packed_audio(
          tone(first * per_period, periods * per_period, m.channels, m.bits), m.channels, m.bits));
      body.insert(body.end(), rec.begin(), rec.end());
      type |= 2;
    }
    smk::VideoWriter video(codes);
    for (bool lit : number_blocks(bw, bh, k)) video.type(lit ? digit : flat);
    const auto v = video.bytes();
    body.insert(body.end(), v.begin(), v.end());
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
