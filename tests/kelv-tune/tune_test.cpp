// Tunable cells: conversions of set/get, reference handling, documented ranges
// and the safe clamp.
#include "kelv-tune/tune.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tune = kelv_tune::tune;

namespace {

// The cells are shared state: the Tunables below write through to them, so a value set in one test
// would still be there in the next without the fixture's SetUp. constinit gives them their values
// before any dynamic initialiser runs.
constinit tune::F32Cell f32_cell{0.5f};
constinit tune::F64Cell f64_cell{0.25};
constinit tune::UsizeCell usize_cell{4};

const tune::Tunable F32_TUNABLE({"A", "x.cpp", "m", " a\n range: 0..1\n"}, f32_cell);
const tune::Tunable F64_TUNABLE({"B", "x.cpp", "m", " b\n range: 0..1\n"}, f64_cell);
const tune::Tunable USIZE_TUNABLE({"C", "x.cpp", "m", " c\n range: 0..9\n"}, usize_cell);

class TunableTest : public ::testing::Test {
 protected:
  // Both fields need resetting, because set moves current while make_default moves reference.
  void SetUp() override {
    f32_cell.current = f32_cell.reference = 0.5f;
    f64_cell.current = f64_cell.reference = 0.25;
    usize_cell.current = usize_cell.reference = 4;
  }
};

constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// 2.5 must give 3, where rounding half to even would give 2. A plain cast of 1e30, NaN or -7 to
// uint64_t is undefined in C++, so these cases pin the results to the maximum, 0 and 0.
TEST_F(TunableTest, UsizeSetRoundsHalfAwayAndSaturates) {
  struct Case {
    double in;
    uint64_t want;
  } cases[] = {{2.5, 3},       {2.4999, 2},
               {-0.4, 0},      {-7.0, 0},
               {QUIET_NAN, 0}, {1e30, std::numeric_limits<uint64_t>::max()},
               {12.0, 12},     {-std::numeric_limits<double>::infinity(), 0}};
  for (const Case& c : cases) {
    USIZE_TUNABLE.set(c.in);
    EXPECT_EQ(tune::load_usize(usize_cell), c.want) << c.in;
  }
}

TEST_F(TunableTest, F32SetRoundsToNearestFloat) {
  F32_TUNABLE.set(0.1);
  // The cell holds the float nearest to 0.1, and get widens it back to double, which exposes the
  // rounding error.
  EXPECT_EQ(F32_TUNABLE.get(), 0.10000000149011612);
  EXPECT_EQ(tune::load_f32(f32_cell), 0.1f);
  F64_TUNABLE.set(0.1);
  EXPECT_EQ(F64_TUNABLE.get(), 0.1);
}

TEST_F(TunableTest, KindsAndDefaults) {
  EXPECT_EQ(F32_TUNABLE.kind(), 0);
  EXPECT_EQ(F64_TUNABLE.kind(), 0);
  EXPECT_EQ(USIZE_TUNABLE.kind(), 1);
  USIZE_TUNABLE.set(7);
  EXPECT_EQ(USIZE_TUNABLE.get(), 7.0);
  EXPECT_EQ(USIZE_TUNABLE.default_value(), 4.0);
  EXPECT_EQ(F32_TUNABLE.info().name, "A");
}

TEST_F(TunableTest, ChangedMakeDefaultAndRevert) {
  for (const tune::Tunable* t : {&F32_TUNABLE, &F64_TUNABLE, &USIZE_TUNABLE}) {
    // Read before make_default below moves the reference.
    double ref = t->default_value();
    t->set(ref);
    EXPECT_FALSE(t->changed());
    // 3 differs from all three references and is exact in each cell type. It also lies outside the
    // 0..1 documented for A and B, yet is stored unclamped.
    t->set(3);
    EXPECT_TRUE(t->changed());
    t->revert();
    EXPECT_EQ(t->get(), ref);
    t->set(3);
    t->make_default();
    EXPECT_FALSE(t->changed());
    EXPECT_EQ(t->default_value(), 3.0);
    t->revert();
    EXPECT_EQ(t->get(), 3.0);
  }
}

// NaN never compares equal to itself, so even make_default cannot clear the change. The usize cell
// is left out because it stores NaN as 0.
TEST_F(TunableTest, NaNCountsAsChangedEvenAgainstNaN) {
  for (const tune::Tunable* t : {&F32_TUNABLE, &F64_TUNABLE}) {
    t->set(QUIET_NAN);
    EXPECT_TRUE(t->changed());
    t->make_default();
    EXPECT_TRUE(t->changed());
  }
}

TEST(DocRange, ParsesTheRangeLine) {
  struct Case {
    const char* doc;
    bool ok;
    double lo, hi;
  } cases[] = {
      {" what\n range: 0..0.001\n unit: s\n", true, 0, 0.001},
      {" range: 1..40\n", true, 1, 40},
      {" range: -2.5..-1\n", true, -2.5, -1},
      {" what\n", false, 0, 0},
      {" range: 5..1\n", false, 0, 0},
      {" range: 0..inf\n", false, 0, 0},
      {" range: 1e3..2e3\n", false, 0, 0},
      {" range: 1..\n", false, 0, 0},
      {" range: ..1\n", false, 0, 0},
      {" the range: 1..2 is odd\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto r = tune::doc_range(c.doc);
    // For rejected lines lo and hi are just filler, as only a parsed range is compared.
    ASSERT_EQ(r.has_value(), c.ok) << c.doc;
    if (r) {
      EXPECT_EQ(r->first, c.lo);
      EXPECT_EQ(r->second, c.hi);
    }
  }
}

TEST(Clamp, SafeForNaNAndCrossedBounds) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tune::clamp_f32(5, 0, 1), 1);
  EXPECT_EQ(tune::clamp_f32(-5, 0, 1), 0);
  EXPECT_EQ(tune::clamp_f32(0.5f, 0, 1), 0.5f);
  EXPECT_EQ(tune::clamp_f32(nan, 0, 1), 0);
  EXPECT_EQ(tune::clamp_f32(0.5f, 2, 1), 1);  // lo > hi: hi
  EXPECT_EQ(tune::clamp_f32(0.5f, nan, 1), 0.5f);
  // NaN gives way to lo, 3, which the upper bound then cuts to 1, so hi wins here too.
  EXPECT_EQ(tune::clamp_f64(QUIET_NAN, 3, 1), 1);
}
