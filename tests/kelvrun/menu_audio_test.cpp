// The front end's audio on a mixer without a device: menu sounds, the song
// chosen by screen, the menu loop and the levels.
#include <gtest/gtest.h>

#include "kelv-audio/songs.hpp"
#include "kelv-audio/wav.hpp"
#include "kelv-sim/session.hpp"
#include "kelvrun/audio/menu_audio.hpp"
#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/prefs.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun::audio;
using kelvrun::Screen;

// Gives 2205 samples at 22050 a second in one channel, a tenth of a second of the constant level
// 1000, which is enough for a file that has to decode.
std::vector<uint8_t> tiny_wav() {
  std::vector<int16_t> s(2205, 1000);
  return kelv_audio::wav::write_header(22050, 1, s);
}

// The bytes handed to the parser point into the caller's text, so that text must live at least
// until the parse ends; the callers here pass string literals.
kelv_data::Sheet sheet_of(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(MenuSounds, FirstMappingWinsAndBadNumbersSkip) {
  const auto m = parse_menu_sounds(
      sheet_of("SampleEvent 1\n"  // no sample yet
               "SampleName click.wav\nsampleevent 9 +11 -2 x 99999999999\n"
               "SampleName other.wav\nSampleEvent 9 12\nSampleName\nSampleEvent 13\n"));
  const std::map<uint32_t, std::string> want = {
      {9, "Menu/click.wav"}, {11, "Menu/click.wav"}, {12, "Menu/other.wav"}};
  EXPECT_EQ(m, want);
}

class MenuAudioTest : public testing::Test {
 protected:
  // Builds a small game folder before loading, because the songs and menu events are read from it
  // by load_menu_sounds. Five song files give four tracks: 2, 3, 5 and 7, since Track5.wav does
  // not start with its number.
  void SetUp() override {
    dir_.write("kelv.exe", "");
    dir_.write_bytes("Sounds/Menu/click.wav", tiny_wav());
    dir_.write("Sounds/Menu/menusound.cfg", "SampleName click.wav\nSampleEvent 11\n");
    dir_.write_bytes("Sounds/menyloop.wav", tiny_wav());
    dir_.write_bytes("Music/03 Menu.wav", tiny_wav());
    dir_.write_bytes("Music/02 Results.wav", tiny_wav());
    dir_.write_bytes("Music/07 Seven.wav", tiny_wav());
    dir_.write_bytes("Music/Track5.wav", tiny_wav());
    dir_.write_bytes("Music/5.WAV", tiny_wav());
    settings_ = kelvrun::front::Settings::defaults();
    // Picks "03 Menu.wav" as the menu song, so a test can change this number to one without a rip.
    settings_.menu_cd_track = 3;
    testing::internal::CaptureStdout();
    m_ = std::make_unique<MenuAudio>(load_menu_sounds(dir_.path(), Audio::silent(), std::nullopt));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "music: 4 CD tracks in Music/\n");
  }
  // Runs one update of a sixtieth of a second on the given screen. The race stays null unless a
  // test passes one.
  void frame(Screen s, kelvrun::audio::RaceFrame* race = nullptr) {
    MenuFrame f;
    f.screen = s;
    f.settings = &settings_;
    f.race = race;
    m_->update(f, 1.0f / 60);
  }
  // Returns the song's play counter, used as its identity: two equal pointers mean the same song
  // went on playing, while a restart would bring a new counter. Null when no song plays.
  std::shared_ptr<std::atomic<uint64_t>> song() {
    auto mx = m_->audio.lock();
    return mx->music ? mx->music->played : nullptr;
  }
  // Gives -1 when no song plays, so a comparison with an expected level fails instead of reading
  // through a null pointer.
  float music_gain() {
    auto mx = m_->audio.lock();
    return mx->music ? mx->music->gain : -1.0f;
  }

  // Declared first and so destroyed last: the folder and the settings outlive the MenuAudio that
  // was made from them.
  kelv_test::TempDir dir_;
  kelvrun::front::Settings settings_;
  std::unique_ptr<MenuAudio> m_;
};

TEST_F(MenuAudioTest, RipsByLeadingDigits) {
  EXPECT_EQ(m_->songs.size(), 4u);
  ASSERT_TRUE(m_->songs.count(5));
  EXPECT_EQ(m_->songs.at(5).filename(), "5.WAV");
  EXPECT_EQ(m_->menu_sounds.at(11), "Menu/click.wav");
}

TEST_F(MenuAudioTest, MenuSongKeptAcrossMenuScreensResultsTrackTwo) {
  frame(Screen::Main);
  ASSERT_TRUE(m_->music_on);
  EXPECT_EQ(m_->music_track, 3u);
  const auto first = song();
  ASSERT_TRUE(first);
  frame(Screen::Options);
  frame(Screen::Graphics);
  // Still the counter taken on the main menu, so the two screen changes did not start the song
  // again.
  EXPECT_EQ(song(), first);
  EXPECT_FALSE(m_->loop_voice);
  EXPECT_NEAR(music_gain(), 0.7f * MUSIC_VOLUME, 1e-6f);
  frame(Screen::Results);
  EXPECT_EQ(m_->music_track, CD_RESULTS);
  frame(Screen::Loading);  // loading leaves everything as it was
  EXPECT_EQ(m_->music_track, CD_RESULTS);
}

TEST_F(MenuAudioTest, LoopWithoutRipAndCdMusicOff) {
  // No file in the fixture is track 9, so the menu loop takes the place of the song.
  settings_.menu_cd_track = 9;
  frame(Screen::Main);
  EXPECT_FALSE(m_->music_on);
  ASSERT_TRUE(m_->loop_voice);
  {
    // The braces give the mixer back before the next frame, whose update works on the same mixer.
    auto mx = m_->audio.lock();
    const auto* v = mx->find(m_->loop_voice->first, m_->loop_voice->second);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->gain, 0.7f * 0.7f, 1e-6f);
  }
  // With CD music off the loop stops too: it stands in for a song that has no rip, not for music
  // that was turned off.
  settings_.cd_music = false;
  frame(Screen::Main);
  EXPECT_FALSE(m_->loop_voice);
  EXPECT_FALSE(song());
}

TEST_F(MenuAudioTest, RaceSongPerTrackChoiceAndPauseLevel) {
  RaceFrame none;  // a race screen without a race: no song, no loop
  frame(Screen::Race, &none);
  EXPECT_FALSE(m_->music_on);
  EXPECT_FALSE(m_->loop_voice);

  // Written after SetUp has already listed the songs, so track 7 below is still the fixture's "07
  // Seven.wav".
  ASSERT_TRUE(kelv_sample::write_sample_game(dir_.path()));
  kelv_sim::session::RaceSetup setup;
  setup.game_dir = dir_.path();
  setup.cars = {1, 2};
  setup.human = 0;
  auto race = kelv_sim::session::Race::create(setup);
  ASSERT_TRUE(race) << race.error();
  RaceFrame rf;
  rf.race = &*race;
  rf.cd_track = 7;  // the per-track choice over the track's CDTrack
  frame(Screen::Race, &rf);
  EXPECT_EQ(m_->music_track, 7u);
  EXPECT_TRUE(m_->race.race);
  EXPECT_NEAR(music_gain(), 0.7f * MUSIC_VOLUME, 1e-6f);
  const auto s = song();
  // Pausing lowers the level to 0.4 of the race level, here 0.28 of MUSIC_VOLUME, but keeps both
  // the race and the song, as the unchanged counter shows after the return to the race.
  frame(Screen::Pause, &rf);
  EXPECT_NEAR(music_gain(), 0.4f * 0.7f * MUSIC_VOLUME, 1e-6f);
  EXPECT_TRUE(m_->race.race);
  frame(Screen::Race, &rf);
  EXPECT_NEAR(music_gain(), 0.7f * MUSIC_VOLUME, 1e-6f);
  EXPECT_EQ(song(), s);
  // The results screen lets go of the race sounds even though the frame still passes the race.
  frame(Screen::Results, &rf);
  EXPECT_FALSE(m_->race.race);
  EXPECT_EQ(m_->music_track, CD_RESULTS);
}

TEST_F(MenuAudioTest, RequestsPlayMenuSounds) {
  MenuFrame f;
  f.screen = Screen::Main;
  f.settings = &settings_;
  // Event 11 is mapped in the fixture's menusound.cfg and 12 is not, so one voice starts and the
  // other request is dropped quietly. The update empties the list, or the same sounds would start
  // again on the next frame.
  f.requests = {{0, 11}, {0, 12}};
  m_->update(f, 0);
  EXPECT_TRUE(f.requests.empty());
  const auto click = m_->bank.get("Menu/click.wav");
  ASSERT_TRUE(click);
  auto mx = m_->audio.lock();
  size_t n = 0;
  for (const auto& v : mx->voices)
    if (v.active && v.samples == click->samples) {
      ++n;
      EXPECT_NEAR(v.gain, 0.8f * 0.8f, 1e-6f);
    }
  EXPECT_EQ(n, 1u);
}

}  // namespace

namespace {

// The sample game's menus sound: its rips decode, its menu events map, and
// its menu song plays on the main menu.
TEST(MenuAudioSample, SampleGameSoundsAndSongs) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  const std::map<uint32_t, uint32_t> lengths = {{2, 2}, {3, 2}, {4, 2}};
  EXPECT_EQ(kelv_audio::audio::song_lengths(dir.path()), lengths);
  testing::internal::CaptureStdout();
  MenuAudio m = load_menu_sounds(dir.path(), Audio::silent(), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "music: 3 CD tracks in Music/\n");
  EXPECT_EQ(m.menu_sounds.size(), 7u);
  auto settings = kelvrun::front::Settings::defaults();
  MenuFrame f;
  f.settings = &settings;
  f.requests = {{0, 11}, {0, 1}, {0, 15}};
  m.update(f, 0);
  EXPECT_TRUE(m.music_on);
  EXPECT_EQ(m.music_track, 3u);
  auto mx = m.audio.lock();
  // The song is not among the voices: three requests give three active voices although music is
  // playing as well.
  size_t active = 0;
  for (const auto& v : mx->voices) active += v.active;
  EXPECT_EQ(active, 3u);
}

}  // namespace

namespace {

// In byte order capitals come before small letters, so the names sort as C, a, b and "03 b.wav"
// wins. An order that ignored case would choose "03 C.wav".
TEST(MenuAudioSongs, DuplicateTrackTakesTheLastNameInByteOrder) {
  kelv_test::TempDir dir;
  for (const char* n : {"Music/03 b.wav", "Music/03 a.wav", "Music/03 C.wav"})
    dir.write_bytes(n, tiny_wav());
  const auto songs = kelv_audio::audio::find_music(dir.path());
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs.at(3).filename(), "03 b.wav");
}

}  // namespace

namespace {

// The sound settings read the output state from the Game: a failed chosen
// device plays on the default, a missing stream means no output at all, and
// an empty device list from the headless run stays "no device".
TEST(MenuAudioOutputs, FlagsFollowTheStream) {
  kelv_test::TempDir dir;
  dir.write("kelv.exe", "");
  kelvrun::front::Game game;
  game.prefs->settings = kelvrun::front::Settings::defaults();
  // Trying the unknown device may print to stderr, so the text is held back here and dropped at
  // the end.
  testing::internal::CaptureStderr();
  MenuAudio m = load_menu_sounds(dir.path(), Audio::silent(), std::nullopt);
  m.update(game, 0);
  EXPECT_TRUE(game.audio_out->no_sound_device);  // silent(): no stream
  EXPECT_FALSE(game.audio_out->output_fallback);

  game.prefs->settings.sound_device =
      kelvrun::front::SoundDevice{.id = "no such output", .name = "Gone"};
  m.update(game, 0);
  EXPECT_TRUE(game.audio_out->output_fallback);
  // Whether a default device exists depends on the machine running the test, so the flag is
  // compared with the stream and not with a fixed value.
  EXPECT_EQ(game.audio_out->no_sound_device, !m.audio.has_stream());

  game.prefs->settings.sound_device.reset();
  m.update(game, 0);
  EXPECT_FALSE(game.audio_out->output_fallback);
  // Makes a list that is present but empty, which is different from having no list at all.
  game.audio_out->fixed_sound_devices.emplace();
  m.update(game, 0);
  EXPECT_TRUE(game.audio_out->no_sound_device);
  testing::internal::GetCapturedStderr();
}

}  // namespace
