/*
 * Builds small games in memory and checks what the car screen makes of them, from card layout and
 * lock texts to dial meshes and the hologram car. The hologram fixture extends the plain one with
 * the modern look, a menu scene and the selected car's wheel record. The drawing tests take the
 * layer list from draw_screen and depend on its order, while the turning test takes the camera
 * from car_preview. Both calls read the game as it stands, so a test changes a field and calls
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <variant>

#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/screens/track_car/car.hpp"

using namespace kelvrun;
using front::Game;
using front::GameKind;
namespace car = screens::track_car::car;

namespace {

// Three cars with division codes 100, 200 and 300. Car numbers start at 1 but settings.car is an
// index from 0, so settings.car = 2 selects the car with code 300.
Game cars_game() {
  Game g;
  for (uint32_t n = 1; n <= 3; ++n) {
    front::CarInfo c;
    c.number = n;
    c.division = 100 * n;
    g.installed->cars.push_back(c);
    front::TrackInfo t;
    t.number = n;
    g.installed->tracks.push_back(t);
  }
  return g;
}

// At a scale of 2/3 a design width of 1280 comes to 853.333. The card sizes below are therefore
// written as design pixels times the scale.
const menu_modern::MenuLayout L{2.0f / 3, 853.333f, 0.5f};

// Ignores how opaque a matching vertex is but skips fully transparent ones, so a colour that only
// fades out to nothing at its edge still needs one visible vertex.
bool has_rgb(const kelvview::ui::vector::Mesh& m, kelvview::ui::vector::Colour c) {
  for (const auto& v : m.verts)
    if (std::abs(v.colour[0] - c[0]) < 1e-5f && std::abs(v.colour[1] - c[1]) < 1e-5f &&
        std::abs(v.colour[2] - c[2]) < 1e-5f && v.colour[3] > 0)
      return true;
  return false;
}

// Compares the alpha as well, which tells the compare mark from other vertices of the same colour
// but a different opacity.
bool has_rgb_alpha(const kelvview::ui::vector::Mesh& m, kelvview::ui::vector::Colour c, float a) {
  for (const auto& v : m.verts)
    if (std::abs(v.colour[0] - c[0]) < 1e-5f && std::abs(v.colour[1] - c[1]) < 1e-5f &&
        std::abs(v.colour[2] - c[2]) < 1e-5f && std::abs(v.colour[3] - a) < 1e-4f)
      return true;
  return false;
}

}  // namespace

TEST(CarScreen, OptionCardsAndGlassCards) {
  Game g = cars_game();
  EXPECT_EQ(car::card_count(g), 3u);
  EXPECT_EQ(car::card_rects(L, 3).size(), 6u) << "three option cards, logo, settings, spec";
  // Time attack adds the ghost car card at index 3, after the three option cards. The glass cards
  // follow the option cards, so the logo moves from index 3 to index 4.
  g.kind = GameKind::TimeAttack;
  EXPECT_EQ(car::card_count(g), 4u);
  const auto r = car::card_rects(L, 4);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_NEAR(r[3].h, 45 * L.scale, 1e-4) << "the ghost car card is a switch";
  EXPECT_NEAR(r[1].h, 58 * L.scale, 1e-4);
  EXPECT_NEAR(r[4].x, L.width - 259 * L.scale, 1e-4) << "the logo from the right edge";
}

TEST(CarScreen, LockedByOpenCountOrLeague) {
  Game g = cars_game();
  EXPECT_TRUE(car::available(g));
  g.kind = GameKind::LeagueRace;
  league::League lg;
  lg.places.resize(league::PLACES);
  lg.places[12].human = true;  // Division 2: tier 2
  g.league_play->leagues = {lg};
  g.prefs->settings.car = 2;  // class 3
  // The league text is expected only for a car within the open count. Past that count the other
  // text wins even in a league race, as car 99 shows below.
  const auto u = g.unlocked();
  if (g.prefs->settings.car < u.open_cars) {
    EXPECT_FALSE(car::available(g));
    EXPECT_EQ(car::locked_text(g), "NOT AVAILABLE IN DIVISION 2");
  }
  g.prefs->settings.car = 1;  // class 2 fits
  EXPECT_TRUE(car::fits_league(g));
  g.prefs->settings.car = 99;
  EXPECT_EQ(car::locked_text(g), "NOT YET AVAILABLE");
}

TEST(CarScreen, DialFillsAndMarks) {
  // Fills are not held to the range 0 to 1: on the third dial 250 gives 0 and 390 gives 2, and the
  // second dial goes below zero here.
  const auto f = car::dial_fills(8.5f, 3.3f, 250);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_LT(f[1], 0) << "an acceleration above 3.2 s gives a negative fill";
  EXPECT_FLOAT_EQ(f[2], 0);
  EXPECT_FLOAT_EQ(car::dial_fills(3, 2, 390)[2], 2.0f);
  const auto fill_colour = menu_modern::rgb(0x8fd0ff);
  EXPECT_FALSE(has_rgb(car::dial_mesh(L, 2, 0.004f, std::nullopt), fill_colour)) << "no arc";
  const auto full = car::dial_mesh(L, 2, 1.5f, std::nullopt);
  EXPECT_TRUE(has_rgb(full, fill_colour));
  EXPECT_FALSE(full.glow_verts.empty()) << "the fill's glow";
  const kelvview::ui::vector::Colour mark{244.0f / 255, 251.0f / 255, 1, 0.7f};
  EXPECT_FALSE(has_rgb_alpha(full, mark, 0.7f));
  EXPECT_TRUE(has_rgb_alpha(car::dial_mesh(L, 2, 0.5f, 0.2f), mark, 0.7f)) << "the compare mark";
  EXPECT_EQ(car::class_label(50), "");
  EXPECT_EQ(car::class_label(310), "Division 1");
  EXPECT_EQ(car::class_label(900), "Final");
}

namespace {

// The hologram car of car 1 (of two) standing at the origin, nose to -z,
// with a wheel record and a 4.4 m x 1.8 m footprint, in the modern look.
Game hologram_cars() {
  Game g = cars_game();
  g.ui = std::make_shared<kelvview::ui::Ui>();
  g.installed->cars[1].model_extent = {0, 0.6f, 0, 2.2f};
  // The last two values are half sizes: 0.9 m and 2.2 m to each side of the centre make the 1.8 m
  // by 4.4 m footprint.
  g.installed->cars[1].model_box = {0, 0, 0.9f, 2.2f};
  g.prefs->settings.car = 1;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.backdrops->menu_scene.kind = front::MENU_SCENE_HOLOGRAM;
  g.backdrops->menu_scene.heading = {0, -1};
  // Two records, so that index 1 belongs to the selected car; record 0 stays at its defaults.
  g.backdrops->menu_scene.wheels.resize(2);
  g.backdrops->menu_scene.wheels[1].offsets = {
      {{-0.8f, 0.3f, -1.2f}, {0.8f, 0.3f, -1.2f}, {0.8f, 0.3f, 1.2f}, {-0.8f, 0.3f, 1.2f}}};
  g.backdrops->menu_scene.wheels[1].radius = 0.33f;
  g.set_screen(Screen::Car);
  return g;
}

template <typename T>
size_t count_of(const std::vector<front::ScreenLayer>& layers) {
  size_t n = 0;
  for (const auto& l : layers) n += std::holds_alternative<T>(l) ? 1 : 0;
  return n;
}

}  // namespace

TEST(CarScreen, HologramCarLayersInTheirOrder) {
  Game g = hologram_cars();
  g.prefs->settings.custom_car_colours = true;
  g.prefs->settings.car_colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 51}}};
  const auto layers = car::draw_screen(g, 1280, 720);
  // Backdrop, 3D backdrop, foreground, the car, the face's glass over it.
  ASSERT_EQ(layers.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<kelvview::ui::UiLayer>(layers[0]));
  EXPECT_TRUE(std::holds_alternative<front::MenuBackdropLayer>(layers[1]));
  EXPECT_TRUE(std::holds_alternative<kelvview::ui::UiLayer>(layers[2]));
  ASSERT_TRUE(std::holds_alternative<front::CarPreviewLayer>(layers[3]));
  EXPECT_TRUE(std::holds_alternative<kelvview::ui::UiLayer>(layers[4]));
  // This local hides the namespace alias of the same name, yet car::CAR_ACROSS below still
  // compiles, because a name before :: is looked up among namespaces and types only.
  const auto& car = std::get<front::CarPreviewLayer>(layers[3]);
  // At 1280 x 720 one design px is one window pixel: the face's square.
  EXPECT_NEAR(car.preview.viewport[0] + car.preview.viewport[2] / 2, 622, 1e-2);
  // The viewport holds a corner and a size, so half the size is added to reach the face's centre
  // at (622, 288).
  EXPECT_NEAR(car.preview.viewport[1] + car.preview.viewport[3] / 2, 288, 1e-2);
  EXPECT_NEAR(car.preview.viewport[2], car::CAR_ACROSS, 1e-2);
  EXPECT_EQ(car.preview.camera.zoom, car::CAR_ZOOM);
  EXPECT_EQ(car.preview.instances.size(), 5u) << "body and four wheels";
  EXPECT_FALSE(car.paint_slot);
  EXPECT_EQ(car.glow, 0);
  ASSERT_TRUE(car.colours);
  EXPECT_EQ((*car.colours)[2][2], 51);

  // Stock paint: the car's own colours.
  g.prefs->settings.custom_car_colours = false;
  EXPECT_FALSE(std::get<front::CarPreviewLayer>(car::draw_screen(g, 1280, 720)[3]).colours);

  // Without the car scene: the classic picture, no car and no overlay.
  g.backdrops->menu_scene.kind = front::MENU_SCENE_NONE;
  const auto flat = car::draw_screen(g, 1280, 720);
  EXPECT_EQ(flat.size(), 2u);
  EXPECT_EQ(count_of<front::CarPreviewLayer>(flat), 0u);
}

TEST(CarScreen, HologramCarTurnsWithTheMenuClock) {
  Game g = hologram_cars();
  // The eye's bearing round the aim point, measured from the heading (0, -1).
  auto bearing = [&](float t) {
    g.anim_time = t;
    const auto p = car::car_preview(g, 1280, 720);
    EXPECT_TRUE(p);
    const float x = p->camera.eye[0], z = p->camera.eye[2];
    // Negating both parts puts zero on the heading: an eye at (0, -5) gives atan2(0, 5) = 0.
    return std::atan2(-x, -z);
  };
  // The absolute values leave the direction of the turn open. The two bearings are subtracted
  // without wrapping, so they must not lie on either side of half a turn.
  EXPECT_NEAR(std::abs(bearing(0)), car::CAR_STILL, 1e-4);
  EXPECT_NEAR(std::abs(bearing(1) - bearing(0)), car::CAR_TURN, 1e-4);
}

TEST(CarScreen, FacePaintStops) {
  // The paint is an ellipse round the light at y = 200 - 28 = 172, reaching 1.4 r = 140 across and
  // 1.1 r = 110 down. A point 0.62 * 140 to the right is therefore at t 0.62, and points beyond t
  // 1 keep the last stop.
  const menu_modern::Point c{400, 200};
  const float r = 100;
  struct Case {
    menu_modern::Point p;
    kelvview::ui::vector::Colour want;
  } cases[] = {
      {{400, 172}, {120.0f / 255, 190.0f / 255, 1, 0.30f}},  // the light, 0.28 r up
      {{400 + 0.62f * 140, 172}, {14.0f / 255, 34.0f / 255, 64.0f / 255, 0.92f}},  // t 0.62
      {{400, 172 + 110}, {4.0f / 255, 9.0f / 255, 18.0f / 255, 0.98f}},  // t 1 (1.1 r down)
      {{0, 0}, {4.0f / 255, 9.0f / 255, 18.0f / 255, 0.98f}},            // past the rim
  };
  for (const Case& k : cases) {
    const auto got = car::face_paint(c, r, k.p);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], k.want[i], 1e-5) << k.p[0] << "," << k.p[1];
  }
  // Halfway to t 0.62 the blend is halfway between the first two stops.
  EXPECT_NEAR(car::face_paint(c, r, {400 + 0.31f * 140, 172})[3], (0.30f + 0.92f) / 2, 1e-5);
}

TEST(CarScreen, FloorSeenFromAboveAndClippedToTheFace) {
  Game g = hologram_cars();
  g.anim_time = 0;
  const auto view = car::car_preview(g, 1280, 720);
  ASSERT_TRUE(view);
  const car::Floor floor{*view, g.installed->cars[1].model_box};
  // The ground under the sphere's centre lies below the viewport's centre.
  const auto mid = floor.at(0, 0);
  // Window y grows downwards, so a larger y means lower on the screen.
  EXPECT_GT(mid[1], view->viewport_centre[1]);
  EXPECT_NEAR(mid[0], view->viewport_centre[0], 1.0f);
  // A floor ring is seen from some 20 degrees up: flat, wider than tall,
  // round its centre.
  const auto ring = floor.circle(car::FLOOR_R);
  ASSERT_EQ(ring.size(), 64u);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& p : ring)
    x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]),
    y1 = std::max(y1, p[1]);
  // A flat circle seen from an angle above the ground looks about sin(angle) as tall as it is
  // wide; sin 20 degrees is 0.34, inside these bounds.
  EXPECT_GT((y1 - y0) / (x1 - x0), 0.3f);
  EXPECT_LT((y1 - y0) / (x1 - x0), 0.45f);
  EXPECT_LT(y0, mid[1]);
  EXPECT_GT(y1, mid[1]);
  // The footprint's corners stand round the centre, one on each side.
  const auto corners = floor.footprint();
  int left = 0, above = 0;
  for (const auto& p : corners) left += p[0] < mid[0], above += p[1] < mid[1];
  EXPECT_EQ(left, 2);
  EXPECT_EQ(above, 2);

  // The floor's grid vertices carry the face's clip ellipse.
  const auto layers = car::draw_screen(g, 1280, 720);
  const auto& fg = std::get<kelvview::ui::UiLayer>(layers[2]);
  const auto grid = menu_modern::rgb(car::FLOOR_RGB);
  const menu_modern::MenuLayout l = menu_modern::MenuLayout::for_window(1280, 720);
  const auto c = l.centred(622, 288);
  size_t floor_verts = 0;
  // (The stat dials share the colour; they stand far right of the face.)
  for (const auto& v : fg.vertices)
    if (std::abs(v.color[0] - grid[0]) < 1e-5f && std::abs(v.color[1] - grid[1]) < 1e-5f &&
        std::abs(v.color[2] - grid[2]) < 1e-5f && std::abs(v.pos[0] - c[0]) < 300 * l.scale) {
      ++floor_verts;
      EXPECT_NEAR(v.clip[0], c[0], 1e-3);
      EXPECT_NEAR(v.clip[1], c[1], 1e-3);
      EXPECT_NEAR(v.clip[2], 170 * l.scale, 1e-3);
    }
  // Without this count the loop above would pass even if no floor vertex had been found.
  EXPECT_GT(floor_verts, 0u);
}

TEST(CarScreen, LockedCarDarkensTheFaceOverTheHologram) {
  Game g = hologram_cars();
  // Draws afresh at each call, so the counts before and after the lock can be compared on the same
  // game.
  auto overlay_verts = [&] {
    const auto layers = car::draw_screen(g, 1280, 720);
    EXPECT_EQ(layers.size(), 5u);
    return std::get<kelvview::ui::UiLayer>(layers.back()).vertices.size();
  };
  const size_t open = overlay_verts();
  // A class 2 car in a league whose player races in Division 3.
  g.kind = GameKind::LeagueRace;
  league::League lg;
  lg.places.resize(league::PLACES);
  lg.places[20].human = true;
  g.league_play->leagues = {lg};
  // The car must really be locked before the second count, or the comparison would say nothing
  // about the wash.
  ASSERT_FALSE(car::available(g));
  EXPECT_GT(overlay_verts(), open) << "the dark wash and its chip over the car";
}
