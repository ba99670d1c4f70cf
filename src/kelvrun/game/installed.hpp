#pragma once
// Readers of the installed game's tables for Game::load: the car, track and
// horn tables, the track outlines, the two credits lists in kelv.exe and the
// menu colour strip. None of them fails: what cannot be read is left out or
// takes its built-in default, silently.
//
// Table files, in the game folder (paths resolved ignoring case):
//   Game/car{n:02}.car     n = 1..10, car sheets
//   Game/Track{n}.trk      n = 1..8, track sheets
//   Sounds/CarHorns/*.chf  horn sheets (Name, SampleName, VolumeChange,
//                          PitchChange), read as plain files
//   kelv.exe               the credits: NUL-separated Latin-1 runs from
//                          "Programming:" to the entry after "Produced by:";
//                          the alternative list: twelve NUL-separated pieces
//                          from a "Code:" marker (see alt_credits)
//   Data/Default.ACT       a 768-byte palette; entries 255 down to 224 are
//                          the colour strip

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvrun/game/tables.hpp"

namespace kelvrun::front {

std::optional<CarInfo> read_car_info(const std::filesystem::path& game_dir, uint32_t n);
std::optional<TrackInfo> read_track_info(const std::filesystem::path& game_dir, uint32_t n);
// A horn sheet at a plain path; none when unreadable or without a Name or
// SampleName value.
std::optional<SoundInfo> read_sound_info(const std::filesystem::path& file);

// Cars 1..10 and tracks 1..8 in number order, each one that reads.
std::vector<CarInfo> read_car_table(const std::filesystem::path& game_dir);
std::vector<TrackInfo> read_track_table(const std::filesystem::path& game_dir);

// The next entry of the listing whose extension is "chf" ignoring ASCII case;
// unreadable entries are skipped.
std::optional<std::filesystem::path> next_horn_file(std::filesystem::directory_iterator& it);
std::vector<std::filesystem::path> horn_files(std::filesystem::directory_iterator& it);
// The sort key of a horn file: its stem in ASCII lower case without its
// leading repetitions of "horn", as a u32 (one leading '+' allowed); 0 when
// that is no number. siren.chf gives 0, HORN2.CHF 2, hornhorn3.chf 3.
uint32_t horn_number(const std::filesystem::path& file);
std::vector<SoundInfo> read_horn_table(std::span<const std::filesystem::path> files);
// The horns of Sounds/CarHorns in horn_number order (stable).
std::vector<SoundInfo> load_horn_table(const std::filesystem::path& game_dir);

// The first `count` pieces of the bytes split at every NUL (empty pieces
// count), each decoded from Latin-1.
std::vector<std::string> nul_strings(kelv_data::Bytes bytes, size_t count);
std::vector<std::string> car_names(std::span<const CarInfo> cars);

/// The largest centred coordinate of the first track's outline, in menu units.
inline constexpr float TRACK_OUTLINE_SIZE = 170.0f;
// Fills every track's outline from its line object, centred on itself and
// scaled by one factor that brings the first track's widest axis to
// TRACK_OUTLINE_SIZE (1 when the first track has no line object, 0 when its
// points have no extent). NaN coordinates are ignored for the centre and the
// extent.
void make_outlines(std::vector<TrackInfo>& tracks);

// The credits list of the executable's bytes; empty without "Programming:".
std::vector<std::string> credits(kelv_data::Bytes exe);
// The alternative credits list: from the first "Code:", NUL, nine non-NUL
// name bytes and a NUL, the twelve NUL-separated pieces; empty without it.
std::vector<std::string> alt_credits(kelv_data::Bytes exe);

using StripRgb = std::array<uint8_t, 3>;
inline constexpr size_t STRIP_CELLS = 32;
// The strip when Default.ACT cannot be used: these fifteen cells, then black.
inline constexpr std::array<StripRgb, 15> STRIP_EXE = {{
    {0x80, 0x80, 0x80},
    {0xFF, 0x80, 0x80},
    {0x80, 0xFF, 0x80},
    {0xFF, 0xFF, 0x80},
    {0x80, 0x80, 0xFF},
    {0xFF, 0x80, 0xFF},
    {0x80, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
    {0x80, 0x60, 0x40},
    {0x40, 0x60, 0x80},
    {0x30, 0x30, 0x30},
    {0x30, 0x30, 0x50},
    {0x50, 0x30, 0x00},
    {0x80, 0x60, 0x30},
    {0xA0, 0x80, 0x50},
}};
// Palette entries 255 down to 224 of a palette of at least 768 bytes; the
// built-in strip otherwise.
std::array<StripRgb, STRIP_CELLS> colour_strip(std::optional<kelv_data::Bytes> palette);

}  // namespace kelvrun::front
