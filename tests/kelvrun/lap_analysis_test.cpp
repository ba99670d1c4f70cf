// The lap analysis model: opening recordings onto sides, the notices, the
// re-simulation job, the candidate laps, the ways in (select, drops) and the
// screen's keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <utime.h>

#include "../kelv-sim/track_fixtures.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace ad = kelvrun::menu_modern::analysis_data;
namespace an = kelvrun::menu_modern::analysis;
namespace lc = kelv_sim::lap_compare;
namespace qde = kelv_data::qde;
using kelvrun::Screen;
using kelvrun::controls::KeyCode;
using kelvrun::front::Game;
namespace sound = kelvrun::front::sound;

namespace {

// Distance in metres along the 1000 m lap. Negative values lie before the line and values past
// 1000 belong to later laps.
std::array<float, 3> at_distance(float d) {
  return kelv_sim_test::circle_at(d, 0);
}

// A ghost lap of the circle at 50 m/s (20 s), or a stub too short for a lap.
std::vector<uint8_t> ghost_bytes(std::string label, uint32_t car = 5, bool whole = true,
                                 uint32_t lap_ms = 20000) {
  kelv_sim::ghost::Ghost g;
  g.lap_ms = lap_ms;
  g.car = car;
  g.label = label;
  // The lap time sets the speed: 20000 ms gives 50 m/s and 25000 ms gives 40 m/s.
  const double speed = 1000.0 * 1000.0 / lap_ms;  // m/s over the 1000 m lap
  // Samples run from 300 ms before the start to 300 ms after the finish, so a whole lap crosses
  // the line at both ends. The stub stops at 2000 ms, about 100 m in at the default speed, and
  // crosses it once.
  for (double t = -300; t <= (whole ? lap_ms + 300.0 : 2000.0); t += 16) {
    kelv_sim::ghost::GhostPose p;
    p.time = t;
    p.position = kelv_sim::vec::from_array(at_distance(float(speed * t / 1000)));
    g.samples.push_back(p);
  }
  return g.write(car, label);
}

// Cars at 50 and 40 m/s from 20 m behind the line; one car when `solo`.
qde::Qde circle_demo(bool solo, uint32_t laps = 2, double end_ms = 60000) {
  // Slot 1 stays empty, so the second car sits in slot 2 and the mask is 0b101. A record lists its
  // cars in slot order: 50 m/s is Ann, 40 m/s is Bob.
  std::array<qde::QdeSlot, qde::SLOT_COUNT> slots{};
  slots[0] = {.used = true, .driver = "Ann", .nick = "A1", .car = "Hornet"};
  if (!solo) slots[2] = {.used = true, .driver = "Bob", .nick = "CPU", .car = "Viper"};
  qde::Qde demo = qde::Qde::create("Circle", laps, 0, 0, slots);
  for (double t = 0; t <= end_ms; t += 62.5) {
    qde::QdeRecord r;
    r.slot_mask = solo ? 0b1 : 0b101;
    r.time_ms = uint32_t(t);
    for (double v : {50.0, 40.0}) {
      if (solo && v != 50.0) continue;
      qde::QdeCar c;
      // Both cars stand still for the first 6 seconds and then need 20 m to the line. Ann crosses
      // at 6.4 s and ends her second lap at 46.4 s; Bob crosses at 6.5 s and ends his at 56.5 s,
      // within the default 60 s.
      c.position = at_distance(float(-20 + v * std::max(double(r.time_ms) - 6000, 0.0) / 1000));
      r.cars.push_back(c);
    }
    demo.records.push_back(r);
  }
  return demo;
}

// All tracks made here with the same point count share one shape, so only the name and number tell
// Circle from Square.
kelvrun::front::TrackInfo circle_info(std::string name, uint32_t number, size_t points = 100) {
  kelvrun::front::TrackInfo t;
  t.name = std::move(name);
  t.number = number;
  t.shape = kelv_sim_test::circle_track(points);
  return t;
}

Game circle_game() {
  Game g;
  g.installed->tracks = {circle_info("Circle", 1), circle_info("Square", 2)};
  kelvrun::front::CarInfo car;
  // The default car number of ghost_bytes, which lets a ghost be shown under the name Hornet.
  car.number = 5;
  car.name = "Hornet";
  g.installed->cars = {car};
  return g;
}

void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary and closes at the end of its statement, so the file is complete on
  // disk before a test opens it.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(LapAnalysis, AnOpenedFileIsNeverReadAgain) {
  kelv_test::TempDir dir;
  Game g = circle_game();
  ad::choose_track(g, 0);
  const fs::path ghost = dir.path() / "circle.ghl";
  write(ghost, ghost_bytes("Circle"));
  // Two empty choices ask for no particular car or lap.
  ad::open_recording(g, 0, ghost, ad::LapChoice::named(std::nullopt, std::nullopt));
  ASSERT_FALSE(g.analysis->notice);
  ASSERT_TRUE(g.analysis->sides[0]);
  EXPECT_EQ(g.analysis->sides[0]->car, "Hornet");     // by the car number
  EXPECT_EQ(g.analysis->sides[0]->driver, "Player");  // a ghost names no driver
  EXPECT_NEAR(g.analysis->sides[0]->lap.lap_time, 20000, 1);
  EXPECT_FALSE(g.analysis->comparison);  // side B is empty
  // With the file gone, the second side can only be filled from what the first opening stored.
  fs::remove(ghost);
  ad::open_recording(g, 1, ghost, ad::LapChoice::named(std::nullopt, std::nullopt));
  ASSERT_TRUE(g.analysis->sides[1]);
  EXPECT_TRUE(g.analysis->comparison);
}

TEST(LapAnalysis, AFailedFileShowsItsStoredError) {
  kelv_test::TempDir dir;
  Game g = circle_game();
  ad::choose_track(g, 0);
  const fs::path stub = dir.path() / "stub.ghl";
  // This recording crosses the line once, so it reads well but holds no lap.
  write(stub, ghost_bytes("Circle", 5, false));
  ad::open_recording(g, 0, stub, ad::LapChoice::named(std::nullopt, std::nullopt));
  ASSERT_TRUE(g.analysis->notice);
  EXPECT_EQ(g.analysis->notice->text, "no complete lap");
  EXPECT_TRUE(g.analysis->failed.contains(stub));
  // Replaced by a good lap on disk, it still shows the stored error.
  write(stub, ghost_bytes("Circle"));
  // Cleared by hand, so that the notice checked next must come from the second opening.
  g.analysis->notice.reset();
  ad::open_recording(g, 0, stub, ad::LapChoice::named(std::nullopt, std::nullopt));
  ASSERT_TRUE(g.analysis->notice);
  EXPECT_EQ(g.analysis->notice->text, "no complete lap");
  EXPECT_FALSE(g.analysis->sides[0]);
}

TEST(LapAnalysis, OpeningNotices) {
  kelv_test::TempDir dir;
  Game g = circle_game();
  ad::choose_track(g, 0);
  using K = ad::AnalysisNotice::Kind;
  const fs::path other = dir.path() / "square.ghl", text = dir.path() / "notes.txt",
                 damaged = dir.path() / "cut.ghl", missing = dir.path() / "none.ghl";
  write(other, ghost_bytes("Square"));
  write(text, {'h', 'e', 'l', 'l', 'o'});
  // The first 40 bytes are enough to recognise a recording but not to read it. That separates a
  // damaged file from the text file, which is of no known kind.
  auto cut = ghost_bytes("Circle");
  cut.resize(40);
  write(damaged, cut);
  struct Case {
    fs::path path;
    uint8_t side;
    K kind;
    std::vector<an::NoticeSpan> spans;
  };
  const Case cases[] = {
      {other,
       1,
       K::WrongTrack,
       {{"square.ghl", true},
        {" is a lap of ", false},
        {"Square", true},
        {". Only laps of ", false},
        {"Circle", true},
        {" can be compared with side A. Pick a file of the same track.", false}}},
      {text,
       0,
       K::NotUsable,
       {{"notes.txt", true},
        {" is not a Kelvrun ghost (.ghl), race replay (.krr) or demo (.QDE). Nothing was "
         "loaded.",
         false}}},
      {damaged,
       0,
       K::NotUsable,
       {{"cut.ghl", true},
        {" looks like a Kelvrun recording, but it is damaged. Nothing was loaded.", false}}},
      {missing,
       0,
       K::Failed,
       {{"none.ghl", true},
        {": it cannot be read (No such file or directory). Nothing was loaded.", false}}},
  };
  // All four files go through one game, so the old notice is cleared first. The side asked for
  // must stay empty after every refusal.
  for (const Case& c : cases) {
    g.analysis->notice.reset();
    ad::open_recording(g, c.side, c.path, ad::LapChoice::named(std::nullopt, std::nullopt));
    ASSERT_TRUE(g.analysis->notice) << c.path;
    EXPECT_EQ(g.analysis->notice->kind, c.kind) << c.path;
    EXPECT_EQ(an::notice_spans(*g.analysis->notice), c.spans) << c.path;
    EXPECT_FALSE(g.analysis->sides[c.side]);
    // Reading errors and files of no kind are not filed.
    EXPECT_FALSE(g.analysis->failed.contains(c.path));
  }
  // No lap matches the choice.
  const fs::path good = dir.path() / "good.ghl";
  write(good, ghost_bytes("Circle"));
  // The file reads well, but the 7 matches nothing in a ghost with a single lap, so there is a
  // notice and no lap on the side.
  ad::open_recording(g, 0, good, ad::LapChoice::named(std::nullopt, 7));
  ASSERT_TRUE(g.analysis->notice);
  EXPECT_EQ(g.analysis->notice->text, "no such car or lap in it");
  EXPECT_FALSE(g.analysis->sides[0]);
}

TEST(LapAnalysis, ATrackNeedsEightOutlinePoints) {
  kelv_test::TempDir dir;
  const fs::path ghost = dir.path() / "c.ghl";
  write(ghost, ghost_bytes("Circle"));
  for (size_t points : {7u, 8u}) {
    // A fresh game each round, because results are remembered by path: the answer of the
    // seven-point round could otherwise stand in for the eight-point one.
    Game g = circle_game();
    g.installed->tracks[0] = circle_info("Circle", 1, points);
    ad::choose_track(g, 0);
    ad::open_recording(g, 0, ghost, ad::LapChoice::named(std::nullopt, std::nullopt));
    // Seven points are treated as if the track were not installed; eight are enough, with the same
    // ghost file.
    if (points == 7) {
      ASSERT_TRUE(g.analysis->notice);
      EXPECT_EQ(g.analysis->notice->text,
                "the race could not be rebuilt: the track is not installed");
    } else {
      EXPECT_FALSE(g.analysis->notice);
      EXPECT_TRUE(g.analysis->sides[0]);
    }
  }
}

TEST(LapAnalysis, NoticeTexts) {
  using K = ad::AnalysisNotice::Kind;
  // Minutes appear from 60000 ms on, and the seconds are then padded to two digits: 59999 gives
  // 59.999 and 60000 gives 1:00.000.
  EXPECT_EQ(an::lap_time_text(59999), "59.999");
  EXPECT_EQ(an::lap_time_text(60000), "1:00.000");
  EXPECT_EQ(an::lap_time_text(600000), "10:00.000");
  EXPECT_EQ(an::lap_time_text(std::nullopt), "no lap");
  ad::AnalysisNotice older;
  older.kind = K::OlderPhysics;
  older.file = "r.krr";
  // 61500 ms is shown as 1:01.500. The replayed time is left unset, which the text gives as "no
  // lap".
  older.recorded = 61500;
  older.which = lc::SourceError::Which::BestLap;
  EXPECT_EQ(an::notice_spans(older),
            (std::vector<an::NoticeSpan>{
                {"r.krr", true},
                {" was recorded with older car physics: replayed today it no longer drives the "
                 "same race (the recorded best lap was ",
                 false},
                {"1:01.500", true},
                {", the replay gives ", false},
                {"no lap", true},
                {"). It cannot be compared.", false}}));
  ad::AnalysisNotice keep;
  keep.kind = K::KeepCopy;
  keep.file = "g.ghl";
  keep.folder_text = "~/Downloads";
  keep.folder_name = "Ghosts";
  EXPECT_EQ(an::notice_spans(keep),
            (std::vector<an::NoticeSpan>{
                {"g.ghl", true},
                {" came from ", false},
                {"~/Downloads", true},
                {". Keep a copy in your Ghosts folder, so it is in the list next time? Your own "
                 "ghosts are never overwritten.",
                 false}}));
  // The offer to keep a copy is a question and has two answers; the older physics notice can only
  // be dismissed.
  const auto buttons = an::notice_buttons(keep);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].label, "KEEP A COPY");
  EXPECT_EQ(buttons[1].label, "NOT NOW");
  EXPECT_EQ(an::notice_buttons(older).size(), 1u);
  ad::AnalysisNotice copy;
  copy.kind = K::CopyFailed;
  copy.file = "g.ghl";
  copy.text = "Permission denied";
  copy.folder_name = "Ghosts";
  EXPECT_EQ(an::notice_spans(copy)[1].text,
            " could not be copied into your Ghosts folder (Permission denied). The lap is still "
            "loaded.");
}

TEST(LapAnalysis, TheJobReportsProgressAndItsEnd) {
  Game g = circle_game();
  ad::choose_track(g, 0);
  g.screen = Screen::Analysis;
  const fs::path path = "/nowhere/race.krr";
  // The worker and the test share these flags through pointers copied into the body, so the worker
  // can still use them whatever happens to the locals here.
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<int>>(0);  // 1 send a result, 2 end silently
  auto saw_cancel = std::make_shared<std::atomic<bool>>(false);
  // start_job runs this body in place of a re-simulation, so the test decides when it reports
  // progress, sends or ends. It leaves its loop on a release or on cancel.
  const ad::ResimBody body = [=](kelvrun::jobs::Sender<kelvrun::jobs::LapResult> tx,
                                 kelvrun::jobs::CompareLapsJob job) {
    job.progress->store(0.25f, std::memory_order_relaxed);
    started->store(true);
    while (release->load() == 0 && !job.cancel->load(std::memory_order_relaxed))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_cancel->store(job.cancel->load(std::memory_order_relaxed));
    // Any other release value returns without sending. The sender then ends with the body, and
    // poll_job has to turn that into a notice.
    if (release->load() == 1) {
      lc::LapSet set;
      set.kind = lc::LapKind::Replay;
      lc::CompareLap lap;
      lap.lap_time = 30000;
      lap.lap_number = 2;
      lap.kind = lc::LapKind::Replay;
      set.laps.push_back(lap);
      tx.send(std::move(set));
    }
  };
  // Waits about five seconds at most. A failing ASSERT in here leaves the lambda, not the test.
  auto wait_started = [&] {
    for (int i = 0; i < 5000 && !started->load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started->load());
  };
  // The worker's end alone changes nothing in the game. Only poll_job, called on this thread,
  // moves the outcome into the model and clears the job.
  auto poll_until_done = [&] {
    for (int i = 0; i < 5000 && g.analysis->job; ++i) {
      ad::poll_job(g);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(g.analysis->job);
  };
  // A worker that ends without sending.
  ad::start_job(g, 1, path, ad::LapChoice::named(std::nullopt, std::nullopt), lc::LapSource{},
                body);
  wait_started();
  EXPECT_FLOAT_EQ(g.analysis->job->progress->load(std::memory_order_relaxed), 0.25f);
  EXPECT_EQ(g.analysis->job->side, 1);
  // The worker is held in its loop and has sent nothing, so this poll has to leave the job in
  // place.
  ad::poll_job(g);
  EXPECT_TRUE(g.analysis->job);  // nothing yet: no change
  release->store(2);
  poll_until_done();
  ASSERT_TRUE(g.analysis->notice);
  EXPECT_EQ(g.analysis->notice->text, "the race could not be rebuilt: the re-simulation stopped");
  EXPECT_TRUE(g.analysis->failed.contains(path));
  EXPECT_EQ(g.menu_sounds.back().value, sound::REQUESTER);

  // A dropped job is cancelled and leaves no trace.
  started->store(false);
  // The flags are shared with the first run and must be reset before the next start; a release
  // left at 2 would end the new worker at once.
  release->store(0);
  g.analysis->notice.reset();
  const fs::path second = "/nowhere/second.krr";
  ad::start_job(g, 0, second, ad::LapChoice::named(std::nullopt, std::nullopt), lc::LapSource{},
                body);
  wait_started();
  const size_t sounds = g.menu_sounds.size();
  // Choosing a track drops the job even when it is the track already chosen. Neither a notice nor
  // a sound may follow.
  ad::choose_track(g, 0);
  EXPECT_FALSE(g.analysis->job);
  // The job leaves the model at once while its thread may still be running, so the worker's own
  // flag is awaited.
  for (int i = 0; i < 5000 && !saw_cancel->load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(saw_cancel->load());
  EXPECT_FALSE(g.analysis->notice);
  EXPECT_EQ(g.menu_sounds.size(), sounds);

  // A result fills its side.
  started->store(false);
  release->store(0);
  // The same path as the dropped job: had that one been filed as failed, this start would be the
  // place where it showed.
  ad::start_job(g, 0, second, ad::LapChoice::named(std::nullopt, std::nullopt), lc::LapSource{},
                body);
  wait_started();
  release->store(1);
  poll_until_done();
  EXPECT_FALSE(g.analysis->notice);
  ASSERT_TRUE(g.analysis->sides[0]);
  EXPECT_EQ(g.analysis->sides[0]->path, second);
  EXPECT_TRUE(g.analysis->analysed.contains(second));
  EXPECT_EQ(g.menu_sounds.back().value, sound::SELECT);
  // Waits for the workers, so that no thread runs on after the test.
  g.jobs_in_use().shutdown();
}

TEST(LapAnalysis, LeavingTheScreenDropsTheJob) {
  Game g = circle_game();
  // The analysis screen needs the modern menu. Without these two settings the ASSERT below could
  // fail, as the last case shows by landing on Replays.
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  ad::choose_track(g, 0);
  g.set_screen(Screen::Analysis);
  ASSERT_EQ(g.screen, Screen::Analysis);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto saw_cancel = std::make_shared<std::atomic<bool>>(false);
  // This body sends nothing and ends only on cancel, so saw_cancel proves that the job was
  // dropped.
  const ad::ResimBody body = [=](kelvrun::jobs::Sender<kelvrun::jobs::LapResult>,
                                 kelvrun::jobs::CompareLapsJob job) {
    started->store(true);
    while (!job.cancel->load(std::memory_order_relaxed))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_cancel->store(true);
  };
  struct Case {
    const char* what;
    bool modern;
    Screen target, lands;
    bool kept;
  };
  for (const Case c :
       {Case{"the analysis screen again keeps it", true, Screen::Analysis, Screen::Analysis, true},
        Case{"another screen drops it", true, Screen::Replays, Screen::Replays, false},
        Case{"the analysis asked for in the classic look drops it", false, Screen::Analysis,
             Screen::Replays, false}}) {
    SCOPED_TRACE(c.what);
    started->store(false);
    saw_cancel->store(false);
    // Set again each round, since a case may have switched to the classic look and the job has to
    // start from the analysis screen.
    g.prefs->settings.view.modern_menu = true;
    g.set_screen(Screen::Analysis);
    ad::start_job(g, 0, "/nowhere/race.krr", ad::LapChoice::named(std::nullopt, std::nullopt),
                  lc::LapSource{}, body);
    for (int i = 0; i < 5000 && !started->load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started->load());
    g.prefs->settings.view.modern_menu = c.modern;
    g.set_screen(c.target);
    EXPECT_EQ(g.screen, c.lands);
    EXPECT_EQ(g.analysis->job.has_value(), c.kept);
    if (c.kept) {
      // The kept job would run for ever, so it is dropped by hand. Destroying it must raise the
      // cancel flag, which the wait below relies on.
      g.analysis->job.reset();
    }
    for (int i = 0; i < 5000 && !saw_cancel->load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(saw_cancel->load());
  }
  g.jobs_in_use().shutdown();
}

TEST(LapAnalysis, CandidateLapsAreSortedByKindTimeAndDate) {
  kelv_test::TempDir dir;
  Game g = circle_game();
  ad::choose_track(g, 0);
  // Builds an analysed recording without a file. Each pair is a car index and its lap time in ms.
  auto rec = [](lc::LapKind kind, std::vector<std::pair<size_t, float>> laps, std::string track) {
    ad::AnalysedRecording r;
    r.set.kind = kind;
    r.track = std::move(track);
    for (auto [car, time] : laps) {
      lc::CompareLap l;
      l.index = car;
      l.lap_time = time;
      l.kind = kind;
      r.set.laps.push_back(l);
    }
    return std::make_shared<const ad::AnalysedRecording>(std::move(r));
  };
  // Sets the file's modification time, because replays are listed by date and files written in one
  // test would be too close to tell apart.
  auto dated = [&](std::string name, time_t t) {
    const fs::path p = dir.write(name, "");
    utimbuf times{t, t};
    ::utime(p.c_str(), &times);
    return p;
  };
  auto& a = g.analysis;
  a->analysed[dated("r_old.krr", 1000)] =
      rec(lc::LapKind::Replay, {{0, 50000}, {3, 40000}}, "Circle");
  // The lower-case track name must still match Circle.
  a->analysed[dated("r_new.krr", 2000)] = rec(lc::LapKind::Replay, {{1, 60000}}, "circle");
  a->analysed[dir.path() / "g_b.ghl"] = rec(lc::LapKind::Ghost, {{0, 21000}}, "Circle");
  a->analysed[dir.path() / "g_a.ghl"] = rec(lc::LapKind::Ghost, {{0, 21000}}, "Circle");
  a->analysed[dir.path() / "g_fast.ghl"] = rec(lc::LapKind::Ghost, {{0, 19000}}, "Circle");
  a->analysed[dir.path() / "d.qde"] = rec(lc::LapKind::Demo, {{0, 18000}, {2, 17000}}, "Circle");
  // The fastest lap of all, but on another track, so it must not appear among the rows.
  a->analysed[dir.path() / "other.ghl"] = rec(lc::LapKind::Ghost, {{0, 1000}}, "Square");
  ad::gather_laps(g);
  std::vector<std::string> order;
  for (const auto& r : a->rows)
    order.push_back(r.path.filename().string() + ":" + std::to_string(r.car.value_or(99)));
  // Ghosts come first, then demos, then replays. Ghosts and demos go by time, and the two ghosts
  // of 21000 ms by name. Replays go by file date with the newest first, and keep the order of laps
  // inside a file: car 0 with 50000 stays ahead of car 3 with 40000.
  EXPECT_EQ(order,
            (std::vector<std::string>{"g_fast.ghl:0", "g_a.ghl:0", "g_b.ghl:0", "d.qde:2",
                                      "d.qde:0", "r_new.krr:1", "r_old.krr:0", "r_old.krr:3"}));
  // Without a track the rows stay.
  g.analysis->track.reset();
  // Nothing is left to gather from, so the eight rows can only survive if gather_laps leaves them
  // alone when there is no track.
  a->analysed.clear();
  ad::gather_laps(g);
  EXPECT_EQ(a->rows.size(), 8u);
}

TEST(LapAnalysis, SelectPutsTheDemoAgainstAnotherLap) {
  kelv_test::TempDir dir;
  struct Case {
    bool solo;
    std::string b_driver;
    bool same_lap;
  };
  // With two cars the second side takes another driver's lap. With one car and one lap there is no
  // other, so both sides show the same lap and are still compared.
  for (const Case& c : {Case{false, "Bob", false}, Case{true, "Ann", true}}) {
    Game g = circle_game();
    // The solo run needs less time: Ann crosses the line at 6.4 s and finishes her only lap at
    // 26.4 s, before the 30 s end.
    qde::Qde demo = circle_demo(c.solo, c.solo ? 1 : 2, c.solo ? 30000 : 60000);
    const fs::path path = dir.path() / (c.solo ? "solo.QDE" : "two.QDE");
    kelvrun::front::DemoRow row;
    // The statistics and the saved file are made from demo first, because it is moved into the
    // list below.
    row.stats = kelv_sim::demo_stats::DemoStats::compute(demo, *g.installed->tracks[0].shape);
    ASSERT_TRUE(row.stats);
    ASSERT_TRUE(demo.save(path));  // the analysis reads the listed demo's file
    // demos and demo_rows are parallel lists: select takes one index for both, so an entry has to
    // be added to each.
    g.recordings->demos.push_back({path, std::move(demo)});
    g.recordings->demo_rows.push_back(row);
    ASSERT_TRUE(ad::select(g, 0)) << c.solo;
    ASSERT_TRUE(g.analysis->sides[0] && g.analysis->sides[1]);
    EXPECT_EQ(g.analysis->sides[0]->driver, "Ann");
    EXPECT_EQ(g.analysis->sides[1]->driver, c.b_driver);
    EXPECT_EQ(g.analysis->sides[0]->lap.lap_number == g.analysis->sides[1]->lap.lap_number &&
                  g.analysis->sides[0]->lap.index == g.analysis->sides[1]->lap.index,
              c.same_lap);
    EXPECT_TRUE(g.analysis->comparison);
    // The list's focus is kept as the file name without its extension.
    EXPECT_EQ(g.recordings->recording_focus, c.solo ? "solo" : "two");
    EXPECT_FALSE(ad::select(g, 1));  // beyond the list
  }
}

TEST(LapAnalysis, DropsCloserThanHalfASecondAreIgnored) {
  kelv_test::TempDir dir;
  Game g = circle_game();
  ad::choose_track(g, 0);
  const fs::path a = dir.path() / "a.ghl", b = dir.path() / "b.ghl";
  write(a, ghost_bytes("Circle", 5, true, 20000));
  write(b, ghost_bytes("Circle", 5, true, 25000));
  using clock = std::chrono::steady_clock;
  // The drop time is passed in, so the test can step through the half second without sleeping.
  const clock::time_point t0 = clock::now();
  // Not on the analysis screen: ignored.
  ad::on_dropped_file(g, a, t0);
  EXPECT_FALSE(g.analysis->sides[0]);
  g.screen = Screen::Analysis;
  // The same moment as the drop ignored above. It is accepted, so a drop outside the screen does
  // not start the half-second wait.
  ad::on_dropped_file(g, a, t0);
  ASSERT_TRUE(g.analysis->sides[0]);
  EXPECT_TRUE(g.analysis->opened_outside.contains(a));
  EXPECT_EQ(g.analysis->sides[0]->source.substr(0, 5), "FROM ");
  g.analysis->next_side = 1;
  ad::on_dropped_file(g, b, t0 + std::chrono::milliseconds(300));
  EXPECT_FALSE(g.analysis->sides[1]);
  // 600 ms after the accepted drop but only 300 ms after the ignored one: an ignored drop must not
  // restart the wait.
  ad::on_dropped_file(g, b, t0 + std::chrono::milliseconds(600));
  ASSERT_TRUE(g.analysis->sides[1]);
  EXPECT_NEAR(g.analysis->sides[1]->lap.lap_time, 25000, 1);
  // With a notice up, a drop is ignored.
  g.analysis->notice = ad::AnalysisNotice::failed("x", "y");
  g.analysis->sides[1].reset();
  // Long past the half second, so only the open notice can be the reason for refusing it.
  ad::on_dropped_file(g, b, t0 + std::chrono::seconds(5));
  EXPECT_FALSE(g.analysis->sides[1]);
}

TEST(LapAnalysis, CursorKeysStepAlongTheGrid) {
  Game g = circle_game();
  g.screen = Screen::Analysis;
  // No comparison: Q and E are silent.
  an::handle_key(g, KeyCode::KeyE);
  EXPECT_EQ(g.menu_sound, sound::NONE);
  EXPECT_FALSE(g.analysis->cursor);
  // The cursor only needs the number of grid points, so twenty zero deltas will do; valid
  // positions are 0 to 19.
  lc::LapComparison cmp;
  cmp.deltas.assign(20, 0.0f);
  g.analysis->comparison = cmp;
  struct Step {
    KeyCode key;
    size_t at;
    uint32_t snd;
  };
  // The first key shows the cursor at one end: E at 0, Q at 19. After that a key moves it by 8 and
  // stops at the edge, so 16 + 8 becomes 19 and 3 - 8 becomes 0. A key that cannot move it plays
  // CURSOR_END.
  for (const auto& run : {std::vector<Step>{{KeyCode::KeyE, 0, sound::CURSOR_DOWN},
                                            {KeyCode::KeyE, 8, sound::CURSOR_DOWN},
                                            {KeyCode::KeyE, 16, sound::CURSOR_DOWN},
                                            {KeyCode::KeyE, 19, sound::CURSOR_DOWN},
                                            {KeyCode::KeyE, 19, sound::CURSOR_END}},
                          std::vector<Step>{{KeyCode::KeyQ, 19, sound::CURSOR_UP},
                                            {KeyCode::KeyQ, 11, sound::CURSOR_UP},
                                            {KeyCode::KeyQ, 3, sound::CURSOR_UP},
                                            {KeyCode::PageUp, 0, sound::CURSOR_UP}}}) {
    // Each run begins with the cursor hidden, otherwise its first key would step instead of
    // placing it.
    g.analysis->cursor.reset();
    for (const Step& s : run) {
      an::handle_key(g, s.key);
      EXPECT_EQ(g.analysis->cursor, s.at);
      EXPECT_EQ(g.menu_sound, s.snd);
    }
  }
  // Esc hides the cursor first, then leaves.
  an::handle_key(g, KeyCode::Escape);
  EXPECT_FALSE(g.analysis->cursor);
  EXPECT_EQ(g.screen, Screen::Analysis);
  // Sides and the picker.
  an::handle_key(g, KeyCode::ArrowLeft);
  // Side A is already chosen and nothing lies to its left, so the key only plays the end sound.
  EXPECT_EQ(g.menu_sound, sound::CURSOR_END);
  an::handle_key(g, KeyCode::ArrowRight);
  EXPECT_EQ(g.menu_sound, sound::SELECT);
  EXPECT_EQ(g.analysis->next_side, 1);
  an::handle_key(g, KeyCode::Enter);
  EXPECT_EQ(g.analysis->picker, 0u);  // side B empty: the first row (here the browse row)
  EXPECT_EQ(g.menu_sound, sound::LIST_IN);
  // With no laps gathered the browse row is the only one, so the cursor has nowhere to go.
  an::handle_key(g, KeyCode::ArrowDown);
  EXPECT_EQ(g.menu_sound, sound::CURSOR_END);
  an::handle_key(g, KeyCode::Enter);
  // The request holds the side the file is meant for, here B. The picker stays open meanwhile, so
  // Backspace is needed to close it.
  EXPECT_EQ(g.pointing->file_dialog_request, 1);
  EXPECT_TRUE(g.analysis->picker);
  an::handle_key(g, KeyCode::Backspace);
  EXPECT_FALSE(g.analysis->picker);
  EXPECT_EQ(g.menu_sound, sound::LIST_OUT);
  // A notice other than the offer ignores arrows.
  g.analysis->notice = ad::AnalysisNotice::failed("x", "y");
  an::handle_key(g, KeyCode::ArrowLeft);
  // The last sound was LIST_OUT, so this also shows that a key without effect resets menu_sound
  // instead of leaving the old one.
  EXPECT_EQ(g.menu_sound, sound::NONE);
  an::handle_key(g, KeyCode::Enter);
  EXPECT_FALSE(g.analysis->notice);
  EXPECT_EQ(g.menu_sound, sound::SELECT);
}

TEST(LapAnalysis, PickerWindow) {
  // The window starts three rows above the cursor, 20 - 3 = 17, but not before 0 and not so late
  // that rows are left blank: at cursor 30 it starts at 22, not 27. The cursor may equal the row
  // count, because the browse row follows the laps.
  struct Case {
    size_t rows, cursor, first;
  };
  for (const Case c :
       {Case{30, 20, 17}, Case{30, 30, 22}, Case{30, 2, 0}, Case{5, 5, 0}, Case{0, 0, 0}})
    EXPECT_EQ(an::picker_first(c.rows, c.cursor), c.first) << c.rows << " " << c.cursor;
}
