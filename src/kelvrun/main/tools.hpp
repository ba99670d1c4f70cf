#pragma once
// The two picture tools: fixed pages of the 2D layer drawn off-screen and
// saved as PNG files, for judging the rev meter's glass and the fonts. Page
// coordinates are design units of Canvas::for_window(W, H): 480 high. Each
// gives nothing on success ("wrote {}" printed) or the message to print.
// No settings, statistics or tune files are read.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "kelvrun/main/options.hpp"

namespace kelvrun::main {

// The rev-meter look without --rev-meter: glow, inner, alpha, spec, bloom,
// thickness, depth, roundness (percent).
inline constexpr std::array<uint32_t, 8> SHEET_REV_METER = {100, 100, 100, 100, 100, 100, 41, 210};

std::optional<std::string> rev_meter_sheet(const Options& o, const std::filesystem::path& png);
std::optional<std::string> font_specimen(const Options& o, const std::filesystem::path& png);

}  // namespace kelvrun::main
