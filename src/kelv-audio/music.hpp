#pragma once
// The mixer's one music source: a queue of decoded stereo chunks resampled
// into the output by `pull`. Songs are decoded on a thread of their own
// ("music"); a movie's sound is pushed through a `MusicFeed`.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kelv-audio/chunk_queue.hpp"

namespace kelv_audio::music {

// Chunks a song's thread keeps queued ahead of the mixer (each one decoded
// block of about 26 ms): about 1.7 s of sound, and the bound of its memory.
constexpr uint32_t QUEUE = 64;

// Frames per decoded block of a song: one MPEG layer III frame.
constexpr uint32_t BLOCK_FRAMES = 1152;

// The consuming side, held in the mixer's music slot. Releasing it ends a
// song's thread at its next send and makes a feed drop what it is given.
struct MusicStream {
  ChunkReceiver rx;
  // Decoded stereo frames not yet passed, as interleaved floats from index
  // `head` on. The buffer is compacted and reused, so steady playback does
  // not allocate.
  std::vector<float> frames;
  size_t head = 0;
  // Frames consumed so far; a feed holds the same counter.
  std::shared_ptr<std::atomic<uint64_t>> played = std::make_shared<std::atomic<uint64_t>>(0);
  // Fraction of the way from the first to the second queued frame.
  double pos = 0.0;
  // Source rate of the queued frames: the last chunk's rate.
  uint32_t rate = 44100;
  float gain = 1.0f;
  // The producer has finished and the queue is drained.
  bool ended = false;
  // A song decoded by its own thread (not a movie's feed): an offline mix may
  // wait for its next chunk.
  bool song = false;

  size_t queued_frames() const { return (frames.size() - head) / 2; }
};

// The producing side of a movie's sound.
struct MusicFeed {
  ChunkSender tx;
  // The stream's `played` counter, shared.
  std::shared_ptr<std::atomic<uint64_t>> played_counter;
  // The movie's audio rate in Hz.
  uint32_t rate = 0;

  // Stereo frames the mixer has consumed from this feed: the movie's clock.
  uint64_t played() const { return played_counter->load(std::memory_order_acquire); }
};

// Starts the thread "music" decoding the song at path into a queue of QUEUE
// chunks, and returns the stream that plays it. The thread is detached and
// ends by itself: at the song's end (unless looping), on an error (printed),
// or when the stream is released. Stops the program with "spawn music thread"
// when no thread can be made.
MusicStream start(const std::filesystem::path& path, bool looping, float gain);

// A stream with an unbounded queue, and the feed that fills it at `rate`.
std::pair<MusicStream, MusicFeed> feed(uint32_t rate, float gain);

// Adds the stream into the n = out.size() interleaved samples of out (whole
// frames of c channels): linear interpolation at the ratio stream rate /
// out_rate, scaled by master x the stream's gain. An out_rate of 0 is taken
// as 44100. Without `wait_for_song`, never waits: with fewer than two frames
// queued a frame gets no music. With it, a song's stream is waited for until
// its thread sends or ends, so an offline mix does not depend on the decoding
// thread's timing.
void pull(MusicStream& stream, std::span<float> out, uint32_t c, uint32_t out_rate, float master,
          bool wait_for_song = false);

// The song thread's body: decodes path into chunks sent through tx, from the
// start again at each normal end while looping. Prints "music {path}: {error}"
// on a failure.
void thread_main(const std::filesystem::path& path, bool looping, ChunkSender tx);

// The song's length in whole seconds (rounded), or nothing when the file does
// not open or its container does not tell its frame count and rate.
std::optional<uint32_t> probe_song(const std::filesystem::path& path);

}  // namespace kelv_audio::music
