/*
 * Plays short in-memory sounds through the mixer and compares the rendered samples and the voice
 * state with hand-worked values. Tests on a bare Mixer call play, then mix, and read voices
 * directly; those on audio::Audio go through its calls and inspect the same state under lock().
 * Many samples are binary fractions such as 0.125, which floats hold exactly, so whole sequences
 * can be compared with ==. Voice positions carry over from one mix call to the next, so the order
 * of calls within a test matters.
 */
#include "kelv-audio/mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "kelv-audio/audio.hpp"

using namespace kelv_audio;
using mixer::Mixer;
using mixer::Sound;
using mixer::VoiceParams;

namespace {

// The default rate equals the mixer's output rate, so at pitch 1 a voice moves exactly one sample
// per frame. A rate of 22050 gives half a sample per frame and brings interpolation in.
Sound make_sound(std::vector<float> s, uint32_t rate = 44100,
                 std::optional<std::pair<uint64_t, uint64_t>> loop = std::nullopt) {
  return Sound{std::make_shared<const std::vector<float>>(std::move(s)), rate, loop};
}

// Left-only pan puts each interpolated sample unchanged on channel 0 (cos 0 = 1,
// sin 0 = 0), so whole sequences compare exactly.
constexpr VoiceParams LEFT{.gain = 1.0f, .pitch = 1.0f, .pan = -1.0f, .looping = false};
constexpr VoiceParams LEFT_LOOP{.gain = 1.0f, .pitch = 1.0f, .pan = -1.0f, .looping = true};

// Channel 0 of `frames` stereo frames.
std::vector<float> left_channel(Mixer& m, size_t frames) {
  std::vector<float> buf(frames * 2);
  m.mix(buf, 2);
  std::vector<float> out;
  for (size_t f = 0; f < frames; ++f) {
    // Checked on every frame, so each test using this helper also proves that full left pan leaks
    // nothing to the right.
    EXPECT_EQ(buf[f * 2 + 1], 0.0f) << "frame " << f;
    out.push_back(buf[f * 2]);
  }
  return out;
}

}  // namespace

TEST(Mixer, LeftPanPlaysSamplesThenEnds) {
  Mixer m;
  m.play(make_sound({0.5f, -0.25f, 1.0f}), LEFT);
  EXPECT_EQ(left_channel(m, 2), (std::vector<float>{0.5f, -0.25f}));
  // Two of three samples are consumed; the voice must stay active and keep its position for the
  // next call.
  EXPECT_TRUE(m.voices[0].active);
  // The third sample sounds, then the voice ends in the same call.
  EXPECT_EQ(left_channel(m, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(m.voices[0].active);
}

TEST(Mixer, PanLaw) {
  const Sound s = make_sound({0.5f, 0.5f});
  struct Case {
    float pan;
    uint32_t channels;
    std::vector<float> expected;  // first frame
  };
  const float c45 = 0.70710677f * 0.5f;
  // The mono values fit a fold of (left + right) x 0.7071: centre pan gives (0.3536 + 0.3536) x
  // 0.7071 = 0.5, while full left gives (0.5 + 0) x 0.7071 = 0.3536.
  const Case cases[] = {
      {-1.0f, 2, {0.5f, 0.0f}},
      {0.0f, 2, {c45, c45}},
      {0.0f, 1, {0.5f}},  // the mono fold undoes the centre pan
      {-1.0f, 4, {0.5f, 0.0f, 0.0f, 0.0f}},
      {0.0f, 4, {c45, c45, 0.0f, 0.0f}},
      {-1.0f, 0, {0.5f * 0.70710677f}},  // channels 0 are mixed as mono
  };
  for (const Case& c : cases) {
    Mixer m;
    m.play(s, {.gain = 1.0f, .pitch = 1.0f, .pan = c.pan});
    // At least one float, so that the channels 0 case still has a whole mono frame to fill.
    std::vector<float> buf(std::max<uint32_t>(c.channels, 1));
    m.mix(buf, c.channels);
    for (size_t k = 0; k < buf.size(); ++k) {
      EXPECT_FLOAT_EQ(buf[k], c.expected[k]) << "pan " << c.pan << " channels " << c.channels;
    }
  }
}

TEST(Mixer, PanBeyondRangeActsAsFullRight) {
  auto render = [](float pan) {
    Mixer m;
    m.play(make_sound({0.75f, -0.5f}), {.gain = 0.5f, .pitch = 1.0f, .pan = pan});
    std::vector<float> buf(4);
    m.mix(buf, 2);
    return buf;
  };
  EXPECT_EQ(render(2.0f), render(1.0f));
  // Compared with a tolerance because the cosine of a rounded quarter turn need not be exactly 0.
  EXPECT_NEAR(render(1.0f)[0], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(render(1.0f)[1], 0.375f);
}

TEST(Mixer, GainAndMasterScale) {
  Mixer m;
  m.master = 0.5f;
  m.play(make_sound({0.5f}), {.gain = 0.5f, .pitch = 1.0f, .pan = -1.0f});
  // Sample, voice gain and master multiply: 0.5 x 0.5 x 0.5 = 0.125.
  EXPECT_EQ(left_channel(m, 1), (std::vector<float>{0.125f}));
}

TEST(Mixer, HalfSpeedInterpolatesAndHoldsTheLastSample) {
  Mixer m;
  m.play(make_sound({0.0f, 0.125f, 0.25f, 0.375f, 0.5f}, 22050), LEFT);
  // Frame 9 (from 0) stands at position 4.5, past the last sample with no successor to blend with,
  // so 0.5 is held. Frame 10 reaches 5.0, the length, and the voice ends.
  EXPECT_EQ(left_channel(m, 12), (std::vector<float>{0.0f, 0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f,
                                                     0.375f, 0.4375f, 0.5f, 0.5f, 0.0f, 0.0f}));
  EXPECT_FALSE(m.voices[0].active);
}

TEST(Mixer, GlobalAndVoicePitchMultiply) {
  Mixer m;
  m.pitch = 4.0f;
  m.play(make_sound({0.0f, 0.125f, 0.25f, 0.375f, 0.5f}, 22050),
         {.gain = 1.0f, .pitch = 0.5f, .pan = -1.0f});
  // 22050 x 4 x 0.5 / 44100 = one sample per frame.
  EXPECT_EQ(left_channel(m, 6), (std::vector<float>{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.0f}));
}

TEST(Mixer, LoopingSequences) {
  const uint64_t MAX = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    // Start index and the index one past the end: {1, 3} plays index 0 once, then repeats indices
    // 1 and 2, which hold the values 2 and 3. A region that starts beyond the sound leaves nothing
    // to repeat, so the voice ends despite its looping flag.
    std::optional<std::pair<uint64_t, uint64_t>> loop;
    std::vector<float> expected;
    bool active_after;
  };
  // Samples 1, 2, 3, 4 (scaled by 1/8).
  const Case cases[] = {
      {"whole sound", std::nullopt, {1, 2, 3, 4, 1, 2, 3, 4, 1}, true},
      {"region 1..3", std::pair<uint64_t, uint64_t>{1, 3}, {1, 2, 3, 2, 3, 2, 3, 2, 3}, true},
      {"end past the last sample",
       std::pair<uint64_t, uint64_t>{2, MAX},
       {1, 2, 3, 4, 3, 4, 3, 4, 3},
       true},
      {"end before start loops one sample",
       std::pair<uint64_t, uint64_t>{2, 1},
       {1, 2, 3, 3, 3, 3, 3, 3, 3},
       true},
      {"start past the last sample ends",
       std::pair<uint64_t, uint64_t>{10, MAX},
       {1, 2, 3, 4, 0, 0, 0, 0, 0},
       false},
  };
  for (const Case& c : cases) {
    Mixer m;
    m.play(make_sound({0.125f, 0.25f, 0.375f, 0.5f}, 44100, c.loop), LEFT_LOOP);
    std::vector<float> expected;
    for (float e : c.expected) expected.push_back(e / 8.0f);
    EXPECT_EQ(left_channel(m, expected.size()), expected) << c.what;
    EXPECT_EQ(m.voices[0].active, c.active_after) << c.what;
  }
}

TEST(Mixer, LoopInterpolatesAcrossTheSeam) {
  Mixer m;
  // At half a sample per frame, the seventh frame reaches position 3.0, which wraps to 0 and
  // starts the sequence again.
  m.play(make_sound({0.5f, 0.0f, 0.25f}, 22050), LEFT_LOOP);
  // At 2.5 the next sample is the loop start: (0.25 + 0.5) / 2.
  EXPECT_EQ(left_channel(m, 8),
            (std::vector<float>{0.5f, 0.25f, 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.25f}));
}

TEST(Mixer, NonLoopingVoiceIgnoresItsLoopRegion) {
  Mixer m;
  // Were the region {0, 2} honoured, the third frame would be 0.125 again instead of 0.375.
  m.play(make_sound({0.125f, 0.25f, 0.375f}, 44100, std::pair<uint64_t, uint64_t>{0, 2}), LEFT);
  EXPECT_EQ(left_channel(m, 4), (std::vector<float>{0.125f, 0.25f, 0.375f, 0.0f}));
  EXPECT_FALSE(m.voices[0].active);
}

TEST(Mixer, ZeroOrNegativePitchHoldsPosition) {
  // NaN is listed because every ordered comparison with it is false, so a plain test for pitch < 0
  // would let it through into the position.
  for (float pitch : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Mixer m;
    m.play(make_sound({0.25f, 0.5f}), {.gain = 1.0f, .pitch = pitch, .pan = -1.0f});
    EXPECT_EQ(left_channel(m, 3), (std::vector<float>{0.25f, 0.25f, 0.25f})) << pitch;
    EXPECT_TRUE(m.voices[0].active);
    EXPECT_EQ(m.voices[0].pos, 0.0);
  }
  // The same must hold when the global pitch, not the voice's, makes the product negative.
  Mixer m;
  m.pitch = -1.0f;
  m.play(make_sound({0.25f, 0.5f}), LEFT);
  EXPECT_EQ(left_channel(m, 2), (std::vector<float>{0.25f, 0.25f}));
}

TEST(Mixer, EmptyBufferChangesNoVoice) {
  Mixer m;
  // With a single sample, rendering even one frame would move or end the voice, so the checks
  // below notice it.
  m.play(make_sound({0.25f}), LEFT);
  std::vector<float> none;
  m.mix(none, 2);
  EXPECT_TRUE(m.voices[0].active);
  EXPECT_EQ(m.voices[0].pos, 0.0);
  // A buffer shorter than one frame is empty too.
  std::vector<float> one(1);
  m.mix(one, 2);
  EXPECT_EQ(m.voices[0].pos, 0.0);
}

TEST(Mixer, EmptySoundEndsAtOnce) {
  Mixer m;
  // Looping is set on purpose: an empty sound has no sample to wrap to, so the voice must end
  // rather than search for one.
  m.play(make_sound({}), LEFT_LOOP);
  EXPECT_EQ(left_channel(m, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_FALSE(m.voices[0].active);
}

TEST(Mixer, ClampsAfterSummingVoices) {
  Mixer m;
  m.play(make_sound({0.75f, -0.75f}), LEFT);
  m.play(make_sound({0.75f, -0.75f}), LEFT);
  // The sum 1.5 is limited to 1.0. Clamping each voice before adding would still leave 1.5.
  EXPECT_EQ(left_channel(m, 2), (std::vector<float>{1.0f, -1.0f}));
}

TEST(Mixer, SlotsAreReusedAndIdsKeepCounting) {
  Mixer m;
  const Sound s = make_sound({0.5f});
  // play returns the slot and the id; the first id given is 1.
  EXPECT_EQ(m.play(s, LEFT), std::make_pair(0u, 1u));
  EXPECT_EQ(m.play(s, LEFT), std::make_pair(1u, 2u));
  // An inactive voice frees its slot: the next play takes slot 0 again with a new id, and the list
  // does not grow.
  m.voices[0].active = false;
  EXPECT_EQ(m.play(s, LEFT), std::make_pair(0u, 3u));
  EXPECT_EQ(m.voices.size(), 2u);
  // Ids wrap at 2^32.
  m.next_id = std::numeric_limits<uint32_t>::max();
  // next_id holds the last id given and is raised before use, so the maximum is followed by 0.
  EXPECT_EQ(m.play(s, LEFT).second, 0u);
}

TEST(Mixer, StaleVoiceReferencesAreIgnored) {
  audio::Audio a = audio::Audio::silent();
  const Sound s = make_sound({0.5f, 0.5f});
  auto [slot1, id1] = a.play(s, LEFT);
  a.stop_voice(slot1, id1);
  EXPECT_FALSE(a.is_playing(slot1, id1));
  auto [slot3, id3] = a.play(s, LEFT);
  // The rest of the test needs the slot to be reused, since only then does the old id name a slot
  // that holds another voice.
  ASSERT_EQ(slot3, slot1);
  // The earlier id of the same slot changes nothing.
  a.set_voice(slot1, id1, {.gain = 0.0f, .pitch = 2.0f, .pan = 1.0f, .looping = true});
  a.stop_voice(slot1, id1);
  // A live id with a slot beyond the voice list must be ignored as well.
  a.stop_voice(99, id3);
  EXPECT_TRUE(a.is_playing(slot3, id3));
  {
    // The inner scope releases this guard before set_voice changes the same mixer.
    auto g = a.lock();
    EXPECT_EQ(g->voices[slot3].gain, 1.0f);
    EXPECT_FALSE(g->voices[slot3].looping);
  }
  a.set_voice(slot3, id3, {.gain = 0.25f, .pitch = 2.0f, .pan = 0.5f, .looping = true});
  auto g = a.lock();
  EXPECT_EQ(g->voices[slot3].gain, 0.25f);
  EXPECT_EQ(g->voices[slot3].pitch, 2.0f);
  EXPECT_EQ(g->voices[slot3].pan, 0.5f);
  EXPECT_TRUE(g->voices[slot3].looping);
}

TEST(Mixer, StopAllEndsVoicesAndKeepsMusic) {
  audio::Audio a = audio::Audio::silent();
  auto [slot, id] = a.play(make_sound({0.5f}), LEFT_LOOP);
  auto [stream, feed] = music::feed(44100, 1.0f);
  a.set_music(std::move(stream));
  a.stop_all();
  EXPECT_FALSE(a.is_playing(slot, id));
  // Music is held apart from the voices, so stop_all leaves it in place and only stop_music clears
  // it.
  EXPECT_TRUE(a.lock()->music.has_value());
  a.stop_music();
  EXPECT_FALSE(a.lock()->music.has_value());
}

TEST(Mixer, ApplyMasterAndHandlesShareTheMixer) {
  audio::Audio a = audio::Audio::silent();
  EXPECT_EQ(a.lock()->master, 1.0f);
  EXPECT_EQ(a.lock()->out_rate, 44100u);
  a.apply_master(0.45f);
  EXPECT_EQ(a.lock()->master, 0.45f);
  // The handle reports no stream of its own but works on the same mixer: a voice started through h
  // is visible through a.
  audio::Audio h = a.handle();
  EXPECT_FALSE(h.has_stream());
  auto [slot, id] = h.play(make_sound({0.5f}), LEFT);
  EXPECT_TRUE(a.is_playing(slot, id));
}

TEST(Mixer, ZeroOutputRateIsTakenAs44100) {
  Mixer m;
  // The rate divides the step per frame, so 0 needs a substitute. With 44100 the step is 22050 /
  // 44100 = 0.5, as the expected values show.
  m.out_rate = 0;
  m.play(make_sound({0.0f, 0.125f, 0.25f}, 22050), LEFT);
  EXPECT_EQ(left_channel(m, 3), (std::vector<float>{0.0f, 0.0625f, 0.125f}));
}

TEST(Mixer, HugePitchStaysFiniteAndEnds) {
  Mixer m;
  const float big = std::numeric_limits<float>::max();
  // One voice loops the whole sound and the other a region. Each step spans vastly more than the
  // loop, so wrapping by subtracting one loop length at a time would not finish.
  m.play(make_sound({0.25f, 0.5f, 0.75f}),
         {.gain = 1.0f, .pitch = big, .pan = -1.0f, .looping = true});
  m.play(make_sound({0.25f, 0.5f, 0.75f}, 44100, std::pair<uint64_t, uint64_t>{1, 3}),
         {.gain = 1.0f, .pitch = 1e30f, .pan = -1.0f, .looping = true});
  std::vector<float> buf(4096);
  for (int k = 0; k < 4; ++k) {
    m.mix(buf, 2);
    for (float x : buf) ASSERT_TRUE(std::isfinite(x));
  }
  // Without looping, the first step already passes both samples, so a single mix call must end the
  // voice.
  Mixer once;
  once.play(make_sound({0.25f, 0.5f}), {.gain = 1.0f, .pitch = big, .pan = -1.0f});
  once.mix(buf, 2);
  EXPECT_FALSE(once.voices[0].active);
}

TEST(Mixer, FailureWhileHoldingTheLockPoisonsIt) {
  audio::Audio a = audio::Audio::silent();
  a.play(make_sound({0.5f, 0.5f, 0.5f}), LEFT_LOOP);
  try {
    // The guard is destroyed while the exception unwinds the stack, and that is what poisons the
    // lock.
    auto g = a.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(a.lock().poisoned());
  // The device callback renders silence; the main thread's operations go on.
  std::vector<float> buf(8, 1.0f);
  // The buffer was filled with 1.0 beforehand, so the zeros prove that render writes silence
  // instead of leaving the buffer untouched.
  audio::render(*a.shared_mixer(), buf, 2);
  EXPECT_EQ(buf, std::vector<float>(8, 0.0f));
  auto [slot, id] = a.play(make_sound({0.5f}), LEFT);
  EXPECT_TRUE(a.is_playing(slot, id));
}
