#pragma once
// The league's files: the league files and league.cfg in the League folder,
// the unlock marks, and the installed game's computer drivers
// (League/Profiles). Main thread only; a failure to read is a missing value,
// a failure to write the system's error.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sheet.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::league {

// The League folder beside settings.cfg; nothing when the game keeps no data
// or there is no settings path.
std::optional<std::filesystem::path> league_dir(bool keep_data);

// ---- league files ----
//
// A league file "{stem}.LGF" in the League folder is a sheet in Latin-1 with
// CR LF line ends:
//   //<TAB>LeagueFile
//   //<TAB>Kelvrun league
//   (empty)
//   //---------- League ---------
//   LeagueName, CreateDate, RaceNumber, RacesDone, LapsDone, SeasonMs,
//   SeasonBestLap: the key, two tabs, the value
//   (empty)
//   //---------- Players --------
//   (empty)
// then for each division 0-3 (two empty lines before the headers of 1-3)
//   //---------- Division {d} --------
// and its places in standings order, one empty line between places:
//   HumanPlayer<TAB><TAB>name   (the player's place), else AIPlayer<TAB><TAB>nick
//   CarDivision0..3<TAB><TAB>car
//   Colour<TAB><TAB><TAB>R G B
//   CarHorn, Score, Wins, Seconds, Thirds: the key, three tabs, the value
// The file ends with the last Thirds line and its CR LF. Picture, traits and
// car colours are not stored: they come back from the installed profiles (by
// nick) or the player's own profile. Control characters in written values
// become spaces; a character Latin-1 cannot hold is written '?'.
//
// league.cfg beside settings.cfg holds "LastLeague {stem}" and LF. An unlock
// mark "{TrackName}.FLG" in the League folder holds the track name; only its
// existence counts. Everything is written through a temporary file and a
// rename, so a failure never leaves half a file. With the game keeping no
// data there are no such paths and nothing is read or written.

// league.cfg beside settings.cfg; nothing when the game keeps no data or
// there is no settings path.
std::optional<std::filesystem::path> cfg_path(bool keep_data);

// The file a league is saved to in dir: the file it was read from when that
// lies directly in dir, else "{file}.LGF"; nothing when the stem is no plain
// file name.
std::optional<std::filesystem::path> file_path(const League& league,
                                               const std::filesystem::path& dir);

// Writes the league file (creating the folder); the error is the system's.
kelv_data::Result<void> save(const League& league, const std::filesystem::path& dir);

// The most races a season can hold, far above any division's track list.
inline constexpr uint32_t MAX_SEASON_RACES = 1000;

// Reads a league file; nothing when it has no stem, cannot be read or is
// larger than MAX_FILE_BYTES. Name and file start as the stem; the places are
// padded with default drivers to PLACES. Integers read as 64-bit: missing,
// unreadable or not positive give 0, above the u32 range saturate. The counts
// of one season cannot pass what MAX_SEASON_RACES races give: RaceNumber,
// Wins, Seconds and Thirds above MAX_SEASON_RACES and a Score above 12 times
// it are damage and read 0.
std::optional<League> parse_league(std::span<const Profile> profiles, const Profile& player,
                                   const std::filesystem::path& path);

// The leagues of dir: its files with the extension lgf in any case, in path
// order (case-sensitive), those that read.
std::vector<League> list_leagues(const std::filesystem::path& dir,
                                 std::span<const Profile> profiles, const Profile& player);

// A file stem for a new league: the wanted name's ASCII letters, digits and
// spaces, trimmed ("League" when nothing is left), followed by 1, 2, ... while
// it equals an existing stem ignoring ASCII case.
std::string unique_name(std::string_view wanted, std::span<const std::string> stems);

// The index of the league whose file stem equals stem ignoring ASCII case.
// league.cfg only names a league this way; its text never becomes a path.
std::optional<size_t> find_league(std::span<const League> leagues, std::string_view stem);

// Writes league.cfg; a failure is printed on standard error.
void save_last(bool keep_data, std::string_view stem);

// The stem league.cfg names: the trimmed rest of its first trimmed line that
// starts with "LastLeague"; nothing when there is no such line, the rest is
// empty, or the file cannot be read as UTF-8.
std::optional<std::string> read_last_league(const std::filesystem::path& path);

// The unlock marks of dir, one per track name in order: 1 when "{name}.FLG"
// exists there, else 0 (also for a name that would leave the folder, and when
// the file system cannot answer). The marks' contents are never read.
std::vector<uint8_t> read_unlock_marks(const std::filesystem::path& dir,
                                       std::span<const std::string> track_names);

// Writes "{track_name}.FLG" in dir; a name that would leave the folder gets no
// mark and an error.
kelv_data::Result<void> write_unlock_flag(const std::filesystem::path& dir,
                                          std::string_view track_name);

// Deletes the league's file (file_path), only when it is a regular file
// directly in dir.
kelv_data::Result<void> remove(const League& league, const std::filesystem::path& dir);

// ---- driver profiles ----

// A driver profile file: a sheet, possibly in a TBL container.
//   PlayerName     the name (first 26 characters kept)
//   PlayerNick     the nick (first 16 characters kept)
//   PlayerPicture  file under "League/Profiles/Gfx/"
//   PlayerColour, CarColour1..3   R G B, each clamped to 0..255 and truncated
//   CarDivision0..3               a car name; kept only when that car is installed
//   CarHorn
//   Aggressiveness, Eagerness     percent, stored as 0..1
// Values are the key's values joined by single spaces; keys compare ignoring
// ASCII case; a missing key keeps the default.

// The profiles of League/Profiles (any letter case) below the game folder: the
// files with the extension adp in any case, in path order, those that read.
// car_names are the installed cars' CarName values.
std::vector<Profile> load_profiles(const std::filesystem::path& game_dir,
                                   std::span<const std::string> car_names);

// One profile file: nothing when it cannot be read or unpacked, or when it is
// larger than MAX_FILE_BYTES.
std::optional<Profile> parse_profile(std::span<const std::string> car_names,
                                     const std::filesystem::path& path);

// A colour line: nothing when the key is missing; else its first three values
// as numbers (missing or unreadable: 0), each clamped to 0..255 and truncated.
std::optional<Rgb> sheet_colour(const kelv_data::Sheet& sheet, std::string_view key);

}  // namespace kelvrun::league
