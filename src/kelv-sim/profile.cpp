/*
 * Turns driver profile sheets into DriverProfile values and one line of a track sheet into the AI
 * level table. For a game folder, the profile files are collected, sorted, then read, unpacked and
 * parsed one by one, and a file that fails to read or unpack is left out without stopping the
 * rest. Missing sheet values do not fail a load: text becomes empty, and numbers and colours take
 * defaults. Nothing is kept between calls.
 */
#include "kelv-sim/profile.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-sim/session.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::race {

namespace {

namespace tune = kelv_tune::tune;

std::string joined(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  std::string out;
  if (!line) return out;
  for (size_t i = 0; i < line->values.size(); ++i) {
    if (i > 0) out += ' ';
    out += line->values[i];
  }
  return out;
}

// First value x 0.01 within 0..1; 0.5 when missing or not a number.
float trait(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  std::optional<float> v = line ? line->f32(0) : std::nullopt;
  if (!v || std::isnan(*v)) return 0.5f;
  return tune::clamp_f32(*v * 0.01f, 0.0f, 1.0f);
}

// Clamped before the cast: 300 gives 255, -5 gives 0 and 127.9 gives 127.
uint8_t component(float v) {
  return kelv_data::num::sat_cast<uint8_t>(tune::clamp_f32(v, 0, 255));
}

// A colour line: each of its first three values within 0..255, truncated; a
// value that is missing (or not a number) takes `missing`.
std::optional<Rgb> colour(const kelv_data::Sheet& sheet, std::string_view key, uint8_t missing) {
  // An absent line gives no colour at all, leaving the whole default to the caller, while a short
  // line is filled up: "10 20" with missing = 200 gives {10, 20, 200}.
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  Rgb c{};
  for (size_t i = 0; i < 3; ++i) {
    std::optional<float> v = line->f32(i);
    c[i] = v ? component(*v) : missing;
  }
  return c;
}

}  // namespace

DriverProfile DriverProfile::player() {
  return {.name = "Player",
          .nick = "You",
          .picture = "Game/player.tga",
          .aggressiveness = 0.5f,
          .eagerness = 0.5f,
          .car_colours = std::nullopt,
          .player_colour = {60, 100, 255}};
}

// Only the player colour departs from the member defaults, black instead of grey; both traits stay
// at 0.5 and there are no car colours.
DriverProfile DriverProfile::empty() {
  DriverProfile p;
  p.player_colour = {0, 0, 0};
  return p;
}

// Casting const away is allowed because this overload runs only on a non-const object.
float& AiLevels::at(size_t i) {
  return const_cast<float&>(std::as_const(*this).at_ref(i));
}

float AiLevels::at(size_t i) const {
  return at_ref(i);
}

// The order here is the column order of the sheet line, since ai_levels fills the table by index;
// swapping two entries would swap their values. The index is not checked, so i must be below
// COUNT.
const float& AiLevels::at_ref(size_t i) const {
  static constexpr float AiLevels::*FIELDS[COUNT] = {
      &AiLevels::speed_level,  &AiLevels::speed_blend, &AiLevels::acc_level,
      &AiLevels::acc_blend,    &AiLevels::grip_level,  &AiLevels::grip_blend,
      &AiLevels::brake_target, &AiLevels::brake_blend, &AiLevels::corner_grip,
      &AiLevels::corner_base,  &AiLevels::catch_up};
  return this->*FIELDS[i];
}

DriverProfile profile_from_sheet(const kelv_data::Sheet& sheet) {
  DriverProfile p;
  p.name = joined(sheet, "PlayerName");
  p.nick = joined(sheet, "PlayerNick");
  p.picture = "League/Profiles/Gfx/" + joined(sheet, "PlayerPicture");
  p.aggressiveness = trait(sheet, "Aggressiveness");
  p.eagerness = trait(sheet, "Eagerness");
  // Stands in for a car colour line that is absent; a line that is merely short gets 0 for its
  // missing parts.
  static constexpr Rgb NO_CAR_COLOUR{255, 255, 0};
  p.car_colours = std::array<Rgb, 3>{colour(sheet, "CarColour1", 0).value_or(NO_CAR_COLOUR),
                                     colour(sheet, "CarColour2", 0).value_or(NO_CAR_COLOUR),
                                     colour(sheet, "CarColour3", 0).value_or(NO_CAR_COLOUR)};
  p.player_colour = colour(sheet, "PlayerColour", 200).value_or(Rgb{200, 200, 200});
  return p;
}

std::optional<DriverProfile> load_player_profile(const std::filesystem::path& path) {
  auto bytes = kelv_data::game::read_file(path.parent_path(), path.filename().string());
  if (!bytes) return std::nullopt;
  auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return std::nullopt;
  return profile_from_sheet(kelv_data::Sheet::parse(unpacked->data));
}

std::vector<std::filesystem::path> profile_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // The error_code overloads report failures through ec instead of throwing, so a folder that
  // cannot be opened yields an empty list.
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (kelv_data::num::eq_ignore_ascii_case(p.extension().string(), ".adp")) out.push_back(p);
  }
  return out;
}

std::vector<DriverProfile> list_profiles(const std::filesystem::path& game_dir) {
  std::vector<DriverProfile> out;
  auto dir = kelv_data::game::find_ci(game_dir, "League/Profiles");
  if (!dir) return out;
  std::vector<std::filesystem::path> files = profile_files(*dir);
  // Directory order is unspecified, so sorting gives the profiles a repeatable order. The
  // comparison is on the native path text and thus case-sensitive.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.native() < b.native(); });
  for (const auto& f : files) {
    if (auto p = load_player_profile(f)) out.push_back(std::move(*p));
  }
  return out;
}

// A division takes precedence over the difficulty, and those above 3 share the AID3 line.
AiLevels ai_levels(const kelv_data::Sheet& track_sheet, const DifficultyKey& key) {
  std::string line_key;
  if (key.division) {
    line_key = fmt::format("AID{}", std::min<uint32_t>(*key.division, 3));
  } else {
    switch (key.difficulty) {
      case Difficulty::Medium:
        line_key = "AI2";
        break;
      case Difficulty::Hard:
        line_key = "AI3";
        break;
      case Difficulty::Easy:
      case Difficulty::Beginner:
        line_key = "AI1";
        break;
    }
  }
  AiLevels lv;
  if (const kelv_data::SheetLine* line = track_sheet.get(line_key)) {
    // A missing or NaN value keeps its AiLevels default: a line "8 0.5" sets the speed level and
    // blend and leaves the other nine alone.
    for (size_t i = 0; i < AiLevels::COUNT; ++i) {
      std::optional<float> v = line->f32(i);
      if (v && !std::isnan(*v)) lv.at(i) = *v;
    }
  }
  // Beginner starts from the AI1 line read above, so this must come after it: the speed and
  // acceleration values are replaced, but the two corner values are scaled from what the sheet
  // gave. A league division skips this step.
  if (key.difficulty == Difficulty::Beginner && !key.division) {
    lv.speed_level = tune::load_f32(session::BEGINNER_SPEED_LEVEL);
    lv.speed_blend = tune::load_f32(session::BEGINNER_SPEED_BLEND);
    lv.acc_level = tune::load_f32(session::BEGINNER_ACC_LEVEL);
    lv.acc_blend = tune::load_f32(session::BEGINNER_ACC_BLEND);
    lv.corner_grip *= tune::load_f32(session::BEGINNER_CORNER_GRIP);
    lv.corner_base *= tune::load_f32(session::BEGINNER_CORNER_BASE);
  }
  return lv;
}

}  // namespace kelv_sim::race
