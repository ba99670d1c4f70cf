/*
 * Switches cheat flags from typed letters or from a comma-separated list, both matched against
 * CODES. Typing gathers in a short buffer shared by feed and prefix_match, and a completed word
 * toggles its flag. The list bypasses that buffer and only turns flags on.
 */
#include "kelvrun/game/cheats.hpp"

#include <fmt/format.h>

#include "kelv-data/num.hpp"

namespace kelvrun::front::cheats {

namespace {

using kelv_data::num::ascii_lower;
using kelv_data::num::eq_ignore_ascii_case;

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::pair<Cheat, bool>> feed(Cheats& cheats, std::string_view text) {
  for (char c : text) {
    const char l = ascii_lower(c);
    if (l >= 'a' && l <= 'z') cheats.typed.push_back(l);
  }
  // Keeps the newest KEPT letters, enough for a match at the end.
  if (cheats.typed.size() > KEPT) cheats.typed.erase(0, cheats.typed.size() - KEPT);
  for (const auto& [word, cheat] : CODES) {
    if (!cheats.typed.ends_with(word)) continue;
    // Emptied so the finished word's letters can't count towards another.
    cheats.typed.clear();
    bool& flag = cheats.flags[size_t(cheat)];
    flag = !flag;
    return std::pair{cheat, flag};
  }
  return std::nullopt;
}

// True while the typed letters end in at least two letters of a word, but not all of it.
bool prefix_match(const Cheats& cheats) {
  for (const auto& [word, cheat] : CODES)
    for (size_t n = 2; n < word.size(); ++n)
      if (cheats.typed.ends_with(word.substr(0, n))) return true;
  return false;
}

// Flags set before an unknown piece stay set; empty pieces are skipped.
std::optional<std::string> parse_list(Cheats& cheats, std::string_view list) {
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view piece = trim(list.substr(0, comma));
    if (!piece.empty()) {
      bool known = false;
      for (const auto& [word, cheat] : CODES)
        if (eq_ignore_ascii_case(piece, word)) cheats.flags[size_t(cheat)] = known = true;
      if (!known) return fmt::format("unknown cheat {}", piece);
    }
    if (comma == std::string_view::npos) return std::nullopt;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace kelvrun::front::cheats
