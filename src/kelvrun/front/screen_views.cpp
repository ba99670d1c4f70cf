#include "kelvrun/front/screen_views.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <variant>

#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

namespace {

// A menu view's model instances as the frame's cars; slots past 32 bits are
// no scene mesh and are left out.
void push_cars(kelvview::render::Frame& f, std::span<const ModelInstance> instances) {
  for (const auto& [slot, matrix] : instances) {
    if (slot > UINT32_MAX) continue;
    kelvview::render::Instance car;
    car.model = uint32_t(slot);
    car.matrix = matrix;
    f.cars.push_back(car);
  }
}

}  // namespace

ViewLayer preview_view(const CarPreviewLayer& layer, const kelvview::scene::Scene* scene) {
  namespace render = kelvview::render;
  const menu_modern::CarPreview& p = layer.preview;
  ViewLayer view{LAYER_PREVIEW, {}, p.camera};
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

ViewLayer backdrop_view(const MenuBackdropLayer& layer, const kelvview::scene::Scene* scene) {
  namespace render = kelvview::render;
  const menu_modern::HoloView& v = layer.view;
  ViewLayer view{LAYER_BACKDROP, {}, v.camera};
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
    glass.shape =
        render::GlassShape{true,
                           {g.disc_centre[0], g.disc_centre[1], g.disc_half[0], g.disc_half[1]},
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
std::vector<DrawLayer> screen_draw_layers(Game& game, uint32_t w, uint32_t h) {
  std::vector<DrawLayer> out;
  for (auto& layer : draw_screen(game, w, h)) {
    if (auto* batch = std::get_if<kelvview::ui::UiLayer>(&layer)) {
      out.emplace_back(std::move(*batch));
    } else if (auto* race = std::get_if<RaceViewLayer>(&layer)) {
      ViewLayer view{LAYER_RACE, std::move(race->frame), {}};
      view.frame.scene = game.backdrops->shown_scene.get();
      view.camera = view.frame.camera;
      out.emplace_back(std::move(view));
    } else if (auto* preview = std::get_if<CarPreviewLayer>(&layer)) {
      out.emplace_back(preview_view(*preview, game.backdrops->shown_scene.get()));
    } else if (auto* backdrop = std::get_if<MenuBackdropLayer>(&layer)) {
      out.emplace_back(backdrop_view(*backdrop, game.backdrops->shown_scene.get()));
    }
  }
  return out;
}

}  // namespace kelvrun::front
