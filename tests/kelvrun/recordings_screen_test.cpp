// The modern recordings screen: its keys, the list window, the texts of its
// rows and the guard that deletes only the player's own recordings.
#include <gtest/gtest.h>

#include <fstream>

#include "kelv-data/qde.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace replays = kelvrun::menu_modern::replays;
using kelvrun::Screen;
using kelvrun::controls::KeyCode;
using kelvrun::front::Game;
namespace sound = kelvrun::front::sound;

namespace {

// Drives a Game with no window: the tests set its fields, send keys through replays::handle_key or
// call scan_recordings and select_recording, then read the sound, cursor, dialog, rows and notice
// left behind. Tests that touch files point APPDATA at a temporary directory before they ask
// demos_dir for the player's folder. The demos and demo_rows lists share one index, so a test that
// fills them by hand keeps both in step. The demo made here has one used slot and no records, so a
// test that saves it for a scan adds a record first.
kelvrun::front::DemoEntry entry(fs::path path) {
  std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> slots{};
  slots[0].used = true;
  return {std::move(path), kelv_data::qde::Qde::create("Nowhere", 3, 0, 0, slots)};
}

// A demo of `records` records, 62.5 ms apart.
kelv_data::qde::Qde demo_of(size_t records) {
  // Starts from the demo with no records, so the track "Nowhere" and its 3 laps are the same in
  // both helpers.
  auto d = entry({}).qde;
  // The cast drops the half millisecond: the times run 0, 62, 125, 187, and the last of 40 records
  // stands at 2437 ms.
  for (size_t i = 0; i < records; ++i)
    d.records.push_back({.cars = {kelv_data::qde::QdeCar{}}, .time_ms = uint32_t(i * 62.5)});
  return d;
}

}  // namespace

TEST(RecordingsScreen, KeysOnAnEmptyList) {
  Game g;
  g.screen = Screen::Replays;
  struct Case {
    KeyCode key;
    uint32_t snd;
  };
  // One Game takes the keys in this order, so each key must set menu_sound anew. E and Q both
  // answer with SELECT, the right arrow between them meets an end, and demo_action has to be 0
  // again after them.
  for (const Case c :
       {Case{KeyCode::ArrowUp, sound::NONE}, Case{KeyCode::ArrowDown, sound::NONE},
        Case{KeyCode::KeyF, sound::NONE}, Case{KeyCode::F5, sound::NONE},
        Case{KeyCode::Delete, sound::NONE}, Case{KeyCode::F6, sound::NONE},
        Case{KeyCode::Enter, sound::SELECT_ERROR}, Case{KeyCode::KeyE, sound::SELECT},
        Case{KeyCode::ArrowRight, sound::CURSOR_END}, Case{KeyCode::KeyQ, sound::SELECT}}) {
    replays::handle_key(g, c.key);
    EXPECT_EQ(g.menu_sound, c.snd) << int(c.key);
    EXPECT_EQ(g.cursor, 0u);
    EXPECT_FALSE(g.recordings->delete_demo_dialog.open);
    EXPECT_EQ(g.screen, Screen::Replays);
  }
  EXPECT_EQ(g.recordings->demo_action, 0);
}

TEST(RecordingsScreen, CursorStopsAtBothEnds) {
  Game g;
  g.screen = Screen::Replays;
  for (int i = 0; i < 3; ++i)
    g.recordings->demos.push_back(entry("/x/" + std::to_string(i) + ".QDE"));
  // Starts on the last of three rows, so the first key down must leave the cursor where it is and
  // the key up must move it to 1.
  g.cursor = 2;
  replays::handle_key(g, KeyCode::ArrowDown);
  EXPECT_EQ(g.menu_sound, sound::CURSOR_END);
  replays::handle_key(g, KeyCode::ArrowUp);
  EXPECT_EQ(g.cursor, 1u);
  EXPECT_EQ(g.menu_sound, sound::CURSOR_UP);
  // Enter on a track that is not installed.
  EXPECT_EQ(g.select_recording(), sound::SELECT_ERROR);
  // The Game has no installed tracks, so "Nowhere" matches none. The refusal leaves a text for the
  // screen as well as the error sound.
  EXPECT_EQ(g.recordings->replays_notice, "Ghostmode error! Track not found.");
}

TEST(RecordingsScreen, ListWindowAndTexts) {
  struct Case {
    size_t rows, cursor, first;
  };
  // The figures fit a window of eight rows with three kept above the cursor: cursor 10 gives 10 -
  // 3 = 7, cursor 2 stops at 0, and cursor 19 stops at 20 - 8 = 12. A cursor past the end counts
  // as the last row, and an empty list gives 0 without wrapping below it.
  for (const Case c : {Case{20, 10, 7}, Case{20, 19, 12}, Case{20, 2, 0}, Case{20, 99, 12},
                       Case{8, 7, 0}, Case{0, 3, 0}})
    EXPECT_EQ(replays::first_row(c.rows, c.cursor), c.first) << c.rows << " " << c.cursor;
  // 65030 ms is 1 min, 5 s and 30 ms. Seconds and milliseconds are padded with zeros, the leading
  // figure is not, and the hour appears from exactly 3600000 ms.
  EXPECT_EQ(replays::race_time_text(65030), "1:05.030");
  EXPECT_EQ(replays::race_time_text(3725004), "1:02:05.004");
  EXPECT_EQ(replays::race_time_text(3599999), "59:59.999");
  EXPECT_EQ(replays::race_time_text(3600000), "1:00:00.000");
  // A lap time leaves out the minutes below one minute and never turns to hours, so a full hour
  // reads 60:00.000.
  EXPECT_EQ(replays::lap_time_text(0), "0.000");
  EXPECT_EQ(replays::lap_time_text(59999), "59.999");
  EXPECT_EQ(replays::lap_time_text(3600000), "60:00.000");
}

TEST(RecordingsScreen, OnlyThePlayersOwnRecordingsAreDeleted) {
  kelv_test::TempDir app, game_dir, extra;
  // Must stand before the call of demos_dir, or the folder made and the files deleted below could
  // be the real ones of whoever runs the test.
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own_dir = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own_dir);
  fs::create_directories(*own_dir);
  const fs::path mine = *own_dir / "mine.QDE";
  // The unnamed stream closes at the end of the statement, so the file is complete and no longer
  // held open when it is to be deleted.
  std::ofstream(mine).put('x');
  const fs::path shipped = game_dir.write("Demos/Shipped.QDE", "x");
  const fs::path given = extra.write("given.QDE", "x");
  struct Case {
    bool keep_data;
    fs::path path;
    bool deleted, file_stays;
  };
  // The order matters, since the cases share the files: the first drops only the row and leaves
  // mine.QDE on disk, and the last, with keep_data set, removes it for good.
  for (const Case& c : {Case{false, mine, true, true}, Case{true, shipped, false, true},
                        Case{true, given, false, true}, Case{true, mine, true, false}}) {
    Game g;
    g.prefs->keep_data = c.keep_data;
    g.screen = Screen::Replays;
    g.recordings->demos.push_back(entry(c.path));
    // The list is filled by hand and not by a scan, so the row that belongs to the demo has to be
    // added too.
    g.recordings->demo_rows.resize(1);
    replays::handle_key(g, KeyCode::Delete);
    EXPECT_EQ(g.recordings->delete_demo_dialog.open, c.deleted) << c.path;
    EXPECT_EQ(g.menu_sound, c.deleted ? sound::REQUESTER : sound::SELECT_ERROR);
    if (c.deleted) {
      EXPECT_EQ(g.recordings->delete_demo_dialog.choice, 1);  // "NO!" first
      g.on_key(KeyCode::ArrowLeft);                           // to "Yes"
      g.on_key(KeyCode::Enter);
    }
    // The confirmation checks again: a row it refuses stays.
    EXPECT_EQ(replays::delete_recording(g, 0), false);
    // After a confirmed deletion the call above met an empty list, so index 0 must be refused
    // there as well. In the refused cases the demo is still listed.
    EXPECT_EQ(g.recordings->demos.empty(), c.deleted) << c.path;
    EXPECT_EQ(fs::exists(c.path), c.file_stays) << c.path;
  }
}

TEST(RecordingsScreen, TheScanMarksThePlayersOwnRecordings) {
  kelv_test::TempDir app, game_dir;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own_dir = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own_dir);
  // The scan lists only recordings of a started race: one record each.
  auto started = entry({}).qde;
  started.records.push_back({.cars = {kelv_data::qde::QdeCar{}}});
  // Neither folder is created first: save has to make the Demos folder of the fresh game directory
  // itself.
  ASSERT_TRUE(started.save(*own_dir / "mine.QDE"));
  ASSERT_TRUE(started.save(game_dir.path() / "Demos" / "shipped.QDE"));
  Game g;
  g.prefs->keep_data = true;
  g.installed->game_dir = game_dir.path();
  g.scan_recordings();
  ASSERT_EQ(g.recordings->demos.size(), 2u);
  ASSERT_EQ(g.recordings->demo_rows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Looks at the file's stem, so the test does not depend on the order in which the scan lists
    // the two.
    const bool mine = g.recordings->demos[i].path.stem() == "mine";
    EXPECT_EQ(g.recordings->demo_rows[i].own, mine) << g.recordings->demos[i].path;
    // The mark in the row and the guard used for deleting must agree, or the screen would offer
    // what the guard then refuses.
    EXPECT_EQ(g.recordings->demo_rows[i].own, replays::deletable(g, i))
        << g.recordings->demos[i].path;
  }
}

// A broken recording whose name holds a clear-screen sequence, a bell and
// bytes of no UTF-8 text is reported with those spelled out: the terminal
// is neither cleared nor rung.
TEST(RecordingsScreen, ABrokenRecordingsNameIsPrintedEscaped) {
  kelv_test::TempDir app, game_dir;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own_dir = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own_dir);
  fs::create_directories(*own_dir);
  // Each hex escape ends at a character that is no hex digit, here "[", a backslash or ".", so the
  // name holds exactly the bytes meant.
  std::ofstream(*own_dir / "\x1b[2J\a\xff\xfe.QDE") << "not a demo";
  Game g;
  g.prefs->keep_data = true;
  g.installed->game_dir = game_dir.path();
  testing::internal::CaptureStderr();
  g.scan_recordings();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("replay "), std::string::npos) << err;
  // Each such byte becomes \x and two lower-case digits, with a leading zero for the bell, while
  // the printable "[2J" stays as it is.
  EXPECT_NE(err.find("/\\x1b[2J\\x07\\xff\\xfe.QDE: "), std::string::npos) << err;
  for (const char c : {'\x1b', '\a', '\xff', '\xfe'})
    EXPECT_EQ(err.find(c), std::string::npos) << int(c) << " in " << err;
  EXPECT_TRUE(g.recordings->demos.empty());
}

TEST(RecordingsScreen, TheScanSortsByNameAndThePlayersCopyWins) {
  kelv_test::TempDir app, game_dir;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own_dir = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own_dir);
  auto started = entry({}).qde;
  started.records.push_back({.cars = {kelv_data::qde::QdeCar{}}});
  // The installed game's folder is found whatever its case.
  const fs::path shipped = game_dir.path() / "DEMOS";
  // notes.QDEX has to be left out for its extension. Three shipped and two own demos with one name
  // in common leave four rows.
  for (const char* name : {"beta.QDE", "Alpha.qde", "Gamma.QDE", "notes.QDEX"})
    ASSERT_TRUE(started.save(shipped / name));
  for (const char* name : {"ALPHA.QDE", "delta.QDE"}) ASSERT_TRUE(started.save(*own_dir / name));
  std::ofstream(*own_dir / "broken.QDE") << "not a demo";

  Game g;
  g.prefs->keep_data = true;
  g.installed->game_dir = game_dir.path();
  // Names the recording by its stem; the scan has to put the cursor on it.
  g.recordings->recording_focus = "delta";
  testing::internal::CaptureStderr();
  g.scan_recordings();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("replay " + (*own_dir / "broken.QDE").string() + ": "), std::string::npos)
      << err;
  struct Want {
    fs::path path;
    bool shipped;
  };
  // Case is ignored both in sorting and in matching: by bytes Gamma would stand before beta, and
  // Alpha.qde would be listed beside ALPHA.QDE.
  const Want want[] = {{*own_dir / "ALPHA.QDE", false},
                       {shipped / "beta.QDE", true},
                       {*own_dir / "delta.QDE", false},
                       {shipped / "Gamma.QDE", true}};
  ASSERT_EQ(g.recordings->demos.size(), std::size(want));
  ASSERT_EQ(g.recordings->demo_rows.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(g.recordings->demos[i].path, want[i].path) << i;
    EXPECT_EQ(g.recordings->demo_rows[i].shipped, want[i].shipped) << i;
    EXPECT_TRUE(g.recordings->demo_rows[i].date) << i;
  }
  EXPECT_EQ(g.cursor, 2u);  // on the recording chosen last
  // A shipped demo is never deleted, whatever the keys say.
  g.delete_demo(1);
  // Index 1 is beta.QDE. The call goes past the key handler, so the refusal must come from
  // delete_demo itself.
  EXPECT_TRUE(fs::exists(shipped / "beta.QDE"));
  EXPECT_EQ(g.recordings->demos.size(), std::size(want));
}

// The list keeps each demo's header and its figures, not its records; the
// chosen demo is read again from its file, whole.
TEST(RecordingsScreen, TheListKeepsHeadersAndTheChoiceReadsTheFile) {
  kelv_test::TempDir app, game_dir;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  const auto own_dir = kelvrun::hiscore::demos_dir(true);
  ASSERT_TRUE(own_dir);
  const fs::path path = *own_dir / "long.QDE";
  const auto listed = demo_of(40);
  ASSERT_TRUE(listed.save(path));
  struct Case {
    uint8_t action;
    bool file_kept;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{1, false}}) {
    // Saved anew in each round, because the round before left a demo of 70 records at this path.
    ASSERT_TRUE(listed.save(path));
    Game g;
    g.prefs->keep_data = true;
    g.installed->game_dir = game_dir.path();
    g.installed->tracks.resize(1);
    // Differs from the demo's "Nowhere" only in case; the choice must still find the track.
    g.installed->tracks[0].name = "NOWHERE";
    g.scan_recordings();
    ASSERT_EQ(g.recordings->demos.size(), 1u);
    const auto& d = g.recordings->demos[0];
    EXPECT_TRUE(d.qde.records.empty());
    EXPECT_EQ(d.qde.track, "Nowhere");
    EXPECT_EQ(d.qde.laps, 3u);
    EXPECT_TRUE(d.qde.slots[0].used);
    // The duration has to be taken before the records are dropped, as it could not be worked out
    // from the entry afterwards.
    EXPECT_EQ(d.duration_s, listed.duration_s());
    EXPECT_GT(d.duration_s, 2.0f);

    // The file changes (or goes) after the list was made.
    if (c.file_kept)
      ASSERT_TRUE(demo_of(70).save(path));
    else
      fs::remove(path);
    g.recordings->demo_action = c.action;
    testing::internal::CaptureStderr();
    const uint32_t snd = g.select_recording();
    const std::string err = testing::internal::GetCapturedStderr();
    // Action 0 fills the ghost recording and action 1 the pending one, so each case looks at the
    // one its action sets.
    const auto& chosen = c.action ? g.road->pending_recording : g.road->ghost_recording;
    if (!c.file_kept) {
      EXPECT_EQ(snd, sound::SELECT_ERROR);
      EXPECT_FALSE(chosen);
      EXPECT_TRUE(g.recordings->replays_notice);
      EXPECT_NE(err.find("replay " + path.string() + ": "), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(snd, sound::SELECT) << int(c.action);
    ASSERT_TRUE(chosen) << int(c.action);
    // The list was made from 40 records, so 70 can only come from reading the file at the moment
    // of choice.
    EXPECT_EQ(chosen->records.size(), 70u);
    EXPECT_EQ(g.screen, c.action ? Screen::Loading : Screen::Car);
  }
}
