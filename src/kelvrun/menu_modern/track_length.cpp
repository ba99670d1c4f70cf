/*
 * Converts metres to kilometres and formats them with two decimals, so a length of 5250 reads 5.25
 * KM.
 */
#include "kelvrun/menu_modern/track_length.hpp"

#include <fmt/format.h>

namespace kelvrun::menu_modern {

float track_length_km(const front::TrackInfo& t) {
  if (t.length > 0) return t.length / 1000;
  return t.shape ? t.shape->length / 1000 : 0.0f;
}

std::string track_length_text(const front::TrackInfo& t) {
  return fmt::format("{:.2f} KM", track_length_km(t));
}

}  // namespace kelvrun::menu_modern
