/*
 * Maps a finish word to its enum value by comparing it with each known name in turn; an unknown or
 * empty word gives none.
 */
#include "kelvview/procgen/body/paint.hpp"

#include "kelv-data/num.hpp"

namespace kelvview::procgen {

std::optional<PaintFinish> parse_paint_finish(std::string_view word) {
  using kelv_data::num::eq_ignore_ascii_case;
  if (eq_ignore_ascii_case(word, "gloss")) return PaintFinish::Gloss;
  if (eq_ignore_ascii_case(word, "metallic")) return PaintFinish::Metallic;
  if (eq_ignore_ascii_case(word, "pearl")) return PaintFinish::Pearl;
  return std::nullopt;
}

}  // namespace kelvview::procgen
