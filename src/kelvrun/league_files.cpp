// The league's files: the installed game's driver profiles.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelvrun/league.hpp"
#include "kelvrun/league_text.hpp"

namespace kelvrun::league {

namespace fs = std::filesystem;
namespace num = kelv_data::num;

namespace {

// The whole file when it is a readable file of at most MAX_FILE_BYTES. At
// most one byte more is read, so a huge (or endless) file costs nothing.
std::optional<std::string> read_small(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string s(MAX_FILE_BYTES + 1, '\0');
  in.read(s.data(), std::streamsize(s.size()));
  if (in.bad()) return std::nullopt;
  const auto got = size_t(in.gcount());
  if (got > MAX_FILE_BYTES) return std::nullopt;
  s.resize(got);
  return s;
}

// The entries of dir whose extension is ext (with its dot) in any ASCII case,
// in path order; nothing listed when dir cannot be listed.
std::vector<fs::path> files_with_extension(const fs::path& dir, std::string_view ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (num::eq_ignore_ascii_case(p.extension().string(), ext)) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The line's values joined by single spaces; nothing when the key is missing.
std::optional<std::string> joined(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < line->values.size(); ++i) {
    if (i > 0) out += ' ';
    out += line->values[i];
  }
  return out;
}

// First value x 0.01 within 0..1; nothing when missing or unreadable.
std::optional<float> percent(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  const std::optional<float> v = line ? line->f32(0) : std::nullopt;
  if (!v || std::isnan(*v)) return std::nullopt;
  return std::clamp(*v * 0.01f, 0.0f, 1.0f);
}

}  // namespace

std::optional<Rgb> sheet_colour(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  Rgb c{};
  // sat_cast clamps to 0..255, truncates and turns NaN into 0.
  for (size_t i = 0; i < 3; ++i) c[i] = num::sat_cast<uint8_t>(line->f32(i).value_or(0.0f));
  return c;
}

std::optional<Profile> parse_profile(std::span<const std::string> car_names, const fs::path& path) {
  const auto bytes = read_small(path);
  if (!bytes) return std::nullopt;
  const auto unpacked = kelv_data::tbl::unpack(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  if (!unpacked) return std::nullopt;
  const kelv_data::Sheet sheet = kelv_data::Sheet::parse(unpacked->data);

  Profile p;
  if (auto v = joined(sheet, "PlayerName")) p.name = text::first_chars(*v, 26);
  if (auto v = joined(sheet, "PlayerNick")) p.nick = text::first_chars(*v, 16);
  if (auto v = joined(sheet, "PlayerPicture")) p.picture = "League/Profiles/Gfx/" + *v;
  if (auto c = sheet_colour(sheet, "PlayerColour")) p.colour = *c;
  for (size_t k = 0; k < 3; ++k)
    if (auto c = sheet_colour(sheet, fmt::format("CarColour{}", k + 1))) p.car_colours[k] = *c;
  for (size_t d = 0; d < 4; ++d) {
    const auto v = joined(sheet, fmt::format("CarDivision{}", d));
    // The profile's own spelling is kept, but only for a car that is installed.
    if (v && std::any_of(car_names.begin(), car_names.end(), [&](const std::string& car) {
          return num::eq_ignore_ascii_case(car, *v);
        }))
      p.car_division[d] = *v;
  }
  if (auto v = joined(sheet, "CarHorn")) p.car_horn = *v;
  if (auto v = percent(sheet, "Aggressiveness")) p.aggressiveness = *v;
  if (auto v = percent(sheet, "Eagerness")) p.eagerness = *v;
  return p;
}

std::vector<Profile> load_profiles(const fs::path& game_dir,
                                   std::span<const std::string> car_names) {
  std::vector<Profile> out;
  const auto dir = kelv_data::game::find_ci(game_dir, "League/Profiles");
  if (!dir) return out;
  for (const fs::path& f : files_with_extension(*dir, ".adp"))
    if (auto p = parse_profile(car_names, f)) out.push_back(std::move(*p));
  return out;
}

}  // namespace kelvrun::league
