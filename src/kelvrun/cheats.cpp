/*
 * Checks the lengths of the unlock pair at compile time and tests an entered name and team against
 * it.
 */
#include "kelvrun/cheats.hpp"

#include "kelv-data/num.hpp"

namespace kelvrun::cheats {

static_assert(UNLOCK_NAME.size() == 12 && UNLOCK_TEAM.size() == 3);

bool unlocks_all(std::string_view name, std::string_view team) {
  return kelv_data::num::eq_ignore_ascii_case(name, UNLOCK_NAME) &&
         kelv_data::num::eq_ignore_ascii_case(team, UNLOCK_TEAM);
}

}  // namespace kelvrun::cheats
