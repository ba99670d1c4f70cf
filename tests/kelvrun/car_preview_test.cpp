// The menus' car previews: the personal screen's still DRIVER car and
// turning LIVERY car (layers, viewport, paint), the 3D view they become in
// the frame's layer list, the garage they stand in, and a tiny shot with the
// car inside the LIVERY disc.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <variant>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/front/screen_views.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "kelvrun/screens/personal/personal_screen.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/scene/scene.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace kelvrun;
using menu_modern::MenuLayout;
namespace ps = screens::personal;

namespace {

// A Game with the hologram car standing at the origin: car 1 of two, with
// a wheel record, in the modern look.
front::Game hologram_game() {
  front::Game g;
  g.ui = std::make_shared<kelvview::ui::Ui>();
  g.installed->cars.resize(2);
  g.installed->cars[1].model_extent = {0, 0.6f, 0, 2.2f};
  g.prefs->settings.car = 1;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.backdrops->menu_scene.kind = front::MENU_SCENE_HOLOGRAM;
  g.backdrops->menu_scene.heading = {0, -1};
  g.backdrops->menu_scene.wheels.resize(2);
  g.backdrops->menu_scene.wheels[1].offsets = {
      {{-0.8f, 0.3f, -1.2f}, {0.8f, 0.3f, -1.2f}, {0.8f, 0.3f, 1.2f}, {-0.8f, 0.3f, 1.2f}}};
  g.backdrops->menu_scene.wheels[1].radius = 0.33f;
  g.set_screen(Screen::Personal);
  return g;
}

template <typename T>
size_t count_of(const std::vector<front::ScreenLayer>& layers) {
  size_t n = 0;
  for (const auto& l : layers) n += std::holds_alternative<T>(l) ? 1 : 0;
  return n;
}

}  // namespace

TEST(PersonalPreview, LayersPerTab) {
  front::Game g = hologram_game();
  using Ui = kelvview::ui::UiLayer;
  using Preview = front::CarPreviewLayer;
  using Backdrop = front::MenuBackdropLayer;
  struct Case {
    size_t tab;
    bool car;
    std::vector<size_t> kinds;  // 0 UI, 1 backdrop, 2 preview
  };
  const Case cases[] = {
      {ps::DRIVER, true, {0, 1, 0, 2, 0}},  // the name plate over the car
      {ps::LIVERY, true, {0, 1, 0, 2}},    {ps::CHAT, true, {0, 1, 0}},
      {ps::CAREER, true, {0, 1, 0}},       {7, true, {0, 1, 0}},  // RECORDS, no preview
      {ps::DRIVER, false, {0, 1, 0, 0}},   {ps::LIVERY, false, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    g.personal->personal_tab = c.tab;
    g.prefs->settings.car = c.car ? 1 : 2;  // 2 lies past the car list: nothing to show
    const auto layers = screens::personal::draw_personal_screen(g, 1280, 720);
    ASSERT_EQ(layers.size(), c.kinds.size()) << c.tab << " " << c.car;
    for (size_t i = 0; i < layers.size(); ++i) {
      const size_t kind = std::holds_alternative<Ui>(layers[i])         ? 0
                          : std::holds_alternative<Backdrop>(layers[i]) ? 1
                          : std::holds_alternative<Preview>(layers[i])  ? 2
                                                                        : 9;
      EXPECT_EQ(kind, c.kinds[i]) << c.tab << " layer " << i;
    }
  }
  g.personal->personal_tab = ps::DRIVER;
  g.prefs->settings.car = 1;
  g.backdrops->menu_scene.kind = front::MENU_SCENE_DRIVE;  // no hologram car
  EXPECT_EQ(count_of<Preview>(screens::personal::draw_personal_screen(g, 1280, 720)), 0u);
}

TEST(PersonalPreview, ViewportsAndTurn) {
  // At 1280 x 720 a design px is a window px: the DRIVER car fills 330 px
  // round (823, 344), the LIVERY car 256 px round the disc's centre.
  front::Game g = hologram_game();
  struct Case {
    size_t tab;
    float cx, cy, size;
  };
  for (const Case& c : {Case{ps::DRIVER, 823, 344, 330}, Case{ps::LIVERY, 572, 414, 256}}) {
    g.anim_time = 0;
    const auto p = screens::personal::personal_preview(g, 1280, 720, c.tab);
    ASSERT_TRUE(p) << c.tab;
    const auto& v = p->preview.viewport;
    EXPECT_NEAR(v[0] + v[2] / 2, c.cx, 1e-2) << c.tab;
    EXPECT_NEAR(v[1] + v[3] / 2, c.cy, 1e-2) << c.tab;
    EXPECT_NEAR(v[2], c.size, 1e-2) << c.tab;
    EXPECT_NEAR(v[3], c.size, 1e-2) << c.tab;
    EXPECT_EQ(p->preview.instances.size(), 5u) << "body and four wheels";
    EXPECT_EQ(p->preview.instances[0].first, 5u) << "car 1's body slot";
    EXPECT_EQ(p->preview.camera.zoom, ps::PREVIEW_ZOOM);
    // One second later the LIVERY camera has gone 0.35 rad round the car;
    // the DRIVER car stands still.
    g.anim_time = 1;
    const auto later = screens::personal::personal_preview(g, 1280, 720, c.tab);
    ASSERT_TRUE(later);
    float turn = later->preview.camera.yaw - p->preview.camera.yaw;
    turn = std::remainder(turn, 2 * 3.14159265f);
    EXPECT_NEAR(std::abs(turn), c.tab == ps::LIVERY ? 0.35f : 0.0f, 1e-3) << c.tab;
  }
  EXPECT_FALSE(screens::personal::personal_preview(g, 1280, 720, ps::CAREER));
}

TEST(PersonalPreview, PaintSlotGlowAndColours) {
  front::Game g = hologram_game();
  g.personal->personal_tab = ps::LIVERY;
  struct Case {
    size_t row;
    std::optional<size_t> edit;
    std::optional<uint32_t> slot;
  };
  const Case cases[] = {
      {0, std::nullopt, std::nullopt},  // the custom paint row
      {1, std::nullopt, 0},
      {2, std::nullopt, 1},
      {5, std::nullopt, 2},  // rows past 3 count as 3
      {1, 2, 2},             // an open edit wins over the focus row
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    g.cursor = c.row;
    g.personal->colour_picker.reset();
    if (c.edit) {
      g.personal->colour_picker = front::ColourPicker{};
      g.personal->colour_picker->slot = *c.edit;
    }
    const auto p = screens::personal::personal_preview(g, 1280, 720, ps::LIVERY);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->paint_slot, c.slot) << c.row;
  }
  g.cursor = 2;
  g.personal->colour_picker.reset();
  EXPECT_EQ(screens::personal::personal_preview(g, 1280, 720, ps::DRIVER)->paint_slot, std::nullopt)
      << "DRIVER picks out no slot";

  // The glow: 0 as the screen opens, 0.45 at 1.1 s, 0 again at 2.2 s.
  for (auto [t, glow] : {std::pair{0.0f, 0.0f}, {1.1f, 0.45f}, {2.2f, 0.0f}, {0.55f, 0.225f}}) {
    g.screen_time = t;
    EXPECT_NEAR(screens::personal::personal_preview(g, 1280, 720, ps::LIVERY)->glow, glow, 1e-5)
        << t;
  }

  // Stock paint: no colours, zero finishes; custom paint: the settings'.
  g.prefs->settings.car_colours = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
  g.prefs->settings.car_finish = {kelvview::procgen::PaintFinish::Pearl,
                                  kelvview::procgen::PaintFinish::Gloss,
                                  kelvview::procgen::PaintFinish::Metallic};
  g.prefs->settings.custom_car_colours = false;
  auto p = screens::personal::personal_preview(g, 1280, 720, ps::DRIVER);
  EXPECT_FALSE(p->colours);
  EXPECT_EQ(p->finishes, (std::array<uint8_t, 3>{0, 0, 0}));
  g.prefs->settings.custom_car_colours = true;
  p = screens::personal::personal_preview(g, 1280, 720, ps::DRIVER);
  ASSERT_TRUE(p->colours);
  EXPECT_EQ((*p->colours)[2], (std::array<uint8_t, 3>{70, 80, 90}));
  EXPECT_EQ(p->finishes,
            (std::array<uint8_t, 3>{uint8_t(kelvview::procgen::PaintFinish::Pearl),
                                    uint8_t(kelvview::procgen::PaintFinish::Gloss),
                                    uint8_t(kelvview::procgen::PaintFinish::Metallic)}));
}

TEST(PersonalPreview, NamePlateText) {
  struct Case {
    const char *player, *team, *text;
  };
  for (const Case& c : {Case{"", "", "PLAYER"}, Case{"   ", "", "PLAYER"}, Case{" ann ", "", "ANN"},
                        Case{"Ann", "kx", "ANN (KX)"}, Case{"", "kx", "(KX)"}})
    EXPECT_EQ(screens::personal::name_plate_text(c.player, c.team), c.text)
        << c.player << "|" << c.team;
}

TEST(PersonalPreview, FrostedCardsPerTab) {
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  const size_t counts[] = {4, 7, 12, 10, 3, 3};
  for (size_t tab = 0; tab < 6; ++tab) {
    const auto cards = screens::personal::personal_screen_cards(tab, l);
    ASSERT_EQ(cards.size(), counts[tab]) << tab;
    EXPECT_NEAR(cards[0].rect.x, l.width - 259 * l.scale, 1e-3) << "the logo card first";
    EXPECT_NEAR(cards[1].rect.y, l.centred(0, 160)[1], 1e-3) << "then the tab bar";
    for (const auto& c : cards) EXPECT_NEAR(c.radius, 12 * l.scale, 1e-5);
  }
  const auto livery = screens::personal::livery_card_rects();
  ASSERT_EQ(livery.size(), 5u);
  EXPECT_EQ(livery[3].y, 228 + 3 * 77);
  EXPECT_EQ(livery[4].x, ps::PALETTE_CARD.x);
}

TEST(BezelDisc, CareerDiscSits40DesignPxRightOfTheLivery) {
  kelvview::ui::Ui ui;
  const MenuLayout l = MenuLayout::for_window(1280, 720);
  const kelvview::ui::Canvas canvas{l.width, 480, false};
  auto livery = kelvview::ui::Batch::with_opacity(ui, canvas, 1);
  auto career = kelvview::ui::Batch::with_opacity(ui, canvas, 1);
  menu_modern::draw_bezel_disc(livery, l, menu_modern::LIVERY_DISC_X);
  menu_modern::draw_bezel_disc(career, l, menu_modern::CAREER_DISC_X);
  ASSERT_EQ(livery.vertices.size(), career.vertices.size());
  ASSERT_FALSE(livery.vertices.empty());
  float lo = 1e9f, hi = -1e9f;
  for (size_t i = 0; i < livery.vertices.size(); ++i) {
    EXPECT_NEAR(career.vertices[i].pos[0] - livery.vertices[i].pos[0], 40 * l.scale, 1e-3);
    EXPECT_NEAR(career.vertices[i].pos[1], livery.vertices[i].pos[1], 1e-3);
    if (livery.vertices[i].color[3] > 0.8f) {
      lo = std::min(lo, livery.vertices[i].pos[0]);
      hi = std::max(hi, livery.vertices[i].pos[0]);
    }
  }
  // The major ticks reach 171.5 design px out from the centre.
  const float cx = l.centred(menu_modern::LIVERY_DISC_X, 0)[0];
  EXPECT_NEAR(hi - cx, 171.5f * l.scale, 1.5f);
  EXPECT_NEAR(cx - lo, 171.5f * l.scale, 1.5f);
}

TEST(PreviewLayer, BecomesAPreviewViewInTheFrame) {
  front::Game g = hologram_game();
  g.personal->personal_tab = ps::LIVERY;
  g.cursor = 2;
  g.prefs->settings.custom_car_colours = true;
  g.prefs->settings.car_colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 51}}};
  g.screen_time = 1.1f;
  const auto layers = front::screen_draw_layers(g, 1280, 720);
  // Background, the hologram backdrop frosted behind the page's glass
  // cards, the page, the car.
  ASSERT_EQ(layers.size(), 4u);
  ASSERT_EQ(front::layer_kind(layers[1]), front::LAYER_BACKDROP);
  const auto& backdrop = std::get<front::ViewLayer>(layers[1]).frame;
  EXPECT_TRUE(backdrop.hologram);
  EXPECT_FALSE(backdrop.viewport);
  ASSERT_EQ(backdrop.cars.size(), 5u);
  EXPECT_EQ(backdrop.cars[0].model, 5u);
  EXPECT_EQ(backdrop.glass.cards.size(),
            std::min<size_t>(screens::personal::personal_screen_cards(
                                 ps::LIVERY, MenuLayout::for_window(1280, 720))
                                 .size(),
                             16));
  EXPECT_GT(backdrop.glass.blur, 0);
  ASSERT_EQ(front::layer_kind(layers[3]), front::LAYER_PREVIEW);
  const auto& view = std::get<front::ViewLayer>(layers[3]);
  const auto& f = view.frame;
  ASSERT_TRUE(f.viewport);
  EXPECT_NEAR(f.viewport->x + f.viewport->width / 2, 572, 1e-2);
  EXPECT_NEAR(f.viewport->y + f.viewport->height / 2, 414, 1e-2);
  EXPECT_NEAR(f.viewport->width, 256, 1e-2);
  ASSERT_EQ(f.cars.size(), 5u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(f.cars[k].model, 5 + k);
  EXPECT_EQ(view.camera, f.camera);
  EXPECT_NEAR(view.camera.zoom, ps::PREVIEW_ZOOM, 0);
  EXPECT_FALSE(f.mirrored);
  // Custom paint: the previewed car (1) is repainted, with the glow.
  EXPECT_EQ(f.preview.slot, std::optional<uint32_t>(1));
  EXPECT_NEAR(f.preview.colours[2][2], 0.2f, 1e-6);
  EXPECT_NEAR(f.preview.glow, 0.45f, 1e-5);
  // Drawn after the page without clearing it, as the last 3D view; the
  // backdrop's view is submitted before it.
  const auto plan = front::plan_draw(layers);
  using Op = front::DrawStep::Op;
  ASSERT_EQ(plan.size(), 5u);
  EXPECT_EQ(plan[1], (front::DrawStep{Op::View, 1, false}));
  EXPECT_EQ(plan[2], (front::DrawStep{Op::Submit, 1, false}));
  EXPECT_EQ(plan[4], (front::DrawStep{Op::View, 3, false}));
  // Stock paint: nothing repainted.
  g.prefs->settings.custom_car_colours = false;
  const auto stock = front::screen_draw_layers(g, 1280, 720);
  ASSERT_EQ(stock.size(), 4u);
  EXPECT_FALSE(std::get<front::ViewLayer>(stock[3]).frame.preview.slot);
}

TEST(Garage, StandsTheHologramCarOnTheStartAndIsKept) {
  front::Game g = front::Game::load(kelv_test::sample_game_dir());
  ASSERT_FALSE(g.installed->cars.empty());
  g.show_garage();
  ASSERT_TRUE(g.backdrops->garage_scene);
  ASSERT_TRUE(g.backdrops->pending_scene);
  EXPECT_EQ(g.backdrops->pending_scene->scene, g.backdrops->garage_scene);
  EXPECT_EQ(g.backdrops->backdrop, 1);
  const auto& sc = *g.backdrops->garage_scene;
  EXPECT_EQ(sc.car_meshes.size(), g.installed->cars.size() * kelvview::scene::CAR_MESHES)
      << "every car";
  EXPECT_EQ(g.backdrops->menu_scene.kind, front::MENU_SCENE_HOLOGRAM);
  EXPECT_NEAR(g.backdrops->menu_scene.spot[1], sc.start_pos[1] - 0.3f, 1e-6);
  EXPECT_EQ(g.backdrops->menu_scene.heading,
            (std::array<float, 2>{sc.start_dir[0], sc.start_dir[2]}));
  ASSERT_EQ(g.backdrops->menu_scene.wheels.size(), g.installed->cars.size());
  EXPECT_EQ(g.backdrops->menu_scene.wheels[0].offsets, sc.wheel_hubs[0].hubs);
  // Held: nothing more while the renderer has it; the same scene again after a race.
  g.backdrops->pending_scene.reset();
  g.show_garage();
  EXPECT_FALSE(g.backdrops->pending_scene);
  const auto* kept = g.backdrops->garage_scene.get();
  g.backdrops->backdrop = 3;
  g.show_garage();
  ASSERT_TRUE(g.backdrops->pending_scene);
  EXPECT_EQ(g.backdrops->pending_scene->scene.get(), kept);
  // The renderer holding another scene ends the hologram car.
  g.backdrops->backdrop = 3;
  g.backdrops->pending_scene.reset();
  g.set_screen(Screen::Main);
  g.prepare_render(nullptr);
  EXPECT_EQ(g.backdrops->menu_scene.kind, front::MENU_SCENE_NONE);
}

TEST(PreviewShot, LiveryCarInsideTheDisc) {
  // 160 x 100: the LIVERY disc's centre (572, 414) lies at about (71.5,
  // 56.8) px and the car's viewport is about 32 px across. The sample car
  // is red; the disc around it is dark blue.
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  const auto pic =
      kelv_test::shot_picture(KELVRUN_EXE,
                              {kelv_test::sample_game_dir().string(), "--remaster", "--size",
                               "160x100", "--shot", "personal", png.string(), "--keys", "tabr"},
                              png);
  ASSERT_EQ(pic.w, 160u);
  const MenuLayout l = MenuLayout::for_window(160, 100);
  const float k = 1 / l.pixel;  // window px per canvas unit
  const auto c = l.centred(menu_modern::LIVERY_DISC_X, menu_modern::DISC_Y);
  const uint32_t cx = uint32_t(c[0] * k), cy = uint32_t(c[1] * k);
  const uint32_t half = uint32_t(128 * l.scale * k);
  auto red = [](std::array<int, 3> p) {
    return p[0] > 120 && p[0] > p[1] + 50 && p[0] > p[2] + 50;
  };
  EXPECT_GT(pic.count(cx - half, cy - half, cx + half, cy + half, red), 8) << "the car";
  // Outside the disc (the slot cards' column) nothing red.
  EXPECT_EQ(pic.count(20, 60, 40, 70, red), 0);
}
