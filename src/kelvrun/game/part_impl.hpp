#pragma once
// The members of Part<T>, for the one file that instantiates the parts
// (game/game_parts.cpp) with every record complete.

#include <utility>

#include "kelvrun/game/part.hpp"

namespace kelvrun::front {

template <class T>
Part<T>::Part() : p_(new T{}) {}

template <class T>
Part<T>::~Part() {
  delete p_;
}

template <class T>
Part<T>::Part(const Part& other) : p_(new T(*other.p_)) {}

template <class T>
Part<T>& Part<T>::operator=(const Part& other) {
  if (this == &other) return *this;
  if (p_)
    *p_ = *other.p_;
  else
    p_ = new T(*other.p_);
  return *this;
}

template <class T>
Part<T>::Part(Part&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}

template <class T>
Part<T>& Part<T>::operator=(Part&& other) noexcept {
  if (this != &other) {
    delete p_;
    p_ = std::exchange(other.p_, nullptr);
  }
  return *this;
}

}  // namespace kelvrun::front
