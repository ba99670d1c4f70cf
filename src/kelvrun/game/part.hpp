#pragma once
// Part<T>: how the Game owns one of its parts. The part's record is declared
// in its own module's header; game.hpp names it only by a forward
// declaration, so what includes game.hpp does not pull in every module's
// types. A Part always holds a T (made with T{} on construction) except after
// being moved from; it deletes it when destroyed. Copying a Part copies its
// record.
//
// The members are defined in part_impl.hpp, where T is complete:
// game/game_parts.cpp includes every part's header and instantiates each
// Part there, so no other file needs the records to build, copy, move or
// destroy a Game.

namespace kelvrun::front {

template <class T>
class Part {
 public:
  Part();
  ~Part();
  Part(const Part& other);
  Part(Part&& other) noexcept;
  Part& operator=(const Part& other);
  Part& operator=(Part&& other) noexcept;

  // Const follows the owner: a const Game gives const parts.
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }

 private:
  T* p_;
};

}  // namespace kelvrun::front
