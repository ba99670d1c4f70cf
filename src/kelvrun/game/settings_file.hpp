#pragma once
// settings.cfg: UTF-8 text of "Key value" lines. The reader takes lines in
// any order, matches keys ignoring ASCII case, ignores what it does not know
// and leaves a setting unchanged (or clamps it) when a value is unusable. The
// writer produces the whole file in one fixed order, one line per setting.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

// What the file's numbers refer to: the car and track numbers of the
// installed game's tables, in table order, and how many horn sounds it has.
struct SettingsTables {
  std::span<const uint32_t> cars;
  std::span<const uint32_t> tracks;
  size_t horns = 0;
};

// Reads the text of settings.cfg into s, line by line, then gives an empty
// player name "Player" and a resolution outside the current ratio's list
// that list's first entry.
void read_settings_text(Settings& s, std::string_view text, const SettingsTables& tables);

// The whole text of settings.cfg. Text values lose their control characters
// so that no value can start a line of its own.
std::string settings_text(const Settings& s, std::span<const uint32_t> cars,
                          std::span<const uint32_t> tracks);

// A factor written as a whole percent: factor x 100 rounded half away from
// zero, held to 0..4294967295.
uint32_t percent_of(float factor);

}  // namespace kelvrun::front
