/*
 * Decides how a classic menu element appears in the current frame: sliding, glitching or plain.
 * The time on the screen, or the remaining fade of a pending change, becomes a phase from 256 down
 * to 0, and draw_slide chooses its path from it. A non-zero phase builds a slide mesh, while phase
 * 0 asks the shared Glitches record for a rare disturbance. A false result leaves the drawing to
 * the caller.
 */
#include "kelvrun/game/classic/slide.hpp"

#include <algorithm>

#include "kelv-data/num.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/slide_fx.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

uint32_t slide_phase_at(float ms) {
  const uint32_t t = kelv_data::num::sat_cast<uint32_t>(std::max(ms, 0.0f));
  const float f = std::min(float(t) / SLIDE_MS, 1.0f);
  // Time was cut to whole milliseconds above; 75 ms gives f = 0.5 and phase 128.
  return kelv_data::num::sat_cast<uint32_t>(256.0f - 256.0f * f);
}

uint32_t slide_phase(const Game& game) {
  if (game.modern_menus()) return 0;
  return slide_phase_at(game.pending_screen ? game.pending_screen->fade_ms
                                            : game.screen_time * 1000.0f);
}

bool Game::draw_slide(kelvview::ui::Batch& batch, uint32_t set, uint32_t slot,
                      std::string_view name, uint32_t frame, float x, float y) {
  if (modern_menus()) return false;
  const uint32_t k = slide_phase(*this);
  const uint32_t count = batch.ui->sprite_frame_count(name);
  const uint32_t shown = count > 0 ? std::min(count - 1, frame) : 0;
  const std::string key = kelvview::ui::atlas_key::menu_sprite(name, shown);
  const auto [wf, hf] = batch.image_size(key);
  const int32_t w = int32_t(wf);
  const uint32_t h = uint32_t(hf);
  const int32_t ix = kelv_data::num::sat_cast<int32_t>(x),
                iy = kelv_data::num::sat_cast<int32_t>(y);

  if (k == 0) {
    const uint64_t menu_frame =
        kelv_data::num::sat_cast<uint64_t>(screen_time * slide_fx::MENU_FPS);
    const slide_fx::Glitch g = classic_look->glitches.step(slot, menu_frame, h);
    if (g.kind == slide_fx::Glitch::Kind::None) return false;
    const slide_fx::SlideMesh mesh = slide_fx::glitch_rows(g, slot, h);
    if (mesh.empty()) return false;
    slide_fx::blit_rows(batch, key, ix, iy, w, mesh);
    return true;
  }

  const auto [kind, strength] = classic_look->sprite_pos.size(set, slot);  // values 5 and 7
  const uint32_t ms = kelv_data::num::sat_cast<uint32_t>(screen_time * 1000.0f);
  // The seed depends only on set, slot and the millisecond, so drawing again at the same screen
  // time repeats the mesh, and the Glitches record does not advance.
  const uint32_t s = ((slot + 32u * set) * 0x85EBCA6Bu) ^ (ms * 0x9E3779B9u);
  const uint32_t x1 = slide_fx::lcg_step(s), x2 = slide_fx::lcg_step(x1);
  uint32_t hash = (slide_fx::lcg_draw(x1) << 15) | slide_fx::lcg_draw(x2);
  uint32_t state = x2;
  const slide_fx::SlideMesh mesh = slide_fx::build_mesh(kind, strength, k, slot, h, state, hash);
  slide_fx::blit_rows(batch, key, ix, iy, w, mesh);
  // An empty mesh also returns true, so the element stays hidden instead of being drawn plainly by
  // the caller.
  return true;
}

}  // namespace kelvrun::front
