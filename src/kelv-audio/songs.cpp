/*
 * Builds the song catalogue from file names. find_music lists the Music folder and keeps one path
 * per track, using rip_name to decide what counts as a rip; the other catalogue calls start from
 * its map and derive titles, lengths or numbers. No state is kept between calls.
 */
#include "kelv-audio/songs.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "kelv-audio/music.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"

namespace kelv_audio::audio {

namespace fs = std::filesystem;

namespace {

// ext includes its dot, as path::extension returns it; a name without an extension gives an empty
// text and matches nothing.
bool is_song_extension(std::string_view ext) {
  static constexpr std::array<std::string_view, 4> EXTS = {".mp3", ".ogg", ".flac", ".wav"};
  for (std::string_view e : EXTS)
    if (kelv_data::num::eq_ignore_ascii_case(ext, e)) return true;
  return false;
}

// Valid UTF-8 kept as it is; every byte of an invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = uint8_t(s[i]);
    // The lead byte tells the sequence length; 0 marks a byte that cannot start one. The length
    // check that follows must come before the continuation bytes are read.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (uint8_t(s[i + k]) & 0xC0) == 0x80;
    if (ok && n > 1) {  // refuse overlong and out-of-range forms
      const auto b1 = uint8_t(s[i + 1]);
      if (n == 2) ok = b >= 0xC2;
      // E0 below A0 is overlong, and ED from A0 up encodes a surrogate. For four bytes the limits
      // are U+10000 and U+10FFFF.
      if (n == 3) ok = !(b == 0xE0 && b1 < 0xA0) && !(b == 0xED && b1 >= 0xA0);
      if (n == 4) ok = b <= 0xF4 && !(b == 0xF0 && b1 < 0x90) && !(b == 0xF4 && b1 >= 0x90);
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      // Steps one byte only, so a valid character right after a broken sequence survives: E2 82 41
      // gives two U+FFFD and then "A".
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

bool is_trimmed(char c) {
  return c == ' ' || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<RipName> rip_name(const fs::path& file) {
  if (!is_song_extension(file.extension().string())) return std::nullopt;
  const std::string stem = file.stem().string();
  size_t digits = 0;
  while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  const auto track = kelv_data::num::parse_u32(std::string_view(stem).substr(0, digits), false);
  if (!track) return std::nullopt;
  // "1-2 Step.ogg" is track 1 titled "2 Step", while "07.wav" is still a rip, with an empty title.
  std::string_view rest = std::string_view(stem).substr(digits);
  while (!rest.empty() && is_trimmed(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && is_trimmed(rest.back())) rest.remove_suffix(1);
  return RipName{*track, lossy_utf8(rest)};
}

std::map<uint32_t, fs::path> find_music(const fs::path& game_dir) {
  std::map<uint32_t, fs::path> out;
  const auto dir = kelv_data::game::find_ci(game_dir, "Music");
  if (!dir) return out;
  // Names are taken in byte order, so of two rips of one track the same one
  // wins on every file system.
  std::vector<fs::path> files;
  // With error codes nothing throws: an unreadable folder gives an empty result, and an error
  // midway ends the listing with the files found so far.
  std::error_code ec;
  fs::directory_iterator it(*dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  // A later name overwrites an earlier one, also across spellings of a number: "4 x.mp3" sorts
  // after "04 y.mp3" and wins track 4.
  for (const fs::path& f : files)
    if (auto name = rip_name(f)) out[name->track] = f;
  return out;
}

std::map<uint32_t, std::string> song_list(const fs::path& game_dir) {
  std::map<uint32_t, std::string> out;
  for (const auto& [track, path] : find_music(game_dir))
    if (auto name = rip_name(path)) out[track] = std::move(name->title);
  return out;
}

// A rip whose length cannot be probed is left out, so this map can have fewer tracks than
// song_list.
std::map<uint32_t, uint32_t> song_lengths(const fs::path& game_dir) {
  std::map<uint32_t, uint32_t> out;
  for (const auto& [track, path] : find_music(game_dir))
    if (auto secs = music::probe_song(path)) out[track] = *secs;
  return out;
}

std::vector<uint32_t> song_tracks(const fs::path& game_dir) {
  std::vector<uint32_t> out;
  for (const auto& entry : find_music(game_dir)) out.push_back(entry.first);
  return out;
}

}  // namespace kelv_audio::audio
