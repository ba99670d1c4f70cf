#pragma once
// The front end's audio for the whole run: it owns the output (`Audio`), the
// menus' sound bank and, through the race host, the race sounds. Once a frame
// `MenuAudio::update` turns the front end's state into sound: the output
// device, the queued sound requests, the song of the current screen (the CD
// track rips in Music/) or the menu loop, the music level, and on the race
// screens the race sounds.
//
// Main thread only. Each mixer operation takes the mixer's lock briefly.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelv-audio/audio.hpp"
#include "kelv-data/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvview/race_audio/race_audio.hpp"

namespace kelv_sim::session {
struct Race;
}

namespace kelvrun::audio {

using kelv_audio::audio::Audio;
using kelvview::race_audio::RaceAudioHost;
using kelvview::race_audio::SoundBank;
using Voice = std::pair<uint32_t, uint32_t>;

// The classic CD's results track.
inline constexpr uint32_t CD_RESULTS = 2;
// Level of the songs relative to the MusicVolume setting.
inline constexpr float MUSIC_VOLUME = 1.15f;

// The race side of a frame, from the race view; absent between races.
struct RaceFrame {
  const kelv_sim::session::Race* race = nullptr;
  uint32_t track = 1;     // the race's track number
  uint32_t cd_track = 0;  // the track's song: per-track choice, else CDTrack
  bool hold = false;      // frozen, or a watched recording that does not play
  kelvview::race_audio::Listener listener;
  std::optional<kelvview::race_audio::RacePreload> preload;  // taken once
};

// What one frame of the front end hands to the audio.
struct MenuFrame {
  Screen screen = Screen::Main;
  const front::Settings* settings = nullptr;
  const std::vector<front::SoundInfo>* sounds = nullptr;  // the installed game's sound table
  std::vector<front::MenuSound> requests;
  std::optional<uint32_t> preview_track;  // the sound screen's song preview
  uint32_t car_number = 1;                // the selected car's number
  RaceFrame* race = nullptr;
  // The movie of a movie screen; its sound is attached here.
  front::Movie* movie = nullptr;
  // Written by the update: the chosen device failed and the system default
  // plays instead; no output stream is open at all.
  bool output_fallback = false;
  bool no_output = false;
};

// The race side of the Game's frame; absent without a race in play.
std::optional<RaceFrame> race_frame(front::Game& game);

// menusound.cfg: event number -> "Menu/" + sample, the first mapping winning.
std::map<uint32_t, std::string> parse_menu_sounds(const kelv_data::Sheet& sheet);

struct MenuAudio {
  MenuAudio(const std::filesystem::path& folder, Audio audio);

  // One frame, in order: device, levels, requests, race sound end, song by
  // screen, menu loop, music level, race sounds.
  void update(MenuFrame& frame, float dt);
  // The Game's frame: its requests taken from it, and the race in play with
  // its listener at the race view's camera.
  void update(front::Game& game, float dt);

  RaceAudioHost race;
  Audio audio;
  SoundBank bank;
  std::optional<std::string> device;
  bool music_on = false;
  uint32_t music_track = 0;
  std::map<uint32_t, std::string> menu_sounds;
  std::map<uint32_t, std::filesystem::path> songs;
  std::optional<Voice> loop_voice, horn_voice;
  float sfx = 0.8f, music_level = 0.7f, ambient = 0.8f;
  bool movie_music = false;
};

// Applies the master gain, finds the songs ("music: {} CD tracks in Music/"
// on standard output when any) and reads Sounds/Menu/menusound.cfg.
MenuAudio load_menu_sounds(const std::filesystem::path& folder, Audio audio,
                           std::optional<std::string> device);

// Plays "menyloop.wav" from the menu bank.
std::optional<Voice> menu_loop(MenuAudio& m, const kelv_audio::mixer::VoiceParams& params);

}  // namespace kelvrun::audio
