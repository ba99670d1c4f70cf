#include "kelv-data/bytes.hpp"

#include <gtest/gtest.h>

using namespace kelv_data;

TEST(Bytes, Placeholder) { EXPECT_EQ(bytes::offset_overflow(), "offset overflow"); }
