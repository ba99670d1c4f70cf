// Counts the allocations of the whole test program through the global
// operator new, so a test can check that a stretch of work allocates nothing,
// and the bytes they hold, so a test can check that memory does not grow.
// (A file of its own: the replacements must not be inlined into their users.)

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace kelvrun_test {
namespace {
std::atomic<long> allocations{0};
std::atomic<long> held{0};

void* take(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    held.fetch_add(long(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  return p;
}

void give(void* p) {
  if (p) held.fetch_sub(long(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

long allocation_count() {
  return allocations.load(std::memory_order_relaxed);
}

// Bytes held by the live allocations of operator new (as the allocator sized
// them), all threads together.
long bytes_held() {
  return held.load(std::memory_order_relaxed);
}

}  // namespace kelvrun_test

void* operator new(std::size_t n) {
  if (void* p = kelvrun_test::take(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  kelvrun_test::give(p);
}
void operator delete(void* p, std::size_t) noexcept {
  kelvrun_test::give(p);
}

// The other forms go through the same pair, so that whatever allocates with
// one form and frees with another stays matched, also under the address
// sanitizer, which replaces every form this file does not.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return kelvrun_test::take(n);
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return ::operator new(n, t);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  kelvrun_test::give(p);
}
void operator delete[](void* p) noexcept {
  kelvrun_test::give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  kelvrun_test::give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  kelvrun_test::give(p);
}
