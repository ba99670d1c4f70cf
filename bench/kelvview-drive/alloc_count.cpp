// Counts the program's allocations through the global operator new, so the
// benchmarks can report allocations per frame. (A file of its own: the
// replacements must not be inlined into their users.)

#include <atomic>
#include <cstdlib>
#include <new>

namespace drive_bench {
namespace {
std::atomic<long> allocations{0};
}  // namespace

long allocation_count() {
  return allocations.load(std::memory_order_relaxed);
}

}  // namespace drive_bench

void* operator new(std::size_t n) {
  drive_bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  drive_bench::allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
