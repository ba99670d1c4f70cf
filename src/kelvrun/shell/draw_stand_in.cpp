/*
 * Draws the name of the current screen, centred, through the Gpu's UI vertex path.
 */
#include "kelvrun/shell/draw_stand_in.hpp"

#include "kelvview/ui/batch.hpp"

namespace kelvrun::shell {

namespace ui = kelvview::ui;

void draw_frame_stand_in(const front::Game& game, kelvview::render::Gpu& gpu,
                         gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t w,
                         uint32_t h) {
  std::vector<ui::UiVertex> verts;
  // Without a Ui the vertex list stays empty, but the upload below still runs and gives a plain
  // black frame.
  if (game.ui) {
    ui::Batch batch = ui::Batch::for_hud(*game.ui, ui::MENU, false);
    const std::string_view name = SCREEN_VALUE_NAMES[size_t(game.screen)];
    const float scale = 2;
    const float width = batch.classic_menu_text_width(name, scale);
    // A name 200 wide on the 640 canvas starts at x 220.
    batch.classic_menu_text(name, (ui::MENU.w - width) / 2, 184, scale, ui::WHITE);
    verts = std::move(batch.vertices);
  }
  gpu.upload_ui_verts(encoder, target, w, h, ui::MENU, verts, std::array<float, 3>{0, 0, 0},
                      nullptr);
}

}  // namespace kelvrun::shell
