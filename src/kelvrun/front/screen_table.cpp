// The screen table and the screen dispatcher that reads it.

#include "kelvrun/front/screen_table.hpp"

#include <algorithm>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/dial_hub.hpp"
#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/credits.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/league/table.hpp"
#include "kelvrun/menu_modern/loading.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/screens/controls/controls_classic.hpp"
#include "kelvrun/screens/controls/controls_keys.hpp"
#include "kelvrun/screens/controls/controls_options.hpp"
#include "kelvrun/screens/personal/personal_classic.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "kelvrun/screens/personal/personal_screen.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "kelvrun/screens/sound/sound_classic.hpp"
#include "kelvrun/screens/sound/sound_options.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvrun/screens/track_car/car.hpp"
#include "kelvrun/screens/track_car/track_car_classic.hpp"
#include "kelvrun/screens/track_car/track_car_keys.hpp"
#include "kelvrun/screens/track_car/track_select.hpp"

namespace kelvrun::front {

namespace {

using controls::KeyCode;
using Layers = std::vector<ScreenLayer>;
using S = Screen;
using B = Backdrop;

// ---- drawings ----

// A classic screen drawn on the classic menu batch.
template <ClassicDraw Draw>
Layers classic(Game& game, uint32_t, uint32_t) {
  // Draw is a template argument, so each instance is an ordinary function with the signature of
  // ScreenEntry::Draw and can stand in a constant table. The window size goes unused here:
  // classic_layers gets only the game and the drawing.
  return classic_layers(game, Draw);
}

// A screen with a function of its own for the window.
template <auto Draw>
Layers own(Game& game, uint32_t width, uint32_t height) {
  // The auto parameter takes a function of any type that can be called with these three arguments
  // and whose result converts to Layers. Unlike classic, this wrapper passes the window's size on.
  return Draw(game, width, height);
}

// Both movie screens share this drawing in both looks. It ignores the window size and returns a
// list of exactly one layer.
Layers movie_layers(Game& game, uint32_t, uint32_t) {
  return {draw_movie_screen(game)};
}

// The modern league results: the race's results screen while its race is
// kept, else the classic table.
Layers modern_league_results(Game& game, uint32_t width, uint32_t height) {
  // The test has to come first: without a kept race the function falls through to the same table
  // that the classic look draws.
  if (game.road->race) return screens::results::draw_screen(game, width, height);
  return classic_layers(game, draw_classic_league_results);
}

// ---- entry actions ----

void enter_sound(Game& g) {
  // The entry action puts the page back on tab 0, whichever tab was open when the player last
  // left.
  g.sound_page->sound_tab = 0;
  g.refresh_outputs();
  g.menu->snap_digits = true;
  // The roll is set straight to the value that matches the setting, 0 for on and 7 for off.
  // Game::set_screen uses the same two values for menu->rolls.
  g.sound_page->loop_roll = g.prefs->settings.cd_loop ? 0.0f : 7.0f;
}

// The track and car screens share this action, so the clamp has run before either of them handles
// a key or draws.
void enter_track_or_car(Game& g) {
  g.clamp_to_unlocked();
  g.menu->pic_alpha = 0.0f;
}

// The flag outlives the screen in the menu state, so it is cleared on each entry.
void enter_controls(Game& g) {
  g.menu->controls_layouts = false;
}

// The classic look returns at once and keeps its page state and cursor. In the modern look an edit
// left open earlier is closed and the pick is reset. A cursor passed to Game::set_screen still
// wins, because it is applied after the entry action.
void enter_personal(Game& g) {
  if (!g.modern_menus()) return;
  g.personal->personal_edit = false;
  g.personal->personal_pick = 255;
  g.cursor = 0;
}

// The two view fields are reset even when no race is kept; only the cursor search needs the race.
void enter_results(Game& g) {
  g.results_page->results_view = false;
  g.results_page->results_state = {0, 0};
  // The cursor starts on the first row of a human player's car.
  if (!g.road->race) return;
  // This is a reference into the kept race, valid only because the null test above has passed.
  const auto& cars = g.road->race->session.race.cars;
  // The size test must stand before the index: it skips a result row whose car number is not in
  // the race's car list, and the && keeps cars[r.car] from being read for it.
  const auto mine = std::ranges::find_if(
      g.road->results, [&](const ClassRow& r) { return r.car < cars.size() && cars[r.car].human; });
  // The cursor is a row of the results, not a car number. If the rows hold cars 2, 0, 1 and car 0
  // is the human one, the cursor becomes 1. With no human row it keeps the 0 that Game::set_screen
  // gave it.
  if (mine != g.road->results.end()) g.cursor = size_t(mine - g.road->results.begin());
}

// Unlike enter_results, this leaves results_state and the cursor as they are.
void enter_league_results(Game& g) {
  g.results_page->results_view = false;
}

// The table stores plain function pointers that take a Game&, so a member function needs a free
// function like this one round it.
void enter_rankings(Game& g) {
  g.enter_rankings();
}

// The list is loaded again on each entry, so the screen does not depend on another league screen
// having been visited first.
void enter_league(Game& g) {
  g.load_leagues();
}

// The leagues must be loaded before the division is chosen, since the choice reads the list and
// its size.
void enter_league_table(Game& g) {
  g.load_leagues();
  LeaguePlay& play = *g.league_play;
  // The league cursor may lie past the end of the list, as it does with an empty one. With two
  // leagues, cursor 1 shows the player's division in the second league, while cursor 2 falls back
  // to 3.
  play.shown_division = play.league_cursor < play.leagues.size()
                            ? play.leagues[play.league_cursor].player_division()
                            : 3;
}

// This screen opens on the current league instead of row 0. It works because Game::set_screen
// zeroes the cursor before it runs the entry action, not after.
void enter_league_load(Game& g) {
  g.load_leagues();
  g.cursor = g.league_play->league_cursor;
}

// The dialog, column, action and notice of an earlier visit are dropped before the recordings are
// scanned anew.
void enter_replays(Game& g) {
  g.recordings->delete_demo_dialog = ChoiceDialog{};
  g.recordings->recordings_column = 0;
  g.recordings->demo_action = 0;
  g.recordings->replays_notice.reset();
  g.scan_recordings();
}

// The text is cleared on entry, so one left from an earlier visit does not show up again.
void enter_multi(Game& g) {
  g.menu->multi_text.reset();
}

// ---- keys ----

// A key that a Game page handles.
template <void (Game::*Page)(KeyCode)>
void page(Game& g, KeyCode key) {
  (g.*Page)(key);
}

// ---- frames ----

void movie_frame(Game& g, float dt, const HeldKeys&) {
  // Both movie screens use this frame function. It needs the elapsed time but no held keys.
  g.update_movie(dt);
}

// Elapsed time and held keys are ignored; each call just gives the loading one more turn.
void loading_frame(Game& g, float, const HeldKeys&) {
  g.update_loading();
}

// This is the one frame function that passes on both the elapsed time and the held keys.
void race_frame(Game& g, float dt, const HeldKeys& keys) {
  g.race_tick(dt, keys);
}

// The re-simulation job's result, polled once a frame.
void analysis_frame(Game& g, float, const HeldKeys&) {
  // The job belongs to the analysis screen alone: Game::set_screen drops it when it changes to
  // another screen, so no other entry needs to poll.
  menu_modern::analysis_data::poll_job(g);
}

using E = ScreenEntry;

// A dial screen: the classic dial, or the modern dial hub.
constexpr E dial(S s, E::Key key, E::Draw draw) {
  // One key function serves both looks; only the drawing differs, with draw_dial_hub shared by the
  // modern dials. There is no enter or frame parameter, which is why the League entry, a dial
  // screen with an entry action, is written out in full below.
  return {.screen = s,
          .fade = true,
          .backdrop = B::ModernMenus,
          .classic_key = key,
          .modern_key = key,
          .classic_draw = draw,
          .modern_draw = draw_dial_hub};
}

// A race or pause screen: the race with what lies over it in each look.
constexpr E race_screen(S s, E::Key classic, E::Key modern) {
  // The fade flag stays false, as fades_are_menus demands, and the backdrop stays Never. The frame
  // pointer stays null too, so S::Race, which needs race_frame, has an entry of its own instead of
  // using this helper.
  return {.screen = s,
          .in_race = true,
          .shot_race = true,
          .classic_key = classic,
          .modern_key = modern,
          .classic_draw = race_layers,
          .modern_draw = race_layers};
}

// The position of an entry matters, because screen_entry uses the Screen value as the index.
// Fields left out take the defaults of ScreenEntry: no fade, no backdrop, no action. Designated
// initialisers must follow the order in which the struct declares its fields. The table is
// constexpr so that the checks below can read it during compilation.
constexpr std::array<E, SCREEN_COUNT> TABLE = {{
    dial(S::Main, main_key, classic<draw_classic_main>),
    dial(S::Single, single_key, classic<draw_classic_single>),
    {.screen = S::Track,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_track_or_car,
     .classic_key = screens::track_car::track_key,
     .modern_key = screens::track_car::track_key,
     .classic_draw = classic<screens::track_car::draw_classic_track>,
     .modern_draw = own<screens::track_car::draw_track_select>},
    {.screen = S::Car,
     .fade = true,
     .enter = enter_track_or_car,
     .classic_key = screens::track_car::car_key,
     .modern_key = screens::track_car::car_key,
     .classic_draw = classic_car_layers,
     .modern_draw = own<screens::track_car::car::draw_screen>},
    dial(S::Options, options_key, classic<draw_classic_options>),
    {.screen = S::Graphics,
     .fade = true,
     .backdrop = B::Always,
     .classic_key = page<&Game::graphics_page_key>,
     .modern_key = page<&Game::option_page_key>,
     .classic_draw = classic<draw_classic_graphics>,
     .modern_draw = own<menu_modern::draw_graphics_options>},
    {.screen = S::Sound,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_sound,
     .classic_key = page<&Game::sound_page_key>,
     .modern_key = page<&Game::modern_sound_key>,
     .classic_draw = classic<screens::sound::draw_classic_sound>,
     .modern_draw = own<screens::sound::draw_sound_options>},
    {.screen = S::Controls,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_controls,
     .classic_key = screens::controls::classic_controls_key,
     .modern_key = page<&Game::controls_page_key>,
     .classic_draw = classic<screens::controls::draw_classic_controls>,
     .modern_draw = own<screens::controls::draw_controls_options>},
    {.screen = S::Personal,
     .fade = true,
     .enter = enter_personal,
     .classic_key = page<&Game::classic_personal_key>,
     .modern_key = page<&Game::modern_personal_key>,
     .classic_draw = classic<screens::personal::draw_classic_personal>,
     .modern_draw = own<screens::personal::draw_personal_screen>},
    // The statistics and multi player screens look the same in both menus.
    {.screen = S::Statistics,
     .fade = true,
     .classic_key = page<&Game::statistics_key>,
     .modern_key = page<&Game::statistics_key>,
     .classic_draw = classic<draw_classic_statistics>,
     .modern_draw = classic<draw_classic_statistics>},
    race_screen(S::PauseGfx, page<&Game::graphics_page_key>, page<&Game::option_page_key>),
    race_screen(S::PauseSfx, page<&Game::pause_sound_key>, page<&Game::pause_sound_key>),
    race_screen(S::PauseHud, classic_hud_key, page<&Game::option_page_key>),
    race_screen(S::PauseControls, page<&Game::controls_page_key>, page<&Game::controls_page_key>),
    race_screen(S::PauseCam, page<&Game::option_page_key>, page<&Game::option_page_key>),
    {.screen = S::Credits,
     .fade = true,
     .backdrop = B::Always,
     .classic_key = credits_key,
     .modern_key = credits_key,
     .classic_draw = classic<draw_classic_credits>,
     .modern_draw = own<menu_modern::draw_credits>},
    {.screen = S::Intro,
     .classic_key = movie_key,
     .modern_key = movie_key,
     .frame = movie_frame,
     .classic_draw = movie_layers,
     .modern_draw = movie_layers},
    {.screen = S::LeagueMovie,
     .classic_key = movie_key,
     .modern_key = movie_key,
     .frame = movie_frame,
     .classic_draw = movie_layers,
     .modern_draw = movie_layers},
    {.screen = S::Loading,
     .frame = loading_frame,
     .classic_draw = classic<draw_classic_loading>,
     .modern_draw = own<menu_modern::loading::draw_screen>},
    {.screen = S::Race,
     .in_race = true,
     .shot_race = true,
     .classic_key = race_key,
     .modern_key = race_key,
     .frame = race_frame,
     .classic_draw = race_layers,
     .modern_draw = race_layers},
    race_screen(S::Pause, classic_pause_key, modern_pause_key),
    {.screen = S::Results,
     .shot_race = true,
     .enter = enter_results,
     .classic_key = results_key,
     .modern_key = page<&Game::modern_results_key>,
     .classic_draw = classic<draw_classic_results>,
     .modern_draw = own<screens::results::draw_screen>},
    {.screen = S::Rankings,
     .fade = true,
     .enter = enter_rankings,
     .classic_key = page<&Game::rankings_key>,
     .modern_key = page<&Game::rankings_key>,
     .classic_draw = classic<draw_classic_rankings>,
     .modern_draw = own<menu_modern::rankings::draw_screen>},
    {.screen = S::League,
     .fade = true,
     .backdrop = B::ModernMenus,
     .enter = enter_league,
     .classic_key = league_key,
     .modern_key = league_key,
     .classic_draw = classic<draw_classic_league>,
     .modern_draw = draw_dial_hub},
    {.screen = S::LeagueTable,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_league_table,
     .classic_key = page<&Game::league_table_key>,
     .modern_key = page<&Game::league_table_key>,
     .classic_draw = classic<draw_classic_league_table>,
     .modern_draw = own<menu_modern::league_table::draw_screen>},
    {.screen = S::LeagueLoad,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_league_load,
     .classic_key = page<&Game::league_load_key>,
     .modern_key = page<&Game::league_load_key>,
     .classic_draw = classic<draw_classic_league_load>,
     .modern_draw = own<menu_modern::league_load::draw_screen>},
    {.screen = S::LeagueResults,
     .enter = enter_league_results,
     .classic_key = league_results_key,
     .modern_key = league_results_key,
     .classic_draw = classic<draw_classic_league_results>,
     .modern_draw = modern_league_results},
    {.screen = S::Replays,
     .fade = true,
     .backdrop = B::Always,
     .enter = enter_replays,
     .classic_key = page<&Game::recordings_key>,
     .modern_key = menu_modern::replays::handle_key,
     .classic_draw = classic<draw_classic_recordings>,
     .modern_draw = own<menu_modern::replays::draw>},
    // The analysis screen has the modern look alone, in both graphics modes.
    {.screen = S::Analysis,
     .backdrop = B::Always,
     .classic_key = menu_modern::analysis::handle_key,
     .modern_key = menu_modern::analysis::handle_key,
     .frame = analysis_frame,
     .classic_draw = menu_modern::analysis::draw_screen,
     .modern_draw = menu_modern::analysis::draw_screen},
    {.screen = S::Multi,
     .fade = true,
     .enter = enter_multi,
     .classic_key = multi_key,
     .modern_key = multi_key,
     .classic_draw = classic<draw_classic_multi>,
     .modern_draw = classic<draw_classic_multi>},
}};

// ---- checks ----

constexpr bool in_screen_order() {
  // Lookup is by index, with no search, so two swapped entries would give each screen the other's
  // keys and drawing. A missing entry is caught as well: the last element would then be
  // zero-filled, and its screen value 0 would not match its index.
  for (size_t i = 0; i < TABLE.size(); ++i)
    if (TABLE[i].screen != Screen(i)) return false;
  return true;
}

// A shot of a race or pause screen drives a race to it. (That every screen
// has both drawings, the race and pause screens, and only they, the race's,
// is checked by the screen tests: under the undefined-behaviour sanitizer GCC
// folds no comparison of a template function's address, so none can be a
// constant here.)
constexpr bool race_screens_shoot_a_race() {
  // The rule runs one way only. An entry may set shot_race without in_race, as S::Results does,
  // because its shot needs a race although the screen is not part of one.
  for (const E& e : TABLE)
    if (e.in_race && !e.shot_race) return false;
  return true;
}

// A screen that slides out is a classic menu: never in a race, never a movie.
constexpr bool fades_are_menus() {
  // A frame function also rules a screen out, so Loading and Analysis cannot fade either. The
  // frame functions in the table are plain functions, not template instances, so testing their
  // addresses works in a constant expression.
  for (const E& e : TABLE)
    if (e.fade && (e.in_race || e.frame)) return false;
  return true;
}

static_assert(TABLE.size() == SCREEN_COUNT);
// This is the check that makes the unchecked index in screen_entry land on the right entry.
static_assert(in_screen_order(), "the table lists the screens in Screen order");
static_assert(race_screens_shoot_a_race());
static_assert(fades_are_menus());

}  // namespace

// TABLE is private to this file; this copy is what the header declares for the others. With
// constinit it is filled before any code runs, so even the initialiser of another global may read
// it.
constinit const std::array<ScreenEntry, SCREEN_COUNT> SCREEN_TABLE = TABLE;

// The flag alone does not start a fade. Game::request_screen also wants the classic look and a
// screen that has been up for more than zero time.
bool is_fade_screen(Screen s) {
  return screen_entry(s).fade;
}

// The result depends on the look only for ModernMenus entries: Main gives true in the modern look
// and false in the classic one, Track gives true in both, and Car gives false in both.
bool is_backdrop_screen(Screen s, bool modern) {
  const Backdrop b = screen_entry(s).backdrop;
  return b == Backdrop::Always || (b == Backdrop::ModernMenus && modern);
}

// True for the race and the pause screens. Results is not among them, although a shot of it drives
// a race first.
bool is_race_screen(Screen s) {
  return screen_entry(s).in_race;
}

// The look is asked for on each call, so a change of look shows at the next drawing. Neither
// pointer is tested for null, so each entry must fill both classic_draw and modern_draw, unlike
// its enter, key and frame fields.
std::vector<ScreenLayer> draw_screen(Game& game, uint32_t width, uint32_t height) {
  const ScreenEntry& e = screen_entry(game.screen);
  return (game.modern_menus() ? e.modern_draw : e.classic_draw)(game, width, height);
}

}  // namespace kelvrun::front
