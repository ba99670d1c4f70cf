#pragma once
// Typed cheats: code words typed while the race is paused switch two cheats
// on and off; the headless run sets them from a list. What a cheat does to the
// race belongs to the race and its view. Main thread only; no allocation
// beyond the short typed text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvrun::front::cheats {

enum class Cheat : uint8_t {
  Tulvan,    // the player's car is drawn see-through
  Pemzotra,  // small cars
};

// The printed names, by Cheat.
inline constexpr std::array<std::string_view, 2> NAMES = {"Tulvan", "Pemzotra"};

// The code words, lower case, with their cheats.
inline constexpr std::array<std::pair<std::string_view, Cheat>, 2> CODES = {{
    {"tulvan", Cheat::Tulvan},
    {"pemzotra", Cheat::Pemzotra},
}};

// Typed letters kept.
inline constexpr size_t KEPT = 16;

struct Cheats {
  std::string typed;               // the last letters typed, a..z, at most KEPT
  std::array<bool, 2> flags = {};  // by Cheat

  bool on(Cheat c) const { return flags[size_t(c)]; }
};

// Appends the ASCII letters of text (lower-cased; all else dropped), keeps the
// last KEPT, and when they end with a code word clears them and flips its
// cheat: gives the cheat and its new state.
std::optional<std::pair<Cheat, bool>> feed(Cheats& cheats, std::string_view text);

// The typed letters end with the first 2..len-1 letters of a code word.
bool prefix_match(const Cheats& cheats);

// Turns on the cheats of a comma-separated list (pieces trimmed, empty ones
// skipped, names compared ignoring ASCII case). "unknown cheat {}" for any
// other piece; cheats before it stay on.
std::optional<std::string> parse_list(Cheats& cheats, std::string_view list);

}  // namespace kelvrun::front::cheats
