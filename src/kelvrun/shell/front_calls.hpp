#pragma once
// The front-end operations the window shell calls, gathered in one place.
// Where the Game already has the operation this forwards to it; the rest are
// stand-ins that keep the shell's call order until the front end provides
// them (input dispatch, typing into requesters, dropped files and the lap
// analysis's overlays).

#include <filesystem>
#include <string_view>

#include "kelv-gpu/device.hpp"
#include "kelvrun/controls/controls.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvrun::shell::front_calls {

void poll_input(front::Game& game);
void on_key(front::Game& game, controls::KeyCode key);
void on_click(front::Game& game, controls::KeyCode key);
void type_text(front::Game& game, std::string_view text);
void on_dropped_file(front::Game& game, const std::filesystem::path& path);
// The lap file chosen in the file dialog, opened on the analysis screen.
void open_dropped_file(front::Game& game, const std::filesystem::path& path);
// The file dialog could not run: its message as the analysis's notice.
void file_dialog_missing(front::Game& game);
// Another overlay of the analysis screen shows (no drop highlight then).
bool analysis_overlay_open(const front::Game& game);
// Flips the classic and the remaster look and saves the settings.
void toggle_graphics_mode(front::Game& game);
// Before the job registry joins its threads at exit: a running race load is
// told to stop at its next stage.
void stop_jobs(front::Game& game);
void record_stats(front::Game& game, bool finished);
// A text requester takes the typed text (the general one, or a finished
// race's recording name).
bool text_requester_open(const front::Game& game);
// A race runs (the cursor hides over it on the race screen).
bool race_running(const front::Game& game);
void prepare_render(front::Game& game, kelvview::render::Gpu& gpu);
void draw(front::Game& game, kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
          const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t w, uint32_t h);

}  // namespace kelvrun::shell::front_calls
