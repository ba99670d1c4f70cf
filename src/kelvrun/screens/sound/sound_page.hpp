#pragma once
// The sound screens: the modern tab, the song list and the song preview.
//
// One of the parts the Game owns (Game::sound_page); main thread only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvrun::screens::sound {

struct SoundPage {
  float loop_roll = 7.0f;   // the sound screen's music loop switch
  bool preview_on = false;  // a song preview plays
  uint32_t sound_tab = 0;   // the modern sound screen's tab (0 VOLUME)
  size_t song_scroll = 0;
  std::array<std::array<float, 6>, 3> song_digits{};
  uint32_t preview_song = 0;
  float preview_time = 0.0f;
};

}  // namespace kelvrun::screens::sound
