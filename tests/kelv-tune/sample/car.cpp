#include "kelv-tune/sample/car.hpp"

#include <cmath>

namespace sample_sim::car {

namespace tune = kelv_tune::tune;

// Most substeps one tick may take.
// range: 1..40
KELV_TUNABLE_USIZE(MAX_STEPS, 10);

// Longest substep; a longer tick is split into equal substeps.
// range: 0.001..0.05
// unit: s
// applies: restart
// area: Camera & drive/Views
KELV_TUNABLE_F32(MAX_STEP, 1.0f / 120.0f);

// Tyre grip scale.
// range: -2..2.5
KELV_TUNABLE_F64(GRIP, 1.25);

// Distance past which a shortcut counts as a cut.
// range: 0..500
// unit: m
KELV_TUNABLE_F32(CUT_DISTANCE,
                 40.0f);  // a declaration may run over lines

// Gravity of the REMASTER look, downward.
constexpr float GRAVITY = 9.81f;
constexpr float GRAVITY_CLASSIC = 12.0f;

// clang-format off

// Wheel order: front left, front right, back right, back left.
static constexpr int WHEELS[4] = {0, 1, 2,
                                  3};
constexpr const char* LABEL = "car; \"quoted\"";
// clang-format on

constexpr uint32_t UNDOCUMENTED = 7;

float substep(float dt) {
  float n = std::ceil(dt / tune::load_f32(MAX_STEP));
  float most = static_cast<float>(tune::load_usize(MAX_STEPS));
  return dt / std::fmin(n, most);
}

}  // namespace sample_sim::car
