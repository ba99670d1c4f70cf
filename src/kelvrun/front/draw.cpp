#include "kelvrun/front/draw.hpp"

#include <cmath>

#include "kelv-gpu/gpu.hpp"
#include "kelvrun/front/confirm.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvrun/front/requester.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvrun/menu_modern/text_requester.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvrun::front {

using kelvview::ui::UiLayer;

uint8_t layer_kind(const DrawLayer& layer) {
  if (const auto* v = std::get_if<ViewLayer>(&layer)) return v->kind;
  return LAYER_UI;
}

namespace {

bool same_canvas(const kelvview::ui::Canvas& a, const kelvview::ui::Canvas& b) {
  return a.w == b.w && a.h == b.h && a.stretch == b.stretch;
}

}  // namespace

std::vector<DrawStep> plan_draw(std::span<const DrawLayer> layers) {
  using Op = DrawStep::Op;
  std::vector<DrawStep> plan;
  plan.reserve(layers.size() * 2 + 1);
  // The canvas of the 2D passes already in the current encoder: the UI
  // transform is written through the queue, so a pass on another canvas
  // needs the earlier ones submitted first.
  const kelvview::ui::Canvas* encoder_canvas = nullptr;
  for (size_t i = 0; i < layers.size(); ++i) {
    const bool first = i == 0;
    if (const auto* ui = std::get_if<UiLayer>(&layers[i])) {
      if (encoder_canvas && !same_canvas(*encoder_canvas, ui->canvas))
        plan.push_back({Op::Submit, i, false});
      encoder_canvas = &ui->canvas;
      const bool glow = !ui->glow_indices.empty();
      if (glow) {
        if (first) plan.push_back({Op::ClearUi, i, true});
        plan.push_back({Op::Glow, i, false});
      }
      plan.push_back({Op::Ui, i, first && !glow});
      continue;
    }
    // The frame renderer submits what the encoder held before the view.
    encoder_canvas = nullptr;
    plan.push_back({Op::View, i, false});
    for (size_t j = i + 1; j < layers.size(); ++j)
      if (std::holds_alternative<ViewLayer>(layers[j])) {
        plan.push_back({Op::Submit, i, false});
        break;
      }
  }
  return plan;
}

void run_draw(kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
              const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t width,
              uint32_t height, std::span<const DrawLayer> layers, std::span<const DrawStep> plan,
              const kelvview::ui::Ui* ui, const kelvview::render::RemasterView& view) {
  using Op = DrawStep::Op;
  constexpr std::array<float, 3> BLACK{0, 0, 0};
  // The field atlas, fetched once for the frame when some layer needs it.
  std::shared_ptr<const kelvview::ui_sdf::SdfAtlas> sdf;
  auto field = [&]() -> const kelvview::ui_sdf::SdfAtlas* {
    if (!sdf && ui) sdf = ui->sdf();
    return sdf.get();
  };
  for (const DrawStep& step : plan) {
    const DrawLayer& layer = layers[step.layer];
    switch (step.op) {
      case Op::ClearUi: {
        const auto& l = std::get<UiLayer>(layer);
        gpu.upload_ui_verts(encoder, target, width, height, l.canvas, {}, BLACK, nullptr);
        break;
      }
      case Op::Glow: {
        const auto& l = std::get<UiLayer>(layer);
        gpu.draw_glow(encoder, target, width, height, l.canvas, l.glow_triangles(), field());
        break;
      }
      case Op::Ui: {
        const auto& l = std::get<UiLayer>(layer);
        std::optional<std::array<float, 3>> clear;
        if (step.clear) clear = BLACK;
        gpu.upload_ui_verts(encoder, target, width, height, l.canvas, l.triangles(), clear,
                            l.sdf ? field() : nullptr);
        break;
      }
      case Op::View: {
        const auto& v = std::get<ViewLayer>(layer);
        gpu.draw_frame(encoder, target, depth, width, height, v.camera, view, v.frame);
        break;
      }
      case Op::Submit:
        gpu.queue.submit(encoder.finish());
        encoder = gpu.device.create_command_encoder();
        break;
    }
  }
}

uint32_t countdown_seconds(float seconds_left) {
  if (!(seconds_left > 0.0f)) return 0;
  return uint32_t(std::ceil(seconds_left));
}

std::optional<kelvview::ui::UiLayer> entry_box_layer(const Game& game, uint32_t width,
                                                     uint32_t height) {
  if (!game.ui || !game.modern_menus() || game.keyboard_focus) return std::nullopt;
  using menu_modern::HintItem;
  using menu_modern::HintKey;
  std::string_view caption, text;
  std::array<HintItem, 2> hints;
  if (game.recorded_demo && game.recorded_demo->name) {
    caption = "Name the recorded race:";
    text = *game.recorded_demo->name;
    hints = {{{{HintKey::Confirm}, "SAVE"}, {{HintKey::Back}, "DON'T SAVE"}}};
  } else if (game.text_entry && game.text_entry->mode == 2) {
    caption = "Name your league:";
    text = game.league_name;
    hints = {{{{HintKey::Confirm}, "OK"}, {{HintKey::Back}, "RANDOM"}}};
  } else {
    return std::nullopt;
  }
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  auto b = kelvview::ui::Batch::with_opacity(*game.ui, canvas, 1);
  menu_modern::requester::draw_entry_box(game, b, caption, text, hints,
                                         menu_modern::MenuLayout::for_window(width, height).pixel);
  return std::move(b).into_layer();
}

std::vector<DrawLayer> overlay_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<DrawLayer> out;
  // The text requester with its on-screen keyboard.
  if (game.keyboard_focus && requester::Requester::current(game))
    out.emplace_back(menu_modern::requester::draw_overlay(game, width, height));
  // The keyboard entry box.
  if (auto box = entry_box_layer(game, width, height)) out.emplace_back(std::move(*box));
  // The questions, in their order.
  if (game.quit_confirm)
    out.emplace_back(confirm_texts(game, width, height, ConfirmKind::Exit, 0, game.quit_choice));
  // "Delete demo file?" over the recordings screen.
  if (game.delete_demo_dialog.open)
    out.emplace_back(confirm_texts(game, width, height, ConfirmKind::DeleteDemo, 0,
                                   game.delete_demo_dialog.choice));
  // The display countdown.
  if (game.display_revert.open())
    out.emplace_back(confirm_texts(game, width, height, ConfirmKind::KeepDisplay,
                                   countdown_seconds(game.display_revert.seconds_left),
                                   game.display_revert.choice));
  return out;
}

ScreenLayers& screen_layers() {
  static ScreenLayers layers;
  return layers;
}

std::vector<DrawLayer> frame_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<DrawLayer> layers;
  if (const auto& screen = screen_layers()) layers = screen(game, width, height);
  for (auto& l : overlay_layers(game, width, height)) layers.push_back(std::move(l));
  return layers;
}

void Game::draw(kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
                const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t width,
                uint32_t height) {
  if (width > 0 && height > 0) view_aspect = float(width) / float(height);
  const std::vector<DrawLayer> layers = frame_layers(*this, width, height);
  const std::vector<DrawStep> plan = plan_draw(layers);
  run_draw(gpu, encoder, target, depth, width, height, layers, plan, ui.get(), settings.view);
}

}  // namespace kelvrun::front
