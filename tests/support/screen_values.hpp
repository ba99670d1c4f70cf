#pragma once
// The value check of the screen layout walk and of tools/layout_boxes: beside
// the geometry of a shot's
// draw record, what its texts and sprites read, compared with the model of
// the shot's Game that the run writes next to the record (<record>.model.json,
// kelvrun/main/shot_model.hpp). The expected texts are formatted here from
// the model's numbers by the screens' own rules, so a screen that shows a
// wrong value (a knock-out time where the lap belongs, the wrong frame of a
// word, another track than the league's next) fails like an overlap.
//
// Per screen and look:
//   options    classic: the difficulty word's sprite at the frame of the
//              chosen level (8 frames a word) once its roll has come to rest;
//              modern: "DIFFICULTY: <level>"
//   results    the classification's first eight rows: classic, each row's
//              race value and best lap; modern (the classification tab),
//              each row's TIME
//   race       the followed car's lap and place counters
//   track, car modern: the race settings card's class of the selected
//              track or car
//   league     the league card's next track

#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/draw_record.hpp"

namespace kelv_test {

// The findings of the value check, one line each ("value: ..."); a model
// that is not JSON is a finding too. The model says which look drew the
// screen.
std::vector<std::string> value_findings(const kelvview::ui::DrawRecord& record,
                                        std::string_view model_json);

}  // namespace kelv_test
