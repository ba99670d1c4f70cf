// The sound pages' keys: stepping through the song list, the sound output
// row with a missing device, the classic sound screen's items and its held
// dials, and the song table's entries.
#include <gtest/gtest.h>

#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/screens/sound/sound_keys.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "menu_keys.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvrun::screens::sound::step_in_list;
using kelvview::render::GraphicsMode;
using K = kelvrun::controls::KeyCode;

using kelv_test::take_sounds;
using kelv_test::target;

namespace {

// Three tracks whose own songs are CD tracks 2, 3 and 4, plus song 7 that no track owns.
// modern_menu is on in both variants, so the graphics mode alone decides between classic and
// modern.
Game sound_game(bool modern) {
  Game g;
  g.prefs->settings.view.graphics_mode = modern ? GraphicsMode::Remaster : GraphicsMode::Classic;
  g.prefs->settings.view.modern_menu = true;
  for (uint32_t i = 0; i < 3; ++i)
    g.installed->tracks.push_back({i + 1, "Track " + std::to_string(i + 1), 100, 3, 0});
  for (size_t i = 0; i < 3; ++i) g.installed->tracks[i].cd_track = uint32_t(2 + i);
  g.installed->song_numbers = {2, 3, 4, 7};
  g.apply_bindings();
  g.set_screen(Screen::Sound);  // reads the outputs found
  // Set after the screen change, which would replace the list with the outputs of the machine
  // running the test; the cases count on a, then b.
  g.audio_out->outputs = {{"a", "Speakers"}, {"b", "Headset"}};
  g.screen_time = 1.0f;
  return g;
}

}  // namespace

TEST(SoundKeys, StepInList) {
  const uint32_t list[] = {2, 5, 9};
  struct Case {
    uint32_t value;
    int dir;
    uint32_t want;
  };
  // A value missing from the list moves to a neighbour: 6 goes to 5 or 9. Below the list both
  // directions land on the first entry. Above it a step back starts from the last entry, so 10
  // gives 5 and not 9.
  const Case cases[] = {{5, 1, 9}, {5, -1, 2}, {9, 1, 9}, {2, -1, 2}, {6, -1, 5},
                        {6, 1, 9}, {1, -1, 2}, {1, 1, 2}, {10, 1, 9}, {10, -1, 5}};
  for (const Case c : cases)
    EXPECT_EQ(step_in_list(c.value, list, c.dir), c.want) << c.value << " " << c.dir;
  // With nothing to step through, the value comes back as it was.
  EXPECT_EQ(step_in_list(6, {}, 1), 6u);
}

TEST(SoundKeys, SoundOutputSteps) {
  struct Case {
    const char* what;
    bool modern;
    std::optional<std::string> device;
    bool previous;
    std::optional<std::string> want;
    std::optional<uint32_t> want_sound;
  };
  // The choices run default, a, b, where an unset device is the default. A stored device that is
  // not found has no place in that order: next drops to the default, previous keeps it and sounds
  // the limit.
  const Case cases[] = {
      {"default to the first", false, std::nullopt, false, "a", sound::SONG_UP},
      {"nothing before the default", false, std::nullopt, true, std::nullopt,
       sound::SONG_DOWN_LIMIT},
      {"nothing past the last", false, "b", false, "b", sound::SONG_UP_LIMIT},
      {"back to the default", false, "a", true, std::nullopt, sound::SONG_DOWN},
      {"a missing device: next is the default", false, "gone", false, std::nullopt, sound::SONG_UP},
      {"a missing device: previous changes nothing", false, "gone", true, "gone",
       sound::SONG_DOWN_LIMIT},
      {"modern: a change is not heard", true, "a", false, "b", std::nullopt},
      {"modern: the end", true, "b", false, "b", sound::CURSOR_END},
  };
  for (const Case& c : cases) {
    Game g = sound_game(c.modern);
    if (c.device) g.prefs->settings.sound_device = SoundDevice{*c.device, "Label"};
    // Setting up the game may leave a sound, which would upset the cases that expect none.
    g.menu_sound.reset();
    g.step_sound_output(c.previous);
    EXPECT_EQ(g.prefs->settings.sound_device ? std::optional(g.prefs->settings.sound_device->id)
                                             : std::nullopt,
              c.want)
        << c.what;
    EXPECT_EQ(g.menu_sound, c.want_sound) << c.what;
  }
}

TEST(SoundKeys, ClassicSoundScreenItems) {
  namespace s = sound;
  struct Case {
    const char* what;
    size_t cursor;
    K key;
    size_t want_cursor;
    std::vector<uint32_t> sounds;
  };
  // The output is item 4 but comes above dial 0 in the key order, so the two lead to each other
  // and Up ends at 4.
  const Case cases[] = {
      {"up on the first dial goes to the output", 0, K::ArrowUp, 4, {s::CURSOR_UP}},
      {"up on the output is the end", 4, K::ArrowUp, 4, {s::CURSOR_END}},
      {"down on the output goes to the first dial", 4, K::ArrowDown, 0, {s::CURSOR_DOWN}},
      {"loop switch already on", 2, K::ArrowRight, 2, {s::SWITCH_SAME}},
  };
  for (const Case& c : cases) {
    Game g = sound_game(false);
    g.prefs->settings.cd_loop = true;
    g.cursor = c.cursor;
    // Drops what the set-up queued, so the later comparison holds this key's sounds alone.
    take_sounds(g);
    g.on_key(c.key);
    EXPECT_EQ(g.cursor, c.want_cursor) << c.what;
    EXPECT_EQ(take_sounds(g), c.sounds) << c.what;
  }
  // A dial moves once on the press; an arrow held since the last frame is
  // left to the per-frame turn.
  Game g = sound_game(false);
  g.cursor = 1;
  // One press takes 98 to the top of 100; the next has nowhere to go and only gives the limit
  // sound.
  g.prefs->settings.music_volume = 98;
  take_sounds(g);
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.prefs->settings.music_volume, 100u);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::VOLUME_UP});
  g.on_key(K::ArrowRight);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{s::VOLUME_LIMIT});
  // Marks Left as already held: if the key press moved the dial too, it would be turned twice
  // over.
  g.menu->dial_left = true;
  g.on_key(K::ArrowLeft);
  EXPECT_EQ(g.prefs->settings.music_volume, 100u);
}

TEST(SoundKeys, SongTableKeepsNoEntryForATracksOwnSong) {
  Game g = sound_game(false);
  g.cursor = 3;                   // the song table
  g.sound_page->song_scroll = 1;  // track 2, its own CD track 3
  take_sounds(g);
  // Track 2 goes from its own song 3 to 4, which needs an entry. Stepping back to 3 must erase it,
  // as an entry equal to the track's own song is not kept; then 2 is stored and the last press
  // stays there.
  g.on_key(K::ArrowRight);
  EXPECT_EQ(g.prefs->settings.track_cd_tracks.at(2), 4u);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::SONG_UP});
  g.on_key(K::ArrowLeft);
  EXPECT_FALSE(g.prefs->settings.track_cd_tracks.contains(2));
  g.on_key(K::ArrowLeft);
  g.on_key(K::ArrowLeft);  // at the first song
  EXPECT_EQ(g.prefs->settings.track_cd_tracks.at(2), 2u);
  EXPECT_EQ(take_sounds(g),
            (std::vector<uint32_t>{sound::SONG_DOWN, sound::SONG_DOWN, sound::SONG_DOWN_LIMIT}));
  // Down past the last track is the end of the table.
  g.sound_page->song_scroll = 2;
  g.on_key(K::ArrowDown);
  EXPECT_EQ(g.sound_page->song_scroll, 2u);
  EXPECT_EQ(take_sounds(g), std::vector<uint32_t>{sound::CURSOR_END});
}

// The SONGS tab's keys work on the page's own records, with no Game around
// them: the row moves, the song steps and the preview follows, and a back
// key asks the screen machine for the options screen.
TEST(SoundKeys, SongsTabOnItsRecords) {
  namespace snd = kelvrun::screens::sound;
  struct Case {
    const char* what;
    bool preview_on;
    bool cd_music;
    K key;
    snd::Then then;
    size_t scroll;
    bool preview_after;
    uint32_t preview_song;
    std::optional<uint32_t> sound;
  };
  // The row starts at track 2, whose song is 3. Right moves to 4 and a running preview follows,
  // but without CD music the step still sounds while the preview stops. Where preview_after is
  // false the song number is a filler that is not compared.
  const Case cases[] = {
      {"down a row", true, true, K::ArrowDown, snd::Then::Stay, 2, false, 0, sound::CURSOR_DOWN},
      {"right steps the song", true, true, K::ArrowRight, snd::Then::Stay, 1, true, 4,
       sound::SONG_UP},
      {"right without CD music", true, false, K::ArrowRight, snd::Then::Stay, 1, false, 0,
       sound::SONG_UP},
      {"select starts", false, true, K::Enter, snd::Then::Stay, 1, true, 3, sound::SELECT},
      {"select without CD music", false, false, K::Enter, snd::Then::Stay, 1, false, 0,
       sound::SELECT_ERROR},
      {"back", true, true, K::Escape, snd::Then::BackTo, 1, false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    snd::SoundPage page;
    page.song_scroll = 1;
    page.preview_on = c.preview_on;
    // 9 is in no song list, so a 3 or 4 found later must come from the key.
    page.preview_song = 9;
    Settings settings;
    settings.cd_music = c.cd_music;
    settings.music_volume = 50;
    InstalledGame installed;
    for (uint32_t i = 0; i < 3; ++i) installed.tracks.push_back({i + 1, "Track", 100, 3, 2 + i});
    installed.song_numbers = {2, 3, 4, 7};
    size_t cursor = 0;
    std::optional<uint32_t> menu_sound;
    // The argument refers to page and menu_sound rather than copying them: the results are read
    // from these locals after the call.
    const snd::Then then =
        snd::songs_key({page, settings, installed, {}, true, cursor, menu_sound}, c.key);
    EXPECT_EQ(then, c.then) << c.what;
    EXPECT_EQ(page.song_scroll, c.scroll) << c.what;
    EXPECT_EQ(page.preview_on, c.preview_after) << c.what;
    if (c.preview_after) {
      EXPECT_EQ(page.preview_song, c.preview_song) << c.what;
    }
    EXPECT_EQ(menu_sound, c.sound) << c.what;
  }
}
