/*
 * Turns a driver and team name into race modes by comparing them with fixed pairs, and gives the
 * suspension numbers a mode implies. The table lookup cuts names to a cap before comparing, while
 * the two yes/no tests need the full names. Nothing is kept between calls.
 */
#include "kelv-sim/cheats.hpp"

#include "kelv-data/num.hpp"
#include "kelv-sim/car.hpp"

namespace kelv_sim::cheats {

namespace tune = kelv_tune::tune;
using kelv_data::num::eq_ignore_ascii_case;

namespace {

// The pairs of unlocks_all (12 and 3 characters) and is_ninja_marker (7 and 2).
constexpr std::string_view UNLOCK_DRIVER = "open sesame!";
constexpr std::string_view UNLOCK_TEAM = "all";
constexpr std::string_view NINJA_DRIVER = "shadows";
constexpr std::string_view NINJA_TEAM = "nj";

// The first min(len, cap) characters of s equal the first min(entry len, cap)
// of entry, ignoring ASCII case, with equal compared lengths.
bool matches_prefix(std::string_view s, std::string_view entry, size_t cap) {
  const size_t n = std::min(s.size(), cap);
  // Lengths are compared after the cut: with cap 4, team "quibble" is cut to 4 and matches "quib",
  // but "zqvx" stays 4 against 3 for "zqv" and fails.
  if (n != std::min(entry.size(), cap)) return false;
  return eq_ignore_ascii_case(s.substr(0, n), entry.substr(0, n));
}

}  // namespace

std::optional<NameCheat> match_name(std::string_view driver, std::string_view team) {
  for (const NamePair& p : PAIRS) {
    if (!matches_prefix(driver, p.driver, NAME_LEN)) continue;
    if (p.team && !matches_prefix(team, *p.team, TEAM_LEN)) continue;
    return p.cheat;
  }
  return std::nullopt;
}

bool unlocks_all(std::string_view driver, std::string_view team) {
  // No cap applies here, so one extra character in either name fails.
  return driver.size() == UNLOCK_DRIVER.size() && team.size() == UNLOCK_TEAM.size() &&
         eq_ignore_ascii_case(driver, UNLOCK_DRIVER) && eq_ignore_ascii_case(team, UNLOCK_TEAM);
}

bool is_ninja_marker(std::string_view driver, std::string_view team) {
  return driver.size() == NINJA_DRIVER.size() && team.size() == NINJA_TEAM.size() &&
         eq_ignore_ascii_case(driver, NINJA_DRIVER) && eq_ignore_ascii_case(team, NINJA_TEAM);
}

Suspension suspension(std::optional<NameCheat> cheat) {
  if (cheat == NameCheat::BouncyWheels) return {3.0f, 0.16f, 21666.0f};
  if (cheat == NameCheat::BouncyCars) return {1.2f, 0.5f, -50000.0f};
  // An empty cheat equals no enumerator, so it also ends here.
  return {1.0f, 1.0f, tune::load_f32(car::SUSP_DAMP)};
}

}  // namespace kelv_sim::cheats
