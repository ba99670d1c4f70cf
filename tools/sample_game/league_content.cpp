/*
 * Adds league play to a sample game already in the folder: seven tracks derived from the oval's
 * sheet, a set of driver profiles with portraits, and two saved leagues. write_league_content runs
 * these steps in that order and stops at the first error. The order matters: write_tracks needs
 * Game/Track1.trk to exist, and write_leagues loads its drivers back from the folder that
 * write_profiles fills. The constant tables at the top supply the tracks and drivers.
 */
#include "league_content.hpp"
#include "file_out.hpp"
#include "ui_art.hpp"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/tbl.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "support/tbl_writer.hpp"

namespace kelv_sample {

namespace {

namespace fs = std::filesystem;
namespace league = kelvrun::league;
using kelv_data::Result;

struct TrackSpec {
  std::string_view name;
  // division is the track's three-digit code, copied as it stands into the sheet's Division line.
  // It is not the 0 to 3 index that CarDivision uses.
  uint32_t division, laps;
};

// Tracks 2 to 8 in track-list order. Skyline, the night track of the modern
// menus' drive, is Division 3's bonus track (code 310), so it is in no league
// season, no attract demo and no unlock count.
constexpr TrackSpec TRACKS[] = {{"Harbour Loop", 101, 3},    {"Quarry Run", 200, 4},
                                {"Mill Ring", 201, 3},       {"Canal Sprint", 300, 5},
                                {"Ridge Bowl", 301, 4},      {"Skyline", 310, 2},
                                {"Grand Final Park", 400, 5}};

struct DriverSpec {
  std::string_view file;  // in League/Profiles
  std::string_view name;  // Latin-1 bytes
  std::string_view nick;
  int aggressiveness, eagerness;
  // Each part must lie in 0 to 255: the profile prints it as a number, but write_profiles narrows
  // it to a byte for the portrait.
  std::array<int, 3> colour;
  std::array<std::string_view, 4> cars;  // CarDivision0..3
  // When empty, the profile gets no CarHorn line at all.
  std::string_view horn;
};

// The profiles refer to cars by these names, and write_leagues hands the same three to
// load_profiles, so a new car name has to be added there too.
constexpr std::string_view RED = "Red Arrow", BLUE = "Blue Comet", GREEN = "Green Hornet";

// Sorted by file name after ada, bo and cyd; dag to hal repeat their traits.
// With the three, 26 profiles: every computer seat of a new league is taken.
constexpr DriverSpec DRIVERS[] = {
    {"dag.adp", "Dag Ellery", "Dag", 60, 40, {210, 60, 30}, {GREEN, GREEN, BLUE, RED}, "Horn1"},
    {"eli.adp", "Eli Brandt", "Eli", 30, 70, {30, 90, 210}, {GREEN, BLUE, BLUE, RED}, ""},
    {"fenn.ADP",
     "Fenn Arkwright",
     "Fenn",
     80,
     50,
     {70, 170, 70},
     {GREEN, GREEN, RED, RED},
     "Horn2"},
    {"gus.adp", "Gus Palmer", "Gus", 60, 40, {230, 200, 40}, {BLUE, BLUE, BLUE, RED}, ""},
    {"hal.adp", "Hal Stroud", "Hal", 30, 70, {150, 60, 190}, {GREEN, GREEN, GREEN, BLUE}, ""},
    {"ines.adp", "Ines Okafor", "Ines", 55, 60, {240, 120, 20}, {GREEN, BLUE, RED, RED}, "Horn1"},
    {"jet.adp", "Jet Marlow", "Jet", 90, 80, {20, 20, 20}, {GREEN, GREEN, BLUE, BLUE}, ""},
    {"kit.ADP", "Kit Sandoval", "Kit", 45, 35, {250, 250, 250}, {BLUE, BLUE, RED, RED}, ""},
    {"lars.adp", "Lars Vinter", "Lars", 70, 45, {0, 140, 140}, {GREEN, GREEN, BLUE, RED}, ""},
    {"mo.adp", "Mo Keating", "Mo", 25, 25, {180, 180, 60}, {GREEN, BLUE, BLUE, BLUE}, "Horn2"},
    {"nia.adp", "Nia Castell", "Nia", 65, 90, {255, 80, 160}, {GREEN, GREEN, RED, RED}, ""},
    {"oz.adp", "Oz Penrose", "Oz", 50, 50, {90, 60, 30}, {BLUE, BLUE, BLUE, RED}, ""},
    {"pip.adp", "Pip Harlan", "Pip", 35, 65, {100, 200, 255}, {GREEN, BLUE, RED, RED}, ""},
    {"quin.adp", "Quin Adebayo", "Quin", 75, 55, {200, 0, 0}, {GREEN, GREEN, GREEN, RED}, "Horn1"},
    {"rio.adp", "Rio Takeda", "Rio", 85, 30, {0, 90, 40}, {GREEN, GREEN, BLUE, BLUE}, ""},
    {"sol.ADP", "Sol Ferreira", "Sol", 40, 75, {255, 215, 0}, {BLUE, BLUE, RED, RED}, ""},
    {"tam.adp", "Tam Lindqvist", "Tam", 20, 40, {120, 120, 120}, {GREEN, BLUE, BLUE, RED}, ""},
    {"uma.adp", "Uma Rask", "Uma", 60, 85, {60, 30, 120}, {GREEN, GREEN, RED, RED}, "Horn2"},
    {"vic.adp", "Vic Hollis", "Vic", 95, 60, {255, 110, 60}, {GREEN, GREEN, BLUE, RED}, ""},
    {"wren.adp", "Wren Calloway", "Wren", 50, 20, {140, 220, 120}, {BLUE, BLUE, BLUE, BLUE}, ""},
    {"xan.adp", "Xan Moreau", "Xan", 70, 70, {30, 30, 90}, {GREEN, BLUE, RED, RED}, ""},
    {"yan.adp", "Yan Ortega", "Yan", 55, 45, {90, 140, 200}, {GREEN, BLUE, BLUE, RED}, ""},
    {"zoe.adp",
     "Zo\xEB Hartmann",
     "Zo\xEB",
     45,
     95,
     {255, 150, 200},
     {GREEN, GREEN, BLUE, RED},
     "Horn1"},
};

// The one profile kept in a TBL container (packed, stored method).
constexpr std::string_view PACKED = "jet.adp";

// Profiles use tabs and CRLF line ends, unlike the track sheets. The picture name is the file name
// up to its first dot, so fenn.ADP gives fenn.tga; write_profiles cuts the portrait's name the
// same way, and the two must stay in step.
std::string profile_text(const DriverSpec& d) {
  std::string t = fmt::format(
      "// Kelvrun sample driver\r\n"
      "PlayerName\t{}\r\n"
      "PlayerNick\t{}\r\n"
      "PlayerPicture\t{}.tga\r\n"
      "PlayerColour\t{} {} {}\r\n"
      "CarColour1\t{} {} {}\r\n"
      "CarColour2\t30 30 30\r\n"
      "CarColour3\t220 220 220\r\n",
      d.name, d.nick, d.file.substr(0, d.file.find('.')), d.colour[0], d.colour[1], d.colour[2],
      d.colour[0], d.colour[1], d.colour[2]);
  for (size_t k = 0; k < 4; ++k) t += fmt::format("CarDivision{}\t{}\r\n", k, d.cars[k]);
  if (!d.horn.empty()) t += fmt::format("CarHorn\t{}\r\n", d.horn);
  t += fmt::format("Aggressiveness\t{}\r\nEagerness\t{}\r\n", d.aggressiveness, d.eagerness);
  return t;
}

Result<void> write(const fs::path& path, std::string_view bytes) {
  return write_text(path, bytes);
}

Result<std::string> read(const fs::path& path) {
  auto text = kelvrun::files::read_text(path);
  if (!text) return std::unexpected(fmt::format("{}: cannot be read", path.string()));
  return *text;
}

// The oval's sheet with its TrackName and Division lines replaced.
std::string track_sheet(std::string_view oval, const TrackSpec& t) {
  // The new values go first and the loop drops the oval's own Laps line along with the other two,
  // so each of these keys appears once in the result.
  std::string out = fmt::format("TrackName {}\nDivision {}\nLaps {}\n", t.name, t.division, t.laps);
  size_t pos = 0;
  while (pos < oval.size()) {
    // A last line without a newline makes find return npos; the min turns that into the end of the
    // sheet, and pos then steps past it and ends the loop.
    const size_t end = std::min(oval.find('\n', pos), oval.size());
    const std::string_view line = oval.substr(pos, end - pos);
    if (!line.starts_with("TrackName ") && !line.starts_with("Division ") &&
        !line.starts_with("Laps ")) {
      out += line;
      out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

Result<void> write_tracks(const fs::path& dir) {
  const fs::path oval_path = dir / "Game" / "Track1.trk";
  auto oval = read(oval_path);
  if (!oval) return std::unexpected(oval.error());
  // The oval itself is a Division 3 track.
  if (oval->find("\nDivision ") == std::string::npos)
    if (auto r = write(oval_path, *oval + "Division 100\n"); !r) return r;
  for (size_t i = 0; i < std::size(TRACKS); ++i) {
    // The oval is track 1, so entry 0, Harbour Loop, becomes Track2.trk and entry 6 becomes
    // Track8.trk. The same number names the picture's folder.
    const unsigned n = unsigned(i + 2);
    if (auto r = write(dir / "Game" / fmt::format("Track{}.trk", n), track_sheet(*oval, TRACKS[i]));
        !r)
      return r;
    if (auto r = write_bytes(dir / fmt::format("Tracks/track{}/Data/_menuimg.TGA", n),
                             track_picture(TRACKS[i].name, n));
        !r)
      return r;
  }
  return {};
}

Result<void> write_profiles(const fs::path& dir) {
  unsigned variant = 4;  // after the pictures of the Game folder (ui_art)
  for (const DriverSpec& d : DRIVERS) {
    const std::string text = profile_text(d);
    std::string bytes = text;
    // The match is exact, case included. The container replaces the plain text under the same file
    // name, so only the content tells the two forms apart.
    if (d.file == PACKED) {
      const auto packed = kelv_test::tbl_container(
          kelv_data::tbl::FLAG_PACKED,
          kelv_test::packed_body(0, uint32_t(text.size()), false, kelv_test::text_bytes(text)));
      bytes.assign(packed.begin(), packed.end());
    }
    if (auto r = write(dir / "League" / "Profiles" / std::string(d.file), bytes); !r) return r;
    // Its picture, in the driver's colour (the face a shade from it).
    const std::array<uint8_t, 3> shirt = {uint8_t(d.colour[0]), uint8_t(d.colour[1]),
                                          uint8_t(d.colour[2])};
    // The remainders keep each part within a byte, at most 249, 209 and 169. Dag, with 60 and 40,
    // gets 210, 190, 160.
    const std::array<uint8_t, 3> face = {uint8_t(200 + d.aggressiveness % 50),
                                         uint8_t(150 + d.eagerness % 60),
                                         uint8_t(120 + d.eagerness % 50)};
    const std::string stem(d.file.substr(0, d.file.find('.')));
    // The variant rises by one per driver, from 4 for dag to 26 for zoe, so a driver inserted in
    // the table changes the number passed for those after it.
    if (auto r = write_bytes(dir / "League" / "Profiles" / "Gfx" / (stem + ".tga"),
                             portrait_tga(shirt, face, variant++));
        !r)
      return r;
  }
  return {};
}

// The place's finishing positions with the player at `player_position` and
// the others in place order around it.
std::vector<league::PlaceValue> finish_list(const league::League& l, uint32_t player_position) {
  // Places are visited in order and the others take the numbers 1, 2, 3 and on, skipping the
  // player's. With four places, the player in the second and finishing third, the places get 1, 3,
  // 2, 4. This relies on one human in the division: two would share a position.
  const size_t d = l.player_division();
  std::vector<league::PlaceValue> finish;
  uint32_t next = 1;
  for (size_t k = 0; k < league::DIV_SIZE[d]; ++k) {
    const size_t place = league::DIV_START[d] + k;
    if (l.places[place].human) {
      finish.push_back({place, player_position});
      continue;
    }
    if (next == player_position) ++next;
    finish.push_back({place, next++});
  }
  return finish;
}

Result<void> write_leagues(const fs::path& dir) {
  std::vector<std::string> car_names = {std::string(RED), std::string(BLUE), std::string(GREEN)};
  const std::vector<league::Profile> profiles = league::load_profiles(dir, car_names);
  // These are the game's own track codes from league::TRACKS, not the TRACKS table above.
  const std::vector<uint32_t> codes(league::TRACKS.begin(), league::TRACKS.end());
  league::Profile you;
  you.car_division = {std::string(GREEN), std::string(GREEN), std::string(BLUE), std::string(RED)};
  const fs::path player_dir = dir / "Player";
  const fs::path league_dir = player_dir / "League";
  // The start value is a constant and both leagues use this one variable, so the order of the
  // calls below is part of the sample's content.
  uint32_t rng = 6552;

  // Division 3 after its first race, the player third.
  league::League cup = league::League::create("Oval Cup", profiles, you, rng, 20261201);
  cup.file = league::unique_name(cup.name, {});
  cup.apply_race(finish_list(cup, 3), 3, codes, rng);
  cup.season_ms = 187340;
  cup.season_best_lap = 61250;
  if (auto r = league::save(cup, league_dir); !r) return std::unexpected(r.error());

  // A player who wins every race: three seasons up to the Final.
  league::League finals = league::League::create("Finals", profiles, you, rng, 20261015);
  finals.file = "finals";
  finals.path = league_dir / "finals.lgf";
  // The player's division is checked before each race, and reaching 0 ends the loop. The limit of
  // 40 races keeps it finite if promotion never comes; the test after the loop turns that case
  // into an error instead of saving a wrong league.
  for (int race = 0; race < 40 && finals.player_division() != 0; ++race) {
    // The finish list is rebuilt for each race because end_season can change the player's
    // division, and with it the places that take part.
    const league::LeagueOutcome out = finals.apply_race(finish_list(finals, 1), 3, codes, rng);
    finals.season_ms += 180000;
    if (out.kind != league::SeasonOutcome::GoesOn) finals.end_season(out.kind, codes);
  }
  if (finals.player_division() != 0)
    return std::unexpected(std::string("sample league: the player did not reach the Final"));
  if (auto r = league::save(finals, league_dir); !r) return std::unexpected(r.error());

  // The last league is the cup, not the finals, and its file name is the one set before saving.
  return write(player_dir / "league.cfg", fmt::format("LastLeague {}\n", cup.file));
}

}  // namespace

Result<void> write_league_content(const fs::path& dir) {
  if (auto r = write_tracks(dir); !r) return r;
  if (auto r = write_profiles(dir); !r) return r;
  return write_leagues(dir);
}

}  // namespace kelv_sample
