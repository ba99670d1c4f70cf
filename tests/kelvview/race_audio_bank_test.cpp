// Race sound bank, engine packs, the listener's placing and the race load's
// Audio stage, on tiny WAV files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelv-audio/wav.hpp"
#include "kelvview/race_audio/engine_sim.hpp"
#include "kelvview/race_audio/race_audio.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::race_audio;
using kelvview::loading::LoadProgress;
using kelvview::loading::Stage;
using kelvview::race_audio::engine_sim::EngineSim;

// Builds a constant clip, n copies of v. The tests care whether a file decodes and which buffer it
// lands in, so how it sounds doesn't matter.
std::vector<uint8_t> tiny_wav(size_t n = 8, int16_t v = 1000) {
  std::vector<int16_t> s(n, v);
  return kelv_audio::wav::write_header(22050, 1, s);
}

// Only ASCII letters are folded. The byte 0xC4 comes through unchanged while the extension after
// it is lowered, so the key doesn't depend on a text encoding.
TEST(SoundKey, LowersAsciiAndTurnsBackslashes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Gear3.WAV", "gear3.wav"},
      {"GEAR3.wav", "gear3.wav"},
      {"starten\\go!.wav", "starten/go!.wav"},
      {"Starten/GO!.wav", "starten/go!.wav"},
      {"\xc4x.WAV", "\xc4x.wav"},  // other bytes stay
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(sound_key(name), key) << name;
}

TEST(SoundBank, SharesEntriesAndRemembersMisses) {
  kelv_test::TempDir dir;
  dir.write_bytes("Sounds/gear3.wav", tiny_wav());
  dir.write_bytes("Sounds/starten/go!.wav", tiny_wav());
  SoundBank bank(dir.path());
  const auto a = bank.get("Gear3.WAV");
  ASSERT_TRUE(a);
  const auto b = bank.get("GEAR3.wav");
  ASSERT_TRUE(b);
  // Equal sample pointers show that the second spelling reached the stored entry. A second decode
  // would have filled another buffer.
  EXPECT_EQ(a->samples.get(), b->samples.get());
  EXPECT_TRUE(bank.get("starten\\go!.wav"));
  EXPECT_TRUE(bank.get("starten/go!.wav"));
  // Four lookups under four spellings leave two entries, one for each normalised key.
  EXPECT_EQ(bank.cache().size(), 2u);

  // A miss is read once: a file that appears later is not seen.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bank.get("spin.wav"));
  dir.write_bytes("Sounds/spin.wav", tiny_wav());
  EXPECT_FALSE(bank.get("Spin.wav"));
  // A missing file is no error and prints nothing, unlike a file that exists but can't be decoded.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoundBank, UndecodableSampleSpeaksOnce) {
  kelv_test::TempDir dir;
  dir.write("Sounds/crash2.wav", "this is no wave");
  SoundBank bank(dir.path());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bank.get("Crash2.wav"));
  EXPECT_FALSE(bank.get("crash2.wav"));
  // Two lookups give one line, because the failed decode is stored as a miss. The message carries
  // the normalised key, not the spelling asked for.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "sound crash2.wav: not a RIFF WAVE file\n");
}

// One engine.cfg text and what loading it must give. The numbers and the name are compared only
// for valid packs, so rejected rows leave them at their defaults.
struct PackCase {
  std::string cfg;
  bool valid;
  float min_rpm = 0, max_rpm = 0;
  size_t loops = 0;
  std::string name = {};
};

// A pack needs an rpm range that isn't empty: two loops at 1000 fail alone but pass with a redline
// of 7000. Lines that are too short, or whose keyword isn't spelled exactly, are skipped, while a
// number that can't be parsed or isn't finite rejects the whole pack. An undecodable loop is
// dropped and the rest may still make a valid pack.
TEST(EngineSim, LoadsPacks) {
  const std::vector<PackCase> cases = {
      {"Engine V8 twin\nLoop a.wav 1000 0\nLoop b.wav 5000 1\n", true, 1000, 5000, 2, "V8 twin"},
      {"Loop a.wav 1000 0\r\nLoop b.wav 1000 1\r\n", false},
      {"Loop a.wav 1000 0\nLoop b.wav 1000 1\nRedline 7000\n", true, 1000, 7000, 2},
      {"Loop a.wav 1000 0\nLoop b.wav 3000\nloop b.wav 3000 1\nLoop b.wav 4000 1\n", true, 1000,
       4000, 2},
      {"Loop a.wav 1000 0\nLoop b.wav fast 1\nLoop b.wav 4000 1\n", false},
      {"Loop a.wav 1000 0\nLoop b.wav nan 1\nLoop b.wav 4000 1\n", false},
      {"Loop a.wav 1000 0\nLoop b.wav 2000 inf\n", false},
      {"Loop a.wav 1000 0\n// Loop b.wav 3000 1\n", false},
      {"Loop a.wav 1000 0\n/Loop b.wav 3000 1\nLoop b.wav 3000 1\n", true, 1000, 3000, 2},
      {"Loop a.wav 1000 0\nLoop missing.wav 3000 1\n", false},
      {"Redline x\nLoop a.wav 1000 0\nLoop b.wav 3000 1\n", false},
      {"Loop a.wav 1000 0\nLoop bad.wav 2000 1\nLoop b.wav 3000 1\n", true, 1000, 3000, 2},
      {"Loop a.wav 1000 0\nLoop ../../../Sounds/x.wav 3000 1\n", false},
      {"Engine \xff\nLoop a.wav 1000 0\nLoop b.wav 3000 1\n", false},
  };
  for (const PackCase& c : cases) {
    kelv_test::TempDir dir;
    dir.write_bytes("remaster/engines/car03/a.wav", tiny_wav());
    dir.write_bytes("remaster/engines/car03/b.wav", tiny_wav());
    dir.write("remaster/engines/car03/bad.wav", "junk");
    // This file exists, so the row that climbs out of the pack folder names a real sample. That
    // row must fail because of its path, not because nothing is there.
    dir.write_bytes("Sounds/x.wav", tiny_wav());
    dir.write("remaster/engines/car03/engine.cfg", c.cfg);
    // Captured on each pass, so the output checked below belongs to this case alone.
    testing::internal::CaptureStderr();
    const auto p = EngineSim::load(dir.path(), 3);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(p.has_value(), c.valid) << c.cfg;
    if (c.cfg.find("bad.wav") != std::string::npos) {
      EXPECT_EQ(err, "engine pack remaster/engines/car03/bad.wav: not a RIFF WAVE file\n");
    }
    if (!p) continue;
    EXPECT_EQ(p->min_rpm, c.min_rpm) << c.cfg;
    EXPECT_EQ(p->max_rpm, c.max_rpm) << c.cfg;
    EXPECT_EQ(p->loops.size(), c.loops) << c.cfg;
    EXPECT_EQ(p->name, c.name) << c.cfg;
  }
}

// The number is padded to two digits, so 3 gives car03 and 12 stays car12.
TEST(EngineSim, PackFolderOfTheCarNumber) {
  EXPECT_EQ(kelvview::race_audio::engine_sim::pack_dir(3), "remaster/engines/car03");
  EXPECT_EQ(kelvview::race_audio::engine_sim::pack_dir(12), "remaster/engines/car12");
}

// Makes a pack without files. The loops have no sound, which is enough here because the tests only
// look at the loop index, gain and pitch of the picks.
EngineSim pack_of(std::vector<std::pair<float, float>> loops, float redline = 0) {
  EngineSim p;
  for (auto [rpm, load] : loops) p.loops.push_back({.sound = {}, .rpm = rpm, .load = load});
  // Starts above any loop so that the first one sets the minimum.
  p.min_rpm = INFINITY;
  for (auto& l : p.loops)
    p.min_rpm = std::min(p.min_rpm, l.rpm), p.max_rpm = std::max(p.max_rpm, l.rpm);
  // The redline can only raise the top: loops up to 5000 with 7000 give 7000, and the default 0
  // leaves 5000.
  p.max_rpm = std::max(p.max_rpm, redline);
  return p;
}

// Each loop's gain and pitch after applying the picks in order.
std::vector<std::pair<float, float>> apply(const EngineSim& p, float rpm, float load,
                                           size_t* n = nullptr) {
  // A loop that isn't picked reads as gain 0 and pitch 1.
  std::vector<std::pair<float, float>> out(p.loops.size(), {0.0f, 1.0f});
  const auto picks = p.pick(rpm, load);
  if (n) *n = picks.size();
  // Assigned, not added: when two picks name the same loop, the later one replaces the earlier.
  // The count in n is of picks, so it would include both.
  for (const auto& k : picks) out[k.index] = {k.gain, k.pitch};
  return out;
}

TEST(EngineSim, PicksBlendWithEqualPower) {
  const EngineSim four = pack_of({{1000, 0}, {1000, 1}, {5000, 0}, {5000, 1}});
  const float h = std::sqrt(0.5f);
  size_t n = 0;
  // 3000 is halfway between 1000 and 5000, and the load is halfway too. Each loop gets sqrt(0.5) x
  // sqrt(0.5) = 0.5, and the four squares add up to 1.
  auto g = apply(four, 3000, 0.5f, &n);
  EXPECT_EQ(n, 4u);
  // Pitch is the engine rpm over the loop's own rpm: 3000 / 1000 = 3 and 3000 / 5000 = 0.6.
  const std::vector<float> pitches = {3, 3, 0.6f, 0.6f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(g[i].first, 0.5f, 1e-6f) << i;
    EXPECT_NEAR(g[i].second, pitches[i], 1e-6f) << i;
  }
  // Below the lowest loop and on the highest, only one rpm pair plays, split by load alone. At 800
  // the pitch is still 1, not 0.8, so the rpm is held at the pack's minimum.
  for (float rpm : {800.0f, 5000.0f}) {
    g = apply(four, rpm, 0.5f, &n);
    EXPECT_EQ(n, 2u);
    const size_t lo = rpm < 1000 ? 0 : 2, other = rpm < 1000 ? 2 : 0;
    EXPECT_NEAR(g[lo].first, h, 1e-6f);
    EXPECT_NEAR(g[lo + 1].first, h, 1e-6f);
    EXPECT_EQ(g[lo].second, 1.0f);
    EXPECT_EQ(g[other].first, 0.0f);
    EXPECT_EQ(g[other + 1].first, 0.0f);
  }
  // All loops at load 1 driven off throttle: the on-load pick (gain 0) wins.
  const EngineSim on_only = pack_of({{1000, 1}, {5000, 1}});
  for (const auto& [gain, pitch] : apply(on_only, 3000, 0)) EXPECT_NEAR(gain, 0.0f, 1e-7f);
  // Past the top loop up to the redline: the top loops pitch up.
  const EngineSim red = pack_of({{1000, 0}, {1000, 1}, {5000, 0}, {5000, 1}}, 7000);
  g = apply(red, 7000, 1, &n);
  EXPECT_EQ(n, 2u);
  EXPECT_NEAR(g[3].first, 1.0f, 1e-6f);
  // 7000 / 5000 = 1.4. The redline makes this possible by lifting the pack's maximum above its top
  // loop.
  EXPECT_NEAR(g[3].second, 1.4f, 1e-6f);
}

TEST(ClassicEngine, GainsAndPitch) {
  auto m = classic_engine(5000, true, 0, false, 1);
  EXPECT_NEAR(m.gain[0], 0.75f, 1e-6f);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(m.gain[i], 0.0f);
  EXPECT_NEAR(m.pitch, 1.16746f, 1e-5f);
  // Off throttle at 9000: weights 0.5 and 0.45; at 12000, 0 and 0.9.
  m = classic_engine(9000, false, 0, false, 1);
  // The last factor 0.5 applies to both loops: 1.5 x 0.5 x 0.5 = 0.375 here and 1.0 x 0.45 x 0.5 =
  // 0.225 for the next.
  EXPECT_NEAR(m.gain[0], 1.5f * 0.5f * 0.5f, 1e-6f);
  EXPECT_NEAR(m.gain[1], 1.0f * 0.45f * 0.5f, 1e-6f);
  m = classic_engine(12000, false, 0, false, 1);
  EXPECT_EQ(m.gain[0], 0.0f);
  EXPECT_NEAR(m.gain[1], 0.45f, 1e-6f);
  // w = 1 in the car: only the side loops, scaled by 0.9 and LOOP_GAIN.
  m = classic_engine(5000, true, 1, true, 1);
  EXPECT_EQ(m.gain[0], 0.0f);
  EXPECT_NEAR(m.gain[2], 0.9f * 0.9f * 1.8f * 0.5f, 1e-6f);
  EXPECT_NEAR(m.gain[3], 0.8f * 0.9f * 1.8f * 0.5f, 1e-6f);
  // The pitch floor.
  const float base = kelv_tune::tune::load_f32(PITCH_BASE);
  // The tuning value is shared by the whole process, so it's put back below. Otherwise later pitch
  // checks would run with a base of 0.
  kelv_tune::tune::store_f32(PITCH_BASE, 0);
  EXPECT_EQ(classic_engine(0, true, 0, false, 1).pitch, 0.05f);
  kelv_tune::tune::store_f32(PITCH_BASE, base);
}

TEST(Place, FrontBehindAndSide) {
  Listener l;  // at the origin looking along simulation +z (frame -z)
  const Frame f = Frame::of(l);
  auto [g, p] = place(f, {0, 0, 5}, 10, 100, 1);
  // At 5 m the source is inside the near distance of 10, so distance takes nothing off and the
  // frontal gain of 0.6 remains.
  EXPECT_NEAR(g, 0.6f, 1e-6f);
  EXPECT_NEAR(p, 0.0f, 1e-6f);
  std::tie(g, p) = place(f, {0, 0, -5}, 10, 100, 1);
  // Behind the listener the gain is cut by another 0.6: 0.6 x 0.6 = 0.36.
  EXPECT_NEAR(g, 0.36f, 1e-6f);
  std::tie(g, p) = place(f, {5, 0, 0}, 10, 100, 1);
  EXPECT_GT(p, 0.0f);
  // Another car 55 m ahead: 0.6 x 0.5 x 0.6.
  std::tie(g, p) = place(f, {0, 0, 55}, 10, 100, 0.6f);
  // The fade is linear from near to far: (100 - 55) / (100 - 10) = 0.5.
  EXPECT_NEAR(g, 0.18f, 1e-6f);
  std::tie(g, p) = place(f, {0, 0, 101}, 10, 100, 0.6f);
  EXPECT_EQ(g, 0.0f);
  // near 20, far 21.
  std::tie(g, p) = place(f, {0, 0, 19.9f}, 20, 21, 1);
  EXPECT_NEAR(g, 0.6f, 1e-6f);
  std::tie(g, p) = place(f, {0, 0, 21.5f}, 20, 21, 1);
  EXPECT_EQ(g, 0.0f);
}

TEST(EnvSheet, LinesAndDefaults) {
  const std::string text =
      "EnvSound crowd.wav x 0.8 0 20 10 1 2 3\n"
      "EnvSound\n"
      "ObjectEnvSound 7 flag.wav x 0.5 2 5 30\n"
      "ObjectEnvSound 7\n"
      "objectcolsound -3 cone.wav x x 1.2\n"
      "ObjectColSound 16 big.wav\n"
      "ObjectColSound word named.wav\n";
  const auto sheet = kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  const EnvSheet e = read_env_sheet(sheet);
  // The bare EnvSound row names no sample and adds no entry. The bare ObjectEnvSound row is
  // dropped in the same way.
  ASSERT_EQ(e.env.size(), 1u);
  EXPECT_EQ(e.env[0].sample, "crowd.wav");
  // The row gives a pitch of 0, which is read as 1.
  EXPECT_EQ(e.env[0].pitch, 1.0f);
  EXPECT_EQ(e.env[0].near, 20.0f);
  // The row's far distance of 10 lies below its near distance of 20, so it becomes near + 1. The
  // fade band therefore never has zero or negative width.
  EXPECT_EQ(e.env[0].far, 21.0f);
  EXPECT_EQ(e.env[0].pos.z, 3.0f);
  ASSERT_EQ(e.objects.size(), 1u);
  EXPECT_EQ(e.objects[0].pitch, 2.0f);
  EXPECT_EQ(e.objects[0].far, 30.0f);
  ASSERT_EQ(e.collisions.size(), 3u);
  // A negative type is held at 0, so -3 becomes 0.
  EXPECT_EQ(e.collisions[0].type, 0u);
  EXPECT_EQ(e.collisions[0].pitch, 1.2f);
  EXPECT_EQ(e.collisions[1].type, 16u);
  // A type that isn't a number leaves the type empty, but the row is still kept as the third
  // entry.
  EXPECT_FALSE(e.collisions[2].type);
}

// A game folder with a track whose environment sheet and materials name
// samples in mixed case.
void write_track(const kelv_test::TempDir& dir) {
  // The path uses backslashes while the sheet is written under forward slashes, so loading works
  // only if the separators are converted.
  dir.write("Game/Track4.trk", "EnvSoundName Tracks\\T4\\env.snd\n");
  dir.write("Tracks/T4/env.snd",
            "EnvSound Crowd.WAV x 1 1 5 50 0 0 0\nObjectEnvSound word flag.wav x 1\n"
            "ObjectColSound 2 GEAR3.wav\n");
  // The engine samples and flag.wav aren't written, so a load of this track meets misses as well
  // as sounds.
  for (std::string_view n : RACE_SAMPLES) dir.write_bytes("Sounds/" + std::string(n), tiny_wav());
  dir.write_bytes("Sounds/crowd.wav", tiny_wav());
}

TEST(LoadEnvSounds, KeysSortedOnceWithProgress) {
  kelv_test::TempDir dir;
  write_track(dir);
  kelv_sim::world::Material grass;
  grass.sounds.push_back({.name = "contact", .loop_range = {}, .sample = "Grass.wav"});
  grass.sounds.push_back({.name = "spin", .loop_range = {}, .sample = "crowd.wav"});
  LoadProgress progress;
  const auto pre = load_env_sounds(dir.path(), 4, {grass}, 1, false, progress);
  ASSERT_TRUE(pre) << pre.error();
  std::vector<std::string> keys;
  for (const auto& [k, s] : pre->sounds) keys.push_back(k);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // 14 race + 6 engine + crowd, flag, grass (gear3 and crowd named twice).
  EXPECT_EQ(keys.size(), 23u);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "gason.wav"), keys.end());
  const auto crowd = std::find(keys.begin(), keys.end(), "crowd.wav") - keys.begin();
  EXPECT_TRUE(pre->sounds[crowd].second);
  const auto flag = std::find(keys.begin(), keys.end(), "flag.wav") - keys.begin();
  // A sample without a file still gets its key, with an empty sound, so the bank can take over the
  // miss.
  EXPECT_FALSE(pre->sounds[flag].second);
  EXPECT_EQ(progress.stage(), uint8_t(Stage::Audio));
  EXPECT_EQ(progress.stage_fraction(), 1.0f);

  // With a valid pack the six classic samples are not asked for.
  dir.write_bytes("remaster/engines/car01/a.wav", tiny_wav());
  // Two loops may share one file. Their rpm values, 1000 and 6000, give the range a valid pack
  // needs.
  dir.write("remaster/engines/car01/engine.cfg", "Loop a.wav 1000 0\nLoop a.wav 6000 1\n");
  LoadProgress p2;
  const auto sim = load_env_sounds(dir.path(), 4, {}, 1, true, p2);
  ASSERT_TRUE(sim);
  EXPECT_TRUE(sim->pack.pack);
  EXPECT_EQ(sim->sounds.size(), 16u);  // 14 race + crowd + flag
}

TEST(LoadEnvSounds, CancelDropsEverything) {
  kelv_test::TempDir dir;
  write_track(dir);
  LoadProgress progress;
  progress.cancel();
  const auto pre = load_env_sounds(dir.path(), 4, {}, 1, false, progress);
  ASSERT_FALSE(pre);
  // Cancelling before the start yields an error, not a partial list of sounds.
  EXPECT_EQ(pre.error(), "cancelled");
}

TEST(RaceAudioHost, InstallKeepsEarlierEntries) {
  kelv_test::TempDir dir;
  write_track(dir);
  RaceAudioHost host(dir.path(), Audio::silent());
  const auto first = host.bank.get("gear3.wav");
  ASSERT_TRUE(first);
  RacePreload pre;
  // This sound differs from the one already in the bank, so replacing the entry would change the
  // sample pointer compared below.
  pre.sounds.emplace_back("gear3.wav", kelv_audio::mixer::Sound{});
  pre.sounds.emplace_back("spin.wav", std::nullopt);
  pre.pack = {.car = 2, .pack = std::nullopt};
  host.install(std::move(pre));
  EXPECT_EQ(host.bank.get("gear3.wav")->samples.get(), first->samples.get());
  EXPECT_FALSE(host.bank.get("spin.wav"));  // the preload's miss is kept
  ASSERT_TRUE(host.pack_cache);
  // The car number is kept even though no pack came with it, so the cache also records that car 2
  // has none.
  EXPECT_EQ(host.pack_cache->car, 2u);
}

}  // namespace
