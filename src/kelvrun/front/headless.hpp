#pragma once
// What the headless shot run does with a race besides picturing it: saving
// what the race recorded to the paths its options name, and re-running a
// saved replay. Each operation gives nothing on success or the error text the
// run prints before it ends with code 1; none of them stops the program.
// Main thread.

#include <expected>
#include <filesystem>
#include <string>

#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"

namespace kelvrun::front {

struct Game;

// Saves a copy of the demo the race is recording so far to `path`, exactly
// as given, after printing "demo: {} records, {:.1} s". True when it wrote
// the file now; false when the finish already wrote the demo to the Game's
// save_demo_path.
// Errors: "no race", "not recording", the write error's text.
std::expected<bool, std::string> save_demo_to(Game& g, const std::filesystem::path& path);

// Saves the race's ghost lap (the best lap of the player) to `path` with the
// selected car's number and the race's track name in its header, after
// printing "ghost lap {} ms, {} poses". Errors: "no race", "no lap
// completed", the write error's text.
std::expected<void, std::string> save_ghost_lap_to(Game& g, const std::filesystem::path& path);

// Takes the race's replay recording and saves it to `path` with the first
// human car's finish time and best lap; a replay of a single frame is written
// too. True when it wrote the file now; false when the finish already wrote
// it to the Game's save_replay_path. Errors: "no race", "not recording", the
// write error's text.
std::expected<bool, std::string> save_replay_to(Game& g, const std::filesystem::path& path);

// The benchmark race of a replay: the race its set-up describes, re-run one
// stored frame per displayed frame by the race tick, which ends at the
// recordings screen when the frames run out. Its scene waits in the Game's
// pending scene. Errors: "the recording's track is not installed", the
// replay's validation (a frame naming a car past the grid among them), the
// race's or the scene's build error.
std::expected<void, std::string> bench_scene(Game& g, kelv_sim::replay::Replay replay);

// The ghost lap of a file for the --ghost option: a file whose extension is
// exactly ".ghl" is read as a ghost; anything else as a replay that is run
// until its player completes the first lap. Errors: the readers' messages,
// "the recording completes no lap".
std::expected<kelv_sim::ghost::Ghost, std::string> ghost_of_file(
    const std::filesystem::path& game_dir, const std::filesystem::path& path);

}  // namespace kelvrun::front
