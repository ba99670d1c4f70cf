#include "kelvrun/shell/front_calls.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <variant>

#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvview/scene/scene.hpp"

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
  return game.text_entry || (game.road->recorded_demo && game.road->recorded_demo->name);
}

bool race_running(const front::Game& game) {
  return game.road->race.has_value() && !game.road->race->finish_timer;
}

void prepare_render(front::Game& game, kelvview::render::Gpu& gpu) {
  game.prepare_render(&gpu);
}

namespace {

// A menu view's model instances as the frame's cars; slots past 32 bits are
// no scene mesh and are left out.
void push_cars(kelvview::render::Frame& f, std::span<const front::ModelInstance> instances) {
  for (const auto& [slot, matrix] : instances) {
    if (slot > UINT32_MAX) continue;
    kelvview::render::Instance car;
    car.model = uint32_t(slot);
    car.matrix = matrix;
    f.cars.push_back(car);
  }
}

}  // namespace

front::ViewLayer preview_view(const front::CarPreviewLayer& layer,
                              const kelvview::scene::Scene* scene) {
  namespace render = kelvview::render;
  const menu_modern::CarPreview& p = layer.preview;
  front::ViewLayer view{front::LAYER_PREVIEW, {}, p.camera};
  render::Frame& f = view.frame;
  f.scene = scene;
  f.camera = p.camera;
  f.viewport = render::Viewport{p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]};
  f.studio = true;
  push_cars(f, p.instances);
  // The renderer repaints the body of the car its paint names.
  if (layer.colours && !p.instances.empty()) {
    f.preview.slot = uint32_t(p.instances.front().first / kelvview::scene::CAR_MESHES);
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = 0; k < 3; ++k) f.preview.colours[i][k] = float((*layer.colours)[i][k]) / 255;
    f.preview.finishes = layer.finishes;
  }
  f.preview.glow = layer.glow;
  return view;
}

front::ViewLayer backdrop_view(const front::MenuBackdropLayer& layer,
                               const kelvview::scene::Scene* scene) {
  namespace render = kelvview::render;
  const menu_modern::HoloView& v = layer.view;
  front::ViewLayer view{front::LAYER_BACKDROP, {}, v.camera};
  render::Frame& f = view.frame;
  f.scene = scene;
  f.camera = v.camera;
  f.hologram = true;
  f.road_fade = v.road_fade;
  push_cars(f, v.instances);
  // Where the glass frosts it: the disc or the dial face, and the cards.
  const menu_modern::GlassView& g = v.glass;
  render::GlassView& glass = f.glass;
  if (g.disc == 1)
    glass.shape = render::GlassShape{
        true, {g.disc_centre[0], g.disc_centre[1], g.disc_half[0], g.disc_half[1]},
        g.disc_rounding};
  else if (g.dial_radius > 0)
    glass.shape = render::GlassShape{
        false, {g.disc_centre[0], g.disc_centre[1], g.dial_radius, g.dial_chord}, 0};
  const size_t cards = std::min<uint64_t>(g.card_count, menu_modern::GLASS_CARDS);
  for (size_t i = 0; i < cards; ++i)
    glass.cards.push_back({g.cards[i][0], g.cards[i][1], g.cards[i][2], g.cards[i][3]});
  glass.radius = g.card_radius;
  glass.blur = g.frosted ? g.blur : 0.0f;
  glass.opacity = g.opacity;
  return view;
}

// The screen dispatcher's layers as the frame's draw layers. Its 2D batches
// pass through; race views, the menus' hologram backdrops and car previews
// are drawn over the scene the renderer holds.
std::vector<front::DrawLayer> screen_draw_layers(front::Game& game, uint32_t w, uint32_t h) {
  std::vector<front::DrawLayer> out;
  for (auto& layer : front::draw_screen(game, w, h)) {
    if (auto* batch = std::get_if<kelvview::ui::UiLayer>(&layer)) {
      out.emplace_back(std::move(*batch));
    } else if (auto* race = std::get_if<front::RaceViewLayer>(&layer)) {
      front::ViewLayer view{front::LAYER_RACE, std::move(race->frame), {}};
      view.frame.scene = game.backdrops->shown_scene.get();
      view.camera = view.frame.camera;
      out.emplace_back(std::move(view));
    } else if (auto* preview = std::get_if<front::CarPreviewLayer>(&layer)) {
      out.emplace_back(preview_view(*preview, game.backdrops->shown_scene.get()));
    } else if (auto* backdrop = std::get_if<front::MenuBackdropLayer>(&layer)) {
      out.emplace_back(backdrop_view(*backdrop, game.backdrops->shown_scene.get()));
    }
  }
  return out;
}

void draw(front::Game& game, kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
          const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t w, uint32_t h) {
  if (!front::screen_layers()) front::screen_layers() = screen_draw_layers;
  game.draw(gpu, encoder, target, depth, w, h);
}

}  // namespace kelvrun::shell::front_calls
