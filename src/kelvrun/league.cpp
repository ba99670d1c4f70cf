#include "kelvrun/league.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "kelvrun/front/settings_words.hpp"

namespace kelvrun::league {

namespace {

bool locked(std::span<const uint32_t> codes, std::span<const bool> open, size_t i) {
  return !is_bonus(codes[i]) && i < open.size() && !open[i];
}

// The smallest tier from 1 to last that holds a locked track; 0 when none.
uint32_t first_locked_tier(std::span<const uint32_t> codes, std::span<const bool> open,
                           uint32_t last) {
  uint32_t best = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint32_t t = tier_of(codes[i]);
    if (t >= 1 && t <= last && locked(codes, open, i) && (best == 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace

UnlockCounts division_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                              std::span<const uint32_t> car_codes) {
  // all[t] and reg[t]: tracks of tier t (1..4), all of them and the regular ones.
  std::array<size_t, 5> all{}, reg{};
  for (uint32_t code : codes) {
    const uint32_t t = tier_of(code);
    if (t < 1 || t > 4) continue;
    ++all[t];
    if (!is_bonus(code)) ++reg[t];
  }
  UnlockCounts c;
  const uint32_t b = codes.empty() ? 0 : first_locked_tier(codes, open, 4);
  if (!codes.empty()) {
    if (b != 0) {
      size_t p = 0;
      for (uint32_t t = 1; t < b; ++t) p += all[t];
      const size_t s = all[1] + all[2] + reg[3];
      c.tracks_listed = std::max(s, p);
      c.tracks_open = std::min(c.tracks_listed, p + reg[b]);
    } else {
      c.tracks_listed = all[1] + all[2] + all[3] + all[4];
      c.tracks_open = c.tracks_listed;
      const size_t last = c.tracks_listed - 1;
      if (c.tracks_listed > 0 && last < open.size() && !open[last]) --c.tracks_open;
    }
  }
  // The car tier: the first of tiers 1..3 with a locked track, else every car
  // but the last until every track is listed and open.
  const uint32_t a0 = codes.empty() ? 0 : first_locked_tier(codes, open, 3);
  const bool all_open = a0 == 0;
  const uint32_t a = all_open ? 4 : a0;
  c.cars_open = size_t(std::count_if(car_codes.begin(), car_codes.end(),
                                     [&](uint32_t code) { return tier_of(code) <= a; }));
  if (all_open && !(c.tracks_listed == codes.size() && c.tracks_open == c.tracks_listed) &&
      c.cars_open > 0)
    --c.cars_open;
  c.cars_listed = car_codes.size();
  if (c.tracks_listed != codes.size() && c.cars_listed > 0) --c.cars_listed;
  c.cars_listed = std::max(c.cars_listed, c.cars_open);
  return c;
}

SeasonUnlocks season_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                             std::span<const uint32_t> car_codes, std::span<const size_t> opened) {
  const UnlockCounts before = division_unlocks(codes, open, car_codes);
  // (std::vector<bool> gives no span, so the copy lives in a plain array.)
  const auto flags = std::make_unique<bool[]>(open.size());
  std::copy(open.begin(), open.end(), flags.get());
  for (size_t i : opened)
    if (i < open.size()) flags[i] = true;
  const UnlockCounts after =
      division_unlocks(codes, std::span<const bool>(flags.get(), open.size()), car_codes);
  return {before.tracks_open, std::max(after.tracks_open, before.tracks_open), before.cars_open,
          std::max(after.cars_open, before.cars_open)};
}

std::optional<std::filesystem::path> league_dir(bool keep_data) {
  if (!keep_data) return std::nullopt;
  auto settings = front::settings_path();
  if (!settings || !settings->has_parent_path()) return std::nullopt;
  return settings->parent_path() / "League";
}

}  // namespace kelvrun::league
