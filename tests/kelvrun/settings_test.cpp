/*
 * Checks the settings file in both directions: lines of text read onto a Settings value, and that
 * value written back as text. The helpers read and text wrap the two calls with one small car and
 * track table, so a test can compare fields, text or both. Reading starts from fresh defaults, so
 * a line that is ignored shows up as a field that kept its default. Further tests cover how the
 * writer tidies odd values, the word and number helpers, the path of the file and the detail
 * presets. The tests share no changing state, and only the path test touches the environment.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kelvrun/files.hpp"
#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/game/settings_words.hpp"
#include "scoped_env.hpp"

using namespace kelvrun::front;
namespace ctl = kelvrun::controls;
namespace render = kelvview::render;

namespace {

// The file holds car numbers, while Settings holds a position in this table. The gaps keep the two
// apart: Car 7 reads as position 2, and Car 5, which is not listed, reads as position 0.
const std::array<uint32_t, 3> CARS = {1, 4, 7};
const std::array<uint32_t, 2> TRACKS = {1, 2};

// Takes s by value, so the caller's settings stay as they were and the result is the changed copy.
Settings read(std::string_view text, Settings s = Settings::defaults()) {
  // The Horn cases below fit the 5 passed here: Horn 9 ends at 4 and Horn -1 at 0.
  read_settings_text(s, text, {CARS, TRACKS, 5});
  return s;
}

std::string text(const Settings& s) {
  return settings_text(s, CARS, TRACKS);
}

// Needs text whose last line ends in a line feed. Each step moves pos just past a line feed, so
// after the last one pos equals t.size() and the loop stops without adding an empty entry.
std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t e = t.find('\n', pos);
    out.push_back(t.substr(pos, e - pos));
    pos = e + 1;
  }
  return out;
}

}  // namespace

TEST(SettingsFile, DefaultsEndWithTheDefaultPadLines) {
  const std::string t = text(Settings::defaults());
  EXPECT_TRUE(t.starts_with("// Kelvrun settings (written by the game)\nCar 1\nTrack 1\nLaps 3\n"));
  EXPECT_EQ(t.back(), '\n');
  EXPECT_EQ(t.find("\n\n"), std::string::npos);
  EXPECT_EQ(t.find('\r'), std::string::npos);
  const auto lines = lines_of(t);
  // Has to stop the test when it fails: the sizes are unsigned, so taking 12 from a shorter count
  // would wrap round to a huge index.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[lines.size() - 12], "PadVibration 70");
  EXPECT_EQ(lines[lines.size() - 11], "PadTurnLeft StickLeft");
  EXPECT_EQ(lines.back(), "PadChangeCamera East");
  // The line feeds around each searched text tie it to a whole line. Without the last one, Monitor
  // 1 would also match Monitor 15.
  EXPECT_NE(t.find("\nEngineSound Classic\nShadows 1\n"), std::string::npos);
  EXPECT_NE(t.find("\nBrightness 100 100 100\n"), std::string::npos);
  EXPECT_NE(t.find("\nMonitor 1\n"), std::string::npos);
  EXPECT_NE(t.find("\nRemasterAnisotropy 16x\n"), std::string::npos);
  EXPECT_NE(t.find("\nRemasterRevMeter 100 100 100 100 100 100 41 210\n"), std::string::npos);
  EXPECT_NE(t.find("\nCameraStart Chase\n"), std::string::npos);
  // The defaults read back to themselves, and writing twice gives the same bytes.
  EXPECT_EQ(read(t), Settings::defaults());
  // Comparing bytes as well catches a value that reads back equal but is spelled differently the
  // second time.
  EXPECT_EQ(text(read(t)), t);
}

// The values chosen here already lie within the reader's limits, since a value it clamps or rounds
// would not come back equal.
TEST(SettingsFile, EditedSettingsRoundTrip) {
  Settings s = Settings::defaults();
  s.car = 2;
  s.track = 1;
  s.laps = 12;
  s.difficulty = 3;
  s.horn = 4;
  s.frame_limit = 0;
  s.engine_simulated = true;
  s.sound_device = SoundDevice{"hw:1,0", "USB Audio Device"};
  // Saved as a percentage, so only values that survive that step compare equal: 2.5 is written as
  // 250 and read back as 2.5.
  s.view.view_distance = 2.5f;
  s.view.brightness = 0.5f;
  s.view.car_shading = render::CarShading::Flat;
  s.view.graphics_mode = render::GraphicsMode::Remaster;
  s.view.render_aa = render::RenderAaKind::Ssaa;
  s.view.post_aa = render::PostAaKind::Taa;
  // 1 stands for no extra samples and is written as the word Off, which the reader turns back into
  // 1.
  s.view.anisotropy = 1;
  s.view.tonemap = render::Tonemap::Agx;
  s.view.modern_hud = false;
  // The last three numbers are the lowest the reader accepts: the case ending in 0 0 0 below reads
  // as 25, 1 and 110.
  s.view.rev_meter = {1, 2, 3, 4, 5, 25, 1, 110};
  // Positions count from 0 but the file counts from 1. 15 is the highest position kept, as Monitor
  // 40 also reads as 15.
  s.monitor = 15;
  s.wide = false;
  // Set together with wide because a ScreenRatio 4:3 line on its own changes the resolution to
  // 640x480. The size written here must survive that.
  s.resolution = {1600, 1200};
  s.control = "Custom";
  s.player_name = "Ann Marie O";
  s.team_name = "ABCD";
  s.player_colour = {1, 2, 3};
  s.car_finish = {PaintFinish::Pearl, PaintFinish::Metallic, PaintFinish::Gloss};
  s.info_detail = 3;
  s.camera_start = 1;
  s.hud_clocks = {false, true, false};
  s.hud_scale = 170;
  s.hud_map_close = true;
  // Layout names are kept in lower case, as the reader stores Custom under custom. A key with
  // capitals would not come back equal.
  s.bind_overrides["custom"][ctl::HORN] = ctl::Binding::key(ctl::KeyCode::KeyH);
  s.bind_overrides["keyboard"][ctl::GAME_MENU] = ctl::Binding::mouse_button(2);
  s.pad_binds[ctl::BRAKE] = ctl::PadIn::button(ctl::PadButton::South);
  s.pad_tune = {0, 50, 200, 0};
  s.short_keys[0] = "gg";
  s.short_keys[9] = "see you at the line";
  s.track_cd_tracks = {{2, 5}, {99, 2}};
  const std::string t = text(s);
  EXPECT_EQ(text(read(t)), t);
  // Finds a field the writer leaves out, which the text comparison above cannot see because both
  // texts would lack it.
  EXPECT_EQ(read(t), s);
  EXPECT_NE(
      t.find(
          "\nEngineSound Simulated\nSoundDevice hw:1,0\nSoundDeviceName USB Audio Device\nShadows"),
      std::string::npos);
  EXPECT_NE(
      t.find(
          "\nBind custom Horn H\nBind keyboard GameMenu MouseButtonMiddle\nPadStickDeadZone 0\n"),
      std::string::npos);
  // ShortKey9 directly after ShortKey0 shows that the empty slots between them get no line.
  EXPECT_NE(
      t.find(
          "\nShortKey0 gg\nShortKey9 see you at the line\nTrackCDTrack 2 5\nTrackCDTrack 99 2\n"),
      std::string::npos);
  EXPECT_NE(t.find("\nCameraStart Far chase\n"), std::string::npos);
  EXPECT_NE(t.find("\nRemasterAnisotropy Off\n"), std::string::npos);
}

// The first pass may change the input, for example HudScale 155 becomes 150 and unknown lines
// vanish. After that the text must settle, or the file would keep changing with each load and
// save.
TEST(SettingsFile, ReaderTextIsStableAfterOnePass) {
  const char* inputs[] = {
      "Laps 250\nlaps\t7\nHudScale 155\nMonitor 40\nPlayerName   Jo  Bloggs  \nTeamName AB CD\n",
      "Car 9\nTrack 2\nResolution 1280x720\nScreenRatio 4:3\nBind MyPad turnleft joyleft\n",
      "RemasterRevMeter 1 x 2 3 4 5 6 0 9999\nPlayerColour 300 -5\nShortKey3  hi \x01there\n",
      "\xef\xbb\xbfjunk\n\n// comment\nSoundDeviceName lost\nSoundDevice  default \n",
  };
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    const std::string once = text(read(in));
    EXPECT_EQ(text(read(once)), once);
  }
}

// Each line is read alone onto defaults. Numbers outside a range are mostly pulled to its nearest
// end, so Laps 250 gives 99, while text that is no number leaves the default, so Laps many gives
// 3.
TEST(SettingsFile, ReaderNumbersAndWords) {
  struct Case {
    const char* line;
    // A plain function pointer, so the lambdas in the table cannot capture anything and see only
    // the settings passed in.
    bool (*check)(const Settings&);
  };
  // Lists differ in how strict they are: PlayerColour 300 -5 fills the absent third number with 0,
  // but HudClocks 0 1 changes nothing. Name length counts characters, not bytes: sixteen two-byte
  // letters are cut to fifteen, which makes 30 bytes.
  const Case cases[] = {
      {"Laps 0", [](const Settings& s) { return s.laps == 1; }},
      {"Laps -3", [](const Settings& s) { return s.laps == 1; }},
      {"Laps 250", [](const Settings& s) { return s.laps == 99; }},
      {"Laps many", [](const Settings& s) { return s.laps == 3; }},
      {"LAPS 8", [](const Settings& s) { return s.laps == 8; }},
      {"lApS\t8", [](const Settings& s) { return s.laps == 8; }},
      {"Laps8", [](const Settings& s) { return s.laps == 3; }},
      {"Difficulty Hard", [](const Settings& s) { return s.difficulty == 1; }},
      {"Difficulty hard", [](const Settings& s) { return s.difficulty == 2; }},
      {"Difficulty easy", [](const Settings& s) { return s.difficulty == 0; }},
      {"FrameLimit 75", [](const Settings& s) { return s.frame_limit == 60; }},
      {"FrameLimit 0", [](const Settings& s) { return s.frame_limit == 0; }},
      {"Monitor 0", [](const Settings& s) { return s.monitor == 0; }},
      {"Monitor 1", [](const Settings& s) { return s.monitor == 0; }},
      {"Monitor 40", [](const Settings& s) { return s.monitor == 15; }},
      {"HudScale 155", [](const Settings& s) { return s.hud_scale == 150; }},
      {"HudScale 10", [](const Settings& s) { return s.hud_scale == 50; }},
      {"HudScale 999", [](const Settings& s) { return s.hud_scale == 200; }},
      {"Resolution 1280X720", [](const Settings& s) { return s.resolution == Resolution{1280, 720}; }},
      {"Resolution 1920x1080", [](const Settings& s) { return s.resolution == Resolution{1920, 1080}; }},
      {"Resolution 1920x1081", [](const Settings& s) { return s.resolution == Resolution{1280, 720}; }},
      {"ScreenRatio 4:3", [](const Settings& s) { return !s.wide && s.resolution == Resolution{640, 480}; }},
      {"ScreenRatio 5:4", [](const Settings& s) { return s.wide; }},
      {"PlayerName  Jo  Bloggs  ", [](const Settings& s) { return s.player_name == "Jo  Bloggs"; }},
      {"PlayerName ABCDEFGHIJKLMNOPQRST", [](const Settings& s) { return s.player_name == "ABCDEFGHIJKLMNO"; }},
      {"PlayerName \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       [](const Settings& s) { return s.player_name.size() == 30; }},
      {"PlayerName", [](const Settings& s) { return s.player_name == "Player"; }},
      {"TeamName ABCDEFG", [](const Settings& s) { return s.team_name == "ABCD"; }},
      {"TeamName AB CD", [](const Settings& s) { return s.team_name == "AB"; }},
      {"PlayerColour 300 -5", [](const Settings& s) { return s.player_colour == Rgb{255, 0, 0}; }},
      {"PlayerColour 1 red 3", [](const Settings& s) { return s.player_colour == Rgb{60, 100, 255}; }},
      {"CarColour3 1 2 3 4", [](const Settings& s) { return s.car_colours[2] == Rgb{1, 2, 3}; }},
      {"SoundDevice default", [](const Settings& s) { return !s.sound_device; }},
      {"SoundDeviceName X", [](const Settings& s) { return !s.sound_device; }},
      {"CameraStart far CHASE", [](const Settings& s) { return s.camera_start == 1; }},
      {"CameraStart far", [](const Settings& s) { return s.camera_start == 0; }},
      {"HudClocks 0 1", [](const Settings& s) { return s.hud_clocks == std::array{true, true, true}; }},
      {"HudClocks 0 1 x", [](const Settings& s) { return s.hud_clocks == std::array{true, true, true}; }},
      {"HudClocks 0 1 0", [](const Settings& s) { return s.hud_clocks == std::array{false, true, false}; }},
      {"Car 7", [](const Settings& s) { return s.car == 2; }},
      {"Car 5", [](const Settings& s) { return s.car == 0; }},
      {"Horn 9", [](const Settings& s) { return s.horn == 4; }},
      {"Horn -1", [](const Settings& s) { return s.horn == 0; }},
      {"InfoDetail custom", [](const Settings& s) { return s.info_detail == 3; }},
      {"InfoDetail Cust", [](const Settings& s) { return s.info_detail == 2; }},
      {"CarFinish2 PEARL", [](const Settings& s) { return s.car_finish[1] == PaintFinish::Pearl; }},
      {"MenuCDTrack 1", [](const Settings& s) { return s.menu_cd_track == 2; }},
      {"PadSteerSensitivity 10", [](const Settings& s) { return s.pad_tune[2] == 50; }},
      {"PadVibration 101", [](const Settings& s) { return s.pad_tune[3] == 100; }},
      {"padhorn dpaddown", [](const Settings& s) { return s.pad_binds[ctl::HORN] == ctl::PadIn::button(ctl::PadButton::DPadDown); }},
      {"PadInfo South", [](const Settings& s) { return s.pad_binds == ctl::default_pad(); }},
      {"PadHorn nothing", [](const Settings& s) { return s.pad_binds == ctl::default_pad(); }},
      {"CustomTurnLeft A", [](const Settings& s) { return s.bind_overrides.at("custom")[0] == ctl::Binding::key(ctl::KeyCode::KeyA); }},
      {"Bind Pad Foo A", [](const Settings& s) { return s.bind_overrides.empty(); }},
      {"Bind Pad Horn Nope", [](const Settings& s) { return s.bind_overrides.empty(); }},
      {"ShortKey1  a \xc3\xa9 b ", [](const Settings& s) { return s.short_keys[1] == "a  b"; }},
      {"ShortKey12 x", [](const Settings& s) { return s.short_keys[1].empty(); }},
      {"TrackCDTrack 0 100", [](const Settings& s) { return s.track_cd_tracks.at(1) == 99; }},
      {"TrackCDTrack 3", [](const Settings& s) { return s.track_cd_tracks.empty(); }},
      {"Fog off", [](const Settings& s) { return s.view.fog; }},
      {"Fog 0", [](const Settings& s) { return !s.view.fog; }},
      {"CarShading Enhanced", [](const Settings& s) { return s.view.car_shading == render::CarShading::Reflection && s.view.car_paint; }},
      {"Reflections 0", [](const Settings& s) { return s.view.car_shading == render::CarShading::Gouraud; }},
      {"Reflections yes", [](const Settings& s) { return s.view.car_shading == render::CarShading::Reflection; }},
      {"Brightness 300", [](const Settings& s) { return s.view.brightness == 2.0f; }},
      {"ViewDistance 10", [](const Settings& s) { return s.view.view_distance == 0.3f; }},
      {"RemasterMSAA 1", [](const Settings& s) { return s.view.render_aa == render::RenderAaKind::Msaa && s.view.render_aa_strength == 62; }},
      {"RemasterMSAA off", [](const Settings& s) { return s.view.render_aa == render::RenderAaKind::Off; }},
      {"RemasterMSAA 2x", [](const Settings& s) { return s.view.render_aa_strength == 12; }},
      {"RemasterMSAA 3", [](const Settings& s) { return s.view.render_aa == render::RenderAaKind::Msaa && s.view.render_aa_strength == 62; }},
      {"RemasterAnisotropy 8x", [](const Settings& s) { return s.view.anisotropy == 8; }},
      {"RemasterAnisotropy 32", [](const Settings& s) { return s.view.anisotropy == 16; }},
      {"RemasterHud sharp", [](const Settings& s) { return s.view.modern_hud; }},
      {"RemasterHud classic", [](const Settings& s) { return !s.view.modern_hud; }},
      {"RemasterHalos CLASSIC", [](const Settings& s) { return !s.view.smooth_halos; }},
      {"RemasterRevMeter 1 2 3 4 5 6 7", [](const Settings& s) { return s.view.rev_meter[0] == 100; }},
      {"RemasterRevMeter 999 999 999 999 999 0 0 0",
       [](const Settings& s) { return s.view.rev_meter == std::array<uint32_t, 8>{400, 400, 200, 400, 400, 25, 1, 110}; }},
      {"RemasterLightShadowSize 1024", [](const Settings& s) { return s.view.shadow_quality == render::ShadowQuality::Medium; }},
      {"RemasterLightShadowSize 1025", [](const Settings& s) { return s.view.shadow_quality == render::ShadowQuality::High; }},
      {"RemasterLightShadowSize -9", [](const Settings& s) { return s.view.shadow_quality == render::ShadowQuality::Low; }},
      {"RemasterExposure 10", [](const Settings& s) { return s.view.exposure == 50; }},
      {"RemasterCarLodDistance 1000", [](const Settings& s) { return s.view.car_lod_distance == 400; }},
      {"GraphicsMode REMASTER", [](const Settings& s) { return s.view.graphics_mode == render::GraphicsMode::Remaster; }},
  };
  // Prints the line on failure, as the check itself is only a lambda and would not say which case
  // broke.
  for (const Case& c : cases) EXPECT_TRUE(c.check(read(c.line))) << c.line;
}

TEST(SettingsFile, OrderAndRepeatedKeys) {
  // A later line wins; SoundDeviceName acts only on a device set before it.
  Settings s =
      read("Laps 4\nLaps 5\nSoundDeviceName B\nSoundDevice A\nSoundDeviceName  Nice Name \n");
  EXPECT_EQ(s.laps, 5u);
  // Stops the test here if no device was set, because the next two lines dereference the optional.
  ASSERT_TRUE(s.sound_device);
  EXPECT_EQ(s.sound_device->id, "A");
  EXPECT_EQ(s.sound_device->name, "Nice Name");
  // Two Bind lines for one layout (any case) make one entry.
  s = read("Bind Custom TurnLeft A\nBind custom horn H\n");
  ASSERT_EQ(s.bind_overrides.size(), 1u);
  // Refers into s, so it must not be used once s is assigned again below.
  const auto& e = s.bind_overrides.at("custom");
  EXPECT_EQ(e[ctl::TURN_LEFT], ctl::Binding::key(ctl::KeyCode::KeyA));
  // The second Bind line adds to the entry the first one made, and TurnLeft keeps its key.
  EXPECT_EQ(e[ctl::HORN], ctl::Binding::key(ctl::KeyCode::KeyH));
  // CR LF line ends and a last line without a line feed.
  s = read("Laps 6\r\nCatchup 0");
  EXPECT_EQ(s.laps, 6u);
  EXPECT_FALSE(s.catchup);
}

TEST(SettingsFile, WriterNormalises) {
  Settings s = Settings::defaults();
  // Reading such a number back does not restore the position, since 6 is not in CARS.
  s.car = 5;  // past the car table: written as position + 1
  s.track = 9;
  // A line feed left in the name would start a new line in the file, and the rest would be read as
  // a Laps setting.
  s.player_name = "Evil\nLaps 99\r";
  s.team_name = "A\x7f";
  s.control = "My\nPad";
  // 0.125 is exact in binary, so the product is a true half and the rounding rule alone decides.
  s.view.brightness = 0.125f;  // 12.5 -> 13 (halves away from zero)
  s.view.view_distance = -0.2f;
  s.bind_overrides["bad\nlayout"][ctl::HORN] = ctl::Binding::key(ctl::KeyCode::KeyH);
  const std::string t = text(s);
  EXPECT_NE(t.find("\nCar 6\nTrack 10\n"), std::string::npos);
  EXPECT_NE(t.find("\nPlayerName EvilLaps 99\n"), std::string::npos);
  EXPECT_NE(t.find("\nTeamName A\n"), std::string::npos);
  EXPECT_NE(t.find("\nControl MyPad\n"), std::string::npos);
  EXPECT_NE(t.find("\nBrightness 13 13 13\n"), std::string::npos);
  EXPECT_NE(t.find("\nViewDistance 0\n"), std::string::npos);
  EXPECT_NE(t.find("\nBind badlayout Horn H\n"), std::string::npos);
  // Confirms that the name stayed on one line: laps keeps its default 3 and does not become 99.
  EXPECT_EQ(read(t).laps, 3u);
}

TEST(SettingsWords, SmallReaders) {
  EXPECT_EQ(percent_of(1.0f), 100u);
  EXPECT_EQ(percent_of(1.5f), 150u);
  EXPECT_EQ(percent_of(-0.2f), 0u);
  // Too large for 32 bits, so the result stops at the highest uint32_t value. Converting such a
  // float directly would be undefined in C++.
  EXPECT_EQ(percent_of(1e30f), 4294967295u);
  EXPECT_EQ(percent_of(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(samples_word("OFF"), 1u);
  // Zero samples count as one, the same result as Off.
  EXPECT_EQ(samples_word("0x"), 1u);
  // A leading plus and repeated trailing x of either case are accepted, but a bare x has no number
  // and gives nothing.
  EXPECT_EQ(samples_word("+16xX"), 16u);
  EXPECT_EQ(samples_word("x"), std::nullopt);
  EXPECT_EQ(samples_word("-2x"), std::nullopt);
  EXPECT_EQ(parse_size("+640x480"), (Resolution{640, 480}));
  EXPECT_EQ(parse_size("640 x480"), std::nullopt);
  EXPECT_EQ(parse_size("640X480"), std::nullopt);
  EXPECT_EQ(parse_size("-640x480"), std::nullopt);
  EXPECT_TRUE(valid_frame_limit(true, 240));
  // A false first argument rejects even 60, the limit that FrameLimit 75 falls back to.
  EXPECT_FALSE(valid_frame_limit(false, 60));
  EXPECT_FALSE(valid_frame_limit(true, 61));
  constexpr std::array<std::string_view, 3> words = {"None", "Selective", "All"};
  EXPECT_EQ(word_index("all", words), 2u);
  // Only the whole word matches, in any case. The start of a word is not enough.
  EXPECT_EQ(word_index("al", words), std::nullopt);
}

TEST(SettingsWords, SettingsPathFollowsTheDataFolder) {
  // All three are set at the start, so the result does not depend on the machine's own variables.
  // Each is then taken away to uncover the next choice.
  kelv_test::ScopedEnv appdata("APPDATA", "/tmp/kelv-appdata"),
      xdg("XDG_CONFIG_HOME", "/tmp/kelv-xdg"), home("HOME", "/tmp/kelv-home");
  EXPECT_EQ(settings_path(), std::filesystem::path("/tmp/kelv-appdata/Kelvrun/settings.cfg"));
  appdata.set(nullptr);
  EXPECT_EQ(settings_path(), std::filesystem::path("/tmp/kelv-xdg/Kelvrun/settings.cfg"));
  // An empty value counts as unset, so the path falls through to HOME with .config added.
  xdg.set("");
  EXPECT_EQ(settings_path(), std::filesystem::path("/tmp/kelv-home/.config/Kelvrun/settings.cfg"));
  home.set(nullptr);
  EXPECT_EQ(settings_path(), std::nullopt);
}

TEST(SettingsFile, DetailPresets) {
  Settings s = Settings::defaults();
  s.detail_mode = 0;
  s.apply_detail_mode();
  EXPECT_EQ(s.view.view_distance, 0.5f);
  EXPECT_FALSE(s.view.shadows);
  EXPECT_EQ(s.view.car_shading, render::CarShading::Flat);
  EXPECT_EQ(s.track_detail, 0u);
  // Applied on top of what preset 0 left behind, not on fresh defaults.
  s.detail_mode = 3;
  s.apply_detail_mode();
  EXPECT_EQ(s.perspective, 1u);
  EXPECT_EQ(s.name_plates, 2u);
  const Settings before = s;
  s.detail_mode = CUSTOM_DETAIL;
  s.apply_detail_mode();
  // Put back so that the comparison covers the other fields: the custom mode must leave them all
  // as they were, and detail_mode itself would differ.
  s.detail_mode = 3;
  EXPECT_EQ(s, before);
}
