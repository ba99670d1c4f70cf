// Counts the allocations of the whole test program through the global
// operator new, so a test can check that a stretch of work allocates nothing.
// (A file of its own: the replacements must not be inlined into their users.)

#include <atomic>
#include <cstdlib>
#include <new>

namespace kelvrun_test {
namespace {
std::atomic<long> allocations{0};
}  // namespace

long allocation_count() {
  return allocations.load(std::memory_order_relaxed);
}

}  // namespace kelvrun_test

void* operator new(std::size_t n) {
  kelvrun_test::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

// The other forms go through the same pair, so that whatever allocates with
// one form and frees with another stays matched, also under the address
// sanitizer, which replaces every form this file does not.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  kelvrun_test::allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return ::operator new(n, t);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
