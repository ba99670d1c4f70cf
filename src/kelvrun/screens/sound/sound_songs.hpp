#pragma once
// The SONGS tab of the modern Sound screen: one row per race track with the
// CD track it plays, and a detail card for the selected track with a
// preview player. Everything is read from the Game each frame.

#include <optional>
#include <string>
#include <vector>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::sound::sound_songs {

using menu_modern::Batch;
using menu_modern::HintItem;
using menu_modern::MenuLayout;

inline constexpr float ROWS_Y = 34;    // the first row's top below the panel's inner top
inline constexpr float ROW_H = 36;     // the row highlight's height
inline constexpr float ROW_STEP = 37;  // row pitch
inline constexpr size_t MAX_ROWS = 9;

// One track's line of the list.
struct SongRow {
  uint32_t number = 0;  // the track's n
  std::string name;     // upper-cased
  uint32_t own = 0;     // its CDTrack
  uint32_t chosen = 0;  // the CD track it plays
  bool changed = false;
  std::string title;               // upper-cased title of chosen, empty without one
  std::optional<uint32_t> length;  // seconds of chosen
  bool left_disabled = false, right_disabled = false;
};

// What the tab shows this frame.
struct SongsView {
  std::vector<SongRow> rows;  // the first nine tracks at most
  size_t sel = 0;
  std::optional<SongRow> selected;
  std::string place;         // "SONGS · TRACK 03 · 3 OF 8"
  std::string default_line;  // "THE TRACK'S OWN SONG" or "DEFAULT: ..."
  std::string elapsed, total;
  float fraction = 0;  // the progress bar
  std::string status;
  std::vector<HintItem> hints;
};

// "{}:{:02}" of whole seconds.
std::string song_time(uint32_t seconds);

SongsView songs_view(const front::Game& game);

// Draws the tab into the screen's foreground batch; p is the screen's pulse.
void draw(const front::Game& game, Batch& batch, const MenuLayout& layout, float p);

}  // namespace kelvrun::screens::sound::sound_songs
