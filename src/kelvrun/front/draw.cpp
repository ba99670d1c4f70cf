#include "kelvrun/front/draw.hpp"

#include <cmath>

#include <fmt/format.h>

#include "kelv-gpu/device.hpp"
#include "kelvrun/front/confirm.hpp"
#include "kelvrun/front/screen_views.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/requester.hpp"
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
  std::shared_ptr<const kelvview::ui::sdf::SdfAtlas> sdf;
  auto field = [&]() -> const kelvview::ui::sdf::SdfAtlas* {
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
        if (l.record_id)
          if (auto* r = kelvview::ui::DrawRecorder::active())
            r->drawn(l.record_id, uint32_t(step.layer), l.canvas, width, height, l.triangles());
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

namespace {

// A name being typed over the screen: the league's or the recorded race's.
struct NameEntry {
  std::string_view caption;
  std::string_view text;
  std::array<std::string_view, 2> classic_hints;  // the classic box's two labels
  std::array<std::string_view, 2> modern_hints;   // beside the confirm and back glyphs
};

std::optional<NameEntry> league_name_entry(const Game& game) {
  if (!game.text_entry || game.text_entry->mode != 2) return std::nullopt;
  return NameEntry{"Name your league:",
                   game.league_play->league_name,
                   {"Enter: ok", "Esc: cancel"},
                   {"OK", "RANDOM"}};
}

std::optional<NameEntry> recorded_name_entry(const Game& game) {
  if (!game.road->recorded_demo || !game.road->recorded_demo->name) return std::nullopt;
  return NameEntry{"Name the recorded race:",
                   *game.road->recorded_demo->name,
                   {"Enter: save", "Esc: cancel"},
                   {"SAVE", "DON'T SAVE"}};
}

// The entry's layer: the classic box with the text and a cursor that blinks
// once a second, or the modern entry box; nothing in the modern look while
// the on-screen keyboard has the input (the requester layer shows it).
std::optional<kelvview::ui::UiLayer> name_entry_layer(const Game& game, const NameEntry& e,
                                                      uint32_t width, uint32_t height) {
  if (!game.ui) return std::nullopt;
  if (!game.modern_menus()) {
    const bool cursor = int64_t(std::floor(2.0f * game.anim_time)) % 2 == 0;
    // Neither label is highlighted: they are key hints, not buttons.
    return confirm_buttons(
        game, {std::string(e.caption), fmt::format("{}{}", e.text, cursor ? "_" : " ")},
        {std::string(e.classic_hints[0]), std::string(e.classic_hints[1])}, 2);
  }
  if (game.menu->keyboard_focus) return std::nullopt;
  using menu_modern::HintItem;
  using menu_modern::HintKey;
  const std::array<HintItem, 2> hints{{{{HintKey::Confirm}, std::string(e.modern_hints[0])},
                                       {{HintKey::Back}, std::string(e.modern_hints[1])}}};
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  auto b = kelvview::ui::Batch::with_opacity(*game.ui, canvas, 1);
  menu_modern::requester::draw_entry_box(game, b, e.caption, e.text, hints,
                                         menu_modern::MenuLayout::for_window(width, height).pixel);
  return std::move(b).into_layer();
}

}  // namespace

std::vector<DrawLayer> overlay_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<DrawLayer> out;
  // The text requester with its on-screen keyboard.
  if (game.menu->keyboard_focus && requester::Requester::current(game))
    out.emplace_back(menu_modern::requester::draw_overlay(game, width, height));
  // The questions, in their order.
  if (game.menu->quit_confirm.open)
    out.emplace_back(
        confirm_texts(game, width, height, ConfirmKind::Exit, 0, game.menu->quit_confirm.choice));
  if (game.recordings->delete_demo_dialog.open)
    out.emplace_back(confirm_texts(game, width, height, ConfirmKind::DeleteDemo, 0,
                                   game.recordings->delete_demo_dialog.choice));
  if (game.league_play->league_dialog.open())
    out.emplace_back(confirm_texts(game, width, height,
                                   game.league_play->league_dialog.kind == 0
                                       ? ConfirmKind::CreateLeague
                                       : ConfirmKind::DeleteLeague,
                                   0, game.league_play->league_dialog.choice));
  // The league's name being typed.
  if (const auto entry = league_name_entry(game))
    if (auto layer = name_entry_layer(game, *entry, width, height))
      out.emplace_back(std::move(*layer));
  // The race just recorded: whether to keep it, then its name.
  if (game.road->recorded_demo) {
    if (const auto entry = recorded_name_entry(game)) {
      if (auto layer = name_entry_layer(game, *entry, width, height))
        out.emplace_back(std::move(*layer));
    } else {
      out.emplace_back(confirm_texts(game, width, height, ConfirmKind::SaveRecording, 0,
                                     game.road->recorded_demo->choice));
    }
  }
  // The display countdown.
  if (game.prefs->display_revert.open())
    out.emplace_back(confirm_texts(game, width, height, ConfirmKind::KeepDisplay,
                                   countdown_seconds(game.prefs->display_revert.seconds_left),
                                   game.prefs->display_revert.choice));
  return out;
}

std::vector<DrawLayer> frame_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<DrawLayer> layers = screen_draw_layers(game, width, height);
  for (auto& l : overlay_layers(game, width, height)) layers.push_back(std::move(l));
  return layers;
}

void Game::draw(kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
                const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t width,
                uint32_t height) {
  if (width > 0 && height > 0) view_aspect = float(width) / float(height);
  std::vector<DrawLayer> layers = frame_layers(*this, width, height);
  const std::vector<DrawStep> plan = plan_draw(layers);
  run_draw(gpu, encoder, target, depth, width, height, layers, plan, ui.get(),
           prefs->settings.view);
  // The 2D lists are written to the GPU by now: the next frame's batches
  // take over their room.
  for (DrawLayer& l : layers)
    if (auto* u = std::get_if<UiLayer>(&l)) kelvview::ui::recycle_layer(std::move(*u));
}

}  // namespace kelvrun::front
