// Where the Game's parts are complete: every part's header, and the
// Part members instantiated for each (see game/part.hpp).

#include "kelvrun/game/part_impl.hpp"

#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/stats_state.hpp"

namespace kelvrun::front {

template class Part<InstalledGame>;
template class Part<Prefs>;
template class Part<RaceRoad>;
template class Part<Backdrops>;
template class Part<MovieState>;
template class Part<StatsState>;
template class Part<Rankings>;
template class Part<LeaguePlay>;
template class Part<Recordings>;
template class Part<ClassicLook>;
template class Part<AttractDemo>;
template class Part<AudioOutputs>;
template class Part<HeadlessChoices>;
template class Part<MenuState>;
template class Part<Pointing>;
// The name is qualified because this type lives outside kelvrun::front, unlike the parts above.
template class Part<menu_modern::analysis_data::AnalysisData>;

}  // namespace kelvrun::front
