/*
 * Reads and writes the league's files: saved leagues, computer drivers' profiles, unlock marks and
 * the note of the last league. league_text and LeagueReader are two halves of one format, so a key
 * changed in one must change in the other. Loading is lenient: damaged or missing values fall back
 * to defaults or 0, and files that cannot be read are left out. Profiles must be loaded before
 * leagues, since a saved computer driver is matched to its profile by nick.
 */
#include "kelvrun/league/files.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/league/text.hpp"

namespace kelvrun::league {

namespace fs = std::filesystem;
namespace num = kelv_data::num;

namespace {

// The whole file when it is a regular file of at most MAX_FILE_BYTES; a
// FIFO or device is never waited on and a larger file is not read.
std::optional<std::string> read_small(const fs::path& path) {
  auto text = kelv_data::files::read_text_limited(path, MAX_FILE_BYTES);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The entries of dir whose extension is ext (with its dot) in any ASCII case,
// in path order; nothing listed when dir cannot be listed.
std::vector<fs::path> files_with_extension(const fs::path& dir, std::string_view ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  // An error midway ends the walk and keeps the entries found so far. A file named just .lgf has
  // no extension for std::filesystem and is passed over.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (num::eq_ignore_ascii_case(p.extension().string(), ext)) out.push_back(p);
  }
  // Directory order is unspecified; sorting makes it repeatable, which settles the winner when two
  // profiles share a nick.
  std::sort(out.begin(), out.end());
  return out;
}

std::string values_of(const kelv_data::SheetLine& line) {
  std::string out;
  for (size_t i = 0; i < line.values.size(); ++i) {
    if (i > 0) out += ' ';
    out += line.values[i];
  }
  return out;
}

// The line's values joined by single spaces; nothing when the key is missing.
std::optional<std::string> joined(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  return values_of(*line);
}

// First value x 0.01 within 0..1; nothing when missing or unreadable.
std::optional<float> percent(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  const std::optional<float> v = line ? line->f32(0) : std::nullopt;
  // std::clamp would pass a NaN through. A value of 75 gives 0.75, 250 gives 1 and -5 gives 0.
  if (!v || std::isnan(*v)) return std::nullopt;
  return std::clamp(*v * 0.01f, 0.0f, 1.0f);
}

// The first three values as numbers (missing or unreadable: 0), each clamped
// to 0..255 and truncated (sat_cast does both and turns NaN into 0).
Rgb line_colour(const kelv_data::SheetLine& line) {
  Rgb c{};
  for (size_t i = 0; i < 3; ++i) c[i] = num::sat_cast<uint8_t>(line.f32(i).value_or(0.0f));
  return c;
}

// A counter: the first value as a 64-bit integer; missing, unreadable or not
// positive give 0, values above the u32 range saturate.
uint32_t counter(const kelv_data::SheetLine& line) {
  const std::optional<int64_t> v = line.i64(0);
  if (!v || *v <= 0) return 0;
  // The limit is applied before the cast, which would wrap: 4294967297 becomes 4294967295 here and
  // not 1.
  return uint32_t(std::min<int64_t>(*v, std::numeric_limits<uint32_t>::max()));
}

// A count of one season: a counter above max is damage and reads 0.
uint32_t season_count(const kelv_data::SheetLine& line, uint32_t max) {
  const uint32_t v = counter(line);
  return v <= max ? v : 0;
}

// Compares the folders on disk, not their spelling, so a link or a relative path to the same
// folder matches. A folder that does not exist gives false.
bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Gives the text that LeagueReader takes in again. places must hold all PLACES entries, which save
// checks first. Profile fields without a line here, such as the picture and the paint zones, are
// not stored and come from the driver's profile at the next load.
std::string league_text(const League& l) {
  using text::to_latin1_line;
  std::string t;
  const auto line = [&](std::string_view s) {
    t += s;
    t += "\r\n";
  };
  const auto value = [&](std::string_view key, std::string_view tabs, std::string_view v) {
    t += key;
    t += tabs;
    t += to_latin1_line(v);
    t += "\r\n";
  };
  const auto number = [&](std::string_view key, std::string_view tabs, uint32_t v) {
    value(key, tabs, fmt::format("{}", v));
  };
  line("//\tLeagueFile");
  line("//\tKelvrun league");
  line("");
  line("//---------- League ---------");
  value("LeagueName", "\t\t", l.name);
  number("CreateDate", "\t\t", l.create_date);
  number("RaceNumber", "\t\t", l.race_number);
  number("RacesDone", "\t\t", l.races_done);
  number("LapsDone", "\t\t", l.laps_done);
  number("SeasonMs", "\t\t", l.season_ms);
  number("SeasonBestLap", "\t\t", l.season_best_lap);
  line("");
  line("//---------- Players --------");
  line("");
  for (size_t d = 0; d < 4; ++d) {
    if (d > 0) line(""), line("");
    // The reader takes no division from this heading: a driver's division follows from the order
    // of the places alone.
    line(fmt::format("//---------- Division {} --------", d));
    for (size_t k = 0; k < DIV_SIZE[d]; ++k) {
      const LeagueDriver& p = l.places[DIV_START[d] + k];
      if (k > 0) line("");
      // The player line comes first for each driver, as the reader gives the keys after it to the
      // place opened last. The human is stored by name, a computer driver by the nick that finds
      // its profile.
      if (p.human)
        value("HumanPlayer", "\t\t", p.name);
      else
        value("AIPlayer", "\t\t", p.nick);
      for (size_t c = 0; c < 4; ++c)
        value(fmt::format("CarDivision{}", c), "\t\t", p.car_division[c]);
      value("Colour", "\t\t\t", fmt::format("{} {} {}", p.colour[0], p.colour[1], p.colour[2]));
      value("CarHorn", "\t\t\t", p.car_horn);
      number("Score", "\t\t\t", p.points);
      number("Wins", "\t\t\t", p.wins);
      number("Seconds", "\t\t\t", p.seconds);
      number("Thirds", "\t\t\t", p.thirds);
    }
  }
  return t;
}

// Reading state of a league file: the league so far, and whether a player
// line beyond the last place was met. The keys after it belong to drivers
// that are not kept and must not land on the last place read.
struct LeagueReader {
  League& l;
  std::span<const Profile> profiles;
  const Profile& player;
  bool past_last = false;

  void line(const kelv_data::SheetLine& line);
};

// Tries the league's own keys first, then player lines, then the keys of the driver opened last.
// Unknown keys are ignored, and a repeated key overwrites the earlier value.
void LeagueReader::line(const kelv_data::SheetLine& line) {
  const auto is = [&](std::string_view key) { return num::eq_ignore_ascii_case(line.key, key); };
  if (is("LeagueName")) {
    l.name = text::first_chars(values_of(line), LEAGUE_NAME_MAX);
    return;
  }
  static constexpr std::pair<std::string_view, uint32_t League::*> COUNTERS[] = {
      {"CreateDate", &League::create_date},
      {"RacesDone", &League::races_done},
      {"LapsDone", &League::laps_done},
      {"SeasonMs", &League::season_ms},
      {"SeasonBestLap", &League::season_best_lap}};
  for (const auto& [key, field] : COUNTERS)
    if (is(key)) {
      l.*field = counter(line);
      return;
    }
  if (is("RaceNumber")) {
    l.race_number = season_count(line, MAX_SEASON_RACES);
    return;
  }
  if (is("HumanPlayer") || is("AIPlayer")) {
    if (l.places.size() >= PLACES) {
      past_last = true;
      return;
    }
    const std::string v = values_of(line);
    LeagueDriver p;
    if (is("HumanPlayer")) {
      // The whole profile is copied first and the saved name set after it, since the copy would
      // overwrite the name. Colour, horn and cars are those of the given player until later lines
      // of the file replace them.
      static_cast<Profile&>(p) = player;
      p.name = p.nick = text::first_chars(v, LEAGUE_NAME_MAX);
      p.human = true;
    } else {
      // The first profile with the nick wins. When none has it, the driver is kept with the nick
      // as its name and default values for the rest.
      const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& pr) {
        return num::eq_ignore_ascii_case(pr.nick, v);
      });
      if (it != profiles.end())
        static_cast<Profile&>(p) = *it;
      else
        p.name = p.nick = v;
    }
    l.places.push_back(std::move(p));
    return;
  }
  // Driver keys ahead of the first player line have no owner and are dropped; back() on an empty
  // list would be undefined.
  if (l.places.empty() || past_last) return;
  LeagueDriver& p = l.places.back();
  // Score may reach POINTS[0] for each of MAX_SEASON_RACES races, the others one per race. A value
  // above its limit reads 0, not the limit.
  static constexpr std::tuple<std::string_view, uint32_t LeagueDriver::*, uint32_t> SCORES[] = {
      {"Score", &LeagueDriver::points, MAX_SEASON_RACES * POINTS[0]},
      {"Wins", &LeagueDriver::wins, MAX_SEASON_RACES},
      {"Seconds", &LeagueDriver::seconds, MAX_SEASON_RACES},
      {"Thirds", &LeagueDriver::thirds, MAX_SEASON_RACES}};
  for (const auto& [key, field, max] : SCORES)
    if (is(key)) {
      p.*field = season_count(line, max);
      return;
    }
  if (is("Colour")) {
    p.colour = line_colour(line);
  } else if (is("CarHorn")) {
    p.car_horn = values_of(line);
  } else if (line.key.size() > 11 &&
             num::eq_ignore_ascii_case(std::string_view(line.key).substr(0, 11), "CarDivision")) {
    // CarDivision is 11 letters, so CarDivision2 leaves 2; numbers from 4 on are dropped. The car
    // name is taken as it stands, without parse_profile's test that the car is installed.
    const auto index = num::parse_u32(std::string_view(line.key).substr(11), false);
    if (index && *index < 4) p.car_division[*index] = values_of(line);
  }
}

}  // namespace

std::optional<std::filesystem::path> league_dir(bool keep_data) {
  if (!keep_data) return std::nullopt;
  auto settings = front::settings_path();
  if (!settings || !settings->has_parent_path()) return std::nullopt;
  return settings->parent_path() / "League";
}

std::optional<std::filesystem::path> cfg_path(bool keep_data) {
  if (!keep_data) return std::nullopt;
  auto settings = front::settings_path();
  if (!settings || !settings->has_parent_path()) return std::nullopt;
  return settings->parent_path() / "league.cfg";
}

// A league read from dir keeps its own file, so one loaded from Cup.lgf is saved there and not to
// a second file Cup.LGF. One without a path, or from another folder, gets a name built from its
// stem.
std::optional<fs::path> file_path(const League& league, const fs::path& dir) {
  if (league.path && league.path->has_parent_path() && same_folder(league.path->parent_path(), dir))
    return *league.path;
  return files::file_in(dir, league.file + ".LGF");
}

kelv_data::Result<void> save(const League& league, const fs::path& dir) {
  // league_text indexes the places without a check, so a short list must stop here.
  if (league.places.size() != PLACES)
    return std::unexpected(
        fmt::format("a league holds {} places, not {}", league.places.size(), PLACES));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(ec.message());
  // Comes after the folder is made, because same_folder needs both folders to exist.
  const auto path = file_path(league, dir);
  if (!path) return std::unexpected(fmt::format("no file name for the league \"{}\"", league.file));
  return files::write_atomic(*path, league_text(league), false);
}

std::optional<League> parse_league(std::span<const Profile> profiles, const Profile& player,
                                   const fs::path& path) {
  const std::string stem = path.stem().string();
  if (stem.empty()) return std::nullopt;
  const auto bytes = read_small(path);
  if (!bytes) return std::nullopt;
  League l;
  l.name = l.file = stem;
  l.path = path;
  const kelv_data::Sheet sheet = kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  LeagueReader reader{l, profiles, player};
  for (const kelv_data::SheetLine& line : sheet.lines) reader.line(line);
  // The reader stops adding at PLACES, so this never cuts a driver off, and save accepts the
  // result.
  l.places.resize(PLACES);  // padded with default drivers
  return l;
}

std::vector<League> list_leagues(const fs::path& dir, std::span<const Profile> profiles,
                                 const Profile& player) {
  std::vector<League> out;
  for (const fs::path& f : files_with_extension(dir, ".lgf"))
    if (auto l = parse_league(profiles, player, f)) out.push_back(std::move(*l));
  return out;
}

// Keeps ASCII letters, digits and spaces, trims the outer spaces and, if the name is taken, adds
// the first free number from 1. My/Cup! becomes MyCup, or MyCup1 when mycup is among the stems. A
// name with nothing left becomes League.
std::string unique_name(std::string_view wanted, std::span<const std::string> stems) {
  std::string kept;
  for (char c : wanted)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
      kept += c;
  const size_t first = kept.find_first_not_of(' ');
  const std::string base = first == std::string::npos
                               ? "League"
                               : kept.substr(first, kept.find_last_not_of(' ') - first + 1);
  const auto taken = [&](const std::string& s) {
    return std::any_of(stems.begin(), stems.end(),
                       [&](const std::string& t) { return num::eq_ignore_ascii_case(s, t); });
  };
  std::string candidate = base;
  for (uint64_t n = 1; taken(candidate); ++n) candidate = fmt::format("{}{}", base, n);
  return candidate;
}

std::optional<size_t> find_league(std::span<const League> leagues, std::string_view stem) {
  for (size_t i = 0; i < leagues.size(); ++i)
    if (num::eq_ignore_ascii_case(leagues[i].file, stem)) return i;
  return std::nullopt;
}

void save_last(bool keep_data, std::string_view stem) {
  const auto path = cfg_path(keep_data);
  if (!path) return;
  // A failure is printed but not returned, so the caller goes on as if the note had been written.
  if (auto r = files::write_atomic(*path, fmt::format("LastLeague {}\n", stem), false); !r)
    kelv_data::say::err("{}: {}", path->string(), r.error());
}

std::optional<std::string> read_last_league(const fs::path& path) {
  const auto bytes = read_small(path);
  if (!bytes ||
      !files::is_valid_utf8({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}))
    return std::nullopt;
  for (const kelv_data::text::Line& raw : kelv_data::text::lines(*bytes)) {
    const std::string line = text::trim(raw.text);
    // LastLeague is 10 letters and, unlike the keys of a league file, must match in case.
    if (line.size() < 10 || !line.starts_with("LastLeague")) continue;
    std::string stem = text::trim(std::string_view(line).substr(10));
    // The first such line decides, even when it names nothing; later ones are not tried.
    if (stem.empty()) return std::nullopt;
    return stem;
  }
  return std::nullopt;
}

// Gives one mark per name in the same order, so an index into one fits the other. Only the
// existence of the file counts, not its text; a failed query or a name that gives no path reads 0.
std::vector<uint8_t> read_unlock_marks(const fs::path& dir,
                                       std::span<const std::string> track_names) {
  std::vector<uint8_t> marks;
  marks.reserve(track_names.size());
  for (const std::string& name : track_names) {
    const auto file = files::file_in(dir, name + ".FLG");
    std::error_code ec;
    marks.push_back(file && fs::exists(*file, ec) && !ec ? 1 : 0);
  }
  return marks;
}

kelv_data::Result<void> write_unlock_flag(const fs::path& dir, std::string_view track_name) {
  // The name must be built as read_unlock_marks builds it, or the mark is not found. An empty
  // track name would give a bare .FLG and is refused.
  const auto path =
      track_name.empty() ? std::nullopt : files::file_in(dir, fmt::format("{}.FLG", track_name));
  if (!path) return std::unexpected(fmt::format("no file name for the track \"{}\"", track_name));
  return files::write_atomic(*path, track_name, false);
}

kelv_data::Result<void> remove(const League& league, const fs::path& dir) {
  const auto path = file_path(league, dir);
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is refused just like a folder or a
  // missing file.
  if (!path || !path->has_parent_path() || !same_folder(path->parent_path(), dir) ||
      fs::symlink_status(*path, ec).type() != fs::file_type::regular)
    return std::unexpected(fmt::format("no league file \"{}\" in the League folder", league.file));
  fs::remove(*path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::optional<Rgb> sheet_colour(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  // Nothing and black differ: a missing key lets parse_profile keep its default, while a key
  // without values gives 0 0 0.
  if (!line) return std::nullopt;
  return line_colour(*line);
}

std::optional<Profile> parse_profile(std::span<const std::string> car_names, const fs::path& path) {
  const auto bytes = read_small(path);
  if (!bytes) return std::nullopt;
  // Profiles are unpacked before the sheet is read, a step that league files do not have. A
  // failure drops the whole profile.
  const auto unpacked = kelv_data::tbl::unpack(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  if (!unpacked) return std::nullopt;
  const kelv_data::Sheet sheet = kelv_data::Sheet::parse(unpacked->data);

  Profile p;
  if (auto v = joined(sheet, "PlayerName")) p.name = text::first_chars(*v, 26);
  if (auto v = joined(sheet, "PlayerNick")) p.nick = text::first_chars(*v, 16);
  if (auto v = joined(sheet, "PlayerPicture")) p.picture = "League/Profiles/Gfx/" + *v;
  if (auto c = sheet_colour(sheet, "PlayerColour")) p.colour = *c;
  // The file counts paint colours from 1 and the array from 0, so CarColour3 goes to
  // car_colours[2]. CarDivision below counts from 0 in both.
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
  // A missing folder is no error; with the empty list LeagueReader knows computer drivers by nick
  // alone.
  if (!dir) return out;
  for (const fs::path& f : files_with_extension(*dir, ".adp"))
    if (auto p = parse_profile(car_names, f)) out.push_back(std::move(*p));
  return out;
}

}  // namespace kelvrun::league
