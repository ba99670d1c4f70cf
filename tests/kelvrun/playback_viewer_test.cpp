// The replay viewer on a scripted race (keyframes, seeks, taps against holds,
// lap jumps, rates, the end, the card's fade, the keyframe budget, the speed
// trace) and on the sample game's recorded race (playing to the end, seeks
// that give the same race bit for bit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelv-data/qde.hpp"
#include "kelvrun/playback/playback.hpp"
#include "kelvrun/playback/transport_keys.hpp"

using kelvrun::playback::Keyframe;
using kelvrun::playback::Playback;
using kelvrun::playback::ReplayRace;
using kelvrun::playback::Snapshot;
using A = kelvrun::playback::TransportAction;

namespace {

// A race whose whole state is its clock and a digest of every step taken, so
// a restore and a different path of steps both show.
class ScriptedRace final : public ReplayRace {
 public:
  struct Snap final : Snapshot {
    double clock = 0;
    uint64_t digest = 0;
    size_t size = 1000;
    size_t bytes() const override { return size; }
  };

  explicit ScriptedRace(double start) : clock_(start) {}

  double clock() const override { return clock_; }
  std::unique_ptr<Snapshot> snapshot() const override {
    auto s = std::make_unique<Snap>();
    s->clock = clock_;
    s->digest = digest_;
    s->size = snap_size;
    return s;
  }
  void restore(const Snapshot& snap) override {
    const auto& s = static_cast<const Snap&>(snap);
    clock_ = s.clock;
    digest_ = s.digest;
    ++restores;
  }
  void advance(double s, bool with_view) override {
    clock_ += s * 1000.0;
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    digest_ = digest_ * 1000003u ^ bits;
    (with_view ? viewed_s : hidden_s) += s;
    longest = std::max(longest, s);
  }
  void place_recorded(double) override { ++placed; }
  void camera_tick(float) override { ++camera_ticks; }
  void reset_effects() override { ++resets; }

  uint64_t digest() const { return digest_; }

  size_t snap_size = 1000;
  int restores = 0, placed = 0, camera_ticks = 0, resets = 0;
  double viewed_s = 0, hidden_s = 0, longest = 0;

 private:
  double clock_ = 0;
  uint64_t digest_ = 0;
};

const kelv_data::qde::Qde& no_records() {
  static const kelv_data::qde::Qde q;
  return q;
}

// A viewer of a 20-s file with laps starting at 6, 10 and 14 s.
Playback viewer() {
  Playback pb;
  pb.length = 20000;
  pb.lap_marks = {6000, 10000, 14000};
  pb.finish = 18000;
  return pb;
}

// One race frame as the race tick runs it: keys, update, card.
bool frame(Playback& pb, ScriptedRace& race, float dt, kelvrun::playback::ActionSet keys = {}) {
  const auto seek = kelvrun::playback::playback_keys(pb, keys, dt, race.clock());
  const bool sought = pb.update(race, no_records(), 0, dt, seek);
  pb.ease_card(dt);
  return sought;
}

kelvrun::playback::ActionSet held(A a) {
  kelvrun::playback::ActionSet s;
  s.add(a);
  return s;
}

// Plays frames of dt until the clock reaches t.
void play_to(Playback& pb, ScriptedRace& race, double t, float dt = 0.05f) {
  while (race.clock() < t) frame(pb, race, dt);
}

// Plays in frames of at most half a second up to t, then seeks to t exactly.
void start_at(Playback& pb, ScriptedRace& race, double t) {
  while (race.clock() < t - 1e-3) frame(pb, race, float(std::min(0.5, (t - race.clock()) / 1000)));
  pb.seek(race, t);
}

}  // namespace

TEST(PlaybackViewer, KeyframesEveryHalfSecondOfFileTime) {
  Playback pb = viewer();
  ScriptedRace race(-6000);
  play_to(pb, race, 3000, 0.1f);
  ASSERT_GE(pb.keyframes.size(), 16u);
  EXPECT_EQ(pb.keyframes.front().time, -6000);
  for (size_t i = 1; i < pb.keyframes.size(); ++i)
    EXPECT_GE(pb.keyframes[i].time - pb.keyframes[i - 1].time, 500.0 - 1e-9) << i;
  // Sub-steps of at most 1/30 s, each followed by the recorded car's pose.
  EXPECT_LE(race.longest, 1.0 / 30.0 + 1e-12);
  EXPECT_EQ(race.hidden_s, 0.0);
  EXPECT_GE(race.placed, 269);
}

TEST(PlaybackViewer, SeekCases) {
  struct Case {
    const char* name;
    double from, target;
    int restores;
    double clock_after;
    double hidden_lo, hidden_hi;  // ms re-simulated without the view
  };
  // Keyframes cover -6000..8000 (every 500 ms); the clock is at 8000.
  const Case cases[] = {
      {"back within the keyframes", 8000, 3210, 1, 3210, 0, 500},
      {"forward past the keyframes", 8000, 12000, 0, 12000, 4000, 4000},
      {"to the clock itself", 8000, 8000, 0, 8000, 0, 0},
      {"below 0 is 0", 8000, -700, 1, 0, 0, 500},
      {"past the end is the end", 8000, 99999, 0, 20000, 12000, 12000},
      {"forward over recorded time", 1234, 7100, 1, 7100, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playback pb = viewer();
    ScriptedRace race(-6000);
    start_at(pb, race, 8000);
    if (c.from != 8000) pb.seek(race, c.from);
    const int restores = race.restores, resets = race.resets;
    const double hidden = race.hidden_s;
    pb.end_choice = true;
    pb.seek(race, c.target);
    EXPECT_EQ(race.restores - restores, c.restores);
    EXPECT_NEAR(race.clock(), c.clock_after, 1e-6);
    const double ms = (race.hidden_s - hidden) * 1000.0;
    EXPECT_GE(ms, c.hidden_lo - 1e-6);
    EXPECT_LE(ms, c.hidden_hi + 1e-6);
    EXPECT_EQ(race.resets - resets, 1);
    EXPECT_EQ(pb.end_choice, c.clock_after == 20000)
        << "a seek clears the end unless it lands there";
  }
}

TEST(PlaybackViewer, SeekBeforeTheFirstKeyframeStaysOnIt) {
  Playback pb = viewer();
  ScriptedRace race(1000);
  play_to(pb, race, 4000, 0.5f);
  pb.seek(race, 200);
  EXPECT_EQ(race.clock(), 1000);
  EXPECT_EQ(race.restores, 1);
}

TEST(PlaybackViewer, SeekingFromBeforeAndAfterGivesTheSameRace) {
  Playback pb = viewer();
  ScriptedRace race(-6000);
  play_to(pb, race, 9000, 1.0f / 60);
  pb.seek(race, 4321);
  const uint64_t from_after = race.digest();
  pb.seek(race, 1000);
  pb.seek(race, 4321);
  EXPECT_EQ(race.digest(), from_after);
  // A keyframe's own time gives the state it was taken in.
  const auto& k = static_cast<const ScriptedRace::Snap&>(*pb.keyframes[20].snapshot);
  pb.seek(race, pb.keyframes[20].time);
  EXPECT_EQ(race.digest(), k.digest);
}

TEST(PlaybackViewer, TapsJumpFiveSecondsHoldsScrub) {
  struct Case {
    const char* name;
    A key;
    int frames;  // held, 0.05 s each
    double clock_after;
  };
  const Case cases[] = {
      {"a rewind tap", A::Rewind, 3, 10000 - 5000},
      {"a forward tap", A::Forward, 4, 10000 + 5000},
      // A hold scrubs at 4x and its release plays on without a jump.
      {"a rewind hold", A::Rewind, 10, 10000 - 10 * 200 + 50},
      {"a forward hold", A::Forward, 10, 10000 + 10 * 200 + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playback pb = viewer();
    ScriptedRace race(-6000);
    start_at(pb, race, 10000);
    for (int i = 0; i < c.frames; ++i) frame(pb, race, 0.05f, held(c.key));
    frame(pb, race, 0.05f);  // released
    EXPECT_NEAR(race.clock(), c.clock_after, 1e-3);
  }
}

TEST(PlaybackViewer, HeldRewindStopsAtTheStartOfTheFile) {
  Playback pb = viewer();
  ScriptedRace race(-6000);
  start_at(pb, race, 300);
  pb.playing = false;
  for (int i = 0; i < 20; ++i) frame(pb, race, 0.05f, held(A::Rewind));
  EXPECT_NEAR(race.clock(), 0.0, 1e-6);
  EXPECT_EQ(pb.scrub, 0);
}

TEST(PlaybackViewer, LapJumps) {
  struct Case {
    double at;
    A key;
    double clock_after;
  };
  const Case cases[] = {
      {10500, A::PrevLap, 6000},  // within 1.5 s of a lap's start: the lap before
      {12000, A::PrevLap, 10000}, {6500, A::PrevLap, 0},  // within 1.5 s after GO: the file's start
      {9960, A::NextLap, 14000},  {9940, A::NextLap, 10000},
      {15000, A::NextLap, 15000},  // the last lap: no jump
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Playback pb = viewer();
    ScriptedRace race(-6000);
    start_at(pb, race, 8000);
    pb.seek(race, c.at);
    pb.playing = false;
    frame(pb, race, 0.05f, held(c.key));
    EXPECT_NEAR(race.clock(), c.clock_after, 1e-6);
  }
}

TEST(PlaybackViewer, RatesSetTheFileTimeOfAFrame) {
  const double expected[] = {25, 50, 100, 200, 400};
  for (uint32_t i = 0; i < 5; ++i) {
    Playback pb = viewer();
    ScriptedRace race(1000);
    pb.speed = i;
    frame(pb, race, 0.1f);
    EXPECT_NEAR(race.clock() - 1000, expected[i], 1e-3) << i;
  }
  // Paused: only the camera moves; holding forward while paused plays at 4x.
  Playback pb = viewer();
  ScriptedRace race(1000);
  pb.playing = false;
  frame(pb, race, 0.1f);
  EXPECT_EQ(race.clock(), 1000);
  EXPECT_EQ(race.camera_ticks, 1);
  frame(pb, race, 0.1f, held(A::Forward));
  EXPECT_NEAR(race.clock(), 1400, 1e-3);
}

TEST(PlaybackViewer, TheEndAndItsChoice) {
  Playback pb = viewer();
  ScriptedRace race(19000);
  pb.speed = 4;
  while (!pb.end_choice) frame(pb, race, 1.0f / 60);
  EXPECT_NEAR(race.clock(), 20000, 0.1001);  // the last sub-step is cut to the time left
  EXPECT_FALSE(pb.playing);
  // Lap keys and taps do nothing at the end; the transport keys choose.
  frame(pb, race, 0.05f, held(A::PrevLap));
  frame(pb, race, 0.05f, held(A::Forward));
  EXPECT_NEAR(race.clock(), 20000, 0.1001);
  EXPECT_EQ(pb.choice, 1u);
  frame(pb, race, 0.05f);
  frame(pb, race, 0.05f, held(A::Confirm));
  EXPECT_TRUE(pb.leave);
  // WATCH AGAIN plays from the start of the file.
  Playback again = viewer();
  ScriptedRace race2(19990);
  play_to(again, race2, 20000);
  ASSERT_TRUE(again.end_choice);
  frame(again, race2, 0.05f, held(A::PlayPause));
  EXPECT_EQ(race2.clock(), 19990);  // the first keyframe: nothing earlier exists
  EXPECT_TRUE(again.playing);
  EXPECT_FALSE(again.end_choice);
  // A seek from the end clears it and stays paused.
  Playback bar = viewer();
  ScriptedRace race3(19000);
  play_to(bar, race3, 20000);
  bar.seek(race3, 19500);
  EXPECT_FALSE(bar.end_choice);
  EXPECT_FALSE(bar.playing);
}

TEST(PlaybackViewer, CardFadesAfterTheLastInput) {
  Playback pb = viewer();
  ScriptedRace race(1000);
  frame(pb, race, 0.1f, held(A::Telemetry));
  EXPECT_NEAR(pb.unfold, 1.0f - std::exp(-1.2f), 1e-6);
  // The timer starts one frame after the key is let go.
  for (int i = 0; i < 31; ++i) frame(pb, race, 0.1f);
  EXPECT_GT(pb.card_timer, 0.0f);
  EXPECT_NEAR(pb.card_alpha, 1.0f, 1e-6);
  for (int i = 0; i < 20; ++i) frame(pb, race, 0.1f);
  EXPECT_EQ(pb.card_timer, 0.0f);
  EXPECT_LT(pb.card_alpha, 0.01f);
  // Paused, the card comes back and stays.
  pb.playing = false;
  for (int i = 0; i < 60; ++i) frame(pb, race, 0.1f);
  EXPECT_GT(pb.card_alpha, 0.99f);
}

TEST(PlaybackViewer, KeyframesThinInsteadOfGrowingPastTheBudget) {
  Playback pb = viewer();
  pb.length = 600000;
  pb.keyframe_budget = 10 * 1000;
  ScriptedRace race(0);
  play_to(pb, race, 60000, 0.1f);
  EXPECT_LE(pb.keyframe_bytes, pb.keyframe_budget);
  EXPECT_LE(pb.keyframes.size(), 10u);
  EXPECT_GE(pb.keyframes.size(), 5u);
  EXPECT_GE(pb.key_ms, 6000.0);
  for (size_t i = 1; i < pb.keyframes.size(); ++i)
    EXPECT_GE(pb.keyframes[i].time - pb.keyframes[i - 1].time, pb.key_ms - 1e-6);
  EXPECT_EQ(pb.keyframes.front().time, 0.0);
  // Seeking still lands where asked.
  pb.seek(race, 12345);
  EXPECT_NEAR(race.clock(), 12345, 1e-6);
}

namespace {

// A recording of one car on a straight line along x, a record every 100 ms
// up to 20 s: `before` m per record until GO, then 1 m per record (36 km/h).
kelv_data::qde::Qde line_demo(float before) {
  kelv_data::qde::Qde q;
  q.car_count = 1;
  q.slots[0].used = true;
  float x = 0;
  for (uint32_t i = 0; i <= 200; ++i) {
    kelv_data::qde::QdeRecord r;
    r.time_ms = i * 100;
    r.slot_mask = 1;
    r.cars.resize(1);
    r.cars[0].position = {x, 0, 0};
    q.records.push_back(r);
    x += i < 60 ? before : 1.0f;
  }
  return q;
}

}  // namespace

TEST(PlaybackTrace, TopMarkIsTheLaterOfEqualSpeedsBetweenGoAndTheFinish) {
  const auto q = line_demo(1.0f);
  Playback pb = Playback::open(q, nullptr);
  EXPECT_EQ(pb.length, 20000);
  EXPECT_EQ(pb.lap_marks, (std::vector<double>{6000}));
  pb.build_trace(q, 0);
  ASSERT_EQ(pb.trace.size(), 354u);
  for (float v : pb.trace) ASSERT_EQ(v, 36.0f);
  ASSERT_TRUE(pb.top_mark);
  EXPECT_EQ(*pb.top_mark, (kelvrun::playback::TopMark{36, 20000}));
  // With a finish, nothing after it.
  Playback fin = Playback::open(q, nullptr);
  fin.finish = 15000;
  fin.build_trace(q, 0);
  ASSERT_TRUE(fin.top_mark);
  EXPECT_EQ(fin.top_mark->time, 264 * 20000.0 / 353);
  // Built once: a second call keeps the first trace.
  fin.trace[0] = 1;
  fin.build_trace(q, 0);
  EXPECT_EQ(fin.trace[0], 1);
}

TEST(PlaybackTrace, TopMarkIgnoresTheCountdown) {
  const auto q = line_demo(3.0f);  // 108 km/h before GO
  Playback pb = Playback::open(q, nullptr);
  pb.build_trace(q, 0);
  ASSERT_TRUE(pb.top_mark);
  EXPECT_GE(pb.top_mark->time, 6000);
  EXPECT_LT(pb.top_mark->kmh, 108u);
  EXPECT_GT(*std::max_element(pb.trace.begin(), pb.trace.end()), 107.0f);
}

TEST(PlaybackTrace, FewerThanTwoRecordsGiveNoTrace) {
  auto q = line_demo(1.0f);
  q.records.resize(1);
  Playback pb = Playback::open(q, nullptr);
  EXPECT_EQ(pb.length, 0);
  pb.build_trace(q, 0);
  EXPECT_TRUE(pb.trace.empty());
  EXPECT_FALSE(pb.top_mark);
  // A file without records ends when the clock reaches 0.
  Playback none = Playback::open(no_records(), nullptr);
  ScriptedRace race(-1000);
  for (int i = 0; i < 100 && !none.end_choice; ++i)
    none.update(race, no_records(), 0, 0.05f, std::nullopt);
  EXPECT_TRUE(none.end_choice);
  EXPECT_NEAR(race.clock(), 0, 0.1001);
}
