#pragma once
// Paint finishes of a generated car body's paint zones.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvview::procgen {

enum class PaintFinish : uint8_t { Gloss, Metallic, Pearl };

// "gloss", "metallic" or "pearl", ignoring ASCII case; no trimming.
std::optional<PaintFinish> parse_paint_finish(std::string_view word);

}  // namespace kelvview::procgen
