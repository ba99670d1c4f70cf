#include "kelv-tune/sample/car.hpp"

namespace sample_sim::race {

// Samples of the elevation graph per lap.
// range: 2..64
// applies: reload
KELV_TUNABLE_USIZE(ELEVATION_SAMPLES, 16);

// Distance past which the race calls a shortcut a cut (not the car's one).
// range: 0..1000
KELV_TUNABLE_F32(CUT_DISTANCE, 60.0f);

/* A block comment holding a declaration is not one:
constexpr int IN_COMMENT = 1;
*/
constexpr auto RAW = R"(
constexpr int IN_RAW_STRING = 2;
)";

}  // namespace sample_sim::race
