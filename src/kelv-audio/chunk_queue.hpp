#pragma once
// The queue of decoded music chunks between one producer (a song's decoding
// thread, or the movie player) and one consumer (the mixer, on the output
// device's callback thread under the mixer lock).
//
// Single producer, single consumer, lock-free: the consumer never waits and
// takes no lock, since it already runs under the mixer lock and may take no
// other. A bounded queue makes the producer wait (on the atomic count) while
// it is full; dropping the receiving end wakes it, and its send fails.
// Dropping the sending end lets the receiver see "disconnected" once the queue
// is drained.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelv_audio::music {

// One unit of the queue: interleaved stereo f32 (left, right, ...) at `rate` Hz.
struct MusicChunk {
  std::vector<float> samples;
  uint32_t rate = 0;
};

namespace detail {

struct ChunkChannel;

}  // namespace detail

// What a receive without waiting found.
enum class RecvStatus { Chunk, Empty, Disconnected };

class ChunkSender {
 public:
  ChunkSender() = default;
  ChunkSender(ChunkSender&&) noexcept = default;
  ChunkSender& operator=(ChunkSender&& other) noexcept;
  ~ChunkSender();

  // Queues the chunk, waiting while a bounded queue is full. False (and the
  // chunk dropped) when the receiving end is gone.
  bool send(MusicChunk chunk);
  // True while the receiving end exists.
  bool connected() const;

 private:
  friend std::pair<ChunkSender, class ChunkReceiver> make_chunk_queue(std::optional<uint32_t>);
  explicit ChunkSender(std::shared_ptr<detail::ChunkChannel> ch) : ch_(std::move(ch)) {}
  void release();
  std::shared_ptr<detail::ChunkChannel> ch_;
};

class ChunkReceiver {
 public:
  ChunkReceiver() = default;
  ChunkReceiver(ChunkReceiver&&) noexcept = default;
  ChunkReceiver& operator=(ChunkReceiver&& other) noexcept;
  ~ChunkReceiver();

  // Takes the oldest chunk into out without waiting.
  RecvStatus try_recv(MusicChunk& out);

 private:
  friend std::pair<ChunkSender, ChunkReceiver> make_chunk_queue(std::optional<uint32_t>);
  explicit ChunkReceiver(std::shared_ptr<detail::ChunkChannel> ch) : ch_(std::move(ch)) {}
  void release();
  std::shared_ptr<detail::ChunkChannel> ch_;
};

// A queue holding at most `bound` chunks, or unbounded without one.
std::pair<ChunkSender, ChunkReceiver> make_chunk_queue(std::optional<uint32_t> bound);

}  // namespace kelv_audio::music
