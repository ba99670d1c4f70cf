#pragma once
// Runs the program's shot run and reads back the PNG it wrote, for tests
// that judge a screen by its pixels.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvview/ui/image.hpp"
#include "support/run_process.hpp"

namespace kelv_test {

struct Picture {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;

  std::array<int, 3> at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // Pixels in [x0, x1) x [y0, y1) that pass the test.
  template <typename Pred>
  int count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Pred pred) const {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
};

// Runs `exe` with `args` (which name `png` as the shot's output), expects a
// clean exit and decodes the picture; an empty Picture when there is none.
inline Picture shot_picture(const std::string& exe, const std::vector<std::string>& args,
                            const std::filesystem::path& png) {
  const ProcessResult r = run_process(exe, args);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string bytes = slurp(png);
  auto img =
      kelvview::ui::decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (!img) return {};
  return {img->w, img->h, img->rgba};
}

}  // namespace kelv_test
