#pragma once
// The sound pages' keys over the records they change: the modern sound
// screen (VOLUME and SONGS tabs), the classic sound screen with its dials and
// song table, and the pause menu's sound page; the song table steps and the
// output choice. The Game's members of the same names (game/game.hpp, defined
// in sound_keys.cpp) hand them the Game's records and do what they ask of the
// screen machine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::front {
struct InstalledGame;
struct MenuState;
struct OutputDevice;
struct Settings;
struct TrackInfo;
}  // namespace kelvrun::front

namespace kelvrun::screens::sound {

struct SoundPage;

// The list entry one step from value: from the first entry not below value,
// `direction` entries on, clamped to the list; a value not in the list steps
// down to the entry before that one and up to that one. An empty list gives
// value.
uint32_t step_in_list(uint32_t value, std::span<const uint32_t> list, int direction);

// The song a track plays: its entry in the song table, else its own CD track.
uint32_t track_song(const front::Settings& settings, const front::TrackInfo& track);

// The records a sound page key reads and changes.
struct PageRecords {
  SoundPage& page;
  front::Settings& settings;
  const front::InstalledGame& installed;
  std::span<const front::OutputDevice> outputs;  // the listed sound outputs
  bool modern;                                   // the modern menus
  size_t& cursor;                                // the screen's cursor
  std::optional<uint32_t>& menu_sound;           // the sound the key chooses
};

// What a key asks of the screen machine once the records are changed.
enum class Then : uint8_t {
  Stay,
  RefreshOutputs,  // read the list of sound outputs again
  BackTo,          // to options item 3, the menu sound cleared
  BackAt,          // to options item 3
};

// The song under the song table's row steps down or up (none: the table
// is empty); returns the new song and whether it is unchanged.
std::pair<uint32_t, bool> step_track_song(PageRecords r, bool down);
// The sound output one position back or on (0 the system default).
void step_sound_output(PageRecords r, bool previous);
// The modern sound screen's SONGS tab.
Then songs_key(PageRecords r, kelvrun::controls::KeyCode key);
// The modern sound screen (both tabs).
Then modern_sound_key(PageRecords r, kelvrun::controls::KeyCode key);
// The classic sound screen; `menu` holds the dials' held arrows and the
// song table's digit snap.
Then sound_page_key(PageRecords r, front::MenuState& menu, kelvrun::controls::KeyCode key);
// The pause menu's sound page; true when the key leaves the page.
bool pause_sound_key(front::Settings& settings, bool modern, size_t& cursor,
                     kelvrun::controls::KeyCode key);

}  // namespace kelvrun::screens::sound
