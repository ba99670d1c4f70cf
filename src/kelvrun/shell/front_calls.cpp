/*
 * Passes the shell's calls on to the Game or to the lap analysis, and answers a few questions
 * about the Game's state by reading its parts directly.
 */
#include "kelvrun/shell/front_calls.hpp"

#include <cstdint>

#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/race_road.hpp"

namespace kelvrun::shell::front_calls {

void poll_input(front::Game& game) {
  game.poll_input();
}
void on_key(front::Game& game, controls::KeyCode key) {
  game.on_key(key);
}
void on_click(front::Game& game, controls::KeyCode key) {
  game.on_click(key);
}
void type_text(front::Game& game, std::string_view text) {
  game.type_text(text);
}
void on_dropped_file(front::Game& game, const std::filesystem::path& path) {
  menu_modern::analysis_data::on_dropped_file(game, path);
}
void open_dropped_file(front::Game& game, const std::filesystem::path& path) {
  menu_modern::analysis_data::open_dropped_file(game, path);
}

void file_dialog_missing(front::Game& game) {
  // Replaces a notice that is already there, and makes analysis_overlay_open true until it is
  // cleared.
  game.analysis->notice = menu_modern::analysis_data::AnalysisNotice::failed(
      "zenity", "no file dialog available: install zenity");
}

bool analysis_overlay_open(const front::Game& game) {
  return game.analysis->notice.has_value() || game.analysis->no_drop;
}

void toggle_graphics_mode(front::Game& game) {
  game.toggle_graphics_mode();
}

void stop_jobs(front::Game& game) {
  game.stop_jobs();
}

void record_stats(front::Game& game, bool finished) {
  game.record_stats(finished);
}

bool text_requester_open(const front::Game& game) {
  // The general entry is asked first. A recorded demo counts only while it holds a name, so the
  // demo has to be checked before its name is read.
  return game.text_entry || (game.road->recorded_demo && game.road->recorded_demo->name);
}

bool race_running(const front::Game& game) {
  // The race object outlives the driving: once finish_timer is set the race is still there but no
  // longer counts as running.
  return game.road->race.has_value() && !game.road->race->finish_timer;
}

void prepare_render(front::Game& game, kelvview::render::Gpu& gpu) {
  game.prepare_render(&gpu);
}

void draw(front::Game& game, kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
          const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t w, uint32_t h) {
  game.draw(gpu, encoder, target, depth, w, h);
}

}  // namespace kelvrun::shell::front_calls
