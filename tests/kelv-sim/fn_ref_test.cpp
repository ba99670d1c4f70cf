#include "kelv-sim/fn_ref.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using kelv_sim::fn_ref::FnRef;

namespace {

int twice(int x) {
  return 2 * x;
}

int apply(FnRef<int(int)> f, int x) {
  return f(x);
}

struct Counter {
  int calls = 0;
  int operator()(int x) {
    ++calls;
    return x + calls;
  }
};

struct Fixed {
  int operator()(int) const { return 7; }
};

}  // namespace

// Each kind of callable is called through the reference, with its own state.
TEST(FnRef, CallsEveryKindOfCallable) {
  EXPECT_EQ(apply(twice, 5), 10);
  EXPECT_EQ(apply(&twice, 5), 10);  // a function pointer is an object
  EXPECT_EQ(apply([](int x) { return x - 1; }, 5), 4);
  const Fixed fixed;
  EXPECT_EQ(apply(fixed, 5), 7);
  int base = 100;
  EXPECT_EQ(apply([&](int x) { return base + x; }, 5), 105);
}

// The callable is referenced, not copied: its state changes are seen by the
// caller, and a copy of the reference calls the same object.
TEST(FnRef, ReferencesTheCallableItself) {
  Counter counter;
  FnRef<int(int)> f = counter;
  const FnRef<int(int)> g = f;
  EXPECT_EQ(f(10), 11);
  EXPECT_EQ(g(10), 12);
  EXPECT_EQ(counter.calls, 2);
}

// Results convert to the signature's type; arguments are passed on as the
// signature takes them (a move-only value, a reference that is written).
TEST(FnRef, ConvertsResultsAndForwardsArguments) {
  const auto int_half = [](int x) { return x / 2; };
  const FnRef<double(int)> half = int_half;
  EXPECT_EQ(half(7), 3.0);
  const auto show = [](std::unique_ptr<int> p) { return std::to_string(*p); };
  const FnRef<std::string(std::unique_ptr<int>)> take = show;
  EXPECT_EQ(take(std::make_unique<int>(42)), "42");
  const auto add3 = [](int& v) { v += 3; };
  const FnRef<void(int&)> bump = add3;
  int v = 1;
  bump(v);
  EXPECT_EQ(v, 4);
}
