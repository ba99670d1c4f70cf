#pragma once
// A fixed-capacity ring: pushing onto a full ring drops the oldest entry.
// Storage is sized once by reset(); push, clear and the in-place filter never
// allocate, so a race that runs for hours keeps its effects in bounded memory.

#include <cstddef>
#include <utility>
#include <vector>

namespace kelvview::fx {

template <typename T>
class Ring {
 public:
  // Empties the ring and gives it room for `capacity` entries.
  void reset(size_t capacity) {
    items_.assign(capacity, T{});
    head_ = 0;
    size_ = 0;
  }
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  // Adds v as the newest entry; a full ring drops its oldest. A ring without
  // room keeps nothing.
  void push(const T& v) {
    const size_t cap = items_.size();
    if (cap == 0) return;
    items_[(head_ + size_) % cap] = v;
    if (size_ < cap)
      ++size_;
    else
      head_ = (head_ + 1) % cap;
  }
  void push(T&& v) {
    const size_t cap = items_.size();
    if (cap == 0) return;
    items_[(head_ + size_) % cap] = std::move(v);
    if (size_ < cap)
      ++size_;
    else
      head_ = (head_ + 1) % cap;
  }
  // Adds a newest entry and returns it for the caller to overwrite in place:
  // it still holds what its slot held (a full ring's oldest entry), so
  // assigning into it reuses that storage. The ring must have room.
  T& push_slot() {
    const size_t cap = items_.size();
    T& slot = items_[(head_ + size_) % cap];
    if (size_ < cap)
      ++size_;
    else
      head_ = (head_ + 1) % cap;
    return slot;
  }
  // Keeps the entries for which keep(entry) is true, in order.
  template <typename F>
  void retain(F keep) {
    const size_t cap = items_.size();
    size_t out = 0;
    for (size_t i = 0; i < size_; ++i) {
      T& v = items_[(head_ + i) % cap];
      if (!keep(v)) continue;
      if (out != i) items_[(head_ + out) % cap] = std::move(v);
      ++out;
    }
    size_ = out;
  }
  // Drops the oldest entry (the ring must not be empty).
  void pop_front() {
    head_ = (head_ + 1) % items_.size();
    --size_;
  }
  T& front() { return items_[head_]; }
  size_t size() const { return size_; }
  size_t capacity() const { return items_.size(); }
  bool empty() const { return size_ == 0; }
  // Entry i, 0 the oldest.
  T& operator[](size_t i) { return items_[(head_ + i) % items_.size()]; }
  const T& operator[](size_t i) const { return items_[(head_ + i) % items_.size()]; }
  T& back() { return (*this)[size_ - 1]; }

 private:
  std::vector<T> items_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace kelvview::fx
