#pragma once
// A first-use cell: empty when the renderer is built, filled by its
// initialiser the first time a frame needs it, then kept for the renderer's
// life. Filling a cell while its initialiser runs is a broken invariant: the
// program stops with "reentrant init". Main thread only.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "kelv-data/say.hpp"

namespace kelvview::render {

template <typename T>
class Cell {
 public:
  bool filled() const { return value_.has_value(); }
  T* peek() { return value_ ? &*value_ : nullptr; }
  const T* peek() const { return value_ ? &*value_ : nullptr; }

  template <typename Init>
  T& get(Init&& init) {
    if (value_) return *value_;
    if (filling_) {
      kelv_data::say::err("reentrant init");
      std::abort();
    }
    filling_ = true;
    value_.emplace(std::forward<Init>(init)());
    filling_ = false;
    return *value_;
  }

 private:
  std::optional<T> value_{};
  bool filling_ = false;
};

// A resource that one user at a time takes and gives back. Taking it while
// it is taken is a conflicting use: the program stops with `what`.
template <typename T>
class Guarded {
 public:
  explicit Guarded(const char* what) : what_(what) {}
  T& take() {
    if (taken_) {
      kelv_data::say::err("{} in use", what_);
      std::abort();
    }
    taken_ = true;
    return value_;
  }
  void give_back() { taken_ = false; }
  bool taken() const { return taken_; }
  T& unguarded() { return value_; }

 private:
  T value_{};
  const char* what_;
  bool taken_ = false;
};

}  // namespace kelvview::render
