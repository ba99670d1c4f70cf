#include "sample_movies.hpp"

#include <algorithm>
#include <string>
#include <vector>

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
// number stands NUMBER_TOP blocks and NUMBER_DROP pixels down, centred, in the
// frame's top half (the drop puts the edges of its strokes inside blocks).
constexpr uint32_t FONT_BLOCKS = 2, NUMBER_TOP = 2, NUMBER_DROP = 2;
// The band of the gradient entries across the bottom quarter: its rows.
constexpr uint32_t BAND_ROWS = 8, GRADIENT = 16, GRADIENT_ENTRIES = 16;

// Frame k's picture (palette indexes, row after row): entry 0 throughout,
// the number in entry 1, and in frames at least 64 rows high a band of the
// gradient entries that slides three pixels a frame.
std::vector<uint8_t> frame_image(uint32_t w, uint32_t h, uint32_t number) {
  std::vector<uint8_t> px(size_t(w) * h, 0);
  const uint32_t bw = w / 4, bh = h / 4;
  const std::string text = std::to_string(number);
  const uint32_t n = uint32_t(text.size());
  const uint32_t width = (4 * n - 1) * FONT_BLOCKS, height = 5 * FONT_BLOCKS;
  if (bw >= width + 2 && bh >= 2 * (NUMBER_TOP + height)) {
    const uint32_t left = (bw - width) / 2 * 4, top = NUMBER_TOP * 4 + NUMBER_DROP;
    const uint32_t dot = FONT_BLOCKS * 4;
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t row = 0; row < 5; ++row)
        for (uint32_t col = 0; col < 3; ++col) {
          if (!((DIGITS[size_t(text[i] - '0')][row] >> (2 - col)) & 1)) continue;
          for (uint32_t y = 0; y < dot; ++y)
            for (uint32_t x = 0; x < dot; ++x)
              px[size_t(top + row * dot + y) * w + left + (4 * i + col) * dot + x] = 1;
        }
  }
  if (h >= 64)
    for (uint32_t y = h * 3 / 4; y < h * 3 / 4 + BAND_ROWS; ++y)
      for (uint32_t x = 0; x < w; ++x)
        px[size_t(y) * w + x] = uint8_t(GRADIENT + (x + y / 2 + 3 * number) / 5 % GRADIENT_ENTRIES);
  return px;
}

// The values one frame codes, in the order the decoder reads them, each
// with its tree (0 block map, 1 block colours, 2 full blocks, 3 block type).
struct Symbol {
  uint8_t tree;
  uint16_t value;
};

// The longest run of the block-type run table that fits n blocks: its index.
uint32_t run_index(uint32_t n) {
  static constexpr uint32_t LONG[] = {128, 256, 512, 1024, 2048};
  for (uint32_t i = 5; i-- > 0;)
    if (n >= LONG[i]) return 59 + i;
  return std::min(n, 59u) - 1;
}
uint32_t run_length(uint32_t index) {
  return index < 59 ? index + 1 : 128u << (index - 59);
}

// Each block as the smallest kind that draws it: unchanged from the previous
// frame, solid, two-coloured (mono) or full; equal neighbours in runs.
std::vector<Symbol> frame_symbols(const std::vector<uint8_t>& img, const std::vector<uint8_t>* prev,
                                  uint32_t w, uint32_t h) {
  const uint32_t bw = w / 4, total = bw * (h / 4);
  auto pixel = [&](uint32_t block, uint32_t x, uint32_t y) {
    return img[size_t((block / bw) * 4 + y) * w + (block % bw) * 4 + x];
  };
  // The type key of each block: kind, and for a solid block its colour.
  std::vector<uint16_t> key(total);
  for (uint32_t b = 0; b < total; ++b) {
    bool same = prev != nullptr, flat = true;
    std::vector<uint8_t> colours;
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x) {
        const uint8_t c = pixel(b, x, y);
        const size_t at = size_t((b / bw) * 4 + y) * w + (b % bw) * 4 + x;
        if (prev && (*prev)[at] != c) same = false;
        if (c != pixel(b, 0, 0)) flat = false;
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
      }
    key[b] = same ? 2 : flat ? uint16_t(3 | pixel(b, 0, 0) << 8) : colours.size() == 2 ? 0 : 1;
  }
  std::vector<Symbol> out;
  for (uint32_t b = 0; b < total;) {
    uint32_t n = 1;
    while (b + n < total && key[b + n] == key[b]) ++n;
    const uint32_t ri = run_index(n), run = run_length(ri);
    out.push_back({3, uint16_t(key[b] | ri << 2)});
    for (uint32_t k = b; k < b + run; ++k) {
      if ((key[k] & 3) == 0) {
        const uint8_t lo = pixel(k, 0, 0);
        uint8_t hi = lo;
        uint16_t map = 0;
        for (uint32_t y = 0; y < 4; ++y)
          for (uint32_t x = 0; x < 4; ++x)
            if (pixel(k, x, y) != lo) hi = pixel(k, x, y), map |= uint16_t(1u << (y * 4 + x));
        out.push_back({1, uint16_t(lo | hi << 8)});
        out.push_back({0, map});
      } else if ((key[k] & 3) == 1) {
        for (uint32_t y = 0; y < 4; ++y) {
          out.push_back({2, uint16_t(pixel(k, 2, y) | pixel(k, 3, y) << 8)});
          out.push_back({2, uint16_t(pixel(k, 0, y) | pixel(k, 1, y) << 8)});
        }
      }
    }
    b += run;
  }
  return out;
}

}  // namespace

std::array<SampleMovie, MOVIE_ENTRIES> sample_movies() {
  std::array<SampleMovie, MOVIE_ENTRIES> m{};
  m[0] = {
      .width = 320, .height = 120, .frames = 20, .double_rows = true, .channels = 2, .bits = 16};
  m[1] = {
      .width = 320, .height = 120, .frames = 10, .double_rows = false, .channels = 1, .bits = 8};
  m[2] = {
      .width = 320, .height = 120, .frames = 10, .double_rows = false, .channels = 0, .bits = 16};
  for (uint32_t i = 3; i < MOVIE_ENTRIES; ++i)
    m[i] = {
        .width = 320, .height = 200, .frames = 5, .double_rows = false, .channels = 0, .bits = 16};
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
  // The whole movie's symbols first: the trees are the Huffman trees of
  // their counts.
  std::vector<std::vector<Symbol>> frames;
  std::vector<uint8_t> prev;
  smk::VideoCounts counts;
  smk::Counts16* trees[4] = {&counts.mmap, &counts.mclr, &counts.full, &counts.type};
  for (uint32_t k = 0; k < m.frames; ++k) {
    std::vector<uint8_t> img = frame_image(m.width, m.height, k);
    frames.push_back(frame_symbols(img, k == 0 ? nullptr : &prev, m.width, m.height));
    for (const Symbol& sym : frames.back()) ++(*trees[sym.tree])[sym.value];
    prev = std::move(img);
  }
  smk::VideoCodes codes;
  s.trees = smk::huffman_tree_block(counts, &codes);
  s.tree_table_sizes = codes.table_sizes;
  if (m.channels) s.audio_rates[0] = smk::audio_rate_word(MOVIE_RATE, m.channels, m.bits, true);
  const uint32_t per_period = MOVIE_RATE * MOVIE_PERIOD_MS / 1000;
  for (uint32_t k = 0; k < m.frames; ++k) {
    const auto c = movie_colour(entry, k);
    // Entries 0 and 1 (the number in white); the first frame also sets the
    // gradient, 16 entries from 16; everything else is skipped (kept).
    std::vector<uint8_t> commands = {c[0], c[1], c[2], 63, 63, 63};
    if (k == 0) {
      commands.push_back(0x80 | (GRADIENT - 2 - 1));
      for (uint32_t i = 0; i < GRADIENT_ENTRIES; ++i)
        commands.insert(commands.end(), {uint8_t(4 * i), uint8_t(20 + 2 * i), uint8_t(63 - 3 * i)});
      commands.insert(commands.end(),
                      {0xFF, uint8_t(0x80 | (256 - GRADIENT - GRADIENT_ENTRIES - 128 - 1))});
    } else {
      commands.insert(commands.end(), {0xFF, 0xFD});
    }
    std::vector<uint8_t> body = smk::palette_record(commands);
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
    for (const Symbol& sym : frames[k]) {
      switch (sym.tree) {
        // clang-format off
        case 0: video.mmap(sym.value); break;
        case 1: video.mclr(sym.value); break;
        case 2: video.full(sym.value); break;
        default: video.type(sym.value); break;
          // clang-format on
      }
    }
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
