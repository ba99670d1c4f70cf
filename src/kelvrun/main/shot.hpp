#pragma once
// The headless shot run: builds its own Game from the installed game (no
// settings, statistics or tune files are read), applies the options, puts the
// Game on one screen with simulated time steps, renders one W x H frame
// off-screen and writes it as a PNG file. Main thread; status lines on
// standard output.
//
// The menu screens, the racing screens and the lap analysis are shot here;
// options whose parts are not connected yet end the run with "{} is not
// available in this build yet".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/main/options.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/render/remaster_view.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::main {

// The environment variable that, naming a file, makes the run write the draw
// record of its frame there as JSON, with the frame drawn without its texts
// beside it as "<file>.under.png" (see kelvview/ui/draw_record.hpp) and the
// values its screens show as "<file>.model.json" (shot_model.hpp).
inline constexpr const char* DRAW_RECORD_ENV = "KELVRUN_DRAW_RECORD";

// One menu or loading step of the run, s (the 32-bit value of one sixtieth).
inline constexpr float SHOT_STEP = 1.0f / 60.0f;
// Race steps before the shot that are drawn too when the picture reads the
// frames before it (motion blur, TAA): the shot then has their history.
inline constexpr uint32_t SHOT_HISTORY_FRAMES = 3;
// Seconds the HUD sample messages of --hud-show stay.
inline constexpr float HUD_SAMPLE_S = 4.0f;

// The longest simulated time a shot run races or steps (s): the run's own
// limit of a race to its results.
inline constexpr float SHOT_MAX_SECONDS = 3600.0f;
// The option values the shot run refuses before it does any work, checked in
// this order: --sim-seconds that is NaN, negative or above
// SHOT_MAX_SECONDS ("bad --sim-seconds"); --idle, --menu-time and
// --leave-time that are NaN or above SHOT_MAX_SECONDS ("bad --idle" ...).
// Without them a run would never end or race for no time.
std::optional<std::string> refused_shot_values(const Options& o);
// After the installed game is read: a --car or --track given whose number is
// in no entry of the car or track table ("bad --car", "bad --track").
std::optional<std::string> refused_shot_choice(const front::Game& g, const Options& o);

// The figures of a --bench run over its frame times (ms): mean, the median
// at index N / 2 and the p95 at index N x 95 / 100 of the sorted times.
struct BenchFigures {
  double mean = 0, median = 0, p95 = 0;
};
BenchFigures bench_figures(std::vector<double> times);

// The league options of the run, in this order: --leagues, --stats (with
// --stats-page), --season-end, then --league (the league screen opened),
// --league-div (the player moved to the division's seat of the current
// league) and, with --league, the current league continued as the league
// screen's first item does.
void apply_league_options(front::Game& g, const Options& o);

// Nothing on success, or the message to print.
std::optional<std::string> run_shot(const Options& o, Screen screen,
                                    const std::filesystem::path& png);

// A classic demo file: the extension "qde" in any case.
bool is_demo_file(const std::filesystem::path& path);

// The remaster look's picture options of the run, set on the view record.
void apply_view_options(kelvview::render::RemasterView& v, const Options& o);

// Whether the view's picture reads the frames drawn before it: the motion
// blur of either look, or the remaster look's TAA.
bool view_keeps_history(const kelvview::render::RemasterView& v);

// n = seconds / SHOT_STEP in 32-bit floats, cut towards zero and held to
// 0 .. 2^64 - 1 (a NaN or negative value gives 0).
uint64_t step_count(float seconds);
// The same to the nearest whole number (--leave-time).
uint64_t rounded_step_count(float seconds);

}  // namespace kelvrun::main
