/*
 * Turns a track's PNG into a bounded RGBA photo: load reads and decodes the file and hands it to
 * normalise, which crops first because the reduction factor is worked out from the cropped size.
 */
#include "kelvview/ui/previews.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cstdio>

#include "kelv-data/game.hpp"
#include "kelv-data/say.hpp"
#include "kelvview/ui/image.hpp"

namespace kelvview::ui::previews {

Preview normalise(Preview p) {
  // Crop to 6:5 around the centre (integer arithmetic, quotients truncated).
  uint32_t nw = p.w, nh = p.h;
  // Cross-multiplying in 64 bits compares the shapes without rounding or overflow. A 1920 x 1080
  // photo gives 6480 < 9600, so it is too wide and keeps 1296 columns from column 312 on.
  if (uint64_t(p.h) * ASPECT.first < uint64_t(p.w) * ASPECT.second) {
    nw = uint32_t(uint64_t(p.h) * ASPECT.first / ASPECT.second);
  } else {
    nh = uint32_t(uint64_t(p.w) * ASPECT.second / ASPECT.first);
  }
  if (nw != p.w || nh != p.h) {
    const uint32_t ox = (p.w - nw) / 2, oy = (p.h - nh) / 2;
    std::vector<uint8_t> out(size_t(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y)
      std::copy_n(p.pixels.data() + (size_t(oy + y) * p.w + ox) * 4, size_t(nw) * 4,
                  out.data() + size_t(y) * nw * 4);
    p = Preview{nw, nh, std::move(out)};
  }
  // Reduce by a whole factor so that the photo fits MAX.
  const uint32_t k =
      std::max((p.w + MAX.first - 1) / MAX.first, (p.h + MAX.second - 1) / MAX.second);
  // The 1296 x 1080 crop needs k = 2 and ends as 648 x 540. An empty picture gives k = 0 and
  // leaves here, before the divisions by k.
  if (k <= 1) return p;
  // Up to k - 1 columns at the right and rows at the bottom are dropped, so that each averaged
  // block lies wholly inside the picture.
  const uint32_t rw = p.w / k, rh = p.h / k;
  std::vector<uint8_t> out(size_t(rw) * rh * 4);
  for (uint32_t y = 0; y < rh; ++y)
    for (uint32_t x = 0; x < rw; ++x)
      for (uint32_t c = 0; c < 4; ++c) {
        uint64_t sum = 0;
        for (uint32_t dy = 0; dy < k; ++dy)
          for (uint32_t dx = 0; dx < k; ++dx)
            sum += p.pixels[(size_t(y * k + dy) * p.w + x * k + dx) * 4 + c];
        out[(size_t(y) * rw + x) * 4 + c] = uint8_t(sum / (uint64_t(k) * k));
      }
  return Preview{rw, rh, std::move(out)};
}

std::optional<Preview> Previews::load(const std::filesystem::path& game, uint32_t track) {
  const std::string rel = fmt::format("{}/track{:02}.png", DIR, track);
  auto bytes = kelv_data::game::read_file(game, rel);
  if (!bytes) return std::nullopt;
  auto img = ui::decode_png_any(*bytes);
  if (!img) {
    kelv_data::say::err("{}: not a readable 8/16-bit PNG", rel);
    return std::nullopt;
  }
  return normalise(Preview{img->w, img->h, std::move(img->rgba)});
}

}  // namespace kelvview::ui::previews
