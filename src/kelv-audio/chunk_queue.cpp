#include "kelv-audio/chunk_queue.hpp"

namespace kelv_audio::music {

namespace detail {

// A linked list with one stub node: the consumer owns `head` (the stub, whose
// successors are the queued chunks), the producer owns `tail`. A node's `next`
// is published with release and read with acquire, so a chunk is complete
// before the consumer can see it.
struct ChunkNode {
  std::atomic<ChunkNode*> next{nullptr};
  MusicChunk chunk;
};

// Top bit of `count`: the receiving end is gone. The lower bits count queued
// chunks. Setting the bit changes the value a waiting sender compares with, so
// its wait cannot miss the wake-up.
constexpr uint32_t CLOSED = 0x8000'0000u;

struct ChunkChannel {
  explicit ChunkChannel(std::optional<uint32_t> b) : bound(b) {}
  ~ChunkChannel() {
    while (head) {
      ChunkNode* next = head->next.load(std::memory_order_relaxed);
      delete head;
      head = next;
    }
  }
  ChunkChannel(const ChunkChannel&) = delete;
  ChunkChannel& operator=(const ChunkChannel&) = delete;

  std::optional<uint32_t> bound;
  std::atomic<uint32_t> count{0};
  std::atomic<bool> sender_alive{true};
  ChunkNode* head = new ChunkNode;
  ChunkNode* tail = head;
};

namespace {

bool pop(ChunkChannel& c, MusicChunk& out) {
  ChunkNode* next = c.head->next.load(std::memory_order_acquire);
  if (!next) return false;
  out = std::move(next->chunk);
  delete c.head;
  c.head = next;
  c.count.fetch_sub(1, std::memory_order_acq_rel);
  c.count.notify_one();
  return true;
}

}  // namespace
}  // namespace detail

ChunkSender& ChunkSender::operator=(ChunkSender&& other) noexcept {
  if (this != &other) {
    release();
    ch_ = std::move(other.ch_);
  }
  return *this;
}

ChunkSender::~ChunkSender() {
  release();
}

void ChunkSender::release() {
  if (ch_) ch_->sender_alive.store(false, std::memory_order_release);
  ch_.reset();
}

bool ChunkSender::connected() const {
  return ch_ && !(ch_->count.load(std::memory_order_acquire) & detail::CLOSED);
}

bool ChunkSender::send(MusicChunk chunk) {
  if (!ch_) return false;
  detail::ChunkChannel& c = *ch_;
  uint32_t v = c.count.load(std::memory_order_acquire);
  if (c.bound) {
    while (!(v & detail::CLOSED) && v >= *c.bound) {
      c.count.wait(v, std::memory_order_acquire);
      v = c.count.load(std::memory_order_acquire);
    }
  }
  if (v & detail::CLOSED) return false;
  auto* node = new detail::ChunkNode;
  node->chunk = std::move(chunk);
  // Count the chunk before the consumer can see it: counted after, a take in
  // between would wrap the count below zero, a release then would find the
  // CLOSED bit already set and the add would clear it, and this sender would
  // fill the queue and wait for ever.
  c.count.fetch_add(1, std::memory_order_acq_rel);
  c.tail->next.store(node, std::memory_order_release);
  c.tail = node;
  return true;
}

ChunkReceiver& ChunkReceiver::operator=(ChunkReceiver&& other) noexcept {
  if (this != &other) {
    release();
    ch_ = std::move(other.ch_);
  }
  return *this;
}

ChunkReceiver::~ChunkReceiver() {
  release();
}

void ChunkReceiver::release() {
  if (ch_) {
    ch_->count.fetch_or(detail::CLOSED, std::memory_order_acq_rel);
    ch_->count.notify_all();
  }
  ch_.reset();
}

RecvStatus ChunkReceiver::try_recv(MusicChunk& out) {
  if (!ch_) return RecvStatus::Disconnected;
  if (detail::pop(*ch_, out)) return RecvStatus::Chunk;
  // A sender that is gone pushed everything before it said so; look once more.
  if (!ch_->sender_alive.load(std::memory_order_acquire)) {
    return detail::pop(*ch_, out) ? RecvStatus::Chunk : RecvStatus::Disconnected;
  }
  return RecvStatus::Empty;
}

std::pair<ChunkSender, ChunkReceiver> make_chunk_queue(std::optional<uint32_t> bound) {
  auto ch = std::make_shared<detail::ChunkChannel>(bound);
  return {ChunkSender(ch), ChunkReceiver(ch)};
}

}  // namespace kelv_audio::music
