#pragma once
// The results screens' state.
//
// One of the parts the Game owns (Game::results_page); main thread only.

#include <array>
#include <cstdint>

namespace kelvrun::screens::results {

struct ResultsPage {
  bool results_view = false;  // results and league results: the page hidden to watch the race
  std::array<uint32_t, 2> results_state{};
};

}  // namespace kelvrun::screens::results
