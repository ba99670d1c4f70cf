// Typed text outside the requesters: the cheat words of the pause screen.

#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"

namespace kelvrun::front {

std::vector<uint64_t> horn_slots(std::span<const SoundInfo> sounds, uint64_t first) {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (!sounds[i].name.starts_with("Honker")) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(first + i);
  }
  return out;
}

void type_char(Game& game, std::string_view text) {
  if (game.screen != Screen::Pause) return;
  const auto changed = cheats::feed(game.cheats, text);
  if (!changed) return;
  kelv_data::say::out("cheat {} {}", cheats::NAMES[size_t(changed->first)],
                      changed->second ? "on" : "off");
  std::fflush(stdout);
  // (With a race loaded, the race's car size and feel follow the Pemzotra flag here.)
  std::vector<uint64_t> horns = horn_slots(game.installed->horns, 0);
  if (horns.empty())
    for (size_t i = 0; i < game.installed->horns.size(); ++i) horns.push_back(i);
  if (horns.empty()) return;
  const size_t pick = horns[game.next_random() % horns.size()];
  game.menu_sounds.push_back({2, uint32_t(pick)});
}

}  // namespace kelvrun::front
