// Race sounds on a race of the sample game, played on a mixer without a
// device: the voices the race starts and sets are read back from the mixer.
#include <gtest/gtest.h>

#include "kelv-audio/wav.hpp"
#include "kelv-sim/session.hpp"
#include "kelvview/race_audio/race_audio.hpp"
#include "sample_game.hpp"
#include "sample_sounds.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::race_audio;
using kelv_sim::session::Race;

constexpr float TICK = 1.0f / 60.0f;

class RaceAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kelv_sample::write_sample_game(dir_.path()));
    std::vector<int16_t> s(64, 2000);
    const auto wav = kelv_audio::wav::write_header(22050, 1, s);
    for (std::string_view n : RACE_SAMPLES) dir_.write_bytes("Sounds/" + std::string(n), wav);
    for (const EngineSample& e : ENGINE_SAMPLES)
      dir_.write_bytes("Sounds/" + std::string(e.name), wav);
    for (std::string_view n : {"starten/!32.wav", "starten/go!.wav", "starten/checkpoint.wav"})
      dir_.write_bytes("Sounds/" + std::string(n), wav);
    kelv_sim::session::RaceSetup setup;
    setup.game_dir = dir_.path();
    setup.cars = {1, 2, 3};
    setup.human = 0;
    auto race = Race::create(setup);
    ASSERT_TRUE(race) << race.error();
    race_ = std::make_unique<Race>(std::move(*race));
    race_->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    host_ = std::make_unique<RaceAudioHost>(dir_.path(), Audio::silent());
    kelvview::loading::LoadProgress progress;
    auto pre = load_env_sounds(dir_.path(), 1, race_->world.materials, 1, false, progress);
    ASSERT_TRUE(pre) << pre.error();
    host_->install(std::move(*pre));
    RaceAudio::create(*host_, 1, *race_);
  }

  Listener listener() const {
    const auto& p = race_->cars[0].car.pos;
    return {.car = 0, .pos = {p.x, p.y + 2, -p.z}, .yaw = 0, .pitch = 0, .in_car = false};
  }
  void frame() {
    race_->sim_step(TICK, {}, false, 0);
    RaceAudio::update(*host_, *race_, listener(), TICK);
  }
  // Active voices playing the named sample.
  size_t voices_of(std::string_view name) {
    const auto s = host_->bank.get(name);
    if (!s) return 0;
    auto m = host_->audio.lock();
    size_t n = 0;
    for (const auto& v : m->voices) n += v.active && v.samples == s->samples;
    return n;
  }
  float gain(const VoiceRef& v) {
    auto m = host_->audio.lock();
    const auto* voice = m->find(v.slot, v.id);
    return voice ? voice->gain : -1.0f;
  }

  // The index of a world material by name.
  uint64_t material(std::string_view name) const {
    const auto& m = race_->world.materials;
    for (uint64_t i = 0; i < m.size(); ++i)
      if (m[i].name == name) return i;
    ADD_FAILURE() << "no material " << name;
    return 0;
  }
  // One audio frame on the race as it stands, with the player car's events
  // set by the test (no simulation step rewrites them).
  void hear() { RaceAudio::update(*host_, *race_, listener(), TICK); }
  kelv_sim::car::Car& car() { return race_->cars[0].car; }
  float pan(const EventSlot& s) {
    auto m = host_->audio.lock();
    const auto* voice = m->find(s.slot, s.id);
    return voice ? voice->pan : 0.0f;
  }

  kelv_test::TempDir dir_;
  std::unique_ptr<Race> race_;
  std::unique_ptr<RaceAudioHost> host_;
};

TEST_F(RaceAudioTest, CountdownGoAndFinishSoundOnce) {
  ASSERT_TRUE(host_->race);
  EXPECT_EQ(host_->race->classic_voices.size(), 6u);
  for (const VoiceRef& v : host_->race->classic_voices) EXPECT_TRUE(v.started);
  while (race_->countdown > 0) frame();
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(voices_of("starten/!32.wav"), 3u);
  EXPECT_EQ(voices_of("starten/go!.wav"), 1u);

  race_->cars[0].progress.finished = 1000;
  race_->cars[0].progress.last_checkpoint = std::pair<uint32_t, uint32_t>{9, 1000};
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(voices_of("finish2.wav"), 1u);
  EXPECT_EQ(voices_of("starten/checkpoint.wav"), 1u);
}

TEST_F(RaceAudioTest, OtherCarsPlacedFollowedCarSilent) {
  frame();
  const RaceAudio& ra = *host_->race;
  ASSERT_EQ(ra.car_engines.size(), 3u);
  EXPECT_EQ(gain(ra.car_engines[0]), 0.0f);  // the followed car
  EXPECT_GT(gain(ra.car_engines[1]), 0.0f);  // on the grid nearby
  race_->cars[2].car.pos.z += 500;
  RaceAudio::update(*host_, *race_, listener(), TICK);
  EXPECT_EQ(gain(host_->race->car_engines[2]), 0.0f);
  race_->cars[1].progress.knocked_out = 0;
  RaceAudio::update(*host_, *race_, listener(), TICK);
  EXPECT_EQ(gain(host_->race->car_engines[1]), 0.0f);
}

TEST_F(RaceAudioTest, SilenceThenUpdateRestoresGains) {
  frame();
  const VoiceRef gason = host_->race->classic_voices[0];
  const VoiceRef enemy = host_->race->car_engines[1];
  const float g = gain(gason), e = gain(enemy);
  ASSERT_GT(g, 0.0f);
  host_->silence();
  EXPECT_EQ(gain(gason), 0.0f);
  EXPECT_EQ(gain(enemy), 0.0f);
  RaceAudio::update(*host_, *race_, listener(), 0);
  EXPECT_FLOAT_EQ(gain(gason), g);
  EXPECT_FLOAT_EQ(gain(enemy), e);
  host_->end_race();
  EXPECT_FALSE(host_->race);
  EXPECT_EQ(gain(gason), -1.0f);
}

TEST_F(RaceAudioTest, EngineModeChangeMidRace) {
  // Car 2 has no pack: the message, and the classic engine stays.
  host_->car_number = 2;
  host_->simulated_engine = true;
  testing::internal::CaptureStderr();
  frame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "audio: no engine pack for car 02 (remaster/engines), using the original engine\n");
  EXPECT_EQ(host_->race->classic_voices.size(), 6u);
  EXPECT_TRUE(host_->race->simulated);

  // The sample game's car 1 pack: its four loops replace the classic voices.
  host_->car_number = 1;
  host_->simulated_engine = false;
  frame();
  host_->simulated_engine = true;
  frame();
  EXPECT_TRUE(host_->race->classic_voices.empty());
  ASSERT_EQ(host_->race->pack_voices.size(), 4u);
  float sum = 0;
  for (const auto& [slot, id] : host_->race->pack_voices) sum += gain({true, slot, id});
  EXPECT_GT(sum, 0.0f);
}

// One burst at a time: while the car coasts over the limit a new one starts
// on the first frame after the last one ended, and none without over-rev.
TEST_F(RaceAudioTest, BackfireBurstsFollowEachOtherWhileOverRevLasts) {
  const auto bursts = [&] { return voices_of("eburst1.wav") + voices_of("eburst2.wav"); };
  // The mixer plays on until every one-shot (64 samples) has ended.
  const auto play_out = [&] {
    std::vector<float> buf(2 * 2048);
    host_->audio.lock()->mix(buf, 2);
  };
  frame();
  car().over_rev = true;
  hear();
  const VoiceRef first = host_->race->burst;
  hear();  // the first still sounds: no second one over it
  EXPECT_EQ(bursts(), 1u);
  play_out();
  ASSERT_EQ(bursts(), 0u) << "the burst ended";
  hear();
  EXPECT_EQ(bursts(), 1u) << "still over the limit: the next burst";
  EXPECT_NE(host_->race->burst.id, first.id);
  play_out();
  car().over_rev = false;
  hear();
  EXPECT_EQ(bursts(), 0u);
}

TEST_F(RaceAudioTest, WallImpactsByImpulse) {
  const uint64_t wall = material("wall");
  // Before the first step a hard hit stays silent (a restored race).
  car().hit = kelv_sim::car::CarHit{.material = wall, .corner = 0, .impulse = 20000, .scrape = -1};
  hear();
  EXPECT_EQ(voices_of("bang.wav"), 0u);

  frame();
  // A weak knock loops while hits go on, in one voice, and stops looping
  // when they end.
  for (int i = 0; i < 3; ++i) {
    car().hit = kelv_sim::car::CarHit{.material = wall, .corner = 0, .impulse = 4000, .scrape = -1};
    hear();
  }
  EXPECT_EQ(voices_of("knock.wav"), 1u);
  EXPECT_TRUE(host_->race->weak_hit.playing);
  car().hit.reset();
  hear();
  EXPECT_FALSE(host_->race->weak_hit.playing);

  // A hard hit plays the material's bang once per hit.
  car().hit = kelv_sim::car::CarHit{.material = wall, .corner = 0, .impulse = 20000, .scrape = -1};
  hear();
  EXPECT_EQ(voices_of("bang.wav"), 1u);
  EXPECT_EQ(voices_of("knock.wav"), 1u);  // the earlier knock, not restarted
}

TEST_F(RaceAudioTest, ScrapePansToTheCornerThatTouches) {
  frame();
  const uint64_t wall = material("wall");
  struct Case {
    uint64_t corner;
    bool left;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}}) {
    car().hit =
        kelv_sim::car::CarHit{.material = wall, .corner = c.corner, .impulse = 0, .scrape = 20};
    hear();
    EXPECT_EQ(voices_of("scrape.wav"), 1u) << c.corner;
    if (c.left)
      EXPECT_LT(pan(host_->race->scrape), 0.0f) << c.corner;
    else
      EXPECT_GT(pan(host_->race->scrape), 0.0f) << c.corner;
  }
}

TEST_F(RaceAudioTest, KnocksByPropTypeAndStrength) {
  frame();
  // A car knock: the big crash from strength 30 on.
  car().bump = kelv_sim::car::Bump{.strength = 40, .id = 0};
  hear();
  EXPECT_EQ(voices_of("majcrash.wav"), 1u);
  hear();  // the same kind of knock while it still sounds
  EXPECT_EQ(voices_of("majcrash.wav"), 1u);
  // A cone: the track's collision sound for its type, at its pitch.
  car().bump = kelv_sim::car::Bump{.strength = 5, .id = kelv_sample::CONE_TYPE};
  hear();
  EXPECT_EQ(voices_of("cone.wav"), 1u);
  auto m = host_->audio.lock();
  const auto* v = m->find(host_->race->collision.slot, host_->race->collision.id);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->pitch, 1.1f);
}

TEST_F(RaceAudioTest, SlideSoundsBySurface) {
  frame();
  const uint64_t asphalt = material("asphalt");
  for (auto& w : car().wheel_ground) w = asphalt;
  auto slide = [&](bool on) {
    car().sliding = on;
    car().wheelspin = car().locked = false;
    car().slide = 0.5f;
    hear();
  };
  // The surface's own slide loop.
  slide(true);
  EXPECT_EQ(voices_of("tyres.wav"), 1u);
  slide(false);
  EXPECT_EQ(voices_of("tyres.wav"), 0u);
  // A surface of slide type 1 slides on the common loop and ends with a
  // slide-end sample when the slide stops.
  race_->world.materials[asphalt].slidetype = 1;
  slide(true);
  EXPECT_EQ(voices_of("slide1.wav"), 1u);
  slide(false);
  EXPECT_EQ(voices_of("slide1.wav"), 0u);
  EXPECT_EQ(voices_of("slidee1.wav") + voices_of("slidee2.wav"), 1u);
  // Off every surface, nothing slides.
  slide(true);
  for (auto& w : car().wheel_ground) w.reset();
  hear();
  EXPECT_EQ(voices_of("slide1.wav"), 0u);
}

}  // namespace
