// Race replay files: version 3 round trips, older versions, truncation,
// the header's odd values, validation and crash-safe saving.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "kelv-sim/replay.hpp"
#include "support/byte_writer.hpp"
#include "support/temp_dir.hpp"

using kelv_sim::replay::Replay;
using kelv_sim::replay::ReplayFrame;
using kelv_sim::replay::ReplayRecorder;
using kelv_test::ByteWriter;
namespace race = kelv_sim::race;

namespace {

// Gears, handbrake, respawn, input car and the fly-by flag keep their defaults, so callers set
// only the ones they need.
ReplayFrame frame(float dt, float throttle, float brake, float steer) {
  ReplayFrame f;
  f.dt = dt;
  f.input.throttle = throttle;
  f.input.brake = brake;
  f.input.steer = steer;
  return f;
}

// The shared starting point must pass validate() as it stands, because the validation cases each
// break one thing in it. It has three cars, so slots 0 to 2 are valid and 3 is the first one
// outside. The division stays unset; tests that need one set it themselves.
Replay sample_replay() {
  Replay r;
  r.player = 1;
  r.cars = {3, 1, 2};
  r.name = "Oval Park 1";
  // The accented letter takes two bytes in UTF-8 but has a Latin-1 code, so unlike the euro sign
  // in a later test it survives the narrowing.
  r.driver = "Ren\xc3\xa9";  // René
  r.car_name = "Hornet";
  r.profiles = {"Ace", "", "Blitz"};
  r.tick_hz = 60.0f;
  r.race_time = 183045;
  r.best_lap = 59001;
  r.difficulty = race::Difficulty::Beginner;
  r.track = 7;
  r.laps = 3;
  r.catch_up = true;
  r.manual_gears = true;
  r.frames.push_back(frame(1.0f / 60.0f, 1.0f, 0.0f, -0.0f));
  ReplayFrame f = frame(0.0f, 0.25f, 0.75f, -1.0f);
  f.input.gear_up = 1;
  f.input.handbrake = 1;
  f.skip_flyby = true;
  f.respawn = 2;
  // Slot 0 has to stay distinct from no car, which is why the file stores slots plus one.
  f.input_car = 0;
  r.frames.push_back(f);
  f = frame(0.5f, std::numeric_limits<float>::denorm_min(), 0.0f, 0.999f);
  f.input.gear_down = 1;
  f.input_car = 2;
  r.frames.push_back(f);
  return r;
}

// The header of an older version, written field by field.
ByteWriter old_header(std::string_view magic) {
  // After the magic come track 4, laps 5, a flag byte with only the knockout bit set, the division
  // tag 0, the difficulty 1, the player's slot 0 and a count of two cars, numbers 10 and 11. Each
  // text follows its length byte. The header stops after the car name, where the versions begin to
  // differ, and the caller appends the rest.
  ByteWriter w;
  w.text(magic).u32(4).u32(5).u8(0b100).u8(0).u8(1).u8(0).u8(2).u32(10).u32(11);
  w.u8(4).text("Demo").u8(3).text("Bob").u8(2).text("GT");
  return w;
}

// A frame takes 18 bytes: four floats (length, throttle, brake, steer) and two packed bytes. In
// 0x31 the low bit is gear up and the high nibble 3 means input car 2, since slots are stored plus
// one and 0 means none. The last byte, 2, is respawn slot 1 by the same rule.
std::vector<uint8_t> one_frame() {
  return ByteWriter().f32(0.25f).f32(1).f32(0).f32(0.5f).u8(0x31).u8(2).data();
}

}  // namespace

TEST(ReplayFile, RoundTripsEveryFieldBitExactly) {
  Replay r = sample_replay();
  auto bytes = r.write();
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KRR3");
  auto back = Replay::from_bytes(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->player, r.player);
  EXPECT_EQ(back->cars, r.cars);
  EXPECT_EQ(back->name, r.name);
  EXPECT_EQ(back->driver, r.driver);
  EXPECT_EQ(back->car_name, r.car_name);
  EXPECT_EQ(back->profiles, r.profiles);
  EXPECT_EQ(back->tick_hz, r.tick_hz);
  EXPECT_EQ(back->race_time, r.race_time);
  EXPECT_EQ(back->best_lap, r.best_lap);
  EXPECT_EQ(back->division, r.division);
  EXPECT_EQ(back->difficulty, r.difficulty);
  EXPECT_EQ(back->track, r.track);
  EXPECT_EQ(back->laps, r.laps);
  EXPECT_EQ(back->catch_up, r.catch_up);
  EXPECT_EQ(back->knockout, r.knockout);
  EXPECT_EQ(back->manual_gears, r.manual_gears);
  ASSERT_EQ(back->frames.size(), r.frames.size());
  for (size_t i = 0; i < r.frames.size(); ++i) {
    const ReplayFrame& a = r.frames[i];
    const ReplayFrame& b = back->frames[i];
    // Bits, not values: -0.0 and denormals must survive.
    EXPECT_EQ(std::bit_cast<uint32_t>(a.dt), std::bit_cast<uint32_t>(b.dt)) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.input.throttle), std::bit_cast<uint32_t>(b.input.throttle));
    EXPECT_EQ(std::bit_cast<uint32_t>(a.input.brake), std::bit_cast<uint32_t>(b.input.brake));
    EXPECT_EQ(std::bit_cast<uint32_t>(a.input.steer), std::bit_cast<uint32_t>(b.input.steer)) << i;
    // The whole-frame comparison also covers the gears, handbrake, respawn, input car and fly-by
    // flag. It can't replace the bit checks above, because -0.0f == 0.0f holds.
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_TRUE(std::signbit(back->frames[0].input.steer));
  // Writing what was read gives the same bytes.
  EXPECT_EQ(back->write(), bytes);
}

// Division 0 must come back as a set value, not as none; the separate tag byte makes that
// possible. The division is stored in the byte that otherwise holds the difficulty, so the
// difficulty is not compared here.
TEST(ReplayFile, DivisionAndNoPlayerRoundTrip) {
  Replay r = sample_replay();
  r.division = 0;
  r.player.reset();
  r.tick_hz.reset();
  r.race_time.reset();
  r.best_lap.reset();
  auto back = Replay::from_bytes(r.write());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->division, std::optional<uint8_t>(0));
  EXPECT_FALSE(back->player);
  EXPECT_FALSE(back->tick_hz);
  EXPECT_FALSE(back->race_time);
  EXPECT_FALSE(back->best_lap);
}

TEST(ReplayFile, OlderVersionsReadAndRewriteAsVersion3) {
  // KRR1: no profiles, no tick.
  auto v1 = old_header("KRR1").u32(0).u32(61000).u32(1).bytes(one_frame()).data();
  // KRR2: profiles, no tick.
  auto v2 =
      old_header("KRR2").u8(2).u8(1).text("A").u8(0).u32(7).u32(0).u32(1).bytes(one_frame()).data();
  for (const auto& [bytes, profiles] : {std::pair{v1, std::vector<std::string>{}},
                                        std::pair{v2, std::vector<std::string>{"A", ""}}}) {
    auto r = Replay::from_bytes(bytes);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->track, 4u);
    EXPECT_EQ(r->laps, 5u);
    EXPECT_TRUE(r->knockout);
    EXPECT_FALSE(r->catch_up);
    EXPECT_EQ(r->difficulty, race::Difficulty::Medium);
    EXPECT_EQ(r->player, std::optional<size_t>(0));
    EXPECT_EQ(r->cars, (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(r->name, "Demo");
    EXPECT_EQ(r->driver, "Bob");
    EXPECT_EQ(r->car_name, "GT");
    EXPECT_EQ(r->profiles, profiles);
    EXPECT_FALSE(r->tick_hz);
    ASSERT_EQ(r->frames.size(), 1u);
    const ReplayFrame& f = r->frames[0];
    EXPECT_EQ(f.dt, 0.25f);
    EXPECT_EQ(f.input.steer, 0.5f);
    EXPECT_EQ(f.input.gear_up, 1);
    EXPECT_EQ(f.input.gear_down, 0);
    EXPECT_EQ(f.input_car, std::optional<size_t>(2));
    EXPECT_EQ(f.respawn, std::optional<size_t>(1));

    auto again = r->write();
    EXPECT_EQ(std::string(again.begin(), again.begin() + 4), "KRR3");
    auto back = Replay::from_bytes(again);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->profiles, profiles);
    EXPECT_EQ(back->frames, r->frames);
  }
  // The version 1 file's profile count and tick are written as zeros.
  auto again = Replay::from_bytes(v1)->write();
  // The terms are magic, track, laps, five single bytes (flags, division tag, difficulty, player,
  // car count), two car numbers of four bytes, then Demo, Bob and GT with a length byte each. That
  // makes 37, the offset of the profile count. A change to the header layout before that point
  // must be followed here.
  size_t after_texts = 4 + 4 + 4 + 5 + 8 + 5 + 4 + 3;
  EXPECT_EQ(again[after_texts], 0);  // profile count
  EXPECT_EQ(again[after_texts + 1] | again[after_texts + 2] | again[after_texts + 3] |
                again[after_texts + 4],
            0);  // tick
  EXPECT_EQ(Replay::from_bytes(v1)->best_lap, std::optional<uint32_t>(61000));
}

TEST(ReplayFile, OddHeaderValues) {
  auto bytes = sample_replay().write();
  // Magic, track and laps fill bytes 0 to 11, so the flags are byte 12, the division tag 13, the
  // difficulty or division 14 and the player 15. The reader tolerates odd values: a slot beyond
  // the cars becomes no player, and a difficulty of 9 becomes Hard.
  bytes[15] = 200;    // player
  bytes[14] = 9;      // difficulty
  bytes[12] |= 0xF8;  // unused flag bits
  auto r = Replay::from_bytes(bytes);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->player);
  EXPECT_EQ(r->difficulty, race::Difficulty::Hard);
  EXPECT_FALSE(r->division);
  EXPECT_TRUE(r->catch_up);
  // With the tag set, byte 14 is read as the division, so the 9 that gave Hard above now gives
  // division 9, unclamped.
  bytes[13] = 7;  // any non-zero tag
  r = Replay::from_bytes(bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->division, std::optional<uint8_t>(9));
  // A negative or zero tick counts as none.
  Replay neg = sample_replay();
  neg.tick_hz = -5.0f;
  EXPECT_FALSE(Replay::from_bytes(neg.write())->tick_hz);
}

// Cuts shorter than the magic count as truncated too, not as a foreign file. The data must end
// exactly after the last frame, so one extra byte is refused with the same message.
TEST(ReplayFile, EveryCutAndEveryExtraByteIsTruncated) {
  auto bytes = sample_replay().write();
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    auto r = Replay::from_bytes(cut);
    ASSERT_FALSE(r) << n;
    EXPECT_EQ(r.error(), "recording is truncated") << n;
  }
  bytes.push_back(0);
  EXPECT_EQ(Replay::from_bytes(bytes).error(), "recording is truncated");
}

TEST(ReplayFile, ForeignMagicAndHugeFrameCount) {
  EXPECT_EQ(Replay::from_bytes(ByteWriter().text("KRR4").zeros(40).data()).error(),
            "not a Kelvrun recording");
  EXPECT_EQ(Replay::from_bytes(ByteWriter().text("GHL1").data()).error(),
            "not a Kelvrun recording");
  // A frame count whose byte size only fits in 64 bits is refused, not allocated.
  auto r = old_header("KRR1").u32(0).u32(0).u32(0xFFFFFFFF).zeros(18).data();
  EXPECT_EQ(Replay::from_bytes(r).error(), "recording is truncated");
  // parse reads only the header.
  auto head = Replay::parse(sample_replay().write());
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->frames.empty());
  EXPECT_EQ(head->name, "Oval Park 1");
}

// The length byte limits a text to 255 characters, so 300 are cut to 255. A character above U+00FF
// becomes a single question mark, whatever its UTF-8 length, and so does a byte that is not valid
// UTF-8.
TEST(ReplayFile, TextsAreCutAndNarrowedToLatin1) {
  Replay r = sample_replay();
  r.name = std::string(300, 'x');
  r.driver =
      "A\xe2\x82\xac"
      "B";              // A, euro sign, B
  r.car_name = "\xff";  // not UTF-8
  auto back = Replay::from_bytes(r.write());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->name, std::string(255, 'x'));
  EXPECT_EQ(back->driver, "A?B");
  EXPECT_EQ(back->car_name, "?");
}

TEST(ReplayFile, InputCarAndRespawnBytes) {
  Replay r = sample_replay();
  // With one frame left, its two packed bytes are the last two of the file.
  r.frames.resize(1);
  r.frames[0].input_car = 20;
  r.frames[0].respawn = 300;
  auto bytes = r.write();
  // Stored plus one, slot 20 would need 21 in a nibble and slot 300 would need 301 in a byte. Both
  // saturate, at 15 and 255, and so read back as slots 14 and 254. write() does not refuse them;
  // checking slots against the cars is left to validate().
  EXPECT_EQ(bytes[bytes.size() - 2] >> 4, 15);
  EXPECT_EQ(bytes[bytes.size() - 1], 255);
  auto back = Replay::from_bytes(bytes);
  EXPECT_EQ(back->frames[0].input_car, std::optional<size_t>(14));
  EXPECT_EQ(back->frames[0].respawn, std::optional<size_t>(254));
}

TEST(ReplayFile, Validation) {
  struct Case {
    const char* what;
    void (*change)(Replay&);
    const char* message;  // nullptr: valid
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The lambdas must capture nothing to convert to plain function pointers, and a static variable
  // can be used without a capture.
  static float s_nan;
  s_nan = nan;
  const Case cases[] = {
      {"sample", [](Replay&) {}, nullptr},
      {"no cars",
       [](Replay& r) {
         r.cars.clear();
         r.profiles.clear();
         r.player.reset();
       },
       "the recording has 0 cars"},
      {"17 cars",
       [](Replay& r) {
         r.cars.assign(17, 1);
         r.profiles.clear();
       },
       "the recording has 17 cars"},
      {"16 cars",
       [](Replay& r) {
         // The profiles are cleared because a list that is not empty must have one entry per car;
         // three names for 16 cars would fail.
         r.cars.assign(16, 1);
         r.profiles.clear();
       },
       nullptr},
      {"player outside", [](Replay& r) { r.player = 3; }, "the player's slot is not in the race"},
      {"no player", [](Replay& r) { r.player.reset(); }, nullptr},
      {"short profile list", [](Replay& r) { r.profiles.pop_back(); },
       "the recording's driver list does not match its cars"},
      {"no profiles", [](Replay& r) { r.profiles.clear(); }, nullptr},
      {"tick infinite", [](Replay& r) { r.tick_hz = std::numeric_limits<float>::infinity(); },
       "the physics tick is out of range"},
      {"tick 1001", [](Replay& r) { r.tick_hz = 1001.0f; }, "the physics tick is out of range"},
      {"tick 1000", [](Replay& r) { r.tick_hz = 1000.0f; }, nullptr},
      {"dt 1", [](Replay& r) { r.frames[0].dt = 1.0f; }, nullptr},
      {"dt -0", [](Replay& r) { r.frames[0].dt = -0.0f; }, nullptr},
      {"dt above 1", [](Replay& r) { r.frames[0].dt = std::nextafter(1.0f, 2.0f); },
       "a frame's length is out of range"},
      {"dt negative", [](Replay& r) { r.frames[0].dt = -1e-9f; },
       "a frame's length is out of range"},
      {"dt NaN", [](Replay& r) { r.frames[1].dt = s_nan; }, "a frame's length is out of range"},
      {"steer NaN", [](Replay& r) { r.frames[2].input.steer = s_nan; },
       "a frame's input is not a number"},
      {"brake inf",
       [](Replay& r) { r.frames[0].input.brake = -std::numeric_limits<float>::infinity(); },
       "a frame's input is not a number"},
      {"respawn outside", [](Replay& r) { r.frames[1].respawn = 3; },
       "a frame names a car that is not in the race"},
      {"input car outside", [](Replay& r) { r.frames[2].input_car = 3; },
       "a frame names a car that is not in the race"},
      {"two hours", [](Replay& r) { r.frames.assign(7200, frame(1.0f, 0, 0, 0)); }, nullptr},
      {"longer", [](Replay& r) { r.frames.assign(7201, frame(1.0f, 0, 0, 0)); },
       "the recording is too long"},
      // The first failure wins.
      {"cars before frames",
       [](Replay& r) {
         r.cars.clear();
         r.profiles.clear();
         r.player.reset();
         r.frames[0].dt = 5;
       },
       "the recording has 0 cars"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh sample, so no change carries over to the next.
    Replay r = sample_replay();
    c.change(r);
    auto v = r.validate();
    if (c.message) {
      ASSERT_FALSE(v) << c.what;
      EXPECT_EQ(v.error(), c.message) << c.what;
    } else {
      // gtest evaluates the streamed text only when the check fails, so error() is not called on a
      // valid result.
      EXPECT_TRUE(v) << c.what << ": " << v.error();
    }
  }
}

// The recorder does not check slots: this replay has no cars, yet respawn 4 is kept. It leaves the
// input car unset.
TEST(ReplayFile, RecorderAppendsExactlyWhatItIsGiven) {
  Replay r;
  kelv_sim::car::CarInput in{.throttle = 0.5f, .brake = 0.25f, .steer = -0.125f, .gear_up = 1};
  ReplayRecorder::push_frame(r, 0.02f, in, 4, true);
  ReplayRecorder::push_frame(r, 0.01f, {}, std::nullopt, false);
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(r.frames[0].input, in);
  EXPECT_EQ(r.frames[0].dt, 0.02f);
  EXPECT_EQ(r.frames[0].respawn, std::optional<size_t>(4));
  EXPECT_TRUE(r.frames[0].skip_flyby);
  EXPECT_FALSE(r.frames[0].input_car);
  EXPECT_FALSE(r.frames[1].respawn);
  EXPECT_FALSE(r.frames[1].skip_flyby);
}

TEST(ReplayFile, SaveAndLoad) {
  kelv_test::TempDir dir;
  Replay r = sample_replay();
  auto path = dir.path() / "Replays" / "deep" / "race.krr";
  ASSERT_TRUE(r.save(path));
  auto back = Replay::load(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->write(), r.write());
  // Only the file remains in the folder: the temporary file was renamed.
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path.parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
  // A missing file gives the system's text.
  auto missing = Replay::load(dir.path() / "none.krr");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  // A save into a folder that cannot be made keeps the old recording.
  dir.write("blocked", "x");
  // A plain file already has the folder's name, so the folder can't be created and save must
  // report failure.
  EXPECT_FALSE(r.save(dir.path() / "blocked" / "r.krr"));
}

// Separators, colons and control characters such as a newline become underscores, while dots and
// spaces stay. The climbing path therefore turns into one harmless-looking name inside the folder.
// Names that are empty or consist of one or two dots give no file name, so callers must handle an
// empty result.
TEST(ReplayFile, FileNamesStayInTheirFolder) {
  using kelv_sim::replay::file_name;
  EXPECT_EQ(file_name("Oval Park 1"), std::optional<std::string>("Oval Park 1.krr"));
  EXPECT_EQ(file_name("../../etc/passwd"), std::optional<std::string>(".._.._etc_passwd.krr"));
  EXPECT_EQ(file_name("a\\b:c\nd"), std::optional<std::string>("a_b_c_d.krr"));
  EXPECT_FALSE(file_name(""));
  EXPECT_FALSE(file_name(".."));
  EXPECT_FALSE(file_name("."));
}
