// The SONGS tab's model: rows, the selected track's detail texts, the step
// arrows' limits, times and the status line.
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvrun/screens/sound/sound_songs.hpp"

using namespace kelvrun::screens::sound::sound_songs;
using kelvrun::front::Game;
using kelvrun::front::TrackInfo;

namespace {

// Builds n tracks numbered from 1, all with CD track 4 as their own song. The song tables have
// gaps: 3 has a title but no length, 5 a length but no title, 2 neither and 4 both, so a test
// picks its case by the CD track it chooses.
Game with_tracks(size_t n) {
  Game g;
  for (size_t i = 0; i < n; ++i) {
    TrackInfo t;
    t.number = uint32_t(i + 1);
    t.name = "track " + std::to_string(i + 1);
    t.cd_track = 4;
    g.installed->tracks.push_back(t);
  }
  g.installed->song_numbers = {2, 3, 4, 5};
  g.installed->song_names = {{3, "Menu"}, {4, "Oval"}};
  g.installed->song_lengths = {{4, 61}, {5, 600}};
  g.prefs->settings.cd_music = true;
  g.prefs->settings.music_volume = 80;
  return g;
}

}  // namespace

TEST(SongsTab, TimesReadMinutesAndTwoDigitSeconds) {
  EXPECT_EQ(song_time(0), "0:00");
  EXPECT_EQ(song_time(61), "1:01");
  EXPECT_EQ(song_time(600), "10:00");
}

TEST(SongsTab, EmptyListShowsNoRowsAndNoDetail) {
  Game g = with_tracks(0);
  const SongsView v = songs_view(g);
  EXPECT_TRUE(v.rows.empty());
  EXPECT_FALSE(v.selected);
  // The five key hints stay even with nothing to select, so index 3 is there without a track.
  ASSERT_EQ(v.hints.size(), 5u);
  EXPECT_EQ(v.hints[3].label, "PLAY");
}

TEST(SongsTab, AtMostNineRowsAndTheCursorClamps) {
  Game g = with_tracks(10);
  // Scroll 42 is past the end and is cut to 9, the last index of ten tracks. The nine rows still
  // start at TRACK 1, so sel counts through the whole track list and must not be used as an index
  // into rows.
  g.sound_page->song_scroll = 42;
  const SongsView v = songs_view(g);
  EXPECT_EQ(v.rows.size(), 9u);
  EXPECT_EQ(v.sel, 9u);
  ASSERT_TRUE(v.selected);
  EXPECT_EQ(v.selected->number, 10u);
  EXPECT_EQ(v.place, "SONGS · TRACK 10 · 10 OF 10");
  EXPECT_EQ(v.rows[0].name, "TRACK 1");
}

TEST(SongsTab, OwnSongAndChangedChoices) {
  Game g = with_tracks(3);
  g.prefs->settings.track_cd_tracks = {{1, 4}, {2, 5}, {3, 3}};
  g.installed->tracks[2].cd_track = 6;  // a CD track without a title
  const SongsView v = songs_view(g);
  EXPECT_FALSE(v.rows[0].changed);  // stored choice equal to its own
  EXPECT_EQ(v.default_line, "THE TRACK'S OWN SONG");
  EXPECT_TRUE(v.rows[1].changed);
  EXPECT_EQ(v.rows[1].title, "");
  EXPECT_EQ(v.rows[2].title, "MENU");
  // Index 2 is track 3: its own song is 6 and its choice is 3, so the line names the own song,
  // padded to two digits.
  g.sound_page->song_scroll = 2;
  EXPECT_EQ(songs_view(g).default_line, "DEFAULT: 06");  // no title, no trailing space
  g.sound_page->song_scroll = 1;
  // The 2 here is a track number, the key of the choices, while tracks[1] below is a list index;
  // both mean track 2.
  g.prefs->settings.track_cd_tracks[2] = 3;
  g.installed->tracks[1].cd_track = 4;
  EXPECT_EQ(songs_view(g).default_line, "DEFAULT: 04 OVAL");
}

TEST(SongsTab, StepArrowLimitsFollowTheMusicFolder) {
  struct Case {
    std::vector<uint32_t> found;
    uint32_t chosen;
    bool left, right;
  };
  // With files found, the limits are the lowest and highest number in the list. With none found
  // they fall back to 2 and 11, so 6 leaves both arrows live.
  const std::vector<Case> cases = {
      {{2, 3, 4, 5}, 2, true, false},  {{2, 3, 4, 5}, 5, false, true},
      {{2, 3, 4, 5}, 4, false, false}, {{}, 2, true, false},
      {{}, 11, false, true},           {{}, 6, false, false},
  };
  for (const Case& c : cases) {
    Game g = with_tracks(1);
    g.installed->song_numbers = c.found;
    g.prefs->settings.track_cd_tracks = {{1, c.chosen}};
    const SongRow r = songs_view(g).rows[0];
    EXPECT_EQ(r.left_disabled, c.left) << c.chosen;
    EXPECT_EQ(r.right_disabled, c.right) << c.chosen;
  }
}

TEST(SongsTab, PlayerTimesProgressAndStatus) {
  Game g = with_tracks(2);
  SongsView v = songs_view(g);
  EXPECT_EQ(v.elapsed, "0:00");
  EXPECT_EQ(v.total, "/ 1:01");
  EXPECT_EQ(v.fraction, 0.0f);
  EXPECT_EQ(v.status, "PLAYS AT THE CD VOLUME · SILENT WHEN IT IS 0%");
  g.sound_page->preview_on = true;
  g.sound_page->preview_time = 30.5f;
  v = songs_view(g);
  // 30.5 s of 61 s reads as whole seconds, 0:30, while the fraction keeps the half second and
  // comes to 0.5.
  EXPECT_EQ(v.elapsed, "0:30");
  EXPECT_NEAR(v.fraction, 30.5f / 61, 1e-6f);
  EXPECT_EQ(v.hints[3].label, "STOP");
  EXPECT_EQ(v.status, "PLAYING · ENTER STOPS · LEAVING THE TAB STOPS IT");
  g.sound_page->preview_time = 1000;
  EXPECT_EQ(songs_view(g).fraction, 1.0f);
  // No length: dashes, no progress even while playing.
  g.prefs->settings.track_cd_tracks = {{1, 3}};
  v = songs_view(g);
  EXPECT_EQ(v.elapsed, "--:--");
  EXPECT_EQ(v.total, "/ --:--");
  EXPECT_EQ(v.fraction, 0.0f);
  EXPECT_FALSE(v.rows[0].length);
  // No song files: reported even while playing.
  g.installed->song_numbers.clear();
  EXPECT_EQ(songs_view(g).status, "NO CD TRACKS FOUND IN THE MUSIC FOLDER · LENGTHS UNKNOWN");
  g.sound_page->preview_on = false;
  g.installed->song_numbers = {4};
  g.prefs->settings.music_volume = 0;
  EXPECT_EQ(songs_view(g).status, "THE CD VOLUME IS 0% · RAISE IT IN VOLUME");
  // The volume is still 0 here, so this also fixes the order of the messages: music off comes
  // before volume 0.
  g.prefs->settings.cd_music = false;
  EXPECT_EQ(songs_view(g).status, "CD MUSIC IS OFF · TURN IT ON IN VOLUME");
}
