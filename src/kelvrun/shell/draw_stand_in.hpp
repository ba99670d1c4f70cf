#pragma once
// A stand-in for the front end's frame drawing until the Game draws its own
// screens: a black frame with the current screen's name in the classic menu
// font on the classic 640 x 400 menu canvas. The shot run and the window
// shell draw through this one call, which the Game's own draw replaces.

#include <cstdint>

#include "kelv-gpu/gpu.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvrun::shell {

void draw_frame_stand_in(const front::Game& game, kelvview::render::Gpu& gpu,
                         gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t w,
                         uint32_t h);

}  // namespace kelvrun::shell
