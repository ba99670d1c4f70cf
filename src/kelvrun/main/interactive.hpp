#pragma once
// The interactive game's start: tuning, the installed game, the switches of a
// played game, the settings and gamepads, the window system's event loop,
// the audio output, the intro request and the menu sounds; then the window
// shell runs the loop until the player quits. Main thread only.

#include <expected>
#include <memory>
#include <string>

#include "kelvrun/main/options.hpp"
#include "kelvrun/shell/shell.hpp"

namespace kelvrun::main {

// The window system's event loop: SDL's video and event subsystems.
std::expected<void, std::string> build_event_loop();
// Stops the program with "event loop: {}" (exit code 101) on an error.
void expect_event_loop(const std::expected<void, std::string>& loop);

// Whether the start asks for the intro: the Intro setting on, --no-intro
// absent and the installed game's movie archive present.
bool wants_intro(bool intro_setting, bool no_intro, bool has_movies);

// Every start step up to the shell, which has no window yet (it opens it
// when the loop first resumes).
std::unique_ptr<shell::Shell> start_interactive(const Options& o);

// start_interactive, then the loop until it ends; the statistics are saved
// on the way out.
void run_interactive(const Options& o);

}  // namespace kelvrun::main
