// Smacker frame decoding at 640 x 480: every block coded as a full block
// (the costliest kind, 8 codes per block) and a typical mix of solid,
// unchanged and two-colour blocks. Each iteration decodes one frame; the
// stream is reopened when it runs out.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "kelv-data/smk.hpp"
#include "support/smk_writer.hpp"

namespace w = kelv_test::smk;
using kelv_data::smk::File;
using kelv_data::smk::FrameResult;
using kelv_data::smk::Smk;

namespace {

// Builds two Smacker movies in memory and times decoding them frame by frame. Each movie is
// encoded once, then written to a temporary file for the decoder to read. Both benchmarks go
// through the same decode loop, which reopens the movie with the clock stopped, so neither
// encoding nor file setup counts towards the result.
constexpr uint32_t WIDTH = 640, HEIGHT = 480, FRAMES = 16;

std::vector<uint8_t> full_block_stream() {
  std::mt19937 rng(5);
  std::vector<std::vector<uint8_t>> images;
  for (uint32_t f = 0; f < FRAMES; ++f) {
    std::vector<uint8_t> img(WIDTH * HEIGHT);
    for (auto& p : img) p = static_cast<uint8_t>(rng() % 24);  // 576 distinct pixel pairs
    images.push_back(std::move(img));
  }
  return w::full_block_movie(WIDTH, HEIGHT, images).bytes();
}

std::vector<uint8_t> mixed_stream() {
  std::mt19937 rng(9);
  std::vector<uint16_t> types;
  // Each run length adds one entry of type 0, one of type 2 and four of type 3. Picks are uniform
  // over these 48 entries, so about two thirds of the runs are solid colour.
  for (uint32_t run = 0; run < 8; ++run) {
    types.push_back(w::block_type(0, run));
    types.push_back(w::block_type(2, run));
    for (uint32_t c = 0; c < 4; ++c) types.push_back(w::block_type(3, run, c * 40));
  }
  std::vector<uint16_t> maps, colours;
  for (int i = 0; i < 64; ++i) maps.push_back(static_cast<uint16_t>(rng()));
  for (int i = 0; i < 32; ++i) colours.push_back(static_cast<uint16_t>(rng()));
  w::VideoCodes codes;
  w::Stream s;
  s.width = WIDTH;
  s.height = HEIGHT;
  // Frames draw their types, maps and colours from the same lists the trees are made from. The
  // full list is empty because no entry has type 1.
  s.trees = w::tree_block({.mmap = maps, .mclr = colours, .full = {}, .type = types}, &codes);
  const uint32_t blocks = (WIDTH / 4) * (HEIGHT / 4);
  for (uint32_t f = 0; f < FRAMES; ++f) {
    w::VideoWriter v(codes);
    for (uint32_t b = 0; b < blocks;) {
      uint16_t t = types[rng() % types.size()];
      v.type(t);
      // Bits 2 to 7 hold the run length less one: a field of 7 means 8 blocks.
      uint32_t run = ((t >> 2) & 0x3f) + 1;
      // A run may reach past the last of the 19200 blocks. With 4 blocks left and a run of 8, n is
      // 4, so details are written just for blocks that exist.
      uint32_t n = std::min(run, blocks - b);
      // Type 0 blocks each need a colour pair and a map; the other types used here are complete
      // with the type code.
      if ((t & 3) == 0)
        for (uint32_t k = 0; k < n; ++k)
          v.mclr(colours[rng() % colours.size()]).mmap(maps[rng() % maps.size()]);
      b += n;
    }
    s.frames.emplace_back(0, v.bytes());
  }
  return s.bytes();
}

Smk open_stream(const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // The stream was just written, so it must be repositioned before reading, and the decoder has to
  // start at the first byte.
  std::rewind(f);
  return *Smk::open(File(f));
}

void decode_frames(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  Smk smk = open_stream(bytes);
  for (auto _ : state) {
    auto r = smk.decode_frame();
    if (!r) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    // After the 16th frame the call decodes nothing, so the movie is reopened and a frame decoded
    // at once; the iteration still stands for one frame.
    if (*r == FrameResult::NoneLeft) {
      state.PauseTiming();
      smk = open_stream(bytes);
      state.ResumeTiming();
      r = smk.decode_frame();
    }
    benchmark::DoNotOptimize(smk.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SmkFrameFullBlocks(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = full_block_stream();
  decode_frames(state, bytes);
}
BENCHMARK(BM_SmkFrameFullBlocks)->Unit(benchmark::kMicrosecond);

void BM_SmkFrameMixed(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = mixed_stream();
  decode_frames(state, bytes);
}
BENCHMARK(BM_SmkFrameMixed)->Unit(benchmark::kMicrosecond);

}  // namespace
