#pragma once
// Work spread over a few threads for the body build's per-face passes. Every
// item is computed by exactly one thread and written to its own slot, so the
// results do not depend on the number of threads or on timing; lists that
// items append to are kept per chunk and joined in chunk order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "kelvview/loading/threads.hpp"

namespace kelvview::procgen::body {

// The most threads (this one included) a spread pass uses: the loaders'
// thread count, at most 8.
inline unsigned spread_threads() {
  return std::clamp(loading::loader_threads(), 1u, 8u);
}

// The process's busy body threads: the body workers that announce themselves
// (WorkerSlot) and the helpers that spread passes and fairings start. Helpers
// are only started while the count is under the loaders' thread count, so
// many jobs at once do not pile threads onto the cores.
inline std::atomic<int>& busy_body_threads() {
  static std::atomic<int> busy{0};
  return busy;
}

// Up to `want` helper threads granted while it lives (`count`, maybe 0).
class HelperSlots {
 public:
  explicit HelperSlots(unsigned want) {
    const int hw = int(std::max(1u, loading::loader_threads()));
    std::atomic<int>& busy = busy_body_threads();
    int now = busy.load(std::memory_order_relaxed);
    for (;;) {
      const int can = std::clamp(hw - now, 0, int(want));
      if (can == 0) break;
      if (busy.compare_exchange_weak(now, now + can, std::memory_order_relaxed)) {
        count = unsigned(can);
        break;
      }
    }
  }
  ~HelperSlots() {
    if (count > 0) busy_body_threads().fetch_sub(int(count), std::memory_order_relaxed);
  }
  HelperSlots(const HelperSlots&) = delete;
  HelperSlots& operator=(const HelperSlots&) = delete;

  unsigned count = 0;
};

// A body worker's own slot while it lives.
class WorkerSlot {
 public:
  WorkerSlot() { busy_body_threads().fetch_add(1, std::memory_order_relaxed); }
  ~WorkerSlot() { busy_body_threads().fetch_sub(1, std::memory_order_relaxed); }
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;
};

// Calls fn(chunk, begin, end) for the chunks of [0, n) of `grain` items (the
// last may be shorter), each once, on up to spread_threads() threads as the
// helper slots allow; on this thread alone when there is one chunk. The first exception a call throws is
// thrown here after every thread has stopped.
template <class Fn>
void for_chunks(size_t n, size_t grain, Fn&& fn) {
  grain = std::max<size_t>(grain, 1);
  const size_t chunks = (n + grain - 1) / grain;
  const unsigned threads = unsigned(std::min<size_t>(spread_threads(), chunks));
  const HelperSlots slots(threads > 1 ? threads - 1 : 0);
  if (slots.count == 0) {
    for (size_t c = 0; c < chunks; ++c) fn(c, c * grain, std::min(n, (c + 1) * grain));
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  std::mutex lock;
  const auto work = [&] {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const size_t c = next.fetch_add(1, std::memory_order_relaxed);
      if (c >= chunks) return;
      try {
        fn(c, c * grain, std::min(n, (c + 1) * grain));
      } catch (...) {
        const std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
        stop.store(true);
        return;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(slots.count);
    try {
      for (unsigned i = 0; i < slots.count; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer helpers: the started ones and this thread do every chunk.
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

// Chunk size for n items: about 32 chunks per thread, at least `least`.
inline size_t chunk_grain(size_t n, size_t least) {
  return std::max(least, n / (size_t(spread_threads()) * 32) + 1);
}

// fn(i) for every i in [0, n), spread over threads in chunks.
template <class Fn>
void for_each_index(size_t n, size_t least, Fn&& fn) {
  for_chunks(n, chunk_grain(n, least), [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) fn(i);
  });
}

}  // namespace kelvview::procgen::body
