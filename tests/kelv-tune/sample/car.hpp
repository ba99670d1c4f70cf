#pragma once
// Cells of the sample car module, for the tests that read them directly.
#include "kelv-tune/tune.hpp"

namespace sample_sim::car {

extern kelv_tune::tune::UsizeCell MAX_STEPS;
extern kelv_tune::tune::F32Cell MAX_STEP;
extern kelv_tune::tune::F64Cell GRIP;
extern kelv_tune::tune::F32Cell CUT_DISTANCE;

// Substep length the car would use for a tick of dt seconds.
float substep(float dt);

}  // namespace sample_sim::car

namespace sample_sim::race {
extern kelv_tune::tune::UsizeCell ELEVATION_SAMPLES;
extern kelv_tune::tune::F32Cell CUT_DISTANCE;
}  // namespace sample_sim::race
