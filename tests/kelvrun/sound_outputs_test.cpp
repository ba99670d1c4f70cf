/*
 * Checks that the sound outputs a Game offers follow from three things: the known devices, the
 * stored choice and the flag that playback fell back to the default. The first test sets these for
 * each case and compares the result of sound_outputs() field by field. The second covers an empty
 * device list and then a pick by name.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/sound_outputs.hpp"

using namespace kelvrun::front;
using State = SoundOutputRow::State;

TEST(SoundOutputs, RowsAndChips) {
  struct Case {
    const char* what;
    std::optional<SoundDevice> chosen;
    bool fallback;
    std::string current;
    std::vector<SoundOutputRow> rows;
    bool at_first, at_last;
  } cases[] = {
      {"nothing chosen",
       std::nullopt,
       false,
       "System default",
       {{"System default", "A", true, State::None},
        {"A", {}, false, State::None},
        {"B", {}, false, State::None},
        {"C", {}, false, State::None}},
       true,
       false},
      {"chosen and playing",
       SoundDevice{"C", "old"},
       false,
       "C",
       {{"System default", "A", false, State::None},
        {"A", {}, false, State::None},
        {"B", {}, false, State::None},
        {"C", {}, true, State::None}},
       false,
       true},
      {"chosen but failing",
       SoundDevice{"B", "B"},
       true,
       "B",
       {{"System default", "A", false, State::InUse},
        {"A", {}, false, State::None},
        {"B", {}, true, State::Unavailable},
        {"C", {}, false, State::None}},
       false,
       false},
      {"unplugged",
       SoundDevice{"Z", "Old speakers"},
       false,
       "Old speakers",
       {{"System default", "A", false, State::InUse},
        {"A", {}, false, State::None},
        {"B", {}, false, State::None},
        {"C", {}, false, State::None},
        {"Old speakers", {}, true, State::Unavailable}},
       true,
       false},
  };
  // A device that is present shows its listed name, so "C" stored with "old" gives "C". The absent
  // "Z" has only its stored label to show; its extra row comes last, yet at_first is true for it.
  for (const Case& c : cases) {
    Game g;
    // The choice is written to the settings separately because a pick made through this call
    // stores one name in both fields, which could not give a pair such as "C" with "old".
    g.set_sound_devices({"A", "B", "C"}, std::nullopt);
    g.prefs->settings.sound_device = c.chosen;
    g.audio_out->output_fallback = c.fallback;
    const SoundOutputs s = g.sound_outputs();
    EXPECT_EQ(s.current, c.current) << c.what;
    EXPECT_EQ(s.entries, c.rows) << c.what;
    EXPECT_EQ(s.at_first, c.at_first) << c.what;
    EXPECT_EQ(s.at_last, c.at_last) << c.what;
    EXPECT_FALSE(s.no_output);
  }
}

TEST(SoundOutputs, NoDeviceAtAll) {
  Game g;
  g.set_sound_devices({}, std::nullopt);
  EXPECT_TRUE(g.audio_out->no_sound_device);
  const SoundOutputs s = g.sound_outputs();
  EXPECT_TRUE(s.no_output);
  EXPECT_EQ(s.current, "No output device");
  EXPECT_TRUE(s.entries.empty());
  EXPECT_TRUE(s.at_first && s.at_last);
  // The second argument is the pick, not the default: "Y" goes into the settings, while "X"
  // becomes the default as the first in the list.
  g.set_sound_devices({"X", "Y"}, "Y");
  EXPECT_EQ(g.audio_out->default_output, "X");
  EXPECT_EQ(g.prefs->settings.sound_device, (SoundDevice{"Y", "Y"}));
}
