// Where the Game's parts are complete: every part's header, and the
// Part members instantiated for each (see front/part.hpp).

#include "kelvrun/front/part_impl.hpp"

#include "kelvrun/front/attract_demo.hpp"
#include "kelvrun/front/audio_outputs.hpp"
#include "kelvrun/front/backdrops.hpp"
#include "kelvrun/front/classic/classic_look.hpp"
#include "kelvrun/front/headless_choices.hpp"
#include "kelvrun/front/installed_game.hpp"
#include "kelvrun/front/league_play.hpp"
#include "kelvrun/front/menu_state.hpp"
#include "kelvrun/front/movie_state.hpp"
#include "kelvrun/front/personal_page.hpp"
#include "kelvrun/front/pointing.hpp"
#include "kelvrun/front/prefs.hpp"
#include "kelvrun/front/race_road.hpp"
#include "kelvrun/front/rankings_state.hpp"
#include "kelvrun/front/recordings.hpp"
#include "kelvrun/front/results_page.hpp"
#include "kelvrun/front/sound_page.hpp"
#include "kelvrun/front/stats_state.hpp"
#include "kelvrun/menu_modern/analysis_data.hpp"

namespace kelvrun::front {

// An explicit instantiation emits the members of Part for one type in this translation unit. It
// needs the member definitions from part_impl.hpp and the complete type from the part's own
// header. Code that sees only the declarations links against what is emitted here, so a new part
// needs both its header above and a line in this list. Each type may be explicitly instantiated
// only once in the whole program.
template class Part<InstalledGame>;
template class Part<Prefs>;
template class Part<RaceRoad>;
template class Part<Backdrops>;
template class Part<MovieState>;
template class Part<StatsState>;
template class Part<Rankings>;
template class Part<LeaguePlay>;
template class Part<Recordings>;
template class Part<SoundPage>;
template class Part<PersonalPage>;
template class Part<ResultsPage>;
template class Part<ClassicLook>;
template class Part<AttractDemo>;
template class Part<AudioOutputs>;
template class Part<HeadlessChoices>;
template class Part<MenuState>;
template class Part<Pointing>;
// This type lives in kelvrun::menu_modern, outside the front namespace, hence the qualified name.
template class Part<menu_modern::analysis_data::AnalysisData>;

}  // namespace kelvrun::front
