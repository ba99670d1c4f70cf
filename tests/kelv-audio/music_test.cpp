/*
 * Tests the path of a song from file to mixed samples: thread_main decodes a file into
 * MusicChunks, a bounded queue carries them, and music::pull resamples and scales them into an
 * output buffer. The MusicPull tests skip the decoder and send hand-made frames, so that expected
 * samples can be worked out on paper. The MusicQueue tests look at a sender that blocks on a full
 * queue and at its release when the receiver goes. Threaded tests move the sender into the thread
 * that uses it, because its destruction is what the receiver sees as Disconnected.
 */
#include "kelv-audio/music.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kelv-audio/audio.hpp"
#include "kelv-audio/mixer.hpp"

using namespace kelv_audio;
using music::MusicChunk;
using music::RecvStatus;
namespace fs = std::filesystem;

namespace {

// A scratch folder of this test process, removed at the end of each test.
class TempDir {
 public:
  TempDir() {
    const char* t = std::getenv("TMPDIR");
    static int n = 0;
    path_ = fs::path(t ? t : "/tmp") /
            ("kelv-music-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Encodes frames x channels samples with libsndfile; sample (f, ch) is value(f, ch).
template <typename F>
void encode(const fs::path& path, int format, int channels, int rate, int frames, F value) {
  SF_INFO info{};
  // For writing, sf_open takes rate, channels and format from info, so they are set before the
  // call. A failed ASSERT leaves only encode; the calling test runs on.
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* s = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(s, nullptr) << sf_strerror(nullptr);
  std::vector<float> buf(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) buf[static_cast<size_t>(f) * channels + c] = value(f, c);
  ASSERT_EQ(sf_writef_float(s, buf.data(), frames), frames);
  sf_close(s);
}

float tone(int f, int) {
  return 0.5f * std::sin(static_cast<float>(f) * 0.05f);
}

// Every chunk the song thread sends, run to its end on this thread (the song
// must fit in the queue).
std::vector<MusicChunk> decode_all(const fs::path& path) {
  // Nothing receives until thread_main has returned, so a song of more than QUEUE chunks would
  // block in send for ever. The sender is moved in and dies with the call, hence Disconnected
  // rather than Empty after the last chunk.
  auto [tx, rx] = music::make_chunk_queue(music::QUEUE);
  music::thread_main(path, false, std::move(tx));
  std::vector<MusicChunk> out;
  MusicChunk c;
  while (rx.try_recv(c) == RecvStatus::Chunk) out.push_back(std::move(c));
  EXPECT_EQ(rx.try_recv(c), RecvStatus::Disconnected);
  return out;
}

size_t frame_count(const std::vector<MusicChunk>& chunks) {
  size_t n = 0;
  for (const auto& c : chunks) n += c.samples.size() / 2;
  return n;
}

// Pushes stereo frames into a feed as floats.
void push(music::MusicFeed& feed, std::vector<float> samples, uint32_t rate = 0) {
  // A rate of 0 stands for the feed's own rate.
  feed.tx.send(MusicChunk{std::move(samples), rate ? rate : feed.rate});
}

std::vector<float> pull(music::MusicStream& s, size_t frames, uint32_t c, uint32_t out_rate,
                        float master = 1.0f) {
  std::vector<float> out(frames * c);
  music::pull(s, out, c, out_rate, master);
  return out;
}

}  // namespace

TEST(MusicPull, SameRatePlaysFramesInOrder) {
  // The feed's volume is 0.5: frame 0 gives (1, -1) * 0.5 = (0.5, -0.5), frame 1 gives (0.25,
  // 0.125), and the third output is silent although frame 2 is queued. Once a fourth frame
  // arrives, frame 2 sounds at volume 0.5 * master 2 = 1, so (0, 0.75) comes out unchanged.
  auto [stream, feed] = music::feed(44100, 0.5f);
  push(feed, {1.0f, -1.0f, 0.5f, 0.25f, 0.0f, 0.75f});
  // The last queued frame waits for a successor before it sounds.
  EXPECT_EQ(pull(stream, 3, 2, 44100), (std::vector<float>{0.5f, -0.5f, 0.25f, 0.125f, 0, 0}));
  EXPECT_EQ(feed.played(), 2u);
  push(feed, {0.5f, 0.5f});
  EXPECT_EQ(pull(stream, 1, 2, 44100, 2.0f), (std::vector<float>{0.0f, 0.75f}));
  EXPECT_EQ(feed.played(), 3u);
}

TEST(MusicPull, HalfRateInterpolates) {
  // The step is 22050 / 44100 = 0.5 source frames, so outputs fall at positions 0, 0.5, 1 and 1.5.
  // At 0.5 the left side is (0 + 0.5) / 2 = 0.25. Position 2 is the last queued frame, so the
  // fifth output is silent and two frames count as played.
  auto [stream, feed] = music::feed(22050, 1.0f);
  push(feed, {0.0f, 1.0f, 0.5f, 0.0f, 1.0f, -1.0f});
  EXPECT_EQ(pull(stream, 5, 2, 44100),
            (std::vector<float>{0.0f, 1.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.75f, -0.5f, 0, 0}));
  EXPECT_EQ(feed.played(), 2u);
}

TEST(MusicPull, MonoOutputAveragesBothSides) {
  auto [stream, feed] = music::feed(44100, 1.0f);
  push(feed, {1.0f, 0.5f, -0.25f, -0.75f, 0.0f, 0.0f});
  EXPECT_EQ(pull(stream, 2, 1, 44100), (std::vector<float>{0.75f, -0.5f}));
}

TEST(MusicPull, ExtraChannelsGetNothing) {
  auto [stream, feed] = music::feed(44100, 1.0f);
  push(feed, {0.5f, 0.25f, 0.0f, 0.0f});
  EXPECT_EQ(pull(stream, 1, 4, 44100), (std::vector<float>{0.5f, 0.25f, 0.0f, 0.0f}));
}

TEST(MusicPull, ResamplesAtTheSourceToOutputRatio) {
  // 22050 Hz on a 48000 Hz device: every source frame spans 48000 / 22050 =
  // 2.18 output frames.
  auto [stream, feed] = music::feed(22050, 1.0f);
  // 30000 frames are more than the 22050 that one second uses, so the queue doesn't run dry, and a
  // single silent output would break the Each check. The played count may be off by one through
  // rounding of the fractional position.
  push(feed, std::vector<float>(2 * 30000, 0.25f));
  std::vector<float> out = pull(stream, 48000, 2, 48000);
  EXPECT_NEAR(static_cast<double>(feed.played()), 22050.0, 1.0);
  EXPECT_THAT(out, testing::Each(0.25f));
}

TEST(MusicPull, PausesWhileEmptyAndResumes) {
  // After outputs at positions 0 and 0.5 the stream stands at frame 1, the only one left. The
  // silent pull must not move it: after the push the next outputs are frame 1 itself, 1.0, then
  // halfway to the new frame, 0.5.
  auto [stream, feed] = music::feed(22050, 1.0f);
  push(feed, {0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_EQ(pull(stream, 2, 1, 44100), (std::vector<float>{0.0f, 0.5f}));
  // One frame queued: silence, position kept.
  EXPECT_EQ(pull(stream, 3, 1, 44100), (std::vector<float>{0, 0, 0}));
  push(feed, {0.0f, 0.0f});
  EXPECT_EQ(pull(stream, 2, 1, 44100), (std::vector<float>{1.0f, 0.5f}));
}

TEST(MusicPull, AnOfflineMixWaitsForASongButNotForAFeed) {
  // A song stream whose thread sends late: waited for, it plays from the
  // first frame; a feed (a movie's sound) is never waited for.
  auto [tx, rx] = music::make_chunk_queue(music::QUEUE);
  music::MusicStream song;
  // Built by hand rather than with music::feed, because the song flag is what lets the last
  // argument of pull, true, wait for data.
  song.rx = std::move(rx);
  song.song = true;
  std::thread late([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    tx.send(MusicChunk{{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 44100});
  });
  std::vector<float> out(2);
  music::pull(song, out, 2, 44100, 1.0f, true);
  late.join();
  EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f}));
  // The thread ended: the wait gives up once the queue is drained.
  std::vector<float> rest(8);
  // Four frames are asked for, but only two of the three sent remain, and the sender died with its
  // thread, so the pull must return and set ended instead of waiting.
  music::pull(song, rest, 2, 44100, 1.0f, true);
  EXPECT_TRUE(song.ended);

  auto [stream, feed] = music::feed(44100, 1.0f);
  EXPECT_EQ(pull(stream, 2, 2, 44100), std::vector<float>(4, 0.0f));
  std::vector<float> none(4);
  // The feed is still alive and sends nothing, so a pull that waited here would hang the test.
  music::pull(stream, none, 2, 44100, 1.0f, true);
  EXPECT_EQ(none, std::vector<float>(4, 0.0f));
}

TEST(MusicPull, LastFrameOfAnEndedProducerNeverSounds) {
  auto [stream, feed] = music::feed(44100, 1.0f);
  push(feed, {0.5f, 0.5f});
  // Assigning an empty feed drops the old sender, so the count is read through the stream's own
  // played pointer below. The single frame gets no successor and is discarded uncounted.
  feed = music::MusicFeed{};  // the producer goes
  EXPECT_EQ(pull(stream, 2, 2, 44100), std::vector<float>(4, 0.0f));
  EXPECT_TRUE(stream.ended);
  EXPECT_EQ(*stream.played, 0u);
}

TEST(MusicPull, OddChunkDropsItsLastSampleAndRateFollowsChunks) {
  auto [stream, feed] = music::feed(44100, 1.0f);
  // Five samples make two frames and a stray one. The chunk's rate replaces the feed's 44100, so
  // the step is 88200 / 44100 = 2: the first output is frame 0, and the position then passes both
  // frames.
  push(feed, {0.5f, 0.5f, 0.25f, 0.25f, 0.9f}, 88200);
  EXPECT_EQ(pull(stream, 1, 1, 44100), (std::vector<float>{0.5f}));
  EXPECT_EQ(stream.rate, 88200u);
  // Two frames consumed at double speed: nothing remains of the odd sample.
  EXPECT_EQ(stream.queued_frames(), 0u);
}

TEST(MusicPull, ZeroOutputRateStaysFinite) {
  auto [stream, feed] = music::feed(44100, 1.0f);
  push(feed, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
  // An output rate of 0 would make the step 44100 / 0. Two of the three frames must still be used
  // up, the last one waiting as usual.
  std::vector<float> out = pull(stream, 4, 2, 0);
  for (float x : out) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(feed.played(), 2u);
}

TEST(MusicFeed, SamplesFromI16) {
  auto [stream, feed] = music::feed(32000, 1.0f);
  const std::vector<int16_t> s = {-32768, 16384, 8192, -8192};
  // Samples are divided by 32768, so -32768 gives exactly -1 and 16384 gives 0.5. The chunk is
  // taken straight from the stream's receiver, before any volume or resampling.
  audio::samples_from_i16(feed, s);
  MusicChunk c;
  ASSERT_EQ(stream.rx.try_recv(c), RecvStatus::Chunk);
  EXPECT_EQ(c.rate, 32000u);
  EXPECT_EQ(c.samples, (std::vector<float>{-1.0f, 0.5f, 0.25f, -0.25f}));
  // A released stream: later pushes are dropped quietly.
  stream = music::MusicStream{};
  audio::samples_from_i16(feed, s);
  EXPECT_FALSE(feed.tx.connected());
}

TEST(MusicQueue, FullQueueWaitsUntilTheReceiverGoes) {
  auto [tx, rx] = music::make_chunk_queue(music::QUEUE);
  for (uint32_t k = 0; k < music::QUEUE; ++k) ASSERT_TRUE(tx.send(MusicChunk{{0, 0}, 1}));
  // -1 means that send has not returned; afterwards it holds 1 for true or 0 for false.
  std::atomic<int> result{-1};
  std::thread producer([&, tx = std::move(tx)]() mutable {
    result = tx.send(MusicChunk{{0, 0}, 1});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result.load(), -1);  // still waiting
  // Taking one makes room.
  MusicChunk c;
  ASSERT_EQ(rx.try_recv(c), RecvStatus::Chunk);
  producer.join();
  EXPECT_EQ(result.load(), 1);
}

// The receiver takes a chunk and goes away at once, while the song thread is
// still queuing that chunk: the sender must notice on a later send and end,
// whatever the interleaving. (A sender that lost the "gone" mark would fill
// the queue and wait for ever.) The interleaving that matters is rare, so the
// race is run many times.
TEST(MusicQueue, ReceiverGoneRightAfterATakeEndsTheSender) {
  int stuck = 0;
  for (int round = 0; round < 2000 && stuck == 0; ++round) {
    auto [tx, rx] = music::make_chunk_queue(2);
    // Shared ownership lets the flag outlive this round if the thread has to be detached.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread producer([done, tx = std::move(tx)]() mutable {
      while (tx.send(MusicChunk{})) {
      }
      done->store(true);
    });
    MusicChunk c;
    while (rx.try_recv(c) != RecvStatus::Chunk) {
    }
    { auto gone = std::move(rx); }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (done->load()) {
      producer.join();
    } else {
      ++stuck;
      producer.detach();  // blocked for good; it owns what it touches
    }
  }
  EXPECT_EQ(stuck, 0);
}

TEST(MusicQueue, ReleasingTheReceiverEndsAWaitingSender) {
  auto [tx, rx] = music::make_chunk_queue(2);
  ASSERT_TRUE(tx.send(MusicChunk{}));
  ASSERT_TRUE(tx.send(MusicChunk{}));
  std::atomic<int> result{-1};
  // The queue is already full and nothing is taken, so only the receiver's release can end this
  // send, and it must return false.
  std::thread producer([&, tx = std::move(tx)]() mutable { result = tx.send(MusicChunk{}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  { auto gone = std::move(rx); }
  producer.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(MusicSong, FormatsDecodeToTheirFrameCounts) {
  TempDir dir;
  struct Case {
    const char* name;
    int format;
    int channels;
  };
  const Case cases[] = {
      {"s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
      {"s.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},
      {"s.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
      {"s.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2},
  };
  for (const Case& c : cases) {
    const fs::path p = dir.path() / c.name;
    // 22050 frames at 22050 Hz last the one second that probe_song must report. The count must be
    // exact for the lossy formats too, so padding added by an encoder may not reach the chunks.
    encode(p, c.format, c.channels, 22050, 22050, tone);
    auto chunks = decode_all(p);
    EXPECT_EQ(frame_count(chunks), 22050u) << c.name;
    ASSERT_FALSE(chunks.empty()) << c.name;
    EXPECT_EQ(chunks[0].rate, 22050u) << c.name;
    EXPECT_LE(chunks.size(), size_t{music::QUEUE}) << c.name;
    EXPECT_EQ(music::probe_song(p), std::optional<uint32_t>(1)) << c.name;
  }
}

TEST(MusicSong, MonoPlaysOnBothSidesAndExtraChannelsAreDropped) {
  TempDir dir;
  const fs::path mono = dir.path() / "mono.mp3";
  encode(mono, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 4410, tone);
  for (const auto& c : decode_all(mono))
    for (size_t k = 0; k < c.samples.size(); k += 2) ASSERT_EQ(c.samples[k], c.samples[k + 1]);

  const fs::path six = dir.path() / "six.flac";
  // Channels 2 to 5 hold 0.75, so mixing them in would move the sides away from 0.25 and -0.5. The
  // tolerance of 1e-4 is about three 16-bit steps of 1 / 32768.
  encode(six, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 6, 44100, 3000, [](int, int ch) {
    return ch == 0 ? 0.25f : ch == 1 ? -0.5f : 0.75f;
  });
  auto chunks = decode_all(six);
  EXPECT_EQ(frame_count(chunks), 3000u);
  for (const auto& c : chunks) {
    for (size_t k = 0; k < c.samples.size(); k += 2) {
      ASSERT_NEAR(c.samples[k], 0.25f, 1e-4f);
      ASSERT_NEAR(c.samples[k + 1], -0.5f, 1e-4f);
    }
  }
}

TEST(MusicSong, ProbeRoundsToWholeSeconds) {
  TempDir dir;
  const fs::path p = dir.path() / "a.wav";
  // 12000 / 8000 = 1.5 rounds up to 2, while 11999 / 8000 = 1.4999 rounds down to 1. A missing and
  // an undecodable file both give nullopt, not a length of 0.
  encode(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 12000, tone);  // 1.5 s
  EXPECT_EQ(music::probe_song(p), std::optional<uint32_t>(2));
  encode(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 11999, tone);
  EXPECT_EQ(music::probe_song(p), std::optional<uint32_t>(1));
  EXPECT_EQ(music::probe_song(dir.path() / "missing.ogg"), std::nullopt);
  { std::ofstream(dir.path() / "junk.ogg") << "this is not a song at all, not even close"; }
  EXPECT_EQ(music::probe_song(dir.path() / "junk.ogg"), std::nullopt);
}

TEST(MusicSong, FailuresArePrintedWithThePath) {
  TempDir dir;
  const fs::path junk = dir.path() / "junk.mp3";
  { std::ofstream(junk) << "RIFF but nothing that any decoder would take for audio"; }
  for (const fs::path& p : {junk, dir.path() / "missing.flac"}) {
    // thread_main runs on this thread inside decode_all, so its message is complete when the
    // capture is read. A failed song sends no chunk and merely disconnects.
    testing::internal::CaptureStderr();
    auto chunks = decode_all(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(chunks.empty());
    EXPECT_THAT(err, testing::StartsWith("music " + p.string() + ": ")) << err;
    EXPECT_THAT(err, testing::EndsWith("\n"));
  }
}

TEST(MusicSong, LoopingRestartsAndStopsWhenTheFileGoes) {
  TempDir dir;
  const fs::path p = dir.path() / "loop.wav";
  const int frames = 2000;
  // The values k / 128 are whole multiples of 256 in 16 bits, so they come back exactly and
  // EXPECT_EQ can compare them.
  encode(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, frames,
         [](int f, int) { return static_cast<float>(f % 100) / 128.0f; });
  auto [tx, rx] = music::make_chunk_queue(music::QUEUE);
  testing::internal::CaptureStderr();
  std::thread t([&, tx = std::move(tx)]() mutable { music::thread_main(p, true, std::move(tx)); });

  // Drain three passes, checking that each restarts at the first frame.
  std::vector<float> left;
  MusicChunk c;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (left.size() < 3u * frames && std::chrono::steady_clock::now() < deadline) {
    if (rx.try_recv(c) == RecvStatus::Chunk) {
      for (size_t k = 0; k < c.samples.size(); k += 2) left.push_back(c.samples[k]);
    } else {
      std::this_thread::yield();
    }
  }
  ASSERT_GE(left.size(), 3u * frames);
  EXPECT_EQ(left[frames], left[0]);
  EXPECT_EQ(left[2 * frames + 7], left[7]);

  // Deleting the file ends the thread with its error at the next restart.
  fs::remove(p);
  RecvStatus st;
  // Chunks queued before the removal still have to be taken: with a full queue the thread would
  // stay in send and not come to the restart that fails.
  while ((st = rx.try_recv(c)) != RecvStatus::Disconnected &&
         std::chrono::steady_clock::now() < deadline) {
    if (st == RecvStatus::Empty) std::this_thread::yield();
  }
  // Joined before the capture is read, so the error line is complete.
  t.join();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(st, RecvStatus::Disconnected);
  EXPECT_EQ(err, "music " + p.string() + ": No such file or directory\n");
}

TEST(MusicSong, ReleasingTheStreamEndsAWaitingThread) {
  TempDir dir;
  const fs::path p = dir.path() / "long.wav";
  // Longer than the queue holds.
  encode(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 100 * music::BLOCK_FRAMES, tone);
  auto [tx, rx] = music::make_chunk_queue(music::QUEUE);
  std::thread t([&, tx = std::move(tx)]() mutable { music::thread_main(p, true, std::move(tx)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  { auto gone = std::move(rx); }
  t.join();  // would hang if the thread kept waiting
}

TEST(MusicSong, StartedSongPlaysThroughTheMixer) {
  TempDir dir;
  const fs::path p = dir.path() / "const.flac";
  encode(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 5000,
         [](int, int ch) { return ch == 0 ? 0.5f : -0.25f; });
  mixer::Mixer m;
  m.master = 0.5f;
  m.set_music(music::start(p, false, 0.5f));
  std::vector<float> buf(2 * 256);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < deadline) {
    m.mix(buf, 2);
    heard = buf[0] != 0.0f;
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(heard);
  // Sample * song volume * master: 0.5 * 0.5 * 0.5 = 0.125 and -0.25 * 0.5 * 0.5 = -0.0625.
  EXPECT_NEAR(buf[0], 0.125f, 1e-4f);
  EXPECT_NEAR(buf[1], -0.0625f, 1e-4f);
  // Played to its end, the stream goes silent and stays in the mixer.
  while (!m.music->ended && std::chrono::steady_clock::now() < deadline) m.mix(buf, 2);
  EXPECT_TRUE(m.music->ended);
  // The block in which ended was set may still begin with song frames, so silence is checked on a
  // further one.
  m.mix(buf, 2);
  EXPECT_THAT(buf, testing::Each(0.0f));
}
