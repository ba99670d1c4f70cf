#pragma once
// Track preview photos from the remaster folder: one PNG per track, cropped
// to 6:5 around the centre and reduced by a whole factor to at most
// 1020 x 850, so the atlas slot that shows them stays bounded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvview::ui::previews {

inline constexpr std::string_view DIR = "remaster/ui/previews";
inline constexpr std::pair<uint32_t, uint32_t> ASPECT{6, 5};
inline constexpr std::pair<uint32_t, uint32_t> MAX{1020, 850};

struct Preview {
  uint32_t w = 0;
  uint32_t h = 0;
  std::vector<uint8_t> pixels;  // RGBA8, row-major, top row first
};

// Crops to 6:5 around the centre and reduces by a whole factor k (each output
// pixel the truncated mean of k x k source pixels per channel).
Preview normalise(Preview p);

struct Previews {
  // "remaster/ui/previews/track{:02}.png", resolved ignoring case. Nothing,
  // silently, when the file is missing; nothing with the line "{path}: not a
  // readable 8/16-bit PNG" on standard error when it does not decode.
  static std::optional<Preview> load(const std::filesystem::path& game, uint32_t track);
};

}  // namespace kelvview::ui::previews
