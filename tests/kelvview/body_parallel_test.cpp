// Spread passes of the body build: every chunk once, exceptions carried to
// the caller, and helpers only in the slots the body threads leave.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kelvview/loading/threads.hpp"
#include "kelvview/procgen/body/parallel.hpp"

namespace {

using namespace kelvview::procgen::body;

TEST(BodyParallel, EveryChunkOnceWithItsRange) {
  struct Case {
    size_t n, grain;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{4, 4}, Case{10, 3}, Case{1000, 7}}) {
    SCOPED_TRACE(c.n);
    const size_t chunks = (c.n + c.grain - 1) / c.grain;
    std::vector<std::atomic<int>> calls(chunks);
    std::vector<std::atomic<int>> items(c.n);
    for_chunks(c.n, c.grain, [&](size_t chunk, size_t begin, size_t end) {
      ++calls[chunk];
      EXPECT_EQ(begin, chunk * c.grain);
      EXPECT_EQ(end, std::min(c.n, begin + c.grain));
      for (size_t i = begin; i < end; ++i) ++items[i];
    });
    for (const auto& k : calls) EXPECT_EQ(k.load(), 1);
    for (const auto& k : items) EXPECT_EQ(k.load(), 1);
  }
}

TEST(BodyParallel, AThrowingChunkThrowsAtTheCaller) {
  std::atomic<int> ran{0};
  EXPECT_THROW(for_chunks(64, 1,
                          [&](size_t chunk, size_t, size_t) {
                            ++ran;
                            if (chunk == 5) throw std::runtime_error("chunk");
                          }),
               std::runtime_error);
  EXPECT_GE(ran.load(), 6);
  // The slots are given back.
  EXPECT_EQ(busy_body_threads().load(), 0);
}

TEST(BodyParallel, HelpersOnlyInFreeSlots) {
  const unsigned hw = std::max(1u, kelvview::loading::loader_threads());
  const auto threads_used = [] {
    std::mutex lock;
    std::set<std::thread::id> ids;
    for_chunks(256, 1, [&](size_t, size_t, size_t) {
      // Long enough for helpers to take chunks when they run.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const std::lock_guard guard(lock);
      ids.insert(std::this_thread::get_id());
    });
    return ids.size();
  };
  {
    // Every slot held by workers: the caller does all chunks itself.
    std::vector<std::unique_ptr<WorkerSlot>> workers;
    for (unsigned i = 0; i < hw; ++i) workers.push_back(std::make_unique<WorkerSlot>());
    EXPECT_EQ(threads_used(), 1u);
    const HelperSlots none(4);
    EXPECT_EQ(none.count, 0u);
  }
  EXPECT_EQ(busy_body_threads().load(), 0);
  if (hw >= 3) {
    // One slot left: at most one helper.
    std::vector<std::unique_ptr<WorkerSlot>> workers;
    for (unsigned i = 0; i + 1 < hw; ++i) workers.push_back(std::make_unique<WorkerSlot>());
    EXPECT_LE(threads_used(), 2u);
    const HelperSlots one(4);
    EXPECT_EQ(one.count, 1u);
    const HelperSlots more(4);
    EXPECT_EQ(more.count, 0u);
  }
  EXPECT_EQ(busy_body_threads().load(), 0);
}

}  // namespace
