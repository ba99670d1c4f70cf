#pragma once
// The track and car screens' keys, the same in both looks: the track screen's
// track, laps and catch-up rows and the car screen's car, transmission, horn,
// record race and ghost car rows, with the way on and the way back.

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::track_car {

void track_key(front::Game& g, kelvrun::controls::KeyCode key);
void car_key(front::Game& g, kelvrun::controls::KeyCode key);

}  // namespace kelvrun::screens::track_car
