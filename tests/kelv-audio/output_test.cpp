/*
 * Tests audio output: choosing a device, converting mixed floats to device sample formats, and the
 * stream whose callback pulls from the mixer. Tests that need a stream open it on SDL's dummy
 * driver, and others provoke a failed opening. The SDL_AUDIODRIVER environment variable that names
 * the driver is process-wide state, so it has to be set before an Audio is opened, and the tests
 * that change it put it back to dummy. Mixer state is read under the guard from Audio::lock, since
 * SDL runs the callback on another thread.
 */
#include "kelv-audio/output.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "kelv-audio/audio.hpp"

using namespace kelv_audio;
using audio::OutputDevice;

namespace {

// Every stream in these tests runs on SDL's dummy driver: it needs no sound
// hardware, reports a rate of 0 and cannot name a default device.
class DummyDriver : public testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

mixer::Sound constant(float v, size_t n) {
  return {std::make_shared<const std::vector<float>>(n, v), 44100, std::nullopt};
}

}  // namespace

TEST(OutputDevices, AlsaFilter) {
  struct Case {
    const char* id;
    bool kept;
  };
  // For ids that start with exactly "alsa:" the word up to the next colon decides, compared whole:
  // hdmi stays, hdmix goes. Ids with another prefix stay, including "sdl:alsa:" and the upper-case
  // "ALSA:".
  const Case cases[] = {
      {"alsa:hdmi:CARD=PCH,DEV=0", true},
      {"alsa:sysdefault:CARD=PCH", true},
      {"alsa:iec958", true},
      {"alsa:default", false},
      {"alsa:front:CARD=PCH", false},
      {"alsa:pulse", false},
      {"alsa:hdmix:CARD=PCH", false},
      {"alsa:", false},
      {"wasapi:{0.0.0.00000000}.{1234}", true},
      {"sdl:alsa:HDA Intel PCH, ALC892 Analog", true},
      {"ALSA:default", true},
  };
  for (const Case& c : cases) EXPECT_EQ(audio::keep_device_id(c.id), c.kept) << c.id;
}

TEST(OutputDevices, FilterKeepsOrderAndTheFirstOfEachId) {
  // "alsa:pulse" falls to the id filter and the second "sdl:pulse:Speakers" to the duplicate rule,
  // which compares ids and not names.
  const std::vector<OutputDevice> in = {
      {"sdl:pulse:Speakers", "Speakers"},
      {"alsa:pulse", "Pulse"},
      {"sdl:pulse:Headset", "Headset"},
      {"sdl:pulse:Speakers", "Speakers again"},
  };
  auto out = audio::filter_output_devices(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].id, "sdl:pulse:Speakers");
  EXPECT_EQ(out[0].name, "Speakers");
  EXPECT_EQ(out[1].id, "sdl:pulse:Headset");
}

TEST(OutputDevices, PickFromDefault) {
  // The result is the device's name, not its id; a default that the id filter drops counts as no
  // default.
  EXPECT_EQ(audio::pick_from_default(std::nullopt), std::nullopt);
  EXPECT_EQ(audio::pick_from_default(OutputDevice{"alsa:default", "Default"}), std::nullopt);
  EXPECT_EQ(audio::pick_from_default(OutputDevice{"alsa:sysdefault", "Card"}), "Card");
}

TEST(OutputDevices, SampleConversions) {
  struct Case {
    float x;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
  };
  // Full scale clamps: 1.0 * 32768 is one too many for int16_t and becomes 32767. For -0.00002 the
  // 16-bit product -0.66 truncates to 0, and the unsigned value is that result plus 32768, not
  // 32767.34 cut to 32767. The 32-bit product -42949.67 becomes -42949. NaN maps to silence, which
  // is the midpoint 32768 in U16.
  const Case cases[] = {
      {1.0f, 32767, 65535, 2147483647},
      {-1.0f, -32768, 0, -2147483647 - 1},
      {0.0f, 0, 32768, 0},
      {0.5f, 16384, 49152, 1073741824},
      {-0.00002f, 0, 32768, -42949},  // truncated toward zero
      {std::numeric_limits<float>::quiet_NaN(), 0, 32768, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(audio::to_i16(c.x), c.i16) << c.x;
    EXPECT_EQ(audio::to_u16(c.x), c.u16) << c.x;
    EXPECT_EQ(audio::to_i32(c.x), c.i32) << c.x;
  }
  const std::vector<float> src = {1.0f, -1.0f, 0.0f};
  std::vector<uint16_t> u(3);
  audio::convert(src, audio::SampleFormat::U16, u.data());
  EXPECT_EQ(u, (std::vector<uint16_t>{65535, 0, 32768}));
  std::vector<float> f(3);
  audio::convert(src, audio::SampleFormat::F32, f.data());
  EXPECT_EQ(f, src);
}

TEST_F(DummyDriver, ListsItsDevice) {
  auto devices = audio::list_output_devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_THAT(devices[0].id, testing::StartsWith("sdl:dummy:"));
  EXPECT_EQ(devices[0].id, "sdl:dummy:" + devices[0].name);
  // The dummy driver cannot name a default device.
  EXPECT_EQ(audio::pick_device(), std::nullopt);
}

TEST_F(DummyDriver, StreamPullsMixedAudio) {
  audio::Audio a = audio::Audio::open(std::nullopt);
  ASSERT_TRUE(a.has_stream());
  EXPECT_FALSE(a.device_error().has_value());
  EXPECT_EQ(a.stream()->rate(), 44100u);
  EXPECT_EQ(a.stream()->channels(), 2u);
  EXPECT_EQ(a.stream()->format(), audio::SampleFormat::F32);
  {
    // The inner block releases the mixer before reopen, which has to write out_rate itself.
    auto g = a.lock();
    g->out_rate = 1;  // opening sets it
  }
  a.reopen(std::nullopt);
  EXPECT_EQ(a.lock()->out_rate, 44100u);

  // 64 samples at 44100 Hz last about 1.5 ms, less than one 5 ms poll, so without looping the
  // voice could be over before it is looked at.
  auto [slot, id] = a.play(constant(0.5f, 64), {.looping = true});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  double pos = 0;
  while (pos == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The guard is taken after the sleep and dropped at the end of each turn, so the callback can
    // get the mixer in between.
    auto g = a.lock();
    pos = g->voices[slot].pos;
  }
  EXPECT_GT(pos, 0.0);
  EXPECT_TRUE(a.is_playing(slot, id));
  EXPECT_FALSE(a.poll_stream());

  // The music reaches the device through the same callback.
  auto [stream, feed] = music::feed(44100, 1.0f);
  a.set_music(std::move(stream));
  audio::samples_from_i16(feed, std::vector<int16_t>(2 * 4096, 1000));
  while (feed.played() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(feed.played(), 0u);
}

TEST_F(DummyDriver, NamedDeviceAndFallback) {
  auto devices = audio::list_output_devices();
  ASSERT_FALSE(devices.empty());
  audio::Audio a = audio::Audio::open(devices[0].id);
  EXPECT_TRUE(a.has_stream());
  EXPECT_FALSE(a.device_error().has_value());

  // An id that differs only in case is not the device.
  std::string upper = devices[0].id;
  upper[0] = 'S';
  testing::internal::CaptureStderr();
  // The unknown id is reported and kept as device_error, yet a stream still opens on the default
  // device.
  a.reopen(upper);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "audio: output " + upper + ": not connected (using the system default)\n");
  EXPECT_EQ(a.device_error(), "not connected");
  EXPECT_TRUE(a.has_stream());

  // Reopening clears the error.
  a.reopen(std::nullopt);
  EXPECT_FALSE(a.device_error().has_value());
}

TEST(OutputStream, NoDriverContinuesWithoutSound) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  // Two attempts fail, the named device and then the default, and each prints its own line.
  audio::Audio a = audio::Audio::open(std::string("sdl:x:y"));
  std::string err = testing::internal::GetCapturedStderr();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(a.has_stream());
  ASSERT_TRUE(a.device_error().has_value());
  EXPECT_THAT(err, testing::StartsWith("audio: output sdl:x:y: "));
  EXPECT_THAT(err, testing::HasSubstr("(using the system default)\naudio: "));
  EXPECT_THAT(err, testing::EndsWith(" (continuing without sound)\n"));
  // Everything still works without a stream.
  auto [slot, id] = a.play(constant(0.5f, 4), {});
  EXPECT_TRUE(a.is_playing(slot, id));
}

// The sound library's own error lines stay off standard error while the
// output is probed; what is printed is the program's one line. (On a
// machine without a sound card the ALSA driver finds no device.)
TEST(OutputStream, OnlyTheProgramsLineWhenTheDriverFindsNoDevice) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  testing::internal::CaptureStderr();
  audio::Audio a = audio::Audio::open(std::nullopt);
  std::string err = testing::internal::GetCapturedStderr();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Checked before the skip, so it also covers a machine where the device opens.
  EXPECT_THAT(err, testing::Not(testing::HasSubstr("ALSA")));
  if (a.has_stream()) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(err, "audio: no output device (continuing without sound)\n");
}

TEST(OutputStream, RenderConvertsAfterMixing) {
  auto shared = std::make_shared<mixer::SharedMixer>();
  // The temporary guard dies at the end of this statement, before render uses the mixer. Pan -1
  // puts the whole sound on the left, and render clamps 2.0 to 1.0 before convert turns it into
  // 32767.
  shared->lock()->play(constant(2.0f, 8), {.gain = 1.0f, .pitch = 1.0f, .pan = -1.0f});
  std::vector<float> scratch(4);
  audio::render(*shared, scratch, 2);
  EXPECT_EQ(scratch, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
  std::vector<int16_t> out(4);
  audio::convert(scratch, audio::SampleFormat::I16, out.data());
  EXPECT_EQ(out, (std::vector<int16_t>{32767, 0, 32767, 0}));
}
