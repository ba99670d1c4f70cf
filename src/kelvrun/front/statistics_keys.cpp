// The statistics screen's keys: its pages and the scrolling of the long ones.

#include <algorithm>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/stats_state.hpp"

namespace kelvrun::front {

using controls::KeyCode;

void Game::statistics_key(KeyCode key) {
  if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    // Left adds STATS_PAGES - 1 instead of subtracting 1, so page 0 wraps round to the last page
    // without going below zero.
    statistics->stats_page =
        uint32_t((statistics->stats_page + (key == KeyCode::ArrowRight ? 1 : STATS_PAGES - 1)) %
                 STATS_PAGES);
    // The old offset could lie past the end of the new page's list.
    statistics->stats_scroll = 0;
  } else if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    // Stays 0 on pages other than 2 and 3, which therefore do not scroll.
    size_t len = 0;
    if (statistics->stats_page == 2) len = statistics->stats.tracks.size();
    if (statistics->stats_page == 3) len = statistics->stats.cars.size();
    // Compared first because the unsigned difference would wrap for a short list. Three entries
    // more than STATS_ROWS allow a scroll of up to 3.
    const size_t max = len > STATS_ROWS ? len - STATS_ROWS : 0;
    if (key == KeyCode::ArrowDown)
      statistics->stats_scroll = std::min(statistics->stats_scroll + 1, max);
    else if (statistics->stats_scroll > 0)
      --statistics->stats_scroll;
  } else if (is_select_key(key) || is_back_key(key)) {
    if (modern_menus())
      change_screen_to(Screen::Personal, std::nullopt);
    else
      change_screen_at(Screen::Personal, 19);
  }
}

}  // namespace kelvrun::front
