/*
 * Starts the interactive game and runs it to its end. start_interactive builds the Game, fills its
 * settings, brings up SDL and the audio output, then moves game and sounds into a Shell that
 * run_interactive owns. The order matters: the sound device and the intro choice are read from
 * settings loaded earlier.
 */
#include "kelvrun/main/interactive.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include "kelv-tune/text.hpp"
#include "kelvrun/audio/menu_audio.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/shell/termination.hpp"

namespace kelvrun::main {

std::expected<void, std::string> build_event_loop() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::unexpected(std::string(SDL_GetError()));
  return {};
}

void expect_event_loop(const std::expected<void, std::string>& loop) {
  if (!loop) shell::fatal(fmt::format("event loop: {}", loop.error()));
}

bool wants_intro(bool intro_setting, bool no_intro, bool has_movies) {
  return intro_setting && !no_intro && has_movies;
}

std::unique_ptr<shell::Shell> start_interactive(const Options& o) {
  // Before SDL starts (the gamepads start it): the shell takes SIGTERM and
  // SIGINT itself.
  shell::termination::catch_signals();
  kelv_tune::tune::load_overrides();
  front::Game game = front::Game::load(o.game_dir);
  game.demo_mode = o.demo;
  game.attract_demo->attract_armed = true;
  game.headless->prefetch_on = true;
  game.load_settings();
  game.prefs->controls.init_pads();
  // A failure here ends the program before the audio output is opened.
  expect_event_loop(build_event_loop());
  std::optional<std::string> device;
  // Without a chosen device, `device` stays empty and is passed on that way.
  if (game.prefs->settings.sound_device) device = game.prefs->settings.sound_device->id;
  auto output = kelv_audio::audio::Audio::open(device);
  // Read now, because output is moved into load_menu_sounds below.
  game.has_audio = output.has_stream();
  if (wants_intro(game.prefs->settings.intro, o.no_intro, game.installed->has_movies))
    game.change_screen(Screen::Intro);
  auto sounds = audio::load_menu_sounds(o.game_dir, std::move(output), device);
  return std::make_unique<shell::Shell>(std::move(game), std::move(sounds));
}

void run_interactive(const Options& o) {
  auto shell = start_interactive(o);
  shell->run();
  // The shell is destroyed while SDL is still running; SDL_Quit must come after it.
  shell.reset();
  SDL_Quit();
}

}  // namespace kelvrun::main
