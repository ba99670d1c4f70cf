#pragma once
// The song catalogue: the rips of the classic game's CD tracks that the
// player put in the installed game's Music folder (found ignoring case).
//
// A rip is a file directly in Music with the extension mp3, ogg, flac or wav
// (any ASCII case) whose stem starts with the CD track number in ASCII
// digits: "04 - Speed.mp3" is track 4, titled "Speed". Two rips of one
// track: the one whose name comes later in byte order wins. Every call lists the
// folder afresh; without the folder every result is empty.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelv_audio::audio {

// CD track number -> rip file.
std::map<uint32_t, std::filesystem::path> find_music(const std::filesystem::path& game_dir);

// CD track number -> title: the file stem without its leading digits, with
// blanks, '-', '.' and '_' trimmed from both ends (invalid UTF-8 replaced).
std::map<uint32_t, std::string> song_list(const std::filesystem::path& game_dir);

// CD track number -> length in whole seconds, for the rips whose length the
// decoder can tell without playing them.
std::map<uint32_t, uint32_t> song_lengths(const std::filesystem::path& game_dir);

// The track numbers that have a rip, ascending: the song numbers.
std::vector<uint32_t> song_tracks(const std::filesystem::path& game_dir);

// The track number and title a rip's file name gives; nothing when it is no rip.
struct RipName {
  uint32_t track;
  std::string title;
};
std::optional<RipName> rip_name(const std::filesystem::path& file);

}  // namespace kelv_audio::audio
