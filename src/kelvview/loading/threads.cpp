#include "kelvview/loading/threads.hpp"

#include <cstdlib>
#include <thread>

namespace kelvview::loading {

namespace {

constexpr unsigned MAX_THREADS = 1024;

}  // namespace

std::optional<unsigned> parse_loader_threads(std::string_view text) {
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

}  // namespace kelvview::loading
