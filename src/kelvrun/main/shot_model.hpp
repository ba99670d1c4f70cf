#pragma once
// The model beside a shot's draw record: the values of the Game that the
// shot's screens show, as the Game holds them (numbers, not texts), so that
// a check can format what each screen should read and compare it with the
// texts and sprites the record holds. Written by the shot run next to the
// draw record as "<record>.model.json"; main thread.
//
// The JSON object's fields (absent when the Game has no such value):
//   screen        the screen's name
//   modern        whether the modern menus drew it (else the classic look)
//   difficulty    the Difficulty setting 0..3
//   diff_roll     the options screen's difficulty word roll, frames
//   kind          the kind of the next or last race (GameKind)
//   track_division, car_division   the selected track's and car's codes
//   league_next   the name of the next league race's track at the league
//                 cursor (the league's own rule for its current track)
//   laps          the laps of the race in play or just finished
//   followed      {lap, place, cars}: the followed car's lap (1..laps) and
//                 place (1..cars) in the race order
//   results       the classification rows in order: {car, nick, time, best,
//                 points, knocked_out, lap}; time, best and knocked_out in
//                 race milliseconds or null, lap the car's lap when the
//                 race ended for it

#include <string>

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::main {

std::string shot_model_json(const front::Game& g);

}  // namespace kelvrun::main
