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

namespace kelvview::procgen::body {

// The most threads (this one included) a spread pass uses.
inline unsigned spread_threads() {
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp(hw, 1u, 8u);
}

// Calls fn(chunk, begin, end) for the chunks of [0, n) of `grain` items (the
// last may be shorter), each once, on up to spread_threads() threads; on this
// thread alone when there is one chunk. The first exception a call throws is
// thrown here after every thread has stopped.
template <class Fn>
void for_chunks(size_t n, size_t grain, Fn&& fn) {
  grain = std::max<size_t>(grain, 1);
  const size_t chunks = (n + grain - 1) / grain;
  const unsigned threads = unsigned(std::min<size_t>(spread_threads(), chunks));
  if (threads <= 1) {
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
    helpers.reserve(threads - 1);
    try {
      for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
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
