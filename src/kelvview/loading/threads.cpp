/*
 * Picks a thread count from the environment or the hardware and spreads indexed tasks over threads
 * through one shared counter.
 */
#include "kelvview/loading/threads.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kelvview::loading {

namespace {

constexpr unsigned MAX_THREADS = 1024;

}  // namespace

std::optional<unsigned> parse_loader_threads(std::string_view text) {
  // At most four digits keep n below 10000, so it cannot overflow; "0016" still gives 16.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + unsigned(c - '0');
  }
  if (n < 1 || n > MAX_THREADS) return std::nullopt;
  return n;
}

unsigned loader_threads() {
  if (const char* v = std::getenv("KELV_LOADER_THREADS"))
    if (const auto n = parse_loader_threads(v)) return *n;
  return std::thread::hardware_concurrency();
}

void run_tasks(size_t n, unsigned threads, const std::function<void(size_t)>& task) {
  std::atomic<size_t> next{0};
  const auto worker = [&] {
    for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) task(i);
  };
  // The caller works too: 3 tasks on 8 threads need min(8, 3) - 1 = 2 helpers, and no tasks give 0
  // instead of wrapping.
  const size_t helpers = std::min<size_t>(std::max(threads, 1u), n) - (n > 0 ? 1 : 0);
  // Declared last, so the helpers are joined before next and worker go away.
  std::vector<std::jthread> pool;
  pool.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) pool.emplace_back(worker);
  worker();
}

}  // namespace kelvview::loading
