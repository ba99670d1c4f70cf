#include "kelvrun/shell/front_calls.hpp"

#include "kelvrun/shell/draw_stand_in.hpp"

namespace kelvrun::shell::front_calls {

void poll_input(front::Game&) {}
void on_key(front::Game&, controls::KeyCode) {}
void on_click(front::Game&, controls::KeyCode) {}
void type_text(front::Game&, std::string_view) {}
void on_dropped_file(front::Game&, const std::filesystem::path&) {}

void toggle_graphics_mode(front::Game& game) {
  using kelvview::render::GraphicsMode;
  auto& mode = game.settings.view.graphics_mode;
  mode = mode == GraphicsMode::Classic ? GraphicsMode::Remaster : GraphicsMode::Classic;
}

void record_stats(front::Game&, bool) {}

bool text_requester_open(const front::Game& game) {
  return game.text_entry.has_value();
}

bool race_running(const front::Game&) {
  return false;
}

void prepare_render(front::Game&, kelvview::render::Gpu&) {}

void draw(front::Game& game, kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
          const gpu::TextureView& target, const gpu::TextureView&, uint32_t w, uint32_t h) {
  draw_frame_stand_in(game, gpu, encoder, target, w, h);
}

}  // namespace kelvrun::shell::front_calls
